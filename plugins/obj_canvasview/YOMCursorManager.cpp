/*
 * Makes a cursor image the first time its number is asked for and hands back the same pointer on
 * later calls. The hot spot map, filled in the constructor, doubles as the list of known numbers,
 * so a cursor missing from it can't be fetched. The image map owns one reference to each picture
 * until the destructor.
 */
#include "YOMCursorManager.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPtr.h"
#include "ygs/YGSGraphics.h"

namespace
{
struct CursorEntry
{
    uint32_t number;
    const wchar_t* image;
    float x;
    float y;
};

// In the order the pictures are fetched.
const CursorEntry kCursors[] = {
    {4, L"IMAGE_CURSOR_POINTER", 2, 2},        {1, L"IMAGE_CURSOR_DIAGONAL_DOWN", 15, 15},
    {2, L"IMAGE_CURSOR_DIAGONAL_UP", 15, 15},  {5, L"IMAGE_CURSOR_HORIZONTAL", 15, 15},
    {6, L"IMAGE_CURSOR_VERTICAL", 16, 16},     {3, L"IMAGE_CURSOR_MOVE", 15, 15},
    {7, L"IMAGE_CURSOR_ROTATE", 13, 13},       {8, L"IMAGE_CURSOR_CROSSHAIR", 11, 11},
    {9, L"IMAGE_CURSOR_PEN", 1, 1},            {10, L"IMAGE_CURSOR_HIGHLIGHTER", 1, 1},
    {11, L"IMAGE_CURSOR_ERASER", 7, 16},       {12, L"IMAGE_CURSOR_ZOOM_IN", 9, 9},
    {13, L"IMAGE_CURSOR_ZOOM_OUT", 9, 9},      {14, L"IMAGE_CURSOR_INVALID", 15, 15},
    {15, L"IMAGE_CURSOR_HAND", 5, 0},          {16, L"IMAGE_CURSOR_ANIMATION", 5, 0},
    {18, L"IMAGE_CURSOR_HYPERLINK", 5, 0},     {19, L"IMAGE_CURSOR_CLONE", 5, 0},
    {17, L"IMAGE_CURSOR_AUDIO", 5, 0},         {20, L"IMAGE_CURSOR_COMPLEX", 5, 0},
    {21, L"IMAGE_CURSOR_FILL", 2, 18},         {22, L"IMAGE_CURSOR_BRUSH", 2, 2},
};
constexpr uint32_t kBlankCursor = 23;
constexpr uint32_t kBlankSize = 16;

YGSImage* NamedImage(const wchar_t* name)
{
    // The module's own table; a missing picture is kept as none.
    YGSBitmapImage* image = nullptr;
    YDKGetImage(name, &image);
    return image;
}

YGSImage* BlankImage()
{
    // Falls back to asking the root object when the global factory isn't set; with neither, the
    // result is null.
    YDKPtr<YGSGraphicsFactory> graphics = g_oGraphicsFactory;
    if (graphics.IsNull() && !g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YGSGraphicsFactory, graphics.Receive());
    YGSBitmapImage* image = nullptr;
    if (!graphics.IsNull())
        graphics->CreateBitmapImageFromData(kBlankSize, kBlankSize, nullptr, &image);
    return image;
}
} // namespace

YOMCursorManager::YOMCursorManager()
{
    for (const CursorEntry& entry : kCursors)
        m_hotSpots[entry.number] = {entry.x, entry.y};
    m_hotSpots[kBlankCursor] = {8.0f, 8.0f};
}

YOMCursorManager::~YOMCursorManager()
{
    for (auto& entry : m_images)
        if (entry.second != nullptr)
            entry.second->Release();
    m_images.clear();
    m_hotSpots.clear();
}

YGSImage* YOMCursorManager::GetCursor(uint32_t number, float* hotSpot)
{
    auto image = m_images.find(number);
    // An unknown number, such as 0 or 24, fails the hot spot test and adds no entry, so the map
    // can't outgrow the 23 known cursors.
    if (image == m_images.end() && m_hotSpots.count(number) != 0)
    {
        // Each picture is read when its cursor is first shown: most never are.
        YGSImage* made = number == kBlankCursor ? BlankImage() : nullptr;
        for (const CursorEntry& entry : kCursors)
            if (entry.number == number)
                made = NamedImage(entry.image);
        // A null result is stored too, so a picture that couldn't be loaded isn't tried again on
        // later calls.
        image = m_images.emplace(number, made).first;
    }
    if (image == m_images.end() || image->second == nullptr)
        return nullptr;
    const auto spot = m_hotSpots.find(number);
    // The caller's array needs room for two floats, x then y: number 11 writes 7 and 16. Null
    // skips the hot spot.
    if (hotSpot != nullptr && spot != m_hotSpots.end())
    {
        hotSpot[0] = spot->second.first;
        hotSpot[1] = spot->second.second;
    }
    return image->second;
}
