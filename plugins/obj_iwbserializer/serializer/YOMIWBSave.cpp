/*
 * Walks native pages and builds the interchange document from them, one page at a time. PageWriter
 * converts a page's background, then its layers, and adds each element to the page kept in the
 * save context. The conversion methods share that context: they read the current group, page index
 * and page list from it and write media entries into its archive as they go. The XML is made from
 * the finished document, so it is written after the last page. The first failure or a cancel ends
 * the walk and leaves the archive partly filled.
 */
#include "YOMIWBSave.h"

#include "YDKGlobals.h"
#include "YOMIWBContexts.h"
#include "YOSBECTABectaConversionFactory.h"
#include "YOSSerializerProgress.h"
#include "yom/YOMObjectModel.h"

namespace
{
constexpr const wchar_t* kContentEntry = L"content.xml";

// Holds references only, so the context, factory and conversion must outlive it. The current page
// and group live in the context, where the conversion methods see them too.
class PageWriter
{
public:
    PageWriter(YOM_BECTA_SAVE_CONTEXT& context, YOSIWBObjectFactory& factory,
               YOSBECTABectaConversionFactory& conversion)
        : m_context(context), m_factory(factory), m_conversion(conversion)
    {
    }

    // Converts the backgrounds first, then makes the page, adds it to the document and fills it
    // layer by layer. False means the whole save fails, not that the page is skipped.
    bool Page(YOMObject* page)
    {
        float left = 0, top = 0, right = 0, bottom = 0;
        if (!page->GetBounds(&left, &top, &right, &bottom, nullptr))
            return false;
        const float width = right - left, height = bottom - top;
        const uint32_t color = page->GetFillColor();
        YDKPtr<YOSIWBObject> colorRect, backgroundImage;
        if (color != YOM_COLOR_NONE &&
            !m_conversion.ConvertPageBackground(&colorRect, color, left, top, right, bottom, m_context))
            return false;
        YDKPtr<YOMPage> facet;
        YDKPtr<YOMObject> image;
        // A page without the page interface, without a background image, or with an object of
        // another type there is saved without a picture; only a picture that fails to convert
        // fails the page.
        if (page->QueryInterface(IID_YOMPage, facet.Receive()) && !facet.IsNull() &&
            facet->GetBackgroundImage(&image) && !image.IsNull() && image->GetType() == YOM_OBJECT_IMAGE &&
            !m_conversion.ConvertImage(&backgroundImage, image, m_context, true, facet->GetBackgroundMode(),
                                       left + width / 2.0f, top + height / 2.0f))
            return false;
        YDKPtr<YOSSVGPage> svgPage;
        if (m_factory.CreatePage(m_context.document->Counters(), nullptr, &svgPage) != 0)
            return false;
        svgPage->SetBackgroundColor(color);
        // Set before the layers are walked, because Children adds its elements to this page.
        m_context.currentPage = svgPage;
        // The colour goes under the picture: what comes later in SVG is
        // drawn over what comes before.
        if (!colorRect.IsNull() && !svgPage->AddChild(colorRect))
            return false;
        if (!backgroundImage.IsNull() && !svgPage->AddChild(backgroundImage))
            return false;
        if (!m_context.document->AddPage(svgPage))
            return false;
        for (uint32_t i = 0; i < page->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> layer;
            // Only layers are walked. Other direct children of the page are passed over without
            // failing it.
            if (!page->GetChild(i, &layer) || layer.IsNull() || layer->GetType() != YOM_OBJECT_LAYER)
                continue;
            if (!Children(layer))
                return false;
            m_context.document->GrowSize(width, height);
        }
        return true;
    }

private:
    // The children of a layer or group, by kind; kinds the format has no
    // element for are left out.
    bool Children(YOMObject* container)
    {
        for (uint32_t i = 0; i < container->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            if (!container->GetChild(i, &child) || child.IsNull())
                continue;
            // Groups are taken out before Convert because they make no element of their own: their
            // members go straight onto the page, and the group records only the ids.
            if (child->GetType() == YOM_OBJECT_GROUP)
            {
                if (!Group(child))
                    return false;
                continue;
            }
            YDKPtr<YOSIWBObject> element;
            if (!Convert(child, &element))
                return false;
            // A null element after a successful Convert stands for a kind that is left out. A page
            // that refuses a child fails the save.
            if (!element.IsNull() && !m_context.currentPage->AddChild(element))
                return false;
        }
        return true;
    }

