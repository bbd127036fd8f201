/*
 * Collects cleaned names with their reasons in the order given, then joins them as "reason, tab,
 * name" lines for the document's metadata.
 */
#include "YOSLeftOutParts.h"

#include "YDKGlobals.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"

void YOSLeftOutParts::Add(const wchar_t* reason, const std::wstring& name)
{
    // A tab or line break in a name would split its line.
    std::wstring plain = name;
    for (wchar_t& c : plain)
        if (c == L'\t' || c == L'\n' || c == L'\r')
            c = L' ';
    // The cleaned name is compared, so "a\tb" and "a b" count as one. A null reason is tested
    // first and leaves the name unrecorded.
    if (reason != nullptr && m_names.insert(plain).second)
        m_parts.emplace_back(reason, plain);
}

std::wstring YOSLeftOutParts::Text() const
{
    std::wstring text;
    for (const auto& part : m_parts)
    {
        if (!text.empty())
            text += L'\n';
        text += part.first + L'\t' + part.second;
    }
    return text;
}

void YOSLeftOutParts::GiveTo(YOMObject* document) const
{
    if (document == nullptr || m_parts.empty() || g_oObjectFactory.IsNull())
        return;
    YDKPtr<YOSString> text;
    if (g_oObjectFactory->CreateString(Text().c_str(), &text) && !text.IsNull())
        document->SetMetadata(YOM_METADATA_LEFT_OUT, text, YOM_METADATA_MODEL_ONLY);
}
