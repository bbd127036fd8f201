/*
 * Draws a results chart and, in edit mode, four toggles that change how it looks. Setting a
 * property fills the cached chart or settings, and Draw works from those, reading the edit and
 * background flags afresh. A click flips one setting and stores the settings as text through
 * ChangeProperty, which tells listeners. Draw goes down the area from the toggles to the title and
 * then picks numbered lines, columns or rows.
 */
#include "YVMResultsClip.h"

#include <algorithm>

#include "YDKServices.h"
#include "YVMClipIds.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr wchar_t kFace[] = L"Sans";
constexpr uint32_t kInk = 0xFF202020;
constexpr uint32_t kBackground = 0xFFFFFFFF;
constexpr const wchar_t* kToggleKeys[YVMResultsClipPlayer::kToggleCount] = {L"chart", L"names", L"accent", L"bar"};
// The colours a colour toggle steps through.
constexpr uint32_t kPalette[] = {0xFF2E9E44, 0xFF3A6EA5, 0xFFD9822B, 0xFF9C27B0, 0xFFC62828};

// Wraps from the last colour to the first. A colour outside the palette, which settings text may
// bring, also moves to the first.
uint32_t NextColor(uint32_t color)
{
    for (size_t n = 0; n < sizeof(kPalette) / sizeof(kPalette[0]); ++n)
        if (kPalette[n] == color)
            return kPalette[(n + 1) % (sizeof(kPalette) / sizeof(kPalette[0]))];
    return kPalette[0];
}

// Text that does not fit its box ends in an ellipsis. Callers pass horizontal alignment only, as
// vertical centring is added here.
void Label(YGSGraphics* graphics, const std::wstring& text, float x0, float y0, float x1, float y1,
           uint32_t alignment, float size = 12)
{
    graphics->DrawText(text.c_str(), x0, y0, x1, y1, kFace, size, 0, YGS_TEXT_SINGLE_LINE | YGS_TEXT_ELLIPSIS,
                       alignment | YGS_TEXT_ALIGN_VCENTER, kInk);
}
} // namespace

YVMResultsClipPlayer::YVMResultsClipPlayer() : YVMClipPlayer(YVM_RESULTS_CLIP_WIDTH, YVM_RESULTS_CLIP_HEIGHT)
{
    // The members and the base are built by now, so these calls reach this class's own
    // OnPropertySet.
    SetProperty(L"YM_EDIT_MODE", L"FALSE");
    SetProperty(L"YM_BACKGROUND", L"TRUE");
    // Publishes the defaults, so a reader finds complete settings before anyone has set them.
    SetProperty(L"YM_VOTE_RESULT_PROPERTIES", YVMFormatResultsSettings(m_settings).c_str());
}

void YVMResultsClipPlayer::OnPropertySet(const std::wstring& name)
{
    // Either tree replaces the chart, so the last one set is shown. Text that cannot be read
    // clears the chart, whereas bad settings text keeps the old settings.
    if (name == L"YM_VOTE_QUESTION_RESULT" || name == L"YM_VOTE_SESSION_RESULT")
        m_chart = YVMReadResultsChart(Property(name).c_str());
    else if (name == L"YM_VOTE_RESULT_PROPERTIES")
        // Text that is not settings leaves them as they were; the next
        // change writes them whole.
        YVMParseResultsSettings(Property(name), &m_settings);
}

// Draw and OnMouseDown both take the boxes from here, so what is seen is what is hit. Index 0
// spans x 10 to 120 and index 3 spans 364 to 474, both from y 8 to 36.
YOSRECT YVMResultsClipPlayer::ToggleRect(int index) const
{
    const float width = 110, height = 28, gap = 8;
    const float left = 10 + index * (width + gap);
    return YOSRECT{left, 8, left + width, 8 + height};
}

void YVMResultsClipPlayer::OnMouseDown(uint32_t, float x, float y)
{
    if (Property(L"YM_EDIT_MODE") != L"TRUE")
        return;
    for (int n = 0; n < kToggleCount; ++n)
    {
        const YOSRECT r = ToggleRect(n);
        // Left and top edges belong to the box, right and bottom do not; a click in the gap hits
        // nothing.
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            continue;
        switch (n)
        {
        case 0: m_settings.columns = !m_settings.columns; break;
        case 1: m_settings.names = !m_settings.names; break;
        case 2: m_settings.accent = NextColor(m_settings.accent); break;
        default: m_settings.bar = NextColor(m_settings.bar); break;
        }
        // The setting must be changed first: ChangeProperty stores the new text but does not parse
        // it back into m_settings.
        ChangeProperty(L"YM_VOTE_RESULT_PROPERTIES", YVMFormatResultsSettings(m_settings));
        return;
    }
}

