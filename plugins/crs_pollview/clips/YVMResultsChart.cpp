/*
 * Turns the XML of a result tree into a flat list of bars, and display settings into text and
 * back. YVMReadResultsChart walks the tree through small helpers that share one element budget,
 * fills a working chart and returns it only when the budget held and a kind was found. The
 * settings parser also works on a copy and commits it at the end, so a bad line changes nothing.
 * YVMFormatResultsSettings writes the lines that YVMParseResultsSettings reads.
 */
#include "YVMResultsChart.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "YDKFacilities.h"
#include "YDKPtr.h"
#include "YOSXML.h"

namespace
{
// Overlong text is cut, not refused, unlike too many elements, which cost the whole chart. Null
// becomes empty.
std::wstring ChartCapped(const wchar_t* text)
{
    std::wstring value = text != nullptr ? text : L"";
    if (value.size() > YVM_RESULTS_MAX_TEXT)
        value.resize(YVM_RESULTS_MAX_TEXT);
    return value;
}

// A missing attribute and an empty one look the same to the caller.
std::wstring ChartAttribute(YOSXMLElement* element, const wchar_t* name)
{
    YDKPtr<YOSString> value;
    if (!element->GetAttribute(name, &value) || value.IsNull())
        return L"";
    return ChartCapped(value->GetBuffer());
}

uint32_t ChartNumber(const std::wstring& text)
{
    // Nine digits reach at most 999999999, which fits 32 bits; ten might not. Empty text, a sign,
    // a space or a letter gives 0, so "-5" and "12a" both read as 0.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return 0;
    return static_cast<uint32_t>(std::wcstoul(text.c_str(), nullptr, 10));
}

// A node that is not an element gives an empty tag, which matches none of the names compared
// below.
std::wstring ChartTag(YOSXMLNode* node)
{
    YDKPtr<YOSXMLElement> element;
    if (!node->QueryInterface(IID_YOSXMLElement, reinterpret_cast<void**>(element.Receive())) || element.IsNull())
        return L"";
    YDKPtr<YOSString> tag;
    return element->GetTagName(&tag) && !tag.IsNull() ? std::wstring(tag->GetBuffer()) : L"";
}

// The element children of a node, counted against the whole tree's cap.
std::vector<YDKPtr<YOSXMLElement>> ChartChildren(YOSXMLNode* node, uint32_t& budget, bool& over)
{
    std::vector<YDKPtr<YOSXMLElement>> children;
    YDKPtr<YOSXMLNode> child;
    if (!node->GetFirstChild(&child))
        return children;
    while (!child.IsNull())
    {
        YDKPtr<YOSXMLElement> element;
        // Text and other non-element nodes are passed over and cost no budget.
        if (child->QueryInterface(IID_YOSXMLElement, reinterpret_cast<void**>(element.Receive())) && !element.IsNull())
        {
            // Tested before the decrement, so exactly YVM_RESULTS_MAX_ELEMENTS elements pass and
            // the next one sets over. The walk then goes on with an empty list, and the final
            // check drops the chart.
            if (budget == 0)
            {
                over = true;
                return {};
            }
            --budget;
            children.push_back(element);
        }
        YDKPtr<YOSXMLNode> next;
        if (!child->GetNextSibling(&next))
            break;
        child = next;
    }
    return children;
}

// The text and CDATA inside an element, capped.
std::wstring ChartText(YOSXMLElement* element)
{
    std::wstring text;
    YDKPtr<YOSXMLNode> child;
    if (!element->GetFirstChild(&child))
        return text;
    // Stops once the cap is reached, so a long run of pieces is not joined just to be cut.
    while (!child.IsNull() && text.size() < YVM_RESULTS_MAX_TEXT)
    {
        YDKPtr<YOSXMLCharacterData> data;
        // Only direct character data counts; text inside nested elements is left out.
        if (child->GetNodeType() != YOS_XML_ELEMENT_NODE &&
            child->QueryInterface(IID_YOSXMLCharacterData, reinterpret_cast<void**>(data.Receive())) && !data.IsNull())
        {
            YDKPtr<YOSString> piece;
            if (data->GetData(&piece) && !piece.IsNull())
                text += piece->GetBuffer();
        }
        YDKPtr<YOSXMLNode> next;
        if (!child->GetNextSibling(&next))
            break;
        child = next;
    }
    // The last piece may overshoot: 4000 characters plus 500 make 4500, cut here to 4096.
    return ChartCapped(text.c_str());
}
} // namespace

