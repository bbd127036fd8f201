// Test doubles that pass every graphics call on to a real object, for a
// double that changes only the calls it overrides: a factory (the real one
// is not retained: it must outlive the double) and a drawing surface (the
// real one is retained).
#pragma once

#include "YDKPtr.h"
#include "YorelCounted.h"
#include "ygs/YGSGraphics.h"

namespace yoreldouble
{
// Each override passes its arguments unchanged to one real object and hands back that object's
// answer, so a derived double changes just the calls it overrides. The two classes are not linked:
// surfaces made through the factory come back as the real ones, and a test that wants to watch
// drawing overrides the create call and wraps the result in a ForwardingGraphics. The drawing
// state stays in the real object, with no copy here that could drift from it. Calls the real
// object makes on itself do not come back through the double.
class ForwardingGraphicsFactory : public Counted<YGSGraphicsFactory>
{
public:
    // The pointer must not be null, since the calls below use it without a check.
    explicit ForwardingGraphicsFactory(YGSGraphicsFactory* real) : m_pReal(real) {}

    // The surface in `out` is the real one. An override that wraps it should know that
    // ForwardingGraphics takes a reference of its own and does not use up the one received here.
    YOSBOOL CreateGraphics(const YGS_GRAPHICS_INFO* info, YGSGraphics** out) override
    {
        return m_pReal->CreateGraphics(info, out);
    }
    YOSBOOL CreateImageGraphics(YGSBitmapImage* image, YGSGraphics** out) override
    {
        return m_pReal->CreateImageGraphics(image, out);
    }
    // Despite the name, the result is a drawing surface; CreateBitmapImageFromData is the call
    // that answers a YGSBitmapImage.
    YOSBOOL CreateBitmapImage(uint32_t width, uint32_t height, YGSGraphics** out) override
    {
        return m_pReal->CreateBitmapImage(width, height, out);
    }
    // The result type is YGSOffScreenGraphics, which ForwardingGraphics does not implement, so
    // that class cannot wrap this surface for the caller.
    YOSBOOL CreateOffScreenGraphics(uint32_t width, uint32_t height, YGSOffScreenGraphics** out) override
    {
        return m_pReal->CreateOffScreenGraphics(width, height, out);
    }
    YOSBOOL CreatePrinterGraphics(const YGS_GRAPHICS_INFO* info, YGSGraphics** out) override
    {
        return m_pReal->CreatePrinterGraphics(info, out);
    }
    YOSBOOL CreateDefaultPrinterGraphics(YGSGraphics** out) override
    {
        return m_pReal->CreateDefaultPrinterGraphics(out);
    }
    YOSBOOL CreateSystemGraphics(YGSGraphics** out) override { return m_pReal->CreateSystemGraphics(out); }
    YOSBOOL CreateGroupGraphics(uint32_t width, uint32_t height, YGSGraphics** out) override
    {
        return m_pReal->CreateGroupGraphics(width, height, out);
    }
    YOSBOOL LoadImage(YOSIO* stream, const wchar_t* mimeType, YGSBitmapImage** out) override
    {
        return m_pReal->LoadImage(stream, mimeType, out);
    }
    // Forwarded separately from LoadImage: a double that overrides just one of the two misses
    // images loaded through the other.
    YOSBOOL LoadImageOnDemand(YOSIO* stream, const wchar_t* mimeType, YGSBitmapImage** out) override
    {
        return m_pReal->LoadImageOnDemand(stream, mimeType, out);
    }
    YOSBOOL DecodeInBackground(YOSList* images) override { return m_pReal->DecodeInBackground(images); }
    // The pixels are neither copied nor measured here, so the buffer must already fit the width
    // and height given.
    YOSBOOL CreateBitmapImageFromData(uint32_t width, uint32_t height, const void* pixels,
                                      YGSBitmapImage** out) override
    {
        return m_pReal->CreateBitmapImageFromData(width, height, pixels, out);
    }
    YOSBOOL LoadImageResource(uint32_t number, YGSBitmapImage** out) override
    {
        return m_pReal->LoadImageResource(number, out);
    }
    YOSBOOL GetResourceImage(const wchar_t* name, YGSBitmapImage** out) override
    {
        return m_pReal->GetResourceImage(name, out);
    }
    // Here color comes before style, while DrawText takes style first and color last. Both are
    // uint32_t in this call, so a swapped pair would compile without complaint.
    YOSBOOL ConvertRichText(const wchar_t* text, const wchar_t* face, float size, uint32_t color, uint32_t style,
                            int32_t alignment, YOSString** out) override
    {
        return m_pReal->ConvertRichText(text, face, size, color, style, alignment, out);
    }

protected:
    // Lends the pointer without adding a reference. A call through Real() skips the double's own
    // overrides, which is how an override reaches the original behaviour without calling itself.
    YGSGraphicsFactory* Real() const { return m_pReal; }

private:
    YGSGraphicsFactory* m_pReal;
};

// Wraps one surface. Two wrappers around the same surface share its clip, transform, opacity and
// saved states, because these are set on the real object.
class ForwardingGraphics : public Counted<YGSGraphics>
{
public:
    // The reference taken here is dropped when the double is destroyed; the caller's own reference
    // is left as it was.
    explicit ForwardingGraphics(YGSGraphics* real) : m_real(real) {}

