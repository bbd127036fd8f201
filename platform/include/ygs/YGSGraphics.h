// The graphics services: drawing on windows, off-screen surfaces, bitmap
// images, recordings (vector images) and printed pages, bitmap images and
// their file formats, the image tables of resource archives and QR codes. The graphics plug-in registers the
// factory, the manager, the image manager and the QR encoder with the root;
// an archive's "IMAGETABLE" is its image table.
//
// Threads: a graphics object is used by one thread at a time. Bitmap images,
// the image manager and the factory may be used from any thread (images and
// the manager lock themselves; the factory only makes objects).
#pragma once

#include "YOSEvents.h"
#include "YOSGeometry.h"
#include "YOSIO.h"
#include "YOSResource.h"

// The C types of the targets a window or printer graphics draws on; only
// their pointers travel through these interfaces.
typedef struct _cairo cairo_t;
typedef struct _GdkDrawable GdkDrawable;
typedef struct _GtkPageSetup GtkPageSetup;
typedef struct _GtkPrintSettings GtkPrintSettings;
typedef struct _GtkPrinter GtkPrinter;

class YGSBitmapImage;
class YGSImageSerializerCallback;
class YGSOffScreenGraphics;

// A colour word: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
typedef uint32_t YGSCOLOR;

// Kinds of graphics, fixed when one is made.
constexpr uint32_t YGS_GRAPHICS_KIND_WINDOW = 0x10000000;
constexpr uint32_t YGS_GRAPHICS_KIND_OFFSCREEN = 0x10000002;
constexpr uint32_t YGS_GRAPHICS_KIND_IMAGE = 0x20000000;
constexpr uint32_t YGS_GRAPHICS_KIND_PRINTER = 0x40000000;

// Clip combine modes. UNION and XOR are not supported: they are logged and
// leave the clip as it was.
constexpr uint32_t YGS_CLIP_REPLACE = 0;
constexpr uint32_t YGS_CLIP_EXCLUDE = 1;
constexpr uint32_t YGS_CLIP_UNION = 2;
constexpr uint32_t YGS_CLIP_INTERSECT = 3;
constexpr uint32_t YGS_CLIP_XOR = 4;

// Line caps; the triangle cap is not supported (logged, the cap unchanged).
constexpr uint32_t YGS_LINE_CAP_STYLE_FLAT = 0;
constexpr uint32_t YGS_LINE_CAP_STYLE_SQUARE = 1;
constexpr uint32_t YGS_LINE_CAP_STYLE_ROUND = 2;
constexpr uint32_t YGS_LINE_CAP_STYLE_TRIANGLE = 3;

constexpr uint32_t YGS_LINE_JOIN_STYLE_MITER = 0;
constexpr uint32_t YGS_LINE_JOIN_STYLE_BEVEL = 1;
constexpr uint32_t YGS_LINE_JOIN_STYLE_ROUND = 2;

constexpr uint32_t YGS_LINE_STYLE_SOLID = 0;
constexpr uint32_t YGS_LINE_STYLE_DASH = 1;
constexpr uint32_t YGS_LINE_STYLE_DOT = 2;
constexpr uint32_t YGS_LINE_STYLE_DASH_DOT = 3;
constexpr uint32_t YGS_LINE_STYLE_DASH_DOT_DOT = 4;

// Text styles.
constexpr uint32_t YGS_TEXT_STYLE_BOLD = 0x1;
constexpr uint32_t YGS_TEXT_STYLE_ITALIC = 0x2;
constexpr uint32_t YGS_TEXT_STYLE_UNDERLINE = 0x4;
constexpr uint32_t YGS_TEXT_STYLE_STRIKEOUT = 0x8;

// Text flags: the first line only, without wrapping; an ellipsis where the
// text is cut.
constexpr uint32_t YGS_TEXT_SINGLE_LINE = 0x2;
constexpr uint32_t YGS_TEXT_ELLIPSIS = 0x4;