YOSBOOL YVMResultsClipPlayer::Draw(YGSGraphics* graphics)
{
    if (graphics == nullptr)
        return 0;
    const float width = Width(), height = Height();
    // Painted for any value but "FALSE", a missing or empty one included.
    if (Property(L"YM_BACKGROUND") != L"FALSE")
        graphics->FillRectangle(0, 0, width, height, kBackground);
    const bool edit = Property(L"YM_EDIT_MODE") == L"TRUE";
    float top = 10;
    if (edit)
    {
        // The two colour toggles have no value text; their fill shows the current colour.
        const wchar_t* values[kToggleCount] = {m_settings.columns ? L"columns" : L"bars",
                                               m_settings.names ? L"on" : L"off", L"", L""};
        for (int n = 0; n < kToggleCount; ++n)
        {
            const YOSRECT r = ToggleRect(n);
            const uint32_t fill = n == 2 ? m_settings.accent : n == 3 ? m_settings.bar : 0xFFE8E8E8;
            graphics->FillRectangle(r.left, r.top, r.right, r.bottom, fill);
            graphics->DrawRectangle(r.left, r.top, r.right, r.bottom, kInk, 1, 0, 0);
            Label(graphics, std::wstring(kToggleKeys[n]) + L" " + values[n], r.left + 4, r.top, r.right - 4, r.bottom,
                  YGS_TEXT_ALIGN_CENTER, 10);
        }
        // Content starts at 44 below the toggles, against 10 without them.
        top = ToggleRect(0).bottom + 8;
    }
    // Also catches a session with no students, so the divisions by count below never meet zero.
    if (m_chart.kind == YVMResultsChart::kEmpty || m_chart.bars.empty())
    {
        const wchar_t* none = YDKGetModuleString(L"STR_NO_RESULTS");
        Label(graphics, none != nullptr ? none : L"No results", 0, top, width, height, YGS_TEXT_ALIGN_CENTER, 16);
        return 1;
    }
    Label(graphics, m_chart.title, 10, top, width - 10, top + 30, YGS_TEXT_ALIGN_CENTER, 14);
    top += 36;
    const size_t count = m_chart.bars.size();
    if (m_chart.kind == YVMResultsChart::kText)
    {
        // Lines share the free height within 14 to 28: with 400 free, 10 answers get 28 each
        // rather than 40, and 50 answers get 14 rather than 8. Lines that no longer fit are left
        // out.
        const float line = std::max(14.0f, std::min(28.0f, (height - top - 10) / float(count)));
        for (size_t n = 0; n < count; ++n)
        {
            const float y = top + line * float(n);
            if (y + line > height)
                break;
            Label(graphics, m_chart.bars[n].label + L". " + m_chart.bars[n].text, 20, y, width - 20, y + line,
                  YGS_TEXT_ALIGN_LEFT);
        }
        return 1;
    }
    // Bars scale to the largest value: counts for a choice, percents for a session.
    const bool session = m_chart.kind == YVMResultsChart::kSession;
    // Starts at 1 so that a chart with only zeros does not divide by zero.
    uint32_t largest = 1;
    for (const YVMResultsBar& bar : m_chart.bars)
        largest = std::max(largest, session ? bar.percent : bar.count);
    auto valueOf = [&](const YVMResultsBar& bar) { return session ? bar.percent : bar.count; };
    auto caption = [&](const YVMResultsBar& bar, size_t n) {
        // With names off a student appears as a rank, since the bars are already sorted. A choice
        // also shows its count, as in "B  3  25%".
        std::wstring label = session && !m_settings.names ? std::to_wstring(n + 1) : bar.label;
        if (!session)
            label += L"  " + std::to_wstring(bar.count);
        return label + L"  " + std::to_wstring(bar.percent) + L"%";
    };
    const float left = 20, right = width - 20, bottom = height - 40;
    // A choice question gets columns whatever the setting says; only a session can be drawn as
    // rows.
    if (m_settings.columns || !session)
    {
        // Columns: one per answer, growing up from the base line.
        const float slot = (right - left) / float(count);
        // The bar takes 60 percent of its slot and is centred: a slot of 100 holds a bar of 60
        // that starts 20 in.
        const float barWidth = slot * 0.6f;
        // Leaves 20 free under the title, and stays positive when the player is very low.
        const float tallest = std::max(1.0f, bottom - top - 20);
        for (size_t n = 0; n < count; ++n)
        {
            const YVMResultsBar& bar = m_chart.bars[n];
            const float x = left + slot * float(n) + (slot - barWidth) / 2;
            // The largest value reaches full height; counts of 4 and 2 give a full and a half
            // column.
            const float h = tallest * float(valueOf(bar)) / float(largest);
            graphics->FillRectangle(x, bottom - h, x + barWidth, bottom,
                                    bar.correct ? m_settings.accent : m_settings.bar);
            Label(graphics, caption(bar, n), left + slot * float(n), bottom + 4, left + slot * float(n + 1),
                  bottom + 30, YGS_TEXT_ALIGN_CENTER);
        }
        return 1;
    }
    // Bars: one row per student, ranked, growing to the right.
    const float row = std::max(6.0f, std::min(40.0f, (bottom - top) / float(count)));
    const float labelWidth = 200;
    for (size_t n = 0; n < count; ++n)
    {
        const YVMResultsBar& bar = m_chart.bars[n];
        const float y = top + row * float(n);
        // Rows have a minimum height of 6, so a long class can run out of room; the lowest ranks
        // are then not drawn.
        if (y + row > height)
            break;
        // The length is relative to the best student, not to 100: if the best has 80 percent, that
        // row is full and 40 percent fills half.
        const float w = (right - left - labelWidth) * float(valueOf(bar)) / float(largest);
        Label(graphics, caption(bar, n), left, y, left + labelWidth - 8, y + row, YGS_TEXT_ALIGN_LEFT);
        graphics->FillRectangle(left + labelWidth, y + row * 0.15f, left + labelWidth + w, y + row * 0.85f,
                                m_settings.bar);
    }
    return 1;
}
