#include "YOSIWBContentReader.h"

#include <vector>

#include "YDKPtr.h"
#include "YOSIWBNames.h"
#include "YOSIWBText.h"
#include "YOSSVGGroup.h"
#include "YOSSVGShape.h"
#include "YOSSVGText.h"

namespace
{
// One load's state: never module-wide, so that two loads do not meet.
struct ReaderState
{
    YOSIWBDocument& document;
    YOSIWBElementSink* sink;
    YOSIWBReadReport& report;
    YOSIWBNames names;
};

float Number(YOSXMLElement* element, const wchar_t* name, float fallback)
{
    const std::wstring text = YOSIWBAttribute(element, name);
    float value = fallback;
    if (!text.empty())
        YOSIWBReadFloatText(text.c_str(), &value);
    return value;
}

const wchar_t* OrNull(const std::wstring& text)
{
    return text.empty() ? nullptr : text.c_str();
}

template <class Visit> void ForEachChild(YOSXMLElement* parent, ReaderState& state, Visit visit)
{
    YDKPtr<YOSXMLNode> child;
    parent->GetFirstChild(&child);
    while (!child.IsNull())
    {
        if (child->GetNodeType() == YOS_XML_ELEMENT_NODE)
        {
            auto* element = static_cast<YOSXMLElement*>(child.Get());
            state.names.Enter(element);
            visit(element, state.names.Resolve(element));
            state.names.Leave();
        }
        YDKPtr<YOSXMLNode> next;
        child->GetNextSibling(&next);
        child = next;
    }
}

// The fill, stroke and transform of a shape; false drops the shape.
bool ReadShape(YOSXMLElement* element, YOSSVGShape& shape, bool fill, ReaderState& state)
{
    const std::wstring id = YOSIWBAttribute(element, L"id");
    if (!id.empty())
        shape.SetId(YDKString(id.c_str()));
    const float width = Number(element, L"stroke-width", -2.0f);
    if (!shape.SetStrokeFromText(width, OrNull(YOSIWBAttribute(element, L"stroke")),
                                 OrNull(YOSIWBAttribute(element, L"stroke-opacity")),
                                 OrNull(YOSIWBAttribute(element, L"stroke-linecap")),
                                 OrNull(YOSIWBAttribute(element, L"stroke-linejoin")),
                                 OrNull(YOSIWBAttribute(element, L"stroke-dasharray"))))
        return false;
    if (fill && !shape.SetFill(OrNull(YOSIWBAttribute(element, L"fill")),
                               OrNull(YOSIWBAttribute(element, L"fill-opacity"))))
        return false;
    if (!shape.SetTransform(YOSIWBAttribute(element, L"transform").c_str()))
        return false;
    YDKPtr<YOSIWBSvgExtension> extension = state.document.FindExtension(YOSIWBDocument::kElement, shape.GetId());
    if (!extension.IsNull())
        shape.SetExtension(static_cast<YOSIWBElementExt*>(extension.Get()));
    return true;
}

std::vector<YOSIWBPoint> Points(YOSXMLElement* element)
{
    const std::wstring text = YOSIWBAttribute(element, L"points");
    std::vector<YOSIWBPoint> points;
    YOSIWBParsePoints(text.c_str(), text.size(), &points);
    return points;
}

void ReadChildren(YOSXMLElement* parent, YOSSVGContainer& container, ReaderState& state, int depth);

// One element of a page or container; null for names this reader skips.
YDKPtr<YOSIWBObject> ReadContentElement(YOSXMLElement* element, const std::wstring& name, ReaderState& state, int depth)
{
    YOSIWBCounters& counters = state.document.Counters();
    YDKPtr<YOSIWBObject> made;
    if (name == L"svg:rect")
    {
        YDKPtr<YOSSVGRectangle> rect;
        rect.Attach(new YOSSVGRectangle(counters, Number(element, L"x", 0), Number(element, L"y", 0),
                                        Number(element, L"width", 0), Number(element, L"height", 0)));
        if (ReadShape(element, *rect, true, state))
            made.Assign(rect.Get());
    }
    else if (name == L"svg:polygon" || name == L"svg:polyline")
    {
        YDKPtr<YOSSVGShape> shape;
        if (name == L"svg:polygon")
            shape.Attach(new YOSSVGPolygon(counters, Points(element)));
        else
            shape.Attach(new YOSSVGPolyline(counters, Points(element)));
        if (ReadShape(element, *shape, name == L"svg:polygon", state))
            made.Assign(shape.Get());
    }
    else if (name == L"svg:text" || name == L"svg:textarea")
    {
        YDKPtr<YOSSVGText> text = YOSIWBReadText(element, counters, &state.document);
        made.Assign(text.Get());
    }
    else if (name == L"svg:g" || name == L"svg:a" || name == L"svg:switch")
    {
        if (depth + 1 >= kYOSIWBMaxNesting)
        {
            ++state.report.tooDeep;
            return made;
        }
        YDKPtr<YOSSVGContainer> container;
        if (name == L"svg:g")
        {
            auto* group = new YOSSVGGroup();
            group->SetFillValues(OrNull(YOSIWBAttribute(element, L"fill")),
                                 OrNull(YOSIWBAttribute(element, L"fill-opacity")));
            group->SetTransformText(OrNull(YOSIWBAttribute(element, L"transform")));
            container.Attach(group);
        }
        else if (name == L"svg:a")
        {
            const std::wstring id = YOSIWBAttribute(element, L"id");
            auto* link = new YOSSVGLink(counters, YOSIWBAttribute(element, L"xlink:href").c_str(), OrNull(id));
            YDKPtr<YOSIWBSvgExtension> extension = state.document.FindExtension(YOSIWBDocument::kLink, link->GetId());
            if (!extension.IsNull())
                link->SetLinkExtension(static_cast<YOSIWBLinkExt*>(extension.Get()));
            container.Attach(link);
        }
        else
        {
            container.Attach(new YOSSVGSwitch(counters));
        }
        ReadChildren(element, *container, state, depth + 1);
        made.Assign(container.Get());
    }
    return made;
}

void ReadChildren(YOSXMLElement* parent, YOSSVGContainer& container, ReaderState& state, int depth)
{
    ForEachChild(parent, state, [&](YOSXMLElement* element, const std::wstring& name) {
        YDKPtr<YOSIWBObject> child = ReadContentElement(element, name, state, depth);
        if (!child.IsNull())
            container.AddChild(child.Get());
    });
}

void ReadPage(YOSXMLElement* element, bool withAttributes, ReaderState& state)
{
    const std::wstring id = withAttributes ? YOSIWBAttribute(element, L"id") : std::wstring();
    YDKPtr<YOSSVGPage> page;
    page.Attach(new YOSSVGPage(state.document.Counters(), OrNull(id)));
    state.document.AddPage(page.Get());
    if (state.sink != nullptr)
        state.sink->PageBegun(page.Get());
    ForEachChild(element, state, [&](YOSXMLElement* child, const std::wstring& name) {
        YDKPtr<YOSIWBObject> made = ReadContentElement(child, name, state, 0);
        if (made.IsNull())
            return;
        page->AddChild(made.Get());
        if (state.sink == nullptr)
            return;
        YDKString madeId;
        void* found = nullptr;
        if (made->QueryInterface(IID_YOSSVGElement, &found))
        {
            madeId = static_cast<YOSSVGElement*>(found)->GetId();
            static_cast<YOSSVGElement*>(found)->Release();
        }
        state.sink->ElementFinished(made.Get(), !madeId.IsEmpty() && state.document.IsInGroup(madeId));
    });
    if (state.sink != nullptr)
        state.sink->PageEnded(page.Get());
}
} // namespace

