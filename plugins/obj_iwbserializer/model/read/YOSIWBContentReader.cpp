/*
 * Reads the XML tree of an interchange file into the document model and reports pages and finished
 * elements to a sink, which may make native objects from them. YOSIWBReadContent checks the root,
 * reads the extension records, then the pages, and resolves page links last. ReadContentElement
 * picks a reader by resolved name; groups, links and switches come back to it through ReadInto,
 * which swaps the current container and group in the shared state. Each reader returns the native
 * ids it gained, which an enclosing link uses to attach actions and a switch to make its choice.
 * Without a sink the model is filled and no native ids arise.
 */
#include "YOSIWBContentReader.h"

#include <cwctype>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOSDebug.h"
#include "YOSIWBNames.h"
#include "YOSIWBText.h"
#include "YOSSVGGroup.h"
#include "YOSSVGMedia.h"
#include "YOSSVGShape.h"
#include "YOSSVGText.h"

namespace
{
// One load's state: never module-wide, so that two loads do not meet.
struct ReaderState
{
    // YOSIWBReadContent fills this struct by position, so a member added or moved here must be
    // matched in its initialiser.
    YOSIWBDocument& document;
    YOSIWBElementSink* sink;
    YOSIWBReadReport& report;
    YOSIWBNames names;
    // Where elements go, and the "svg:g" whose values they inherit.
    YOSSVGContainer* container = nullptr;
    // Null directly under a page. Inside a link or switch it remains the enclosing group, so
    // inheritance passes through both.
    YOSSVGGroup* group = nullptr;
    // A switch has its choice: later alternatives stay in the model only.
    bool alternative = false;
    // Page links by "<native><target>", resolved after the last page.
    std::map<std::wstring, std::pair<int32_t, std::wstring>> pendingLinks;
    // The ids "iwb:group" lists, taken once the records are read: asking
    // every group for every element would grow with their product.
    std::unordered_set<std::wstring> grouped;
};

// The native objects an element gave (a group or link: those of all its
// members).
using Natives = std::vector<int32_t>;

// A null buffer becomes an empty string, which the readers here treat as "not given".
std::wstring ReaderWide(const YDKString& text)
{
    return text.GetBuffer() != nullptr ? std::wstring(text.GetBuffer(), text.GetLength()) : std::wstring();
}

float Number(YOSXMLElement* element, const wchar_t* name, float fallback)
{
    // A missing or empty attribute gives the fallback, which lets a caller choose what an absent
    // value looks like.
    const std::wstring text = YOSIWBAttribute(element, name);
    float value = fallback;
    if (!text.empty())
        YOSIWBReadFloatText(text.c_str(), &value);
    return value;
}

// Turns "not given" into null for the setters. The pointer leads into `text`, so that string must
// live until the call using it is over.
const wchar_t* OrNull(const std::wstring& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// Visits the element children until `visit` answers false.
template <class Visit> void ForEachChild(YOSXMLElement* parent, ReaderState& state, Visit visit)
{
    YDKPtr<YOSXMLNode> child;
    parent->GetFirstChild(&child);
    bool more = true;
    while (!child.IsNull() && more)
    {
        if (child->GetNodeType() == YOS_XML_ELEMENT_NODE)
        {
            auto* element = static_cast<YOSXMLElement*>(child.Get());
            // The element is entered before its name is resolved and left after the visit, so
            // whatever the visit resolves further down is nested within it. Each Enter needs its
            // Leave before the next sibling.
            state.names.Enter(element);
            more = visit(element, state.names.Resolve(element));
            state.names.Leave();
        }
        // The sibling arrives in a pointer of its own, because `child` is still needed to ask for
        // it.
        YDKPtr<YOSXMLNode> next;
        child->GetNextSibling(&next);
        child = next;
    }
}

// The presentation values of an element or group, before and after what
// the enclosing "svg:g" gives.
struct Presentation
{
    // Texts as the file writes them; an empty one means the attribute is absent and may be
    // inherited.
    std::wstring fill, fillOpacity, stroke, strokeOpacity, linecap, linejoin, dasharray, transform;
    float strokeWidth = -2.0f;
};

// How much Inherit takes from the group. The transform is passed on in all three scopes.
enum class InheritScope
{
    All,
    // Polylines: everything but the fill.
    NoFill,
    // Images, videos and texts.
    TransformOnly,
};

Presentation ReadPresentation(YOSXMLElement* element, float missingWidth)
{
    Presentation values;
    values.fill = YOSIWBAttribute(element, L"fill");
    values.fillOpacity = YOSIWBAttribute(element, L"fill-opacity");
    values.stroke = YOSIWBAttribute(element, L"stroke");
    values.strokeOpacity = YOSIWBAttribute(element, L"stroke-opacity");
    values.linecap = YOSIWBAttribute(element, L"stroke-linecap");
    values.linejoin = YOSIWBAttribute(element, L"stroke-linejoin");
    values.dasharray = YOSIWBAttribute(element, L"stroke-dasharray");
    values.transform = YOSIWBAttribute(element, L"transform");
    values.strokeWidth = Number(element, L"stroke-width", missingWidth);
    return values;
}

void InheritText(std::wstring& value, const YDKString& from)
{
    // The element's own value wins; the group only fills a gap.
    if (value.empty())
        value = ReaderWide(from);
}

void Inherit(Presentation& values, const YOSSVGGroup* group, InheritScope scope)
{
    // One level is enough: ReadGroup inherits from its outer group before it stores its values, so
    // the nearest group already carries those of the groups around it.
    if (group == nullptr)
        return;
    if (scope != InheritScope::TransformOnly)
    {
        if (scope == InheritScope::All)
        {
            InheritText(values.fill, group->GetFill());
            InheritText(values.fillOpacity, group->GetFillOpacity());
        }
        InheritText(values.stroke, group->GetStroke());
        InheritText(values.strokeOpacity, group->GetStrokeOpacity());
        InheritText(values.linecap, group->GetStrokeLinecap());
        InheritText(values.linejoin, group->GetStrokeLinejoin());
        InheritText(values.dasharray, group->GetStrokeDasharray());
        // ReadGroup reads a missing width as 0, so an inner group without one takes the outer
        // width: 0 inside a group of 4 becomes 4.
        if (values.strokeWidth == 0.0f && group->GetStrokeWidth() > 0.0f)
            values.strokeWidth = group->GetStrokeWidth();
    }
    YDKString transform;
    // Taken whole and only when the element has no transform of its own; the two are not
    // multiplied.
    if (values.transform.empty() && group->GetTransformText(&transform))
        values.transform = ReaderWide(transform);
}

// Stroke, fill (when `fill`) and transform; false drops the shape.
bool ApplyShape(YOSSVGShape& shape, const Presentation& values, bool fill)
{
    // Stops at the first setter that refuses its text. ReadShape calls this before Finish, so a
    // refused shape reaches neither the container nor the sink.
    if (!shape.SetStrokeFromText(values.strokeWidth, OrNull(values.stroke), OrNull(values.strokeOpacity),
                                 OrNull(values.linecap), OrNull(values.linejoin), OrNull(values.dasharray)))
        return false;
    if (fill && !shape.SetFill(OrNull(values.fill), OrNull(values.fillOpacity)))
        return false;
    return shape.SetTransform(values.transform.c_str());
}

void ApplyExtension(YOSSVGElement& element, ReaderState& state)
{
    // Looked up by id, so the element must have its final id by now. The cast relies on kElement
    // lookups giving element records.
    YDKPtr<YOSIWBSvgExtension> extension = state.document.FindExtension(YOSIWBDocument::kElement, element.GetId());
    if (!extension.IsNull())
        element.SetExtension(static_cast<YOSIWBElementExt*>(extension.Get()));
}

// Into the current container, then to the sink; the native object made.
Natives Finish(YOSSVGElement& element, YOSIWBFinish how, ReaderState& state)
{
    // The model gets the element even when there is no sink or the sink makes nothing of it.
    state.container->AddChild(&element);
    // A switch's later alternatives stay in the model, grouped or not.
    if (state.alternative)
        how = YOSIWBFinish::Kept;
    else if (how == YOSIWBFinish::Convert && state.grouped.count(ReaderWide(element.GetId())) != 0)
        how = YOSIWBFinish::Grouped;
    Natives made;
    if (state.sink == nullptr)
        return made;
    const int32_t native = state.sink->ElementFinished(&element, how);
    // Ids of kept elements are not passed up, so no link acts on them and no switch takes them for
    // its choice. A 0 from the sink counts as nothing made.
    if (how != YOSIWBFinish::Kept && native != 0)
        made.push_back(native);
    return made;
}

std::vector<YOSIWBPoint> Points(YOSXMLElement* element)
{
    // Read where the attribute's copy holds it: the text is most of a file.
    YDKPtr<YOSString> text;
    std::vector<YOSIWBPoint> points;
    // A missing attribute leaves the list empty, and the shape is still made from it.
    if (element->GetAttribute(L"points", &text) && !text.IsNull() && text->GetBuffer() != nullptr)
        YOSIWBParsePoints(text->GetBuffer(), text->GetLength(), &points);
    return points;
}

Natives ReadShape(YOSXMLElement* element, const std::wstring& name, ReaderState& state)
{
    YOSIWBCounters& counters = state.document.Counters();
    const bool polyline = name == L"svg:polyline";
    Presentation values = ReadPresentation(element, -2.0f);
    // Polylines take no fill from the group, and neither they nor lines have one set below,
    // because `fill` is turned off for them.
    Inherit(values, state.group, polyline ? InheritScope::NoFill : InheritScope::All);
    YDKPtr<YOSSVGShape> shape;
    bool fill = true;
    if (name == L"svg:rect")
        shape.Attach(new YOSSVGRectangle(counters, Number(element, L"x", 0), Number(element, L"y", 0),
                                         Number(element, L"width", 0), Number(element, L"height", 0)));
    else if (name == L"svg:circle")
        shape.Attach(new YOSSVGCircle(counters, Number(element, L"cx", 0), Number(element, L"cy", 0),
                                      Number(element, L"r", 0)));
    else if (name == L"svg:ellipse")
        shape.Attach(new YOSSVGEllipse(counters, Number(element, L"cx", 0), Number(element, L"cy", 0),
                                       Number(element, L"rx", 0), Number(element, L"ry", 0)));
    else if (name == L"svg:line")
    {
        // Its fill is read only for inheritance.
        shape.Attach(new YOSSVGLine(counters, Number(element, L"x1", 0), Number(element, L"y1", 0),
                                    Number(element, L"x2", 0), Number(element, L"y2", 0)));
        fill = false;
    }
    else if (name == L"svg:polygon")
        shape.Attach(new YOSSVGPolygon(counters, Points(element)));
    else
    {
        // The last branch stands for "svg:polyline" without testing it, so a shape name added to
        // ReadContentElement needs a branch of its own above.
        shape.Attach(new YOSSVGPolyline(counters, Points(element)));
        fill = false;
    }
    // Without an "id" the shape keeps the one it was constructed with. This has to come before
    // ApplyExtension and Finish, which both look things up by id.
    const std::wstring id = YOSIWBAttribute(element, L"id");
    if (!id.empty())
        shape->SetId(YDKString(id.c_str()));
    if (!ApplyShape(*shape, values, fill))
        return Natives();
    ApplyExtension(*shape, state);
    YOSIWBFinish how = YOSIWBFinish::Convert;
    // A revealer or background rectangle is still shown to the sink, but as Kept, and gives no
    // native ids.
    if (name == L"svg:rect" && (shape->IsRevealer() == 1 || shape->IsBackground() == 1))
        how = YOSIWBFinish::Kept;
    return Finish(*shape, how, state);
}

Natives ReadMedia(YOSXMLElement* element, bool image, ReaderState& state)
{
    Presentation values = ReadPresentation(element, -2.0f);
    // Only the transform comes from the group, so the fill opacity used for a picture below is the
    // picture's own.
    Inherit(values, state.group, InheritScope::TransformOnly);
    const std::wstring id = YOSIWBAttribute(element, L"id");
    const std::wstring href = YOSIWBAttribute(element, L"xlink:href");
    // Kept so that what other readers check is written back.
    const std::wstring required = YOSIWBAttribute(element, L"requiredExtensions");
    const float x = Number(element, L"x", 0), y = Number(element, L"y", 0);
    const float width = Number(element, L"width", 0), height = Number(element, L"height", 0);
    YOSIWBCounters& counters = state.document.Counters();
    if (!image)
    {
        // A video gets no opacity and no element extension, unlike the picture further down.
        YDKPtr<YOSSVGMedia> video;
        video.Attach(new YOSSVGMedia(counters, x, y, width, height, YOSSVGMedia::kVideo, OrNull(id), OrNull(href),
                                     false));
        if (!required.empty())
            video->SetRequiredExtensions(required.c_str());
        if (!video->SetTransform(values.transform.c_str()))
        {
            // The video is in its container before its transform is read.
            state.container->AddChild(video.Get());
            return Natives();
        }
        return Finish(*video, YOSIWBFinish::Convert, state);
    }
    YDKPtr<YOSSVGImage> picture;
    picture.Attach(new YOSSVGImage(counters, x, y, width, height, OrNull(id), OrNull(href), false));
    // A picture with a refused transform is dropped altogether, while a video in that case stays
    // in the model.
    if (!picture->SetTransform(values.transform.c_str()))
        return Natives();
    picture->SetOpacity(values.fillOpacity.c_str());
    if (!required.empty())
        picture->SetRequiredExtensions(required.c_str());
    ApplyExtension(*picture, state);
    return Finish(*picture, picture->IsBackground() == 1 ? YOSIWBFinish::Kept : YOSIWBFinish::Convert, state);
}

void AddPendingPageLink(int32_t native, const std::wstring& target, ReaderState& state)
{
    // Keyed by object and target together: the same pair registered twice gives one action, and
    // one object may wait for several targets.
    state.pendingLinks[std::to_wstring(native) + target] = {native, target};
}

// The action of a link kind on a native object: sounds play their entry,
// pages, web addresses and files open their target.
void LinkAction(int32_t native, int32_t kind, const std::wstring& target, ReaderState& state)
{
    // Kinds not named below give no action.
    if (state.sink == nullptr)
        return;
    if (kind == YOSSVGLink::kAudio)
        state.sink->LinkAction(native, YOSIWBLinkAction::Sound, target);
    else if (kind == YOSSVGLink::kPage || kind == YOSSVGLink::kWeb || kind == YOSSVGLink::kOther)
        state.sink->LinkAction(native, YOSIWBLinkAction::Hyperlink, target);
}

// "scheme:" of two or more characters: an address, not a path ("C:" is a
// drive).
bool HasScheme(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && (std::iswalnum(text[i]) || text[i] == L'+' || text[i] == L'.' || text[i] == L'-'))
        ++i;
    return i >= 2 && i < text.size() && text[i] == L':' && std::iswalpha(text[0]);
}

// A file link by its file kind: 1 copied out of the archive, 2 opened where
// it is. An address that other writers mark as a file opens as it is
// written.
void FileAction(int32_t native, int32_t fileKind, const std::wstring& path, const std::wstring& written,
                ReaderState& state)
{
    if (state.sink == nullptr)
        return;
    if ((fileKind == 1 || fileKind == 2) && HasScheme(written))
        state.sink->LinkAction(native, YOSIWBLinkAction::Hyperlink, written);
    else if (fileKind == 1)
        state.sink->LinkAction(native, YOSIWBLinkAction::InternalFile, path);
    else if (fileKind == 2 && !path.empty() && (path[0] == L'\\' || path[0] == L'/'))
    {
        // An absolute path stays one: "file:///tmp/a.pdf", not "file://./".
        std::wstring absolute = path;
        for (wchar_t& c : absolute)
            if (c == L'\\')
                c = L'/';
        state.sink->LinkAction(native, YOSIWBLinkAction::Hyperlink, L"file://" + absolute);
    }
    else if (fileKind == 2)
        state.sink->LinkAction(native, YOSIWBLinkAction::Hyperlink,
                               (path.find(L':') != std::wstring::npos ? L"file://" : L"file://./") + path);
}

Natives ReadText(YOSXMLElement* element, ReaderState& state)
{
    YOSIWBTextLink link;
    // Id, box, style and the element's own transform are set in this call; what remains here is
    // the group's transform and the link.
    YDKPtr<YOSSVGText> text = YOSIWBReadText(element, state.document.Counters(), &state.document, &link);
    if (text.IsNull())
        return Natives();
    YDKString transform;
    // The group's transform is applied only to a text without one, and the text is dropped when it
    // is refused.
    if (state.group != nullptr && YOSIWBAttribute(element, L"transform").empty() &&
        state.group->GetTransformText(&transform) && !text->SetTransform(transform.GetBuffer()))
        return Natives();
    // Finished before the link is looked at, because an action needs the native id. Finish gives
    // at most one, so made[0] is all there is.
    Natives made = Finish(*text, YOSIWBFinish::Convert, state);
    const std::wstring target = ReaderWide(link.target);
    if (made.empty() || !link.seen || target.empty())
        return made;
    if (link.kind == YOSSVGLink::kPage)
        AddPendingPageLink(made[0], target, state);
    LinkAction(made[0], link.kind, target, state);
    return made;
}

// Declared ahead because ReadInto calls it, and it in turn calls the readers built on ReadInto.
Natives ReadContentElement(YOSXMLElement* element, const std::wstring& name, ReaderState& state, int depth);

// The children of a group, link or switch in `container`, which becomes
// the current one for the time; `visit` sees what each child gave and
// answers whether to go on.
template <class Visit>
void ReadInto(YOSXMLElement* element, YOSSVGContainer* container, YOSSVGGroup* group, ReaderState& state, int depth,
              Visit visit)
{
    // Both are put back after the children, so the siblings that follow see the state their own
    // parent set up. There must be a current container, as the new one is added to it.
    YOSSVGContainer* const outerContainer = state.container;
    YOSSVGGroup* const outerGroup = state.group;
    state.container = container;
    state.group = group;
    ForEachChild(element, state, [&](YOSXMLElement* child, const std::wstring& name) {
        return visit(ReadContentElement(child, name, state, depth + 1));
    });
    state.container = outerContainer;
    state.group = outerGroup;
    // Added once its children are in it. The sink therefore hears of the children while their
    // container is not yet attached to its parent.
    outerContainer->AddChild(container);
}

Natives ReadGroup(YOSXMLElement* element, ReaderState& state, int depth)
{
    // A group's own dash array is read as well, or no group could pass one
    // on.
    Presentation values = ReadPresentation(element, 0.0f);
    // Done before the values are stored, so that members of this group also receive what the outer
    // groups give.
    Inherit(values, state.group, InheritScope::All);
    YDKPtr<YOSSVGGroup> group;
    group.Attach(new YOSSVGGroup());
    const std::wstring id = YOSIWBAttribute(element, L"id");
    // The counter moves only for a group without an id, giving "g" and the next number.
    group->SetId(YDKString(
        (id.empty() ? L"g" + std::to_wstring(state.document.Counters().Next(YOSIWBCounter::Group)) : id).c_str()));
    group->SetFillValues(values.fill.c_str(), values.fillOpacity.c_str());
    group->SetStrokeValues(&values.strokeWidth, values.stroke.c_str(), values.strokeOpacity.c_str(),
                           values.linecap.c_str(), values.linejoin.c_str(), values.dasharray.c_str());
    group->SetTransformText(values.transform.c_str());
    Natives made;
    // The group itself is not passed to Finish; the sink meets its members one by one, and their
    // ids are gathered for a link or switch around the group.
    ReadInto(element, group.Get(), group.Get(), state, depth, [&](const Natives& natives) {
        made.insert(made.end(), natives.begin(), natives.end());
        return true;
    });
    return made;
}

Natives ReadLink(YOSXMLElement* element, ReaderState& state, int depth)
{
    const std::wstring id = YOSIWBAttribute(element, L"id");
    YDKPtr<YOSSVGLink> link;
    link.Attach(new YOSSVGLink(state.document.Counters(), YOSIWBAttribute(element, L"xlink:href").c_str(), OrNull(id)));
    // Without a link record a file counts as one copied out of the archive.
    int32_t fileKind = 1;
    // Asked with the link's own id rather than the attribute, which may be empty.
    YDKPtr<YOSIWBSvgExtension> extension = state.document.FindExtension(YOSIWBDocument::kLink, link->GetId());
    if (!extension.IsNull())
    {
        link->SetLinkExtension(static_cast<YOSIWBLinkExt*>(extension.Get()));
        fileKind = static_cast<YOSIWBLinkExt*>(extension.Get())->GetFile();
    }
    // Pages and files as the link keeps them; sounds and addresses as written.
    const std::wstring written = YOSIWBAttribute(element, L"xlink:href");
    const std::wstring target = link->GetKind() == YOSSVGLink::kPage || link->GetKind() == YOSSVGLink::kOther
                                    ? ReaderWide(link->GetTarget())
                                    : written;
    Natives made;
    // The enclosing group is passed on, since a link has no presentation values to give.
    ReadInto(element, link.Get(), state.group, state, depth, [&](const Natives& natives) {
        for (int32_t native : natives)
        {
            // The page numbers are complete only after the last page, so page links wait. A group
            // inside the link gives several ids, and each of them gets the action.
            if (link->GetKind() == YOSSVGLink::kPage)
                AddPendingPageLink(native, target, state);
            else if (link->GetKind() == YOSSVGLink::kOther)
                FileAction(native, fileKind, target, written, state);
            else
                LinkAction(native, link->GetKind(), target, state);
        }
        made.insert(made.end(), natives.begin(), natives.end());
        return true;
    });
    return made;
}

// The first child that gives native objects is the switch's choice; the
// others stay in the model only.
Natives ReadSwitch(YOSXMLElement* element, ReaderState& state, int depth)
{
    YDKPtr<YOSSVGSwitch> choice;
    choice.Attach(new YOSSVGSwitch(state.document.Counters()));
    // Saved for switches inside switches: a choice made in the inner one must not turn the
    // elements after it into alternatives.
    const bool outerAlternative = state.alternative;
    Natives made;
    ReadInto(element, choice.Get(), state.group, state, depth, [&](const Natives& natives) {
        // A child that gives no native object leaves the choice open for the next. With the first
        // that does, Finish starts to mark the remaining children as Kept.
        if (made.empty() && !natives.empty())
        {
            made = natives;
            state.alternative = true;
        }
        return true;
    });
    state.alternative = outerAlternative;
    return made;
}

Natives ReadContentElement(YOSXMLElement* element, const std::wstring& name, ReaderState& state, int depth)
{
    // Leaf elements are handled before the depth test, so they are read at every level the walk
    // reaches.
    if (name == L"svg:rect" || name == L"svg:circle" || name == L"svg:ellipse" || name == L"svg:line" ||
        name == L"svg:polygon" || name == L"svg:polyline")
        return ReadShape(element, name, state);
    if (name == L"svg:image" || name == L"svg:video")
        return ReadMedia(element, name == L"svg:image", state);
    if (name == L"svg:text" || name == L"svg:textarea")
        return ReadText(element, state);
    if (name != L"svg:g" && name != L"svg:a" && name != L"svg:switch")
    {
        // The element is counted once and its children are not visited.
        ++state.report.unknownElements;
        return Natives();
    }
    // Page children have depth 0 and each container adds one. With a limit of 4, containers at
    // depths 0 to 2 are read and one at depth 3 is skipped with all it holds, counted once.
    if (depth + 1 >= kYOSIWBMaxNesting)
    {
        ++state.report.tooDeep;
        return Natives();
    }
    if (name == L"svg:g")
        return ReadGroup(element, state, depth);
    if (name == L"svg:a")
        return ReadLink(element, state, depth);
    return ReadSwitch(element, state, depth);
}

void ReadPage(YOSXMLElement* element, bool withAttributes, ReaderState& state)
{
    // Without a page element the "svg:svg" element stands in for the page, and its id is not taken
    // as the page's.
    const std::wstring id = withAttributes ? YOSIWBAttribute(element, L"id") : std::wstring();
    YDKPtr<YOSSVGPage> page;
    page.Attach(new YOSSVGPage(state.document.Counters(), OrNull(id)));
    state.document.AddPage(page.Get());
    state.container = page.Get();
    // A page gives no presentation values, so inheritance starts afresh on each one.
    state.group = nullptr;
    if (state.sink != nullptr)
        state.sink->PageBegun(page.Get());
    // The native ids are not needed at this level; the elements have already reached the sink.
    // GroupStep runs with true after each direct child and once with false at the end, before
    // PageEnded.
    ForEachChild(element, state, [&](YOSXMLElement* child, const std::wstring& name) {
        ReadContentElement(child, name, state, 0);
        if (state.sink != nullptr)
            state.sink->GroupStep(page.Get(), true);
        return true;
    });
    if (state.sink != nullptr)
    {
        state.sink->GroupStep(page.Get(), false);
        state.sink->PageEnded(page.Get());
    }
    state.container = nullptr;
}

// After all pages: each page link gets "page://<number>"; one that no page
// answers is skipped and the others go on.
void ResolvePageLinks(ReaderState& state)
{
    // Without a sink there are no native ids, so nothing waits here.
    if (state.pendingLinks.empty())
        return;
    // Page and element ids to the number of the first page holding them, as
    // the page set answers, made once for all links.
    std::unordered_map<std::wstring, int32_t> numbers;
    YOSSVGPageSet* pages = state.document.GetSVGDocument()->GetPageSet();
    for (size_t i = 0; pages != nullptr && i < pages->GetPageCount(); ++i)
    {
        YOSSVGPage* page = pages->GetPageAt(i);
        // emplace keeps the entry already there, so the first page to name an id holds it. The ids
        // entered are those of the page and its direct children.
        numbers.emplace(ReaderWide(page->GetId()), page->GetPageNumber());
        for (uint32_t c = 0; c < page->GetChildCount(); ++c)
            numbers.emplace(ReaderWide(page->GetChildIdAt(c)), page->GetPageNumber());
    }
    for (const auto& entry : state.pendingLinks)
    {
        const std::wstring& target = entry.second.second;
        // Only what follows the first "#" counts: "page2.svg#p2" looks up "p2", and a target
        // without one is looked up whole.
        const size_t hash = target.find(L'#');
        const auto found = numbers.find(hash == std::wstring::npos ? target : target.substr(hash + 1));
        const int32_t number = found == numbers.end() ? -1 : found->second;
        if (number < 0)
        {
            ++state.report.unresolvedLinks;
            continue;
        }
        if (state.sink != nullptr)
            state.sink->LinkAction(entry.second.first, YOSIWBLinkAction::Hyperlink,
                                   L"page://" + std::to_wstring(number));
    }
    state.pendingLinks.clear();
}
} // namespace