    uint32_t GetWidth() override { return m_real->GetWidth(); }
    uint32_t GetHeight() override { return m_real->GetHeight(); }
    // Eight floats follow one another, so a changed order would compile and just draw wrongly.
    void DrawImageRect(YGSImage* image, float sx0, float sy0, float sx1, float sy1, float dx0, float dy0, float dx1,
                       float dy1) override
    {
        m_real->DrawImageRect(image, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1);
    }
    YOSBOOL GetImage(YGSBitmapImage** out) override { return m_real->GetImage(out); }
    void DrawText(const wchar_t* text, float x0, float y0, float x1, float y1, const wchar_t* face, float size,
                  uint32_t style, uint32_t flags, uint32_t alignment, YGSCOLOR color) override
    {
        m_real->DrawText(text, x0, y0, x1, y1, face, size, style, flags, alignment, color);
    }
    // The sizes come from the real surface. An override that changes the face or size in DrawText
    // must do the same here, or callers lay text out by sizes that do not match what is drawn.
    void MeasureText(const wchar_t* text, const wchar_t* face, float size, uint32_t style, uint32_t flags,
                     float* width, float* height) override
    {
        m_real->MeasureText(text, face, size, style, flags, width, height);
    }
    void DrawRichText(const wchar_t* rtf, float x0, float y0, float x1, float y1) override
    {
        m_real->DrawRichText(rtf, x0, y0, x1, y1);
    }
    void MeasureRichText(const wchar_t* rtf, float* width, float* height) override
    {
        m_real->MeasureRichText(rtf, width, height);
    }
    float GetRichTextHeight(const wchar_t* rtf, float width) override { return m_real->GetRichTextHeight(rtf, width); }
    // The outline calls do not pass through one another in this class: a double that counts every
    // outline overrides DrawLines, DrawPolygon, DrawRectangle, DrawEllipse and DrawShape.
    void DrawLines(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t lineStyle,
                   uint32_t capStyle, uint32_t endCapStyle, uint32_t joinStyle) override
    {
        m_real->DrawLines(points, count, color, width, lineStyle, capStyle, endCapStyle, joinStyle);
    }
    void DrawPolygon(YOSShape* shape, YGSCOLOR color, float width, uint32_t lineStyle, uint32_t joinStyle) override
    {
        m_real->DrawPolygon(shape, color, width, lineStyle, joinStyle);
    }
    void DrawRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color, float width, uint32_t lineStyle,
                       uint32_t joinStyle) override
    {
        m_real->DrawRectangle(x0, y0, x1, y1, color, width, lineStyle, joinStyle);
    }
    void DrawEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color, float width, uint32_t lineStyle,
                     uint32_t joinStyle) override
    {
        m_real->DrawEllipse(x0, y0, x1, y1, color, width, lineStyle, joinStyle);
    }
    void DrawShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width, uint32_t lineStyle,
                   uint32_t joinStyle) override
    {
        m_real->DrawShape(points, count, color, width, lineStyle, joinStyle);
    }
    // The same holds for fills, which arrive by four separate calls: FillPolygon, FillRectangle,
    // FillEllipse and FillShape.
    void FillPolygon(YOSShape* shape, YGSCOLOR color) override { m_real->FillPolygon(shape, color); }
    void FillRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color) override
    {
        m_real->FillRectangle(x0, y0, x1, y1, color);
    }
    void FillEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color) override
    {
        m_real->FillEllipse(x0, y0, x1, y1, color);
    }
    void FillShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color) override
    {
        m_real->FillShape(points, count, color);
    }
    void SetAntialias(YOSBOOL on) override { m_real->SetAntialias(on); }
    YOSBOOL GetAntialias() override { return m_real->GetAntialias(); }
    void SetClipPath(YOSShape* shape, uint32_t mode) override { m_real->SetClipPath(shape, mode); }
    void SetClip(YOSShape* shape, float width, uint32_t mode) override { m_real->SetClip(shape, width, mode); }
    // The transform is set on the real surface alone, so an override of a drawing call receives
    // coordinates as the caller gave them, with no transform applied.
    void SetTransform(YOSTransform* transform) override { m_real->SetTransform(transform); }
    YOSBOOL GetTransform(YOSTransform** out) override { return m_real->GetTransform(out); }
    // An override that holds back Lock must hold back Unlock too, or the real surface sees an
    // unmatched call. SaveState and RestoreState pair up in the same way.
    YOSBOOL Lock() override { return m_real->Lock(); }
    YOSBOOL Unlock() override { return m_real->Unlock(); }
    void SetOpacity(uint8_t opacity) override { m_real->SetOpacity(opacity); }
    uint8_t GetOpacity() override { return m_real->GetOpacity(); }
    void SaveState() override { m_real->SaveState(); }
    void RestoreState() override { m_real->RestoreState(); }
    YOSBOOL GetVisibleBounds(YOSRECT* bounds) override { return m_real->GetVisibleBounds(bounds); }

protected:
    // Borrowed, not retained for the caller: the pointer is sure to be good just while this double
    // lives.
    YGSGraphics* Real() const { return m_real.Get(); }

private:
    YDKPtr<YGSGraphics> m_real;
};
} // namespace yoreldouble