YVMResultsChart YVMReadResultsChart(const wchar_t* text)
{
    // Stays untouched as the empty result for each failure; the tree is read into a second chart.
    YVMResultsChart chart;
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> root;
    if (text == nullptr || *text == 0 || g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateDocument(&document) ||
        document.IsNull() || !document->Parse(text) || !document->GetDocumentElement(&root) || root.IsNull())
        return chart;
    const std::wstring rootTag = ChartTag(root);
    // One budget for the whole tree, passed by reference through the nested calls. The root itself
    // is not counted.
    uint32_t budget = YVM_RESULTS_MAX_ELEMENTS;
    bool over = false;
    YVMResultsChart read;
    if (rootTag == L"YM_VOTE_SESSION_RESULT")
    {
        read.kind = YVMResultsChart::kSession;
        for (auto& classElement : ChartChildren(root, budget, over))
        {
            if (ChartTag(classElement) != L"CLASS")
                continue;
            // With several CLASS elements the last name becomes the title, while their students
            // share one list.
            read.title = ChartAttribute(classElement, L"NAME");
            for (auto& student : ChartChildren(classElement, budget, over))
            {
                if (ChartTag(student) != L"STUDENT")
                    continue;
                YVMResultsBar bar;
                bar.label = ChartAttribute(student, L"NAME");
                // A score above 100 is held at 100, and one that is not a plain number counts as
                // 0.
                bar.percent = std::min<uint32_t>(100, ChartNumber(ChartAttribute(student, L"SCORE")));
                read.bars.push_back(bar);
            }
        }
        // Ranked by percent; the tree's order (time) among equals.
        std::stable_sort(read.bars.begin(), read.bars.end(),
                         [](const YVMResultsBar& a, const YVMResultsBar& b) { return a.percent > b.percent; });
    }
    else if (rootTag == L"YM_VOTE_QUESTION_RESULT")
    {
        // Kept aside because the table may come before the QUESTION element, and only the
        // question's type tells whether the responses are shown.
        std::vector<YVMResultsBar> responses;
        for (auto& part : ChartChildren(root, budget, over))
        {
            const std::wstring tag = ChartTag(part);
            if (tag == L"RESPONSE_TABLE")
            {
                for (auto& response : ChartChildren(part, budget, over))
                {
                    if (ChartTag(response) != L"RESPONSE")
                        continue;
                    YVMResultsBar bar;
                    bar.label = ChartAttribute(response, L"ID");
                    for (auto& inner : ChartChildren(response, budget, over))
                        if (ChartTag(inner) == L"TEXT")
                            bar.text = ChartText(inner);
                    responses.push_back(bar);
                }
            }
            else if (tag == L"QUESTION")
            {
                const std::wstring type = ChartAttribute(part, L"TYPE");
                // A missing or unknown type counts as a choice question.
                read.kind = type == L"ALPHA" || type == L"NUMERIC" || type == L"ESSAY" ? YVMResultsChart::kText
                                                                                       : YVMResultsChart::kChoice;
                uint32_t total = 0;
                for (auto& child : ChartChildren(part, budget, over))
                {
                    const std::wstring childTag = ChartTag(child);
                    if (childTag == L"TEXT")
                        read.title = ChartText(child);
                    else if (childTag == L"ANSWER")
                    {
                        YVMResultsBar bar;
                        bar.text = ChartText(child);
                        bar.count = ChartNumber(ChartAttribute(child, L"COUNT"));
                        bar.correct = ChartAttribute(child, L"CORRECT") == L"YES";
                        total += bar.count;
                        read.bars.push_back(bar);
                    }
                }
                // True/false answers are lettered T and F. Answers beyond the letters get their
                // position: an eleventh choice is "11", a third answer under TF is "3".
                const std::wstring letters = type == L"TF" ? L"TF" : L"ABCDEFGHIJ";
                for (size_t n = 0; n < read.bars.size(); ++n)
                {
                    YVMResultsBar& bar = read.bars[n];
                    bar.label = n < letters.size() ? std::wstring(1, letters[n]) : std::to_wstring(n + 1);
                    // Done after the answers are read, since it needs their total. Adding half the
                    // total rounds to nearest: 2 of 3 gives (200 + 1) / 3 = 67, 1 of 8 gives (100
                    // + 4) / 8 = 13. The 100ull widens the product to 64 bits. Rounded shares need
                    // not add up to 100.
                    bar.percent = total > 0 ? static_cast<uint32_t>((bar.count * 100ull + total / 2) / total) : 0;
                }
            }
        }
        if (read.kind == YVMResultsChart::kText)
        {
            // For a text question the responses replace bars read from ANSWER elements. A response
            // without an ID is numbered by its position, from 1.
            read.bars = responses;
            for (size_t n = 0; n < read.bars.size(); ++n)
                if (read.bars[n].label.empty())
                    read.bars[n].label = std::to_wstring(n + 1);
        }
    }
    // The kind is still empty for an unknown root or a question tree with no QUESTION. A session
    // without students passes, with no bars.
    if (over || read.kind == YVMResultsChart::kEmpty)
        return chart;
    return read;
}