// Text alignment. Vertical: centre wins over bottom, neither is top.
// Horizontal: the first of left, centre, right that is set; none is left.
constexpr uint32_t YGS_TEXT_ALIGN_VCENTER = 0x2;
constexpr uint32_t YGS_TEXT_ALIGN_BOTTOM = 0x4;
constexpr uint32_t YGS_TEXT_ALIGN_LEFT = 0x8;
constexpr uint32_t YGS_TEXT_ALIGN_CENTER = 0x10;
constexpr uint32_t YGS_TEXT_ALIGN_RIGHT = 0x20;

// Flag bit 0 of YGS_GRAPHICS_INFO: a printer graphics.
constexpr uint32_t YGS_GRAPHICS_FLAG_PRINTER = 0x1;

// What a window or printer graphics is made from. The window fields are read
// when flag bit 0 is clear, the printer fields when it is set; the objects
// are shared (the graphics takes a reference of its own), the record is not
// kept. size is sizeof(YGS_GRAPHICS_INFO).
struct YGS_GRAPHICS_INFO
{
    uint32_t size;
    uint32_t flags;
    cairo_t* context;
    GdkDrawable* drawable;
    uint32_t width;
    uint32_t height;
    GtkPageSetup* pageSetup;
    GtkPrintSettings* printSettings;
    GtkPrinter* printer;
};

// Capabilities of an image serializer.
constexpr int32_t YGS_SERIALIZER_LOAD = 0x1;
constexpr int32_t YGS_SERIALIZER_SAVE = 0x2;
// Image loading also accepts a serializer registered with this bit alone.
constexpr int32_t YGS_SERIALIZER_LOAD_ALTERNATE = 0x4;

// Events of the image manager (type YGS_EVENT_TYPE_GRAPHICS, group 0; the
// data is the MIME type as wide text, valid during the call).
constexpr uint32_t YGS_EVENT_SERIALIZER_REGISTERED = 0;
constexpr uint32_t YGS_EVENT_SERIALIZER_UNREGISTERED = 1;

// Any image: a bitmap image or a vector image, told apart by the type id
// (IID_YGSBitmapImage or IID_YGSVectorImage).
class YGSImage : public YOSObject
{
public:
    // Writes the image in the format of the MIME type; false when no
    // serializer of the image manager can save that type.
    virtual YOSBOOL Save(YOSIO* stream, const wchar_t* mimeType) = 0;
    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetHeight() = 0;
    // flags = bits | (flags & ~mask). The plug-in only stores them.
    virtual void SetFlags(uint32_t mask, uint32_t bits) = 0;
    virtual uint32_t GetFlags() = 0;
};

// Pixels are exchanged as width x height x 4 bytes, rows top to bottom, each
// pixel blue, green, red, alpha with straight (not premultiplied) alpha.
class YGSBitmapImage : public YGSImage
{
public:
    // Fills the buffer; false without a buffer or surface.
    virtual YOSBOOL GetPixelData(void* buffer) = 0;
    // Replaces every pixel; false without a buffer or surface.
    virtual YOSBOOL SetPixelData(const void* buffer) = 0;
    // True when the image has a surface.
    virtual YOSBOOL IsValid() = 0;
};