    // A group inside a group adds its members to the outer one.
    bool Group(YOMObject* group)
    {
        // Calling Children without making a new group keeps the outer one current, so the format
        // sees one flat group. With A holding a line and group B, and B holding two rectangles, A
        // ends with three members.
        if (m_context.currentGroup != nullptr)
            return Children(group);
        YDKPtr<YOSIWBGroup> made;
        if (m_factory.CreateIWBGroup(&made) != 0 || !m_context.document->AddGroup(made))
            return false;
        m_context.currentGroup = made.Get();
        const bool ok = Children(group);
        // Cleared on failure as well as success, before returning; otherwise the objects that
        // follow the group would be recorded as its members.
        m_context.currentGroup = nullptr;
        return ok;
    }

    // True with nothing handed out means the kind has no element, which the caller must tell from
    // a failure (false).
    bool Convert(YOMObject* object, YOSIWBObject** out)
    {
        switch (object->GetType())
        {
        case YOM_OBJECT_LINE:
            return m_conversion.ConvertLine(out, object, m_context);
        case YOM_OBJECT_RECTANGLE:
            return m_conversion.ConvertRectangle(out, object, m_context);
        // An ellipse with equal sides is written as a circle. The sides are signed by the drawing
        // direction, so 40 by -40 counts as equal too; 40 by 30 stays an ellipse.
        case YOM_OBJECT_ELLIPSE: {
            YOSPOINT first{}, second{};
            float angle = 0.0f;
            object->GetCorners(&first, &second, &angle);
            const float width = second.x - first.x, height = second.y - first.y;
            return width == height || width == -height ? m_conversion.ConvertCircle(out, object, m_context)
                                                       : m_conversion.ConvertEllipse(out, object, m_context);
        }
        case YOM_OBJECT_POLYGON:
            return m_conversion.ConvertPolygon(out, object, m_context);
        case YOM_OBJECT_TEXT:
            return m_conversion.ConvertText(out, object, m_context);
        case YOM_OBJECT_IMAGE:
            return m_conversion.ConvertImage(out, object, m_context, false, 0, 0.0f, 0.0f);
        case YOM_OBJECT_POLYLINE:
            return m_conversion.ConvertPolyline(out, object, m_context);
        case YOM_OBJECT_MULTIMEDIA:
            return m_conversion.ConvertMultimedia(out, object, m_context);
        default:
            return true;
        }
    }

    YOM_BECTA_SAVE_CONTEXT& m_context;
    YOSIWBObjectFactory& m_factory;
    YOSBECTABectaConversionFactory& m_conversion;
};

// Builds the XML before opening the entry, so a document that cannot be turned into XML leaves no
// entry behind.
bool WriteContent(YOSIWBDocument& document, YOSZipFileIO* archive)
{
    YDKPtr<YOSXMLDocument> xml;
    if (!YOSIWBWriteContent(document, &xml) || xml.IsNull())
        return false;
    if (!archive->OpenEntry(kContentEntry))
        return false;
    const bool saved = xml->Save(archive) != 0;
    // CloseEntry stands first so that it runs even after a failed save; with the operands swapped,
    // a failure would leave the entry open.
    return archive->CloseEntry() && saved;
}
} // namespace

uint32_t YOMIWBWritePackage(const std::vector<YOMObject*>& pages, YOSZipFileIO* archive,
                            YOSIWBObjectFactory& factory, YOSBECTABectaConversionFactory& conversion,
                            YOMProgressReceiver* progress)
{
    if (archive == nullptr || pages.empty())
        return YOM_SERIALIZER_FAILED;
    YOM_BECTA_SAVE_CONTEXT context;
    context.archive.Assign(archive);
    context.pages = pages;
    if (factory.CreateDocument(true, &context.document) != 0)
        return YOM_SERIALIZER_FAILED;
    PageWriter writer(context, factory, conversion);
    const uint32_t total = uint32_t(pages.size());
    for (uint32_t i = 0; i < total; ++i)
    {
        // The event names the page about to be written, counted from 1: three pages give 1, 2 and
        // 3 of 3. A false answer stops before that page is touched.
        if (!YOSSerializerProgress(progress, YOM_PROGRESS_SAVE, total, i + 1))
            return YOM_SERIALIZER_CANCELLED;
        // Counted from 0, unlike the progress value; "prev" and "next" links on this page are
        // resolved from it.
        context.pageIndex = int32_t(i);
        if (!writer.Page(pages[i]))
        {
            // The conversion that failed has said why.
            YDK_LOG(YOS_LOG_TRACE, nullptr, L"Page %u of %u could not be written as an interchange page", i + 1,
                    total);
            return YOM_SERIALIZER_FAILED;
        }
    }
    if (!WriteContent(*context.document, archive))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"content.xml could not be written");
        return YOM_SERIALIZER_FAILED;
    }
    return YOM_SERIALIZER_OK;
}
