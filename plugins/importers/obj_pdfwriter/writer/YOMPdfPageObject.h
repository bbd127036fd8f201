// One US Letter page of a PDF file that is also a drawing surface: drawing a
// bitmap embeds it as an RGB image fitted into the page inside an 18-point
// margin, drawing lines writes path operators (coordinates as given, in PDF
// points from the lower left), and every other drawing operation is
// accepted and leaves no mark. The page owns its page dictionary, resources,
// contents and images and writes them when the document is written.
//
// A picture can also come in bands of rows (BeginImage, AddImageRows,
// EndImage), so that a large page never needs its whole bitmap at once.
// A picture whose pixels cannot be had (the bitmap refuses them, memory
// runs out, rows are missing) marks the page failed: the document then
// does not write.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "YOMPdfObjects.h"
#include "ygs/YGSGraphics.h"

class YOMPdfDocument;

// The largest picture a page takes, in pixels.
constexpr uint64_t kYOMPdfMaxImagePixels = 64ull * 1024 * 1024;

class YOMPdfPageObject final : public YDKCounted<YGSGraphics>
{
public:
    // Made by the document (which numbers its dictionary, resources and
    // contents in that order), under the page tree.
    YOMPdfPageObject(YOMPdfDocument* document, YOMPdfDictionaryObject* pageTree, bool portrait);

    // Only the YOSInterface id.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // 612 x 792 portrait, 792 x 612 landscape, in points.
    uint32_t GetWidth() override { return static_cast<uint32_t>(m_fWidth); }
    uint32_t GetHeight() override { return static_cast<uint32_t>(m_fHeight); }
    // A bitmap, fitted into the page whatever the position.
    void DrawImage(YGSImage* image, float x, float y) override;
    void DrawImageScaled(YGSImage*, float, float, float, float) override {}
    void DrawImagePart(YGSImage*, float, float, float, float, float, float) override {}
    void DrawImageRect(YGSImage*, float, float, float, float, float, float, float, float) override {}
    YOSBOOL GetImage(YGSBitmapImage** out) override;
    void DrawText(const wchar_t*, float, float, float, float, const wchar_t*, float, uint32_t, uint32_t, uint32_t,
                  YGSCOLOR) override
    {
    }
    // 0 x 0.
    void MeasureText(const wchar_t*, const wchar_t*, float, uint32_t, uint32_t, float* width, float* height) override;
    void DrawRichText(const wchar_t*, float, float, float, float) override {}
    void MeasureRichText(const wchar_t*, float* width, float* height) override;
    float GetRichTextHeight(const wchar_t*, float) override { return 0; }
    // One stroked path: cap 0 flat, 1 square, 2 round (3, triangle, as
    // round); join 0 miter, 1 bevel, 2 round; the colour's alpha and the
    // line and end-cap styles are not written.
    void DrawLines(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t lineStyle,
                   uint32_t capStyle, uint32_t endCapStyle, uint32_t joinStyle) override;
    void DrawPolygon(YOSShape*, YGSCOLOR, float, uint32_t, uint32_t) override {}
    void DrawRectangle(float, float, float, float, YGSCOLOR, float, uint32_t, uint32_t) override {}
    void DrawEllipse(float, float, float, float, YGSCOLOR, float, uint32_t, uint32_t) override {}
    void DrawShape(const YOSPOINT*, uint32_t, YGSCOLOR, float, uint32_t, uint32_t) override {}
    void FillPolygon(YOSShape*, YGSCOLOR) override {}
    void FillRectangle(float, float, float, float, YGSCOLOR) override {}
    void FillEllipse(float, float, float, float, YGSCOLOR) override {}
    void FillShape(const YOSPOINT*, uint32_t, YGSCOLOR) override {}
    void SetAntialias(YOSBOOL) override {}
    YOSBOOL GetAntialias() override { return 1; }
    void SetClipPath(YOSShape*, uint32_t) override {}
    void SetClip(YOSShape*, float, uint32_t) override {}
    void SetTransform(YOSTransform*) override {}
    // No transform.
    YOSBOOL GetTransform(YOSTransform** out) override;
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    void SetOpacity(uint8_t) override {}
    // 0: the page keeps no opacity.
    uint8_t GetOpacity() override { return 0; }
    void SaveState() override {}
    void RestoreState() override {}

    // A picture of width x height pixels in bands of whole rows of 32-bit
    // ARGB words (alpha dropped); the rows must add up to the height before
    // EndImage. False (and the page failed) when it cannot be taken; a
    // picture begun after the document has gone is refused.
    bool BeginImage(uint32_t width, uint32_t height);
    bool AddImageRows(const uint32_t* pixels, uint32_t rows);
    bool EndImage();

    // The page dictionary, resources, contents and pictures, in that order;
    // false at the first that cannot be written, or when the page failed.
    bool WritePage(YOMPdfOutput& out);

    bool HasFailed() const { return m_bFailed; }
    float GetPageWidth() const { return m_fWidth; }
    float GetPageHeight() const { return m_fHeight; }
    YOMPdfDictionaryObject* GetPageDictionary() const { return m_page.Get(); }
    YOMPdfDictionaryObject* GetResources() const { return m_resources.Get(); }
    YOMPdfDictionaryObject* GetContents() const { return m_contents.Get(); }
    const std::string& GetContentText() const { return m_content; }
    size_t GetPictureCount() const { return m_images.size(); }
    YOMPdfDictionaryObject* GetPicture(size_t index) const { return m_images[index].Get(); }

    // The document is going: later pictures are refused.
    void ForgetDocument() { m_pDocument = nullptr; }

private:
    ~YOMPdfPageObject() override;
    void _Fail(const wchar_t* why);
    void _Place(uint32_t width, uint32_t height);

    struct PendingImage;

    YOMPdfDocument* m_pDocument; // not retained: the document keeps the page
    YDKPtr<YOMPdfDictionaryObject> m_page;
    YDKPtr<YOMPdfDictionaryObject> m_resources;
    YDKPtr<YOMPdfDictionaryObject> m_contents;
    std::string m_content;
    std::vector<YDKPtr<YOMPdfDictionaryObject>> m_images;
    std::unique_ptr<PendingImage> m_pending;
    float m_fWidth;
    float m_fHeight;
    bool m_bFailed = false;
};