bool YVMParseColor(const std::wstring& text, uint32_t* argb)
{
    // The length is tested first, so text[0] exists. Checking the digits keeps out the signs and
    // spaces that wcstoul would accept, and eight of them fill 32 bits exactly. On failure *argb
    // is left alone.
    if (text.size() != 9 || text[0] != L'#' || !std::all_of(text.begin() + 1, text.end(), [](wchar_t c) { return std::iswxdigit(static_cast<wint_t>(c)) != 0; }))
        return false;
    *argb = static_cast<uint32_t>(std::wcstoul(text.c_str() + 1, nullptr, 16));
    return true;
}

bool YVMParseResultsSettings(const std::wstring& text, YVMResultsSettings* settings)
{
    // Starting from the current settings lets a key that the text omits keep its value.
    YVMResultsSettings read = *settings;
    // Unknown keys come from this text alone; without the clear, each new parse would append them
    // again.
    read.others.clear();
    size_t start = 0;
    bool any = false;
    while (start < text.size())
    {
        size_t end = text.find(L'\n', start);
        // The last line needs no newline; start then moves past the end and the loop stops.
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        // A line ends at its CRs, however many: a value keeping one could
        // not be written back as it was read.
        while (!line.empty() && line.back() == L'\r')
            line.pop_back();
        if (line.empty())
            continue;
        // The first equals sign splits the line, so "a=b=c" is key "a" with value "b=c". A line
        // with no sign or no key refuses the whole text.
        const size_t equals = line.find(L'=');
        if (equals == std::wstring::npos || equals == 0)
            return false;
        const std::wstring key = line.substr(0, equals);
        const std::wstring value = line.substr(equals + 1);
        any = true;
        uint32_t color = 0;
        if (key == L"chart" && (value == L"bars" || value == L"columns"))
            read.columns = value == L"columns";
        else if (key == L"names" && (value == L"on" || value == L"off"))
            read.names = value == L"on";
        else if (key == L"accent" && YVMParseColor(value, &color))
            read.accent = color;
        else if (key == L"bar" && YVMParseColor(value, &color))
            read.bar = color;
        else if (key != L"chart" && key != L"names" && key != L"accent" && key != L"bar")
            read.others.emplace_back(key, value);
        else
            return false;
    }
    // Text of blank lines only is refused too.
    if (!any)
        return false;
    *settings = read;
    return true;
}

std::wstring YVMFormatResultsSettings(const YVMResultsSettings& settings)
{
    wchar_t colors[64];
    // Eight digits with leading zeros give the nine characters that YVMParseColor demands. Both
    // lines take 31 characters, so they fit the buffer.
    std::swprintf(colors, 64, L"accent=#%08X\nbar=#%08X\n", settings.accent, settings.bar);
    std::wstring text = std::wstring(L"chart=") + (settings.columns ? L"columns" : L"bars") + L"\nnames=" +
                        (settings.names ? L"on" : L"off") + L"\n" + colors;
    for (const auto& other : settings.others)
        text += other.first + L"=" + other.second + L"\n";
    return text;
}
