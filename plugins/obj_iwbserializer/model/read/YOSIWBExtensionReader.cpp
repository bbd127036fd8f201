/*
 * Turns the records directly under a root element into extension, group and link objects and
 * stores them in the document. One walker goes over child elements and keeps the namespace stack
 * in step with the depth, and a visitor picks the record kind by the resolved name. Group members
 * take the same road as top-level element records, so both end in one merge step keyed by "ref".
 * For element and span records, the document's answer on adding drives the counters in the report.
 */
#include "YOSIWBExtensionReader.h"

#include "YDKPtr.h"
#include "YOSIWBNames.h"
#include "YOSIWBText.h"

namespace
{
YDKString Str(const std::wstring& text)
{
    return YDKString(text.c_str());
}

// A colour record of the text, or null when the text is empty or "none".
YDKPtr<YOSSVGColor> Color(const std::wstring& text, const wchar_t* opacity)
{
    YDKPtr<YOSSVGColor> color;
    // Null stands for no colour: a missing attribute reads as empty text and ends here too, so the
    // setters below receive null for it.
    if (text.empty() || text == L"none")
        return color;
    color.Attach(new YOSSVGColor());
    color->Parse(text.c_str(), opacity);
    return color;
}

YDKPtr<YOSIWBElementExt> ReadElement(YOSXMLElement* element)
{
    YDKPtr<YOSIWBElementExt> extension;
    extension.Attach(new YOSIWBElementExt());
    extension->SetRef(Str(YOSIWBAttribute(element, L"ref")));
    // Three states: 1 for "true", 2 for other text or a missing attribute, and 0, set later in
    // AddElement, for a repeated record that says nothing.
    extension->background = YOSIWBAttribute(element, L"background") == L"true" ? 1 : 2;
    extension->locked = YOSIWBAttribute(element, L"locked") == L"true" ? 1 : 2;
    extension->SetReplicate(Str(YOSIWBAttribute(element, L"replicate")));
    extension->SetBackgroundPosture(Str(YOSIWBAttribute(element, L"background-posture")));
    extension->SetFlip(Str(YOSIWBAttribute(element, L"flip")));
    extension->SetFreehand(Str(YOSIWBAttribute(element, L"freehand")));
    extension->SetHighlight(Str(YOSIWBAttribute(element, L"highlight")));
    extension->SetBackgroundFill(Color(YOSIWBAttribute(element, L"background-fill"), L"1").Get());
    const std::wstring type = YOSIWBAttribute(element, L"type");
    // Skipped when empty, so the field stays as constructed; flip and freehand above are set even
    // to an empty text.
    if (!type.empty())
        extension->SetListType(Str(type));
    extension->SetHighlightFill(Color(YOSIWBAttribute(element, L"highlight-fill"), nullptr).Get());
    extension->SetListStyleTypeFill(Color(YOSIWBAttribute(element, L"list-style-type-fill"), nullptr).Get());
    const std::wstring style = YOSIWBAttribute(element, L"list-style-type");
    if (!style.empty())
        extension->SetListStyle(Str(style));
    if (YOSIWBAttribute(element, L"revealer") == L"true")
        extension->SetRevealer(1);
    extension->SetLineShapeStart(Str(YOSIWBAttribute(element, L"stroke-lineshape-start")));
    extension->SetLineShapeEnd(Str(YOSIWBAttribute(element, L"stroke-lineshape-end")));
    return extension;
}

void AddElement(YOSXMLElement* element, YOSIWBDocument& document, YOSIWBExtensionReport& report)
{
    YDKPtr<YOSIWBElementExt> extension = ReadElement(element);
    // A later record for the id (a group's member list) merges only what it
    // says: its missing flags would otherwise unlock and unmark the element.
    if (!document.FindExtension(YOSIWBDocument::kElement, extension->GetRef()).IsNull())
    {
        if (YOSIWBAttribute(element, L"background").empty())
            extension->background = 0;
        if (YOSIWBAttribute(element, L"locked").empty())
            extension->locked = 0;
    }
    // Files of other whiteboards repeat ids on every page: a merge is no
    // failure.
    if (!document.AddExtension(YOSIWBDocument::kElement, extension->GetRef(), extension.Get()))
        ++report.merged;
}

// The child's scope is open while visit runs, so declarations on the child count for its own name
// and for a nested walk over its children. Visit returns false to end the walk.
template <class Visit> void ForEachChildElement(YOSXMLElement* parent, YOSIWBNames& names, Visit visit)
{
    YDKPtr<YOSXMLNode> child;
    parent->GetFirstChild(&child);
    while (!child.IsNull())
    {
        if (child->GetNodeType() == YOS_XML_ELEMENT_NODE)
        {
            auto* element = static_cast<YOSXMLElement*>(child.Get());
            names.Enter(element);
            const bool more = visit(element, names.Resolve(element));
            // Closed before the early return, or a stopped walk would leave a stale scope for the
            // names that follow.
            names.Leave();
            if (!more)
                return;
        }
        YDKPtr<YOSXMLNode> next;
        child->GetNextSibling(&next);
        child = next;
    }
}
} // namespace

