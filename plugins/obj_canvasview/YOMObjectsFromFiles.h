// Files inserted into a page as one object: a native document, an image
// object of a fitting size or a multimedia object, and the rule that shrinks
// and centres an inserted object on its page.
#pragma once

#include <cstdint>
#include <string>

#include "YDKPtr.h"

class YGSImage;
class YGSBitmapImage;
class YOMObject;

// Insert flags: the low byte says who inserts (2 the user, the only case
// the size rule applies to), bits 8-15 the size code (1: 640 x 480, 2:
// 1366 x 768, other: no limit); either of the last two never resizes.
constexpr uint32_t YOM_INSERT_BY_USER = 2;
constexpr uint32_t YOM_INSERT_SIZE_SMALL = 0x100;
constexpr uint32_t YOM_INSERT_SIZE_PAGE = 0x200;
constexpr uint32_t YOM_INSERT_NO_RESIZE = 0x400;
constexpr uint32_t YOM_INSERT_KEEP_SIZE = 0x10000;

// A regular file (a FIFO or a device would block whoever opens it).
bool YOMIsRegularFile(const wchar_t* path);
// The picture of a regular file (a FIFO or device would block the caller
// on open) by its extension; null when it does not decode.
YDKPtr<YGSBitmapImage> YOMLoadPictureFile(const wchar_t* path, const std::wstring& extension);

// A new object of the file, or false and null (no extension, a document
// that does not load, a picture that does not decode, a clip refused).
bool CreateObjectFromFile(const wchar_t* path, uint32_t flags, YOMObject** out);
// An image object of the picture at (0, 0), shrunk to the size code's limit
// (with 30 pixels of tolerance) when the flags allow.
bool CreatePictureObject(YGSImage* image, uint32_t flags, YOMObject** out);
// Shrinks the object about its centre into 90 % of the page (1366 x 768
// without one) and, when asked, centres it on the page.
void FitObjectToPage(YOMObject* page, YOMObject* object, bool centre);
