// Any text as the value of every attribute the readers know, and straight
// into the text-level readers: nothing may crash or loop, and what they
// write keeps their ranges.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzCore.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YOMNotebookPackage.h"
#include "YOMSVGAttributeReader.h"
#include "YOSXML.h"

namespace
{
// It aborts instead of using assert, so a broken rule also stops a build where NDEBUG removes
// assert, and the fuzzer keeps the input that led there.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// isfinite is false for NaN as well as for both infinities, so one test per coordinate covers all
// three.
void CheckPoints(const std::vector<YOSPOINT>& points)
{
    for (const YOSPOINT& point : points)
        Check(std::isfinite(point.x) && std::isfinite(point.y));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore::Get("nb-attributes");
    // The fuzzer's bytes have no terminator, so the std::string copy supplies one. Passing c_str
    // also ends the text at the first zero byte.
    const std::wstring text = YDKFromUTF8(std::string(reinterpret_cast<const char*>(data), size).c_str());
    YDKPtr<YOSXMLElement> element;
    if (g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateElement(L"e", &element) || element.IsNull())
        std::abort();
    // One element carries the same text under all these names, so a single input reaches each
    // reader below.
    for (const wchar_t* name : {L"fill", L"stroke", L"stroke-width", L"opacity", L"stroke-dasharray", L"marker-start",
                                L"marker-end", L"transform", L"points", L"d", L"shortcut", L"x", L"cx", L"r"})
        element->SetAttribute(name, text.c_str());
    const YOMSVGAttributeReader reader;
    // A style of 9 lies outside 0 to 4 and marks a value the reader left alone.
    uint32_t color = 0, alpha = 9, style = 9;
    reader.ReadFillColor(element, color);
    // The colour starts at 0, whose top byte is 0. Text other than an empty one or "none" must
    // therefore store an opaque colour, such as 0xFFFF0000.
    Check(text.empty() || text == L"none" || (color >> 24) == 0xFF);
    reader.ReadOpacity(element, alpha);
    Check(alpha <= 255);
    reader.ReadLineStyle(element, style);
    Check(style <= 4 || style == 9);
    bool start = false, end = false;
    reader.ReadArrowMarkers(element, start, end);
    float angle = 0, tx = 0, ty = 0, sx = 0, sy = 0, width = 0;
    reader.ReadRotation(element, angle);
    reader.ReadTranslation(element, tx, ty);
    reader.ReadScale(element, sx, sy);
    reader.ReadStrokeWidth(element, width);
    Check(std::isfinite(angle) && std::isfinite(tx) && std::isfinite(ty) && std::isfinite(sx) &&
          std::isfinite(sy) && std::isfinite(width));
    YOMSVGRect box;
    reader.ReadCircleBounds(element, box);
    std::vector<YOSPOINT> points;
    if (reader.ReadPoints(element, points))
        CheckPoints(points);
    // The vector may still hold the points of the call above, so a failing path reader has to
    // empty it too.
    if (reader.ReadPathPoints(element, points))
    {
        Check(!points.empty());
        CheckPoints(points);
    }
    else
        Check(points.empty());
    reader.ReadHyperlink(element, {L"a.svg", L"b.svg"});
    reader.ReadUrlReference(element, L"fill");
    yomsvg::FileExtension(text);
    // What an attachment may become stays below its folder.
    const std::string path = YOMNotebookAttachmentPath(L"attachments\\" + text);
    Check(path.empty() || (path[0] != '/' && path.find('\0') == std::string::npos));
    for (size_t from = 0; !path.empty() && from <= path.size();)
    {
        // The path is cut at each "/". For "a/" the second round starts at 2, equal to the size,
        // finds an empty part and fails the check.
        size_t to = path.find('/', from);
        if (to == std::string::npos)
            to = path.size();
        const std::string part = path.substr(from, to - from);
        Check(!part.empty() && part != "." && part != "..");
        from = to + 1;
    }
    return 0;
}
