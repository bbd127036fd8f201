// Fitting of objects, rectangles and texts.
#include "YICLayoutFunctions.h"

#include <cmath>

#include "YDKGlobals.h"
#include "YICValueOrder.h"
#include "yom/YOMObjectModel.h"

namespace
{
// Cuts and wraps text by measuring it through the caller's YICTextMeasurer, and builds the
// transforms that scale one rectangle into another. Wrapping packs tokens greedily into lines and
// passes each line through the same shortening step that serves single texts. The object fit only
// fetches the bounds and leaves the arithmetic to the rectangle fit. The fit tests are strict, so
// a text exactly as wide as its cell counts as too wide.
struct Font
{
    const wchar_t* face;
    float size;
    uint32_t style;
    uint32_t flags;
};

struct Extent
{
    float width = 0;
    float height = 0;
};

Extent Measure(YICTextMeasurer* measurer, const std::wstring& text, const Font& font)
{
    Extent extent;
    measurer->MeasureText(text.c_str(), font.face, font.size, font.style, font.flags, &extent.width, &extent.height);
    return extent;
}

// Where a cut may fall; every position when the measurer gives no usable
// answer.
std::vector<bool> CursorPositions(YICTextMeasurer* measurer, const std::wstring& text)
{
    std::vector<bool> positions;
    measurer->GetCursorPositions(text.c_str(), positions);
    // PreviousPosition indexes this with offsets up to the text's length, so the vector needs one
    // entry more than the text has characters.
    if (positions.size() != text.size() + 1)
        positions.assign(text.size() + 1, true);
    positions.front() = true;
    return positions;
}

// The cursor position before `end`; 0 at the start.
size_t PreviousPosition(const std::vector<bool>& positions, size_t end)
{
    while (end > 0)
        if (positions[--end])
            return end;
    return 0;
}

bool EndsInEllipsis(const std::wstring& text)
{
    if (text.empty())
        return false;
    // Looks past one closing line feed, because YICWrapText ends each accepted line with one: for
    // "a…" plus a line feed, size 3, it tests index 1.
    const size_t last = text.back() == L'\n' && text.size() > 1 ? text.size() - 2 : text.size() - 1;
    return text[last] == YIC_ELLIPSIS;
}

void Shorten(YICTextMeasurer* measurer, std::wstring& text, float maxWidth, const Font& font)
{
    // Written as a negation so that a width that is not a number also empties the text.
    if (!(maxWidth > 0))
    {
        text.clear();
        return;
    }
    if (text.empty() || Measure(measurer, text, font).width < maxWidth)
        return;
    const std::vector<bool> positions = CursorPositions(measurer, text);
    // The first pass drops two characters, every later one the ellipsis
    // and one more.
    size_t end = PreviousPosition(positions, PreviousPosition(positions, text.size()));
    std::wstring shortened = text.substr(0, end) + YIC_ELLIPSIS;
    // With every position allowed, "abcdef" is tried as "abcd…", then "abc…". At end 0 only the
    // ellipsis is left and the loop stops, whether it fits or not.
    while (end > 0 && !(Measure(measurer, shortened, font).width < maxWidth))
    {
        end = PreviousPosition(positions, end);
        shortened = text.substr(0, end) + YIC_ELLIPSIS;
    }
    text.swap(shortened);
}
} // namespace

void YICShortenTextToWidth(YICTextMeasurer* measurer, std::wstring& text, float maxWidth, const wchar_t* face,
                           float size, uint32_t style, uint32_t flags)
{
    if (measurer == nullptr)
        return;
    Shorten(measurer, text, maxWidth, Font{face, size, style, flags});
}

