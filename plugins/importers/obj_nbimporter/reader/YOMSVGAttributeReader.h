// The value forms the notebook import understands in the SVG of a page:
// numbers, "#" colours, the translate, scale and rotate parts of a
// transform, point lists, a small path syntax, dash patterns, arrow markers,
// url references, opacity and the vendor's shortcuts. Every reader leaves
// its outputs as the caller set them when the attribute is absent or empty;
// nothing here needs the object model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YOSGeometry.h"

class YOSXMLElement;

struct YOMSVGRect
{
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Text-level readers, which the element readers below apply to attribute
// values. A number is the text's leading decimal number (blanks before it
// skipped); one that is not finite does not read.
namespace yomsvg
{
bool ParseFloat(const std::wstring& text, float& out);
bool ParseInt(const std::wstring& text, int32_t& out);
// "#rrggbb", "#aarrggbb" (the alpha is replaced) and "#rgb" as CSS reads
// it; alpha 0xFF whenever the text is not empty, even when no number reads.
void ParseColor(const std::wstring& text, uint32_t& color);
// v x 255 truncated, held within 0-255.
void ParseOpacity(const std::wstring& text, uint32_t& alpha);
// 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot; unchanged for other
// value counts or a value that does not read.
void ParseLineStyle(const std::wstring& text, uint32_t& style);
// Whether the text names the marker whose fixed part is given
// ("url(#ArrowStart"): it begins with that part, or ends inside it.
bool ParseMarker(const std::wstring& text, const wchar_t* fixed);
void ParseRotation(const std::wstring& transform, float& angle);
// "translate(x,y)" or "scale(x,y)": written as far as they read.
void ParseTransformPair(const std::wstring& transform, const wchar_t* name, float& x, float& y);
// The text between the first "#" and the last ")" when it holds "url(#".
std::wstring ParseUrlReference(const std::wstring& text);
// Blank-separated "x,y" points; false when a token does not hold two
// numbers (the element is dropped).
bool ParsePoints(const std::wstring& text, std::vector<YOSPOINT>& points);
// "M", "L" and plain coordinate pairs, a "z" closing the outline; false
// (no points) for curves, arcs, relative commands or a coordinate that
// does not read.
bool ParsePathPoints(const std::wstring& lineType, const std::wstring& data, std::vector<YOSPOINT>& points);
// The shortcut as the link the model follows: page moves, attachments
// ("attach://"), "page://" of a page file as its 0-based page number.
std::wstring ParseHyperlink(const std::wstring& shortcut, const std::vector<std::wstring>& pages);
// The lower-case text after the last "."; empty without one.
std::wstring FileExtension(const std::wstring& name);
} // namespace yomsvg

class YOMSVGAttributeReader
{
public:
    // The attribute's text; empty when absent.
    static std::wstring Text(YOSXMLElement* element, const wchar_t* name);

    void ReadFloat(YOSXMLElement* element, const wchar_t* name, float& out) const;
    void ReadInt(YOSXMLElement* element, const wchar_t* name, int32_t& out) const;
    void ReadColor(YOSXMLElement* element, const wchar_t* name, uint32_t& out) const;
    void ReadStrokeWidth(YOSXMLElement* element, float& out) const { ReadFloat(element, L"stroke-width", out); }
    void ReadStrokeColor(YOSXMLElement* element, uint32_t& out) const { ReadColor(element, L"stroke", out); }
    // Unchanged for "none".
    void ReadFillColor(YOSXMLElement* element, uint32_t& out) const;
    void ReadPosition(YOSXMLElement* element, float& x, float& y) const;
    void ReadSize(YOSXMLElement* element, float& width, float& height) const;
    // x1, y1, x2, y2; 0 when absent.
    void ReadLineEnds(YOSXMLElement* element, YOSPOINT& start, YOSPOINT& end) const;
    void ReadEllipseBounds(YOSXMLElement* element, YOMSVGRect& out) const;
    void ReadCircleBounds(YOSXMLElement* element, YOMSVGRect& out) const;
    void ReadOpacity(YOSXMLElement* element, uint32_t& alpha) const;
    void ReadLineStyle(YOSXMLElement* element, uint32_t& style) const;
    void ReadArrowMarkers(YOSXMLElement* element, bool& start, bool& end) const;
    // "transform", or "xbk_transform" when that is empty.
    void ReadRotation(YOSXMLElement* element, float& angle) const;
    void ReadTranslation(YOSXMLElement* element, float& x, float& y) const;
    void ReadScale(YOSXMLElement* element, float& x, float& y) const;
    std::wstring ReadUrlReference(YOSXMLElement* element, const wchar_t* name) const;
    std::wstring ReadAnimationType(YOSXMLElement* element) const { return Text(element, L"animationType"); }
    bool ReadPoints(YOSXMLElement* element, std::vector<YOSPOINT>& points) const;
    bool ReadPathPoints(YOSXMLElement* element, std::vector<YOSPOINT>& points) const;
    std::wstring ReadHyperlink(YOSXMLElement* element, const std::vector<std::wstring>& pages) const;
    // The data of the first text child; a single blank when there is none.
    static std::wstring GetText(YOSXMLElement* element);

private:
    static std::wstring _Transform(YOSXMLElement* element);
};