bool YOSIWBReadExtensions(YOSXMLElement* root, YOSIWBDocument& document, YOSIWBExtensionReport* report)
{
    YOSIWBExtensionReport local;
    // Counts are added to what the caller's report already holds; nothing resets it here.
    YOSIWBExtensionReport& out = report != nullptr ? *report : local;
    if (root == nullptr)
        return false;
    YOSIWBNames names;
    // The root's declarations come first: with the format's namespace as its default, a child
    // written "element" resolves to "iwb:element".
    names.Enter(root);
    ForEachChildElement(root, names, [&](YOSXMLElement* element, const std::wstring& name) {
        if (name == L"iwb:element")
        {
            AddElement(element, document, out);
        }
        else if (name == L"iwb:group")
        {
            YDKPtr<YOSIWBGroup> group;
            group.Attach(new YOSIWBGroup());
            ForEachChildElement(element, names, [&](YOSXMLElement* member, const std::wstring& memberName) {
                if (memberName != L"iwb:element")
                    return true;
                const std::wstring ref = YOSIWBAttribute(member, L"ref");
                // Ends this group's walk only: members read before it stay, the group is still
                // added with them, and the outer walk goes on.
                if (ref.empty())
                {
                    ++out.refused;
                    return false;
                }
                AddElement(member, document, out);
                group->AddMember(Str(ref));
                return true;
            });
            document.AddGroup(group.Get());
        }
        else if (name == L"iwb:tspan")
        {
            YDKPtr<YOSIWBTSpanExt> extension;
            extension.Attach(new YOSIWBTSpanExt());
            extension->SetRef(Str(YOSIWBAttribute(element, L"ref")));
            const std::wstring type = YOSIWBAttribute(element, L"type");
            if (!type.empty())
                extension->SetListType(Str(type));
            extension->SetBackgroundFill(Color(YOSIWBAttribute(element, L"background-fill"), nullptr).Get());
            extension->SetHighlightFill(Color(YOSIWBAttribute(element, L"highlight-fill"), nullptr).Get());
            const std::wstring style = YOSIWBAttribute(element, L"list-style-type");
            if (!style.empty())
                extension->SetListStyle(Str(style));
            extension->SetListStyleTypeFill(Color(YOSIWBAttribute(element, L"list-style-type-fill"), nullptr).Get());
            // False counts as refused here, where AddElement counts it as merged.
            if (!document.AddExtension(YOSIWBDocument::kTSpan, extension->GetRef(), extension.Get()))
                ++out.refused;
        }
        else if (name == L"iwb:link")
        {
            const std::wstring ref = YOSIWBAttribute(element, L"ref");
            YDKPtr<YOSIWBLinkExt> extension;
            extension.Attach(new YOSIWBLinkExt(YOSIWBAttribute(element, L"file").c_str(), Str(ref)));
            document.AddExtension(YOSIWBDocument::kLink, Str(ref), extension.Get());
        }
        return true;
    });
    names.Leave();
    return true;
}
