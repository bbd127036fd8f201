// The kit's image and text-picture helpers over the graphics service: text
// laid out beside a picture, button pictures, rounded outlines, text drawn
// at the size that fits, named images of image tables, scaling, fitting,
// greying and saving images, image types by extension, images dumped as
// source text, and help by topic.
//
// They work on the graphics facility's globals (g_oGraphicsFactory,
// g_oImageTable) and answer false, null or nothing when a surface or image
// cannot be made; an out parameter is cleared first. Any thread; a graphics
// object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKObject.h"
#include "YDKString.h"
#include "YOSGeometry.h"
#include "ygs/YGSGraphics.h"

class YOSResource;

// One laid-out line of YDKRenderText.
struct YGS_GRAPHICS_TEXT_INFO
{
    YDKString text;
    float width;
    float height;
    float left;
    float top;
    float right;
    float bottom;
};
int32_t YDKBoxCompare(const YGS_GRAPHICS_TEXT_INFO& a, const YGS_GRAPHICS_TEXT_INFO& b);

// Layout flags of YDKRenderText: the first of bits 0 to 2 that is set
// places the picture; none puts it left of the text.
constexpr uint32_t YDK_RENDER_PICTURE_RIGHT = 0x1;
constexpr uint32_t YDK_RENDER_PICTURE_ABOVE = 0x2;
constexpr uint32_t YDK_RENDER_PICTURE_BELOW = 0x4;
// With two or more lines, spread them over the height.
constexpr uint32_t YDK_RENDER_SPREAD_LINES = 0x10;

// Where YDKRenderText puts everything: the image size, the picture's
// corner and size, and each line's box.
struct YDK_TEXT_LAYOUT
{
    float width = 0;
    float height = 0;
    float pictureX = 0;
    float pictureY = 0;
    float pictureWidth = 0;
    float pictureHeight = 0;
    std::vector<YGS_GRAPHICS_TEXT_INFO> lines;
};

// The lines of a text split at line feeds; a final line feed adds no line.
std::vector<YDKString> YDKSplitLines(const YDKString& text);
// Lays out measured lines (text, width and height set) beside a picture of
// pictureWidth x pictureHeight (0 x 0 for none); width and height -1 and -1
// size the image to its content.
YDK_TEXT_LAYOUT YDKLayoutText(const std::vector<YGS_GRAPHICS_TEXT_INFO>& lines, float pictureWidth,
                              float pictureHeight, uint32_t flags, int32_t width, int32_t height);

// The text (lines split at line feeds) beside, above or below the picture
// (or none) in a new image; width and height -1 and -1 for automatic size,
// otherwise a picture too large is scaled down to fit inside the margins.
bool YDKRenderText(YGSImage* picture, const wchar_t* text, const wchar_t* font, float size, uint32_t color,
                   uint32_t flags, int32_t width, int32_t height, YGSBitmapImage** out);
// A rounded button picture: a plain fill (equal colours) or a top-to-bottom
// gradient, a border and the text centred.
bool YDKCreateTextButtonImage(float radius, float marginX, float marginY, const wchar_t* text, const wchar_t* font,
                              float size, uint32_t style, uint32_t topColor, uint32_t bottomColor,
                              uint32_t borderColor, uint32_t textColor, YGSBitmapImage** out);
// The 600-point outline of the rectangle with rounded corners; the radius is
// taken positive and at most half the smaller side, and the rectangle is left
// inset by it.
bool YDKCreateRoundRectShape(YOSRECT* rect, float radius, YOSShape** out);
// The number of points YDKCreateRoundRectShape makes.
constexpr uint32_t YDK_ROUND_RECT_POINTS = 600;
// Draws the text in the default font, at the size given or, for 0, the
// largest (at most 72) whose height fits the rectangle.
void YDKDrawTextAutoSize(YGSGraphics* graphics, float size, uint32_t flags, const wchar_t* text, const YOSRECT* rect);
// The size YDKDrawTextAutoSize draws at.
float YDKFitTextSize(float size, const wchar_t* text, const YOSRECT* rect);

// Named images: of a table, of an archive's "IMAGETABLE", of the module's
// own table. False and null when there is no table or no such image.
bool YDKGetImage(const wchar_t* name, YGSImageTable* table, YGSBitmapImage** out);
bool YDKGetImage(const wchar_t* name, YOSResource* resource, YGSBitmapImage** out);
bool YDKGetImage(const wchar_t* name, YGSBitmapImage** out);

// A copy drawn into ceil(width) x ceil(height) pixels.
bool YDKScaleImage(YGSImage* image, float width, float height, YGSBitmapImage** out);
// A copy scaled down (never up) to fit, keeping its proportions.
bool YDKScaleImageToFit(YGSImage* image, float maxWidth, float maxHeight, YGSBitmapImage** out);
// Draws the image scaled down to fit and centred in the (normalised) rectangle.
void YDKDrawImageFitted(YGSImage* image, float x1, float y1, float x2, float y2, YGSGraphics* graphics);
// The image type registered for the extension (without the dot); empty when
// none is or the graphics plug-in is not loaded.
YDKString YDKGetImageMimeType(const wchar_t* extension);
// A grey copy: each pixel's integer 0.299 R + 0.587 G + 0.114 B, alpha kept.
bool YDKCreateGrayscaleImage(YGSBitmapImage* image, YGSBitmapImage** out);
// The image written in the type ("image/png") into memory; false when no
// serializer writes it. Images stored in files and databases go this way.
bool YDKEncodeImage(YGSImage* image, const wchar_t* mimeType, std::string* bytes);
// The image read from bytes of the type; false and null when they are none.
bool YDKDecodeImage(const void* bytes, size_t size, const wchar_t* mimeType, YGSBitmapImage** out);
// A picture file read in the type of the extension (without the dot);
// false and null for anything but a regular file (a pipe would block the
// read), a type no serializer reads, or bytes that are no such picture.
bool YDKLoadImageFromFile(const wchar_t* path, const wchar_t* extension, YGSBitmapImage** out);
// Writes the image in the type of the path's extension. The file is
// replaced whole: an unknown extension or a failed write leaves an existing
// file as it was.
bool YDKSaveImageToFile(YGSImage* image, const wchar_t* path);
// Logs the image file (read as PNG) as C source: its size and pixel words.
void YDKCreateImageStructFromFile(const wchar_t* path, const wchar_t* name);
// The help service's result for the topic (a help page path); 0 without one.
YOSBOOL YDKShowHelp(const wchar_t* topic);
