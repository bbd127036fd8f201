// The presentation of a piece of interchange text: alignment, decoration,
// font and colours. It only stores and maps values; the span writer turns
// it into attributes and the RTF conversion fills it from runs.
#pragma once

#include "YDKPtr.h"
#include "YDKString.h"
#include "YOSSVGColor.h"

class YOSSVGTextStyle : public YOSIWBObject
{
public:
    YOSSVGTextStyle();
    // Each reference is retained.
    YOSSVGTextStyle(const YDKString& alignment, int32_t decoration, const YOSSVGFont& font, YOSSVGColor* fill,
                    YOSSVGColor* second, YOSObject* third, int32_t number, int32_t effects);
    YOSSVGTextStyle(const YOSSVGTextStyle& other);
    YOSSVGTextStyle& operator=(const YOSSVGTextStyle& other);

    // A new style with copies of the values and the colours shared.
    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject*) override { return 1; }
    const YOSIID* GetTypeId() override { return &IID_YOSSVGTextStyle; }

    YDKString GetAlignment() const { return m_alignment; }
    // "left" is stored as "start", "right" as "end", others as given.
    void SetAlignment(const YDKString& alignment);
    // The other direction, for "text-align" read from a file: "start" is
    // stored as "left", "end" as "right".
    void SetTextAlign(const YDKString& alignment);
    int32_t GetDecoration() const { return m_decoration; }
    void SetDecoration(int32_t decoration) { m_decoration = decoration; }

    const YOSSVGFont& GetFont() const { return m_font; }
    YDKString GetFontFamily() const { return m_font.GetFamily(); }
    void SetFontFamily(const YDKString& family) { m_font.SetFamily(family); }
    float GetFontSize() const { return m_font.GetSize(); }
    void SetFontSize(float size) { m_font.SetSize(size); }
    YDKString GetFontWeight() const { return m_font.GetWeight(); }
    void SetFontWeight(const YDKString& weight) { m_font.SetWeight(weight); }
    int32_t GetFontStyle() const { return m_font.GetStyle(); }
    void SetFontStyle(const YDKString& style) { m_font.SetStyle(style); }
    void SetFontStyleValue(int32_t style) { m_font.SetStyleValue(style); }
    int32_t GetFontStretch() const { return m_font.GetStretch(); }
    void SetFontStretch(const YDKString& stretch) { m_font.SetStretch(stretch); }
    void SetFontStretchValue(int32_t stretch) { m_font.SetStretchValue(stretch); }

    // Not retained for the caller.
    YOSSVGColor* GetFillColor() const { return m_fill.Get(); }
    // Stores a copy of the colour; null clears it.
    void SetFillColor(const YOSSVGColor* color);
    // Empty without a fill; "rgb(r,g,b)", or the colour's own "#" text when
    // `asName` is true.
    YDKString GetFillColorText(bool asName) const;
    YOSSVGColor* GetSecondColor() const { return m_second.Get(); }
    void SetSecondColor(const YOSSVGColor* color);
    YOSObject* GetThirdColor() const { return m_third.Get(); }

    YDKString GetNumberText() const;
    int32_t GetNumber() const { return m_number; }
    void SetNumber(int32_t number) { m_number = number; }
    // Byte 0 bold, byte 1 italic, byte 2 underline.
    int32_t GetEffects() const { return m_effects; }
    void SetEffects(int32_t effects) { m_effects = effects; }

private:
    YDKString m_alignment;
    int32_t m_decoration = 0;
    YOSSVGFont m_font;
    YDKPtr<YOSSVGColor> m_fill;
    YDKPtr<YOSSVGColor> m_second;
    YDKPtr<YOSObject> m_third;
    int32_t m_number = 0;
    int32_t m_effects = 0;
};