// The drawing service. Coordinates are in user space: device pixels (points
// on a printer) under the current transform. A width of 0 draws a one-pixel
// line without antialiasing. SaveState and RestoreState nest and must
// balance. Bad input (null images, coordinates that are not finite, text
// that is not Unicode) draws nothing and is logged; empty rectangles draw
// nothing.
class YGSGraphics : public YOSInterface
{
public:
    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetHeight() = 0;
    // Images are drawn from a source rectangle in image units (pixels of a
    // bitmap, recorded units of a vector image) onto a destination rectangle,
    // each given by two corners; corners in reverse order mirror. Below
    // opacity 255 an image is composited as one layer, and a mirrored
    // destination draws nothing. A vector image replays its recording.
    // The three shorter forms are DrawImageRect with the image's own size
    // (w, h): DrawImage (0, 0, w, h) onto (x, y, x + w, y + h); DrawImageScaled
    // (0, 0, w, h) onto the corners; DrawImagePart the part onto (x, y) at
    // its own size.
    virtual void DrawImage(YGSImage* image, float x, float y)
    {
        const float w = image != nullptr ? static_cast<float>(image->GetWidth()) : 0.0f;
        const float h = image != nullptr ? static_cast<float>(image->GetHeight()) : 0.0f;
        DrawImageRect(image, 0, 0, w, h, x, y, x + w, y + h);
    }
    virtual void DrawImageScaled(YGSImage* image, float x0, float y0, float x1, float y1)
    {
        const float w = image != nullptr ? static_cast<float>(image->GetWidth()) : 0.0f;
        const float h = image != nullptr ? static_cast<float>(image->GetHeight()) : 0.0f;
        DrawImageRect(image, 0, 0, w, h, x0, y0, x1, y1);
    }
    virtual void DrawImagePart(YGSImage* image, float sx0, float sy0, float sx1, float sy1, float x, float y)
    {
        DrawImageRect(image, sx0, sy0, sx1, sy1, x, y, x + sx1 - sx0, y + sy1 - sy0);
    }
    virtual void DrawImageRect(YGSImage* image, float sx0, float sy0, float sx1, float sy1, float dx0, float dy0,
                               float dx1, float dy1) = 0;
    // The bitmap an image graphics draws into, with the drawing so far, not
    // retained (valid while the graphics lives); null and false otherwise.
    virtual YOSBOOL GetImage(YGSBitmapImage** out) = 0;
    // Plain text in the box: lines break at carriage returns and line feeds
    // (empty lines disappear) and wrap at the box's width. size is in points,
    // its integer part used; style YGS_TEXT_STYLE_..., flags YGS_TEXT_...,
    // alignment YGS_TEXT_ALIGN_....
    virtual void DrawText(const wchar_t* text, float x0, float y0, float x1, float y1, const wchar_t* face,
                          float size, uint32_t style, uint32_t flags, uint32_t alignment, YGSCOLOR color) = 0;
    // The unwrapped size of the text plus one unit each way; 1 x 1 for no text.
    virtual void MeasureText(const wchar_t* text, const wchar_t* face, float size, uint32_t style, uint32_t flags,
                             float* width, float* height) = 0;
    // Rich text (RTF) in the rectangle, clipped to it, at the graphics'
    // opacity; paragraphs stack from the top and wrap at the width.
    virtual void DrawRichText(const wchar_t* rtf, float x0, float y0, float x1, float y1) = 0;
    // The unwrapped size of rich text plus one unit each way.
    virtual void MeasureRichText(const wchar_t* rtf, float* width, float* height) = 0;
    // The height of rich text wrapped in the width.
    virtual float GetRichTextHeight(const wchar_t* rtf, float width) = 0;
    virtual void DrawLines(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t lineStyle,
                           uint32_t capStyle, uint32_t endCapStyle, uint32_t joinStyle) = 0;
    virtual void DrawPolygon(YOSShape* shape, YGSCOLOR color, float width, uint32_t lineStyle,
                             uint32_t joinStyle) = 0;
    virtual void DrawRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color, float width,
                               uint32_t lineStyle, uint32_t joinStyle) = 0;
    virtual void DrawEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color, float width,
                             uint32_t lineStyle, uint32_t joinStyle) = 0;
    virtual void DrawShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t lineStyle,
                           uint32_t joinStyle) = 0;
    virtual void FillPolygon(YOSShape* shape, YGSCOLOR color) = 0;
    virtual void FillRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color) = 0;
    virtual void FillEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color) = 0;
    virtual void FillShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color) = 0;
    virtual void SetAntialias(YOSBOOL antialias) = 0;
    virtual YOSBOOL GetAntialias() = 0;
    virtual void SetClipPath(YOSShape* shape, uint32_t mode) = 0;
    // A width above 0 clips to the band of that width along the outline.
    virtual void SetClip(YOSShape* shape, float width, uint32_t mode) = 0;
    // Null is the identity. A transform that cannot be inverted makes the
    // graphics draw nothing until the transform is replaced or the state
    // restored.
    virtual void SetTransform(YOSTransform* transform) = 0;
    // A new transform the caller releases.
    virtual YOSBOOL GetTransform(YOSTransform** out) = 0;
    virtual YOSBOOL Lock() = 0;
    virtual YOSBOOL Unlock() = 0;
    virtual void SetOpacity(uint8_t opacity) = 0;
    virtual uint8_t GetOpacity() = 0;
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
    // The rectangle of the target, in its pixels before any transform, that
    // drawing can still reach: the clip within the target. False when the
    // graphics cannot tell (a recording is replayed later under a clip of its
    // own): anything may show.
    virtual YOSBOOL GetVisibleBounds(YOSRECT* bounds)
    {
        (void)bounds;
        return 0;
    }
    // An off-screen graphics of at least width x height whose pixels this
    // graphics takes up fastest through CopyFromGraphics: for a window, one
    // in memory shared with the X server where the server offers that, else
    // a plain one. `reuse` itself when it was made so for a graphics of this
    // kind and is large enough, so that one surface is refilled in place.
    // False where pixels cannot be copied in (a recording, a printer).
    virtual YOSBOOL GetCompatibleOffScreen(uint32_t width, uint32_t height, YGSOffScreenGraphics* reuse,
                                           YGSOffScreenGraphics** out)
    {
        (void)width;
        (void)height;
        (void)reuse;
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }

    // Some callers pass an alignment to MeasureText; it changes nothing.
    void MeasureText(const wchar_t* text, const wchar_t* face, float size, uint32_t style, uint32_t flags,
                     uint32_t /*alignment*/, float* width, float* height)
    {
        MeasureText(text, face, size, style, flags, width, height);
    }
};

