// The gradebook's own pictures, from the tests' archive (built beside the
// tests from the program's images folder), loaded into a grid's table.
#pragma once

#include <cstring>
#include <string>

#include "LayoutTestSupport.h"
#include "YDKImage.h"
#include "YSAGridPainter.h"

// The families' colours, as their drawings fill the picture's square.
constexpr uint32_t GRID_PICTURE_CORRECT = 0xFF2EA043;
constexpr uint32_t GRID_PICTURE_PARTIAL = 0xFFF4A52A;
constexpr uint32_t GRID_PICTURE_INCORRECT = 0xFFD64541;
// A result picture's pixel off its mark: 2 right of its left edge, mid-height.
constexpr int GRID_PICTURE_PLAIN_X = 2;
constexpr int GRID_PICTURE_PLAIN_Y = 8;

inline bool LoadGridPictures(YSAGridImages& images)
{
    YDKPtr<YOSResource> resource = yoreltest::OpenFixture("grid_pictures");
    if (resource.IsNull())
        return false;
    images.LoadWith([&](const char* key, YGSBitmapImage** out) {
        const std::wstring name(key, key + std::strlen(key));
        YDKGetImage(name.c_str(), resource.Get(), out);
    });
    return true;
}
