// The document serializer "pdf" ("Acrobat (pdf)"): writes documents and
// pages as PDF 1.2 files of US Letter pages, each page's rendering as one
// compressed RGB picture, with a progress event before each page. It only
// writes. The file is written beside the target and replaces it only once
// it is whole: a failure or a cancel leaves an existing file as it was.
//
// Save runs on the caller's thread and calls the receiver there.
#pragma once

#include <cstdint>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSGeometry.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

class YOMPdfDocument;
class YOMPdfPageObject;

// The largest side of a rendered page (what a bitmap can hold), and the
// pixels of a band of rows rendered at a time.
constexpr uint32_t kYOMPdfMaxPictureSide = 32767;
constexpr uint64_t kYOMPdfBandPixels = 4ull * 1024 * 1024;

// The size a page is rendered at. Width and height are the asked size, a 0
// of either replaced by the page's own (its second corner); the scale fits
// the page's bounds into them keeping its proportions (at a scale within
// 0.0001 of 1 the page's own size, at most the asked one), lowered further so
// that the picture holds at most kYOMPdfMaxImagePixels and no side passes
// kYOMPdfMaxPictureSide. `valid` is false for bounds or a size without
// area (the page is then left out).
struct YOMPdfPictureSize
{
    bool valid = false;
    uint32_t width = 0;
    uint32_t height = 0;
    double scale = 1;
};
YOMPdfPictureSize YOMPdfChoosePictureSize(float left, float top, float right, float bottom, int64_t width,
                                          int64_t height);

class YOMPDFPdfwriterImpl final : public YDKCounted<YOMSerializer>
{
public:
    // Renders through the graphics factory; progress events carry the
    // object model's event type number of the caller's registration.
    YOMPDFPdfwriterImpl(YGSGraphicsFactory* graphics, uint32_t eventType);

    // The YOMSerializer and YOSInterface ids.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const wchar_t* GetExtension() override { return L"pdf"; }
    const wchar_t* GetDescription() override { return L"Acrobat (pdf)"; }
    // Writes (bit 1) and asks for a page size (bit 2).
    uint32_t GetCapabilities() override { return 6; }
    // Pages and documents.
    uint32_t GetFlags(uint32_t) override { return YOM_OBJECT_PAGE | YOM_OBJECT_DOCUMENT; }
    // YOM_SERIALIZER_NOT_SUPPORTED: nothing is read.
    uint32_t Load(YOSList* objects, const wchar_t* path, YOSInterface* value, YOMProgressReceiver* progress,
                  uint32_t flags) override;
    // The pages of the list in order (a document stands for its pages);
    // width and height in pixels, 0 taking the page's own. 0 written;
    // 1 when the list holds no page, the path cannot be written or a write
    // fails (no file is made or changed); 6 when the receiver cancels.
    // Pages without area are left out.
    uint32_t Save(YOSList* objects, const wchar_t* path, float width, float height, YOSInterface* value,
                  YOMProgressReceiver* progress, uint32_t flags) override;

private:
    ~YOMPDFPdfwriterImpl() override = default;

    enum class PageResult
    {
        Written,
        Failed,
    };
    PageResult _ExportPage(YOMPdfDocument* document, YOMObject* page, uint32_t number, int64_t width,
                           int64_t height);
    // Draws the band of rows from `top` of the page picture into the surface.
    bool _Render(YGSGraphics* surface, YOMObject* page, const YOMPdfPictureSize& size, float left, float top,
                 uint32_t firstRow, uint32_t rows);
    PageResult _DrawBands(YOMPdfPageObject* target, YGSGraphics* first, YOMObject* page,
                          const YOMPdfPictureSize& size, float left, float top, uint32_t number);

    YDKPtr<YGSGraphicsFactory> m_graphics;
    uint32_t m_nEventId;
};