// A graphics printing through a GTK print job. Its size is the paper's in
// points. Order: BeginPrintJob, per page the drawing and EndPage, then
// EndPrintJob; nothing is drawn outside a job. The job completes on the GTK
// main loop after EndPrintJob; a failed job is logged.
class YGSPrinterGraphics : public YGSGraphics
{
public:
    virtual void GetPageSize(float* width, float* height) = 0;
    // Starts a new job (dropping one not yet ended) on a fresh surface.
    virtual void BeginPrintJob(const wchar_t* title) = 0;
    virtual void EndPrintJob() = 0;
    // Changes nothing: a page begins where the last one ended.
    virtual void StartPage() = 0;
    virtual void EndPage() = 0;
};

// A recording of drawing calls, made with the factory's CreateGroupGraphics
// and drawn by replaying them. It keeps its images, not their pixels. It is
// neither saved nor copied; a recording never holds itself, directly or
// through the recordings it holds.
class YGSVectorImage : public YGSImage
{
};

// A graphics drawing into a memory surface of its own.
class YGSOffScreenGraphics : public YGSGraphics
{
public:
    // Starts again from a clean state (identity, no clip, no antialiasing).
    virtual void BeginDraw() = 0;
    // Pixels written through GetPixelData since are taken up.
    virtual void EndDraw() = 0;
    // Copies this surface into a graphics of this plug-in (not a recording):
    // its pixels, alpha included, replace the target's where the destination
    // rectangle (x0, y0)-(x1, y1) and the source rectangle placed with
    // (sx0, sy0) on (x0, y0) meet, under the target's transform, unscaled.
    // The shorter forms: sx1 = sx + x1 - x0, sy1 = sy + y1 - y0; x1 = x +
    // width, y1 = y + height; sx = sy = 0.
    virtual void CopyFromGraphics(YGSGraphics* target, float x, float y) = 0;
    virtual void CopyFromGraphics(YGSGraphics* target, float x, float y, float sx, float sy) = 0;
    virtual void CopyFromGraphics(YGSGraphics* target, float x0, float y0, float x1, float y1, float sx,
                                  float sy) = 0;
    virtual void CopyFromGraphics(YGSGraphics* target, float x0, float y0, float x1, float y1, float sx0,
                                  float sy0, float sx1, float sy1) = 0;
    // The surface's own pixels: premultiplied ARGB32 words, rows at the
    // surface's stride (4 x width), valid while the graphics lives.
    virtual uint8_t* GetPixelData() = 0;
};