bool YOSIWBReadContent(YOSXMLElement* root, YOSIWBDocument& document, YOSIWBElementSink* sink,
                       YOSIWBReadReport* report)
{
    YOSIWBReadReport local;
    // The local report takes the counts when the caller passes none, so the readers can add to it
    // without a test.
    ReaderState state{document, sink, report != nullptr ? *report : local, YOSIWBNames(), nullptr, nullptr, false, {}, {}};
    if (root == nullptr)
        return false;
    // Left open until the end, because everything read afterwards lies inside the root; the same
    // holds for the "svg:svg" element below.
    state.names.Enter(root);
    const std::wstring rootName = state.names.Resolve(root);
    if (rootName != L"iwb" && rootName != L"iwb:iwb")
        return false;
    YDKPtr<YOSXMLElement> svg;
    ForEachChild(root, state, [&](YOSXMLElement* element, const std::wstring& name) {
        if (name != L"svg:svg")
            return true;
        // Keeps the element beyond the walk. False ends the walk at the first "svg:svg".
        svg.Assign(element);
        return false;
    });
    // Up to here the document has not been touched, so a false result leaves it as it was.
    if (svg.IsNull())
        return false;
    // Must come before the pages: the readers look up extensions while they build elements, and
    // Finish needs the grouped ids to choose between Convert and Grouped.
    YOSIWBReadExtensions(root, document, &state.report.extensions);
    for (const YDKPtr<YOSIWBGroup>& group : document.GetGroups())
        for (size_t i = 0; i < group->GetMemberCount(); ++i)
            state.grouped.insert(ReaderWide(group->GetMemberAt(i)));

    state.names.Enter(svg.Get());
    YDKPtr<YOSSVGDocument> svgDocument;
    svgDocument.Attach(new YOSSVGDocument(true));
    // The lower-case spelling is asked first, then the one SVG itself uses.
    std::wstring box = YOSIWBAttribute(svg.Get(), L"viewbox");
    if (box.empty())
        box = YOSIWBAttribute(svg.Get(), L"viewBox");
    svgDocument->SetViewBox(box.c_str());
    // Set before any page is read; ResolvePageLinks later asks the document for it and uses it
    // without a null test.
    document.SetSVGDocument(svgDocument.Get());

    YDKPtr<YOSXMLElement> pageSet;
    YDKPtr<YOSXMLElement> firstPage;
    ForEachChild(svg.Get(), state, [&](YOSXMLElement* element, const std::wstring& name) {
        // The first page set and the first direct page are remembered. The page is used only when
        // there is no page set.
        if (pageSet.IsNull() && name == L"svg:pageset")
            pageSet.Assign(element);
        if (firstPage.IsNull() && name == L"svg:page")
            firstPage.Assign(element);
        return true;
    });
    if (!pageSet.IsNull())
    {
        state.names.Enter(pageSet.Get());
        // The pages are counted in a walk of their own, so that the first Progress call can
        // already give the total.
        int32_t total = 0;
        ForEachChild(pageSet.Get(), state, [&](YOSXMLElement*, const std::wstring& name) {
            total += name == L"svg:page" ? 1 : 0;
            return true;
        });
        int32_t current = 0;
        ForEachChild(pageSet.Get(), state, [&](YOSXMLElement* element, const std::wstring& name) {
            if (name != L"svg:page")
                return true;
            // Asked before each page. A refusal ends the walk, and the pages read so far stay in
            // the document.
            if (sink != nullptr && !sink->Progress(++current, total))
            {
                state.report.stopped = true;
                return false;
            }
            ReadPage(element, true, state);
            return true;
        });
        state.names.Leave();
    }
    else
    {
        // Without a page set there is one step at most: the first direct page, or the content
        // standing directly in "svg:svg".
        if (sink != nullptr && !sink->Progress(1, 1))
            state.report.stopped = true;
        else if (!firstPage.IsNull())
        {
            // The walk that found the page has left it again, so it is entered anew for its
            // children's names.
            state.names.Enter(firstPage.Get());
            ReadPage(firstPage.Get(), true, state);
            state.names.Leave();
        }
        else
        {
            ReadPage(svg.Get(), false, state);
        }
    }
    // A stopped load still counts as read, but its page links are neither resolved nor reported as
    // unresolved.
    if (state.report.stopped)
        return true;
    ResolvePageLinks(state);
    // A caller that takes the report says what it holds in its own words.
    const YOSIWBReadReport& done = state.report;
    if (report == nullptr && (done.extensions.merged > 0 || done.tooDeep > 0 || done.unresolvedLinks > 0))
        YDK_LOG(YOS_LOG_ERROR, nullptr,
                L"content.xml: %d element records merged, %d nested parts skipped, %d page links unresolved",
                done.extensions.merged, done.tooDeep, done.unresolvedLinks);
    return true;
}