std::wstring YICWrapText(YICTextMeasurer* measurer, const std::wstring& text, const YOSRECT& rect,
                         const wchar_t* face, float size, uint32_t style, uint32_t flags, int32_t margin)
{
    if (measurer == nullptr)
        return text;
    const Font font{face, size, style, flags};
    const float width = (rect.right - rect.left) - float(margin);
    const float height = (rect.bottom - rect.top) - float(margin);
    if (Measure(measurer, text, font).width < width)
        return text;
    const std::vector<std::wstring> tokens = YICTokens(text);
    std::wstring result;
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        std::wstring line = tokens[i];
        const Extent lines = Measure(measurer, result + line, font);
        if (!(lines.height < height))
        {
            // A word that does not fit is left out, and the last line that
            // fits says so; whatever follows adds nothing.
            if (!result.empty() && !EndsInEllipsis(result))
            {
                // The last character is the line feed that closed the previous line, so
                // overwriting it loses no text. The whole block is then measured again, as the
                // ellipsis may have made its last line too wide.
                result.back() = YIC_ELLIPSIS;
                Shorten(measurer, result, width, font);
            }
            break;
        }
        if (lines.width < width)
            while (i + 1 < tokens.size())
            {
                const std::wstring longer = line + L' ' + tokens[i + 1];
                if (!(Measure(measurer, longer, font).width < width))
                    break;
                line = longer;
                // Moves the outer loop's index on as well, so a token joined here is not placed
                // again.
                ++i;
            }
        Shorten(measurer, line, width, font);
        result += line + L'\n';
    }
    if (!result.empty() && result.back() == L'\n')
        result.pop_back();
    return result;
}

YOSBOOL YICCreateFitTransform(const YOSRECT& source, const YOSRECT& destination, YOSTransform** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oGeometryFactory.IsNull())
        return 0;
    const double sl = source.left, st = source.top, sr = source.right, sb = source.bottom;
    const double dl = destination.left, dt = destination.top, dr = destination.right, db = destination.bottom;
    const double sx = (dr + 1 - dl) / (sr - sl);
    const double sy = (db + 1 - dt) / (sb - st);
    // A source of zero width or height divides by zero above, which gives an infinity or NaN and
    // lands here.
    if (!std::isfinite(sl) || !std::isfinite(st) || !std::isfinite(sr) || !std::isfinite(sb) || !std::isfinite(sx) ||
        !std::isfinite(sy))
    {
        const YOSMATRIX moved{1, 0, std::isfinite(dl) ? dl : 0.0, 0, 1, std::isfinite(dt) ? dt : 0.0};
        if (!g_oGeometryFactory->CreateFromMatrix(moved, out))
            *out = nullptr;
        // Zero although a transform may have been made: the result alone does not tell whether the
        // pointer is null.
        return 0;
    }
    double scale, tx, ty;
    // The smaller scale wins, so the source overflows neither axis. Source 0,0,50,50 and
    // destination 0,0,99,199 give sx = 100/50 = 2 and sy = 200/50 = 4: scale 2, tx 0, ty =
    // floor((200 - 100) * 0.5) = 50.
    if (sy > sx)
    {
        scale = sx;
        tx = dl;
        ty = std::floor(dt + ((db + 1 - dt) - (sb - st) * scale) * 0.5);
    }
    else
    {
        scale = sy;
        tx = std::floor(dl + ((dr + 1 - dl) - (sr - sl) * scale) * 0.5);
        ty = dt;
    }
    // The core's setters replace the whole matrix: scale and translation
    // are made in one.
    const YOSMATRIX fit{scale, 0, tx, 0, scale, ty};
    if (!g_oGeometryFactory->CreateFromMatrix(fit, out) || *out == nullptr)
    {
        *out = nullptr;
        return 0;
    }
    return 1;
}

YOSBOOL YICFitObjectTransform(YOSTransform** out, YOMObject* object, const YOSRECT& destination)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOSRECT bounds{};
    float angle = 0;
    if (object == nullptr || !object->GetBounds(&bounds.left, &bounds.top, &bounds.right, &bounds.bottom, &angle))
        return 0;
    return YICCreateFitTransform(bounds, destination, out);
}

// Nothing is clamped: left 0 and right 4 come back as 3 and 1.
YOSRECT YICDeflateRect(const YOSRECT& rect)
{
    return YOSRECT{rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3};
}