class YGSGraphicsFactory : public YOSInterface
{
public:
    // A window graphics (flag bit 0 clear); always true.
    virtual YOSBOOL CreateGraphics(const YGS_GRAPHICS_INFO* info, YGSGraphics** out) = 0;
    // A graphics drawing into the image; its drawing reaches the image on
    // GetImage or when the graphics is released.
    virtual YOSBOOL CreateImageGraphics(YGSBitmapImage* image, YGSGraphics** out) = 0;
    // A graphics drawing into a new transparent bitmap of that size, which
    // the graphics holds alone.
    virtual YOSBOOL CreateBitmapImage(uint32_t width, uint32_t height, YGSGraphics** out) = 0;
    virtual YOSBOOL CreateOffScreenGraphics(uint32_t width, uint32_t height, YGSOffScreenGraphics** out) = 0;
    // A printer graphics (flag bit 0 set) on the record's printer, with its
    // page setup and print settings or new default ones; null and false when
    // the record names no printer. A window record makes a window graphics.
    virtual YOSBOOL CreatePrinterGraphics(const YGS_GRAPHICS_INFO* info, YGSGraphics** out) = 0;
    // A printer graphics on the default printer, with default page setup and
    // print settings; null and false when GTK reports no default printer
    // within 5 s. Runs the GTK main loop meanwhile: call it on the GTK
    // thread.
    virtual YOSBOOL CreateDefaultPrinterGraphics(YGSGraphics** out) = 0;
    // No system graphics on this platform: always null and false.
    virtual YOSBOOL CreateSystemGraphics(YGSGraphics** out) = 0;
    // A new recording of that size: a graphics that also answers
    // YGSVectorImage.
    virtual YOSBOOL CreateGroupGraphics(uint32_t width, uint32_t height, YGSGraphics** out) = 0;
    // Reads an image in the format of the MIME type; null and false when no
    // serializer loads that type or the data is not an image of it.
    virtual YOSBOOL LoadImage(YOSIO* stream, const wchar_t* mimeType, YGSBitmapImage** out) = 0;
    // As LoadImage, but a PNG whose chunks hold together is decoded only
    // when its pixels are first needed (drawn, read, copied into a
    // graphics); until its pixels change, a save as PNG writes the stream's
    // bytes as they are. A PNG that then does not decode after all shows
    // transparent, its bytes kept. Other types are decoded at once, and so
    // is every image of a factory that decodes nothing later.
    virtual YOSBOOL LoadImageOnDemand(YOSIO* stream, const wchar_t* mimeType, YGSBitmapImage** out)
    {
        return LoadImage(stream, mimeType, out);
    }
    // Decodes, on a thread of the plug-in and in the list's order, the
    // images of the list (YGSImage) that LoadImageOnDemand left undecoded,
    // each under its own lock as its first use would: a draw meanwhile waits
    // for that one image at most. The images are held until done with; the
    // plug-in's shutdown stops the rest. False when nothing was started.
    virtual YOSBOOL DecodeInBackground(YOSList* images)
    {
        (void)images;
        return 0;
    }
    // A new image of that size, transparent or holding the pixel data.
    virtual YOSBOOL CreateBitmapImageFromData(uint32_t width, uint32_t height, const void* pixels,
                                              YGSBitmapImage** out) = 0;
    // Numbered image resources do not exist here: always null and false.
    virtual YOSBOOL LoadImageResource(uint32_t number, YGSBitmapImage** out) = 0;
    // A named image of the core archives, "yos_oem.yrf" before "yos_common.yrf".
    virtual YOSBOOL GetResourceImage(const wchar_t* name, YGSBitmapImage** out) = 0;
    // RTF of plain text in one font, size in points, colour (0xRRGGBB in the
    // low 24 bits; 0 writes no colour), style (YGS_TEXT_STYLE_... bits) and
    // alignment (16 centre, 32 right, any other left): one paragraph a line.
    virtual YOSBOOL ConvertRichText(const wchar_t* text, const wchar_t* face, float size, uint32_t color,
                                    uint32_t style, int32_t alignment, YOSString** out) = 0;

