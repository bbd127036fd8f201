// The recording graphics: a graphics whose drawing calls are kept as
// records, and at the same time the vector image that replays them. One
// thread at a time records into it or replays it; only the count is atomic.
#pragma once

#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YGSGraphicsCommon.h"

class YGSGraphicsImpl;

// One recorded call: its kind (group in the high 16 bits, member in the low
// 16), its scalar arguments in argument order, and copies of its texts,
// points, shape and transform; an image is kept, not copied.
struct YGSDrawRecord
{
    union Value
    {
        float f;
        uint32_t u;
    };
    uint32_t kind = 0;
    Value values[9] = {};
    std::wstring text;
    std::wstring face;
    std::vector<YOSPOINT> points;
    YDKPtr<YGSImage> image;
    YDKPtr<YOSShape> shape;
    YDKPtr<YOSTransform> transform;

    // Calls the recorded operation on the target. A recorded transform is
    // placed after base (the transform in force when the replay began), and
    // no transform means base itself.
    void Replay(YGSGraphics* target, YOSTransform* base) const;
};

class YGSGroupGraphicsImpl final : public YGSGraphics, public YGSVectorImage
{
public:
    YGSGroupGraphicsImpl(uint32_t width, uint32_t height);

    YGS_IMPLEMENT_REFCOUNT()
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Both interfaces' size.
    uint32_t GetWidth() override { return m_nWidth; }
    uint32_t GetHeight() override { return m_nHeight; }

    // YGSGraphics: every drawing call is recorded, nothing is drawn; every
    // image drawing as DrawImageRect.
    void DrawImageRect(YGSImage* image, float sx0, float sy0, float sx1, float sy1, float dx0, float dy0, float dx1,
                       float dy1) override;
    // A recording draws into no bitmap: null and false (the recording itself
    // answers YGSVectorImage).
    YOSBOOL GetImage(YGSBitmapImage** out) override;
    void DrawText(const wchar_t* text, float x0, float y0, float x1, float y1, const wchar_t* face, float size,
                  uint32_t style, uint32_t flags, uint32_t alignment, YGSCOLOR color) override;
    // Measured on a graphics of a 1 x 1 bitmap; not recorded.
    void MeasureText(const wchar_t* text, const wchar_t* face, float size, uint32_t style, uint32_t flags,
                     float* width, float* height) override;
    void DrawRichText(const wchar_t* rtf, float x0, float y0, float x1, float y1) override;
    void MeasureRichText(const wchar_t* rtf, float* width, float* height) override;
    float GetRichTextHeight(const wchar_t* rtf, float width) override;
    void DrawLines(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t lineStyle,
                   uint32_t capStyle, uint32_t endCapStyle, uint32_t joinStyle) override;
    void DrawPolygon(YOSShape* shape, YGSCOLOR color, float width, uint32_t lineStyle, uint32_t joinStyle) override;
    void DrawRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color, float width, uint32_t lineStyle,
                       uint32_t joinStyle) override;
    void DrawEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color, float width, uint32_t lineStyle,
                     uint32_t joinStyle) override;
    void DrawShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t lineStyle,
                   uint32_t joinStyle) override;
    void FillPolygon(YOSShape* shape, YGSCOLOR color) override;
    void FillRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color) override;
    void FillEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color) override;
    void FillShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color) override;
    void SetAntialias(YOSBOOL antialias) override;
    YOSBOOL GetAntialias() override { return m_nAntialias; }
    void SetClipPath(YOSShape* shape, uint32_t mode) override { SetClip(shape, 0, mode); }
    void SetClip(YOSShape* shape, float width, uint32_t mode) override;
    void SetTransform(YOSTransform* transform) override;
    // A copy of the last transform set; false when none is.
    YOSBOOL GetTransform(YOSTransform** out) override;
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    void SetOpacity(uint8_t opacity) override;
    uint8_t GetOpacity() override { return m_nOpacity; }
    void SaveState() override;
    void RestoreState() override;

    // YGSVectorImage: not copied, not saved, no flags.
    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &IID_YGSVectorImage; }
    YOSBOOL Save(YOSIO*, const wchar_t*) override { return 0; }
    void SetFlags(uint32_t, uint32_t) override {}
    uint32_t GetFlags() override { return 0; }

    // Plays the records back onto the target, in order, with nothing around
    // them: the caller sets up the mapping and the state.
    void Replay(YGSGraphics* target, YOSTransform* base) const;
    size_t GetRecordCount() const { return m_records.size(); }
    // Whether this recording holds the other, directly or through the
    // recordings it holds.
    bool Holds(const YGSGroupGraphicsImpl* other) const;
    // The recording behind an interface of this plug-in's vector images, or
    // null.
    static YGSGroupGraphicsImpl* FromImage(YOSInterface* image);

private:
    ~YGSGroupGraphicsImpl() override;

    // The graphics of a 1 x 1 bitmap that measures text, made on first use.
    YGSGraphics* _Measuring();
    YGSDrawRecord& _Add(uint32_t kind);
    // DrawRectangle and DrawEllipse.
    void _AddStrokedBox(uint32_t kind, float x0, float y0, float x1, float y1, YGSCOLOR color, float width,
                        uint32_t lineStyle, uint32_t joinStyle);

    YGSRefCount m_refCount;
    std::vector<YGSDrawRecord> m_records;
    // The recordings drawn into this one, each once.
    std::vector<YGSGroupGraphicsImpl*> m_held;
    uint32_t m_nWidth;
    uint32_t m_nHeight;
    YOSBOOL m_nAntialias = 0;
    uint8_t m_nOpacity = 0;
    YDKPtr<YOSTransform> m_transform;
    // Made on the first measurement.
    YDKPtr<YGSGraphics> m_measuring;
};