bool YOSIWBReadContent(YOSXMLElement* root, YOSIWBDocument& document, YOSIWBElementSink* sink,
                       YOSIWBReadReport* report)
{
    YOSIWBReadReport local;
    ReaderState state{document, sink, report != nullptr ? *report : local, YOSIWBNames()};
    if (root == nullptr)
        return false;
    state.names.Enter(root);
    const std::wstring rootName = state.names.Resolve(root);
    if (rootName != L"iwb" && rootName != L"iwb:iwb")
        return false;
    YDKPtr<YOSXMLElement> svg;
    ForEachChild(root, state, [&](YOSXMLElement* element, const std::wstring& name) {
        if (svg.IsNull() && name == L"svg:svg")
            svg.Assign(element);
    });
    if (svg.IsNull())
        return false;
    YOSIWBReadExtensions(root, document, &state.report.extensions);

    state.names.Enter(svg.Get());
    YDKPtr<YOSSVGDocument> svgDocument;
    svgDocument.Attach(new YOSSVGDocument(true));
    std::wstring box = YOSIWBAttribute(svg.Get(), L"viewbox");
    if (box.empty())
        box = YOSIWBAttribute(svg.Get(), L"viewBox");
    svgDocument->SetViewBox(box.c_str());
    document.SetSVGDocument(svgDocument.Get());

    YDKPtr<YOSXMLElement> pageSet;
    YDKPtr<YOSXMLElement> firstPage;
    ForEachChild(svg.Get(), state, [&](YOSXMLElement* element, const std::wstring& name) {
        if (pageSet.IsNull() && name == L"svg:pageset")
            pageSet.Assign(element);
        if (firstPage.IsNull() && name == L"svg:page")
            firstPage.Assign(element);
    });
    if (!pageSet.IsNull())
    {
        state.names.Enter(pageSet.Get());
        ForEachChild(pageSet.Get(), state, [&](YOSXMLElement* element, const std::wstring& name) {
            if (name == L"svg:page")
                ReadPage(element, true, state);
        });
        state.names.Leave();
    }
    else if (!firstPage.IsNull())
    {
        state.names.Enter(firstPage.Get());
        ReadPage(firstPage.Get(), true, state);
        state.names.Leave();
    }
    else
    {
        ReadPage(svg.Get(), false, state);
    }
    return true;
}