    // The same as CreateBitmapImage, under the name some callers use.
    YOSBOOL CreateBitmapGraphics(uint32_t width, uint32_t height, YGSGraphics** out)
    {
        return CreateBitmapImage(width, height, out);
    }
};

class YGSGraphicsManager : public YOSInterface
{
public:
    virtual YOSBOOL Startup() = 0;
    virtual YOSBOOL Shutdown() = 0;
    // 96 divided by the default screen's resolution: 1.0 at 96 dots per
    // inch, and whenever the resolution is unknown.
    virtual float GetScreenScale() = 0;
};

// An archive's "IMAGETABLE": image names to files of the archive.
class YGSImageTable : public YOSResourceProperty
{
public:
    // Loads the named image anew on every call; false when the name is not
    // in the table or its file does not load.
    virtual YOSBOOL GetImage(const wchar_t* name, YGSBitmapImage** out) = 0;
};

// Reads and writes one image format. Not counted; the image manager keeps
// it without a reference.
class YGSImageSerializerCallback
{
public:
    virtual ~YGSImageSerializerCallback() {}
    virtual YOSBOOL Load(YOSIO* stream, YGSBitmapImage** out) = 0;
    virtual YOSBOOL Save(YGSImage* image, YOSIO* stream) = 0;
};

// The image serializers by MIME type. Its listeners hear every registration
// and unregistration, after the manager's lock is released, so they may call
// the manager again. Results are copies the caller owns.
class YGSImageManager : public YOSEventCaster
{
public:
    // extensions: a list of YDKObject<YDKString> boxes (without dots), copied.
    // False when the MIME type is registered already.
    virtual YOSBOOL RegisterSerializer(const wchar_t* mimeType, const wchar_t* description, YOSList* extensions,
                                       int32_t capabilities, YGSImageSerializerCallback* serializer,
                                       uint32_t reserved) = 0;
    virtual YOSBOOL UnregisterSerializer(const wchar_t* mimeType) = 0;
    // MIME types of the serializers sharing a capability bit with the mask
    // (all for mask 0), as new strings in a new list.
    virtual YOSBOOL GetMimeTypes(int32_t mask, YOSList** out) = 0;
    virtual YOSBOOL FindMimeTypeByExtension(const wchar_t* extension, YOSString** out) = 0;
    virtual YOSBOOL GetDescription(const wchar_t* mimeType, YOSString** out) = 0;
    virtual YOSBOOL GetExtensions(const wchar_t* mimeType, YOSList** out) = 0;
    // True when registered with every capability bit of the mask.
    virtual YOSBOOL HasSerializer(const wchar_t* mimeType, int32_t mask) = 0;
};

// Texts to QR codes, through the encoder library of the plug-in's folder.
class YGSQREncoder : public YOSInterface
{
public:
    // level: error correction 1 (lowest) to 4 (highest); other values count as 1.
    // A square bitmap, dark modules black, light ones white; false and null
    // when the library is missing or cannot encode the text.
    virtual YOSBOOL EncodeString(const wchar_t* text, int32_t level, YGSBitmapImage** out) = 0;
};
