/*
 * Holds the upper levels of the document tree and writes them recursively. The page set opens an
 * element for each page, a page opens one for each child, and containers then write their own
 * children, while drawing elements go through a shared helper that picks the tag from their type.
 * Results travel back up as 1 or 0, and a failure stops the rest of the writing. While children
 * are added, a page also notes its background from the first one, and it can later be found again
 * through a reference to its id or a child's id.
 */
#include "YOSSVGPage.h"

#include <cwchar>
#include <string>

#include "YDKXMLUtils.h"
#include "YOSIWBText.h"

namespace
{
// Compares the exact type id and does not ask QueryInterface, so an object of a derived class with
// its own id does not match its base. A null object or a null type id gives false.
bool PageIsType(YOSIWBObject* object, const YOSIID& id)
{
    const YOSIID* type = object != nullptr ? object->GetTypeId() : nullptr;
    return type != nullptr && YOSIsEqualId(*type, id);
}

// The child as a drawing element with one reference, or null.
YDKPtr<YOSSVGElement> AsElement(YOSIWBObject* child)
{
    // QueryInterface hands over a reference that is already counted. Attach adopts it without
    // counting again, and the smart pointer releases it later.
    void* found = nullptr;
    YDKPtr<YOSSVGElement> element;
    if (child != nullptr && child->QueryInterface(IID_YOSSVGElement, &found))
        element.Attach(static_cast<YOSSVGElement*>(found));
    return element;
}

// A drawing element written into a new element of its type's tag.
YOSBOOL WriteElementChild(YOSSVGContainer& container, YOSIWBObject* child, YOSXMLNode* node)
{
    YDKPtr<YOSSVGElement> element = AsElement(child);
    // Tested before the child node is made, so a null child or one that is no drawing element
    // leaves no empty element in the output. It also makes the use of child below valid.
    if (element.IsNull())
        return 0;
    YDKPtr<YOSXMLElement> childNode;
    if (!container.CreateChildNode(*child->GetTypeId(), node, &childNode))
        return 0;
    return element->Serialize(childNode.Get());
}
} // namespace

// ---- YOSSVGPage

YOSSVGPage::YOSSVGPage(YOSIWBCounters& counters, const wchar_t* id)
    : m_pageNumber(counters.Next(YOSIWBCounter::Page))
{
    // The page number was drawn in the initializer list, so it is used up even when an id is
    // given: a page with id "intro" can still be number 3.
    m_id = id != nullptr ? YDKString(id) : YDKString((L"page" + std::to_wstring(m_pageNumber)).c_str());
}

YOSBOOL YOSSVGPage::AddChild(YOSIWBObject* child)
{
    // Must run before the base class adds the child, because a count of 0 is what marks the first
    // one. Later children do not touch the background.
    if (child != nullptr && GetChildCount() == 0)
    {
        YDKPtr<YOSSVGElement> element = AsElement(child);
        if (PageIsType(child, IID_YOSSVGRectangle))
        {
            if (!element.IsNull() && element->IsBackground() == 1)
            {
                m_backgroundKind = 1;
                // The colour is copied now; a later change to the rectangle's fill does not reach
                // the page.
                m_backgroundColor = element->GetFillColor();
            }
        }
        else if (PageIsType(child, IID_YOSSVGImage))
        {
            if (!element.IsNull() && element->IsBackground() == 1)
            {
                m_backgroundKind = 2;
                // Shares the image with the child list and holds a reference of its own.
                m_backgroundImage = element;
            }
        }
        else
        {
            m_backgroundKind = 0;
        }
    }
    // A background child is stored like the others, so Serialize writes it as an ordinary first
    // child as well.
    return YOSSVGContainer::AddChild(child);
}

YOSBOOL YOSSVGPage::Serialize(YOSXMLNode* node)
{
    if (YOSIWBAsElement(node) == nullptr)
        return 0;
    YOSIWBAttributeWriter writer(node);
    // Unlike the shapes, a page writes "id" even when it is empty; a null buffer is replaced by
    // empty text.
    writer.Set(L"id", m_id.GetBuffer() != nullptr ? m_id.GetBuffer() : L"");
    YOSBOOL result = writer.Ok() ? 1 : 0;
    for (uint32_t i = 0; i < GetChildCount() && result; ++i)
    {
        YOSIWBObject* child = GetChildAt(i);
        // Links, switches and groups are containers with fixed tags. Null stands for everything
        // else, which is then tried as a drawing element.
        const wchar_t* containerTag = PageIsType(child, IID_YOSSVGLink)     ? L"svg:a"
                                      : PageIsType(child, IID_YOSSVGSwitch) ? L"svg:switch"
                                      : PageIsType(child, IID_YOSSVGGroup)  ? L"svg:g"
                                                                        : nullptr;
        if (containerTag == nullptr)
        {
            result = WriteElementChild(*this, child, node);
            continue;
        }
        void* found = nullptr;
        if (!child->QueryInterface(IID_YOSSVGContainer, &found))
        {
            result = 0;
            continue;
        }
        YDKPtr<YOSSVGContainer> container;
        container.Attach(static_cast<YOSSVGContainer*>(found));
        YDKPtr<YOSXMLElement> childNode;
        childNode.Attach(YDKAppendElement(node, containerTag));
        // An element that could not be appended counts as a failure, just like a child that could
        // not write itself.
        result = !childNode.IsNull() && container->Serialize(childNode.Get()) ? 1 : 0;
    }
    return result;
}

// "page2.svg#rect5" is looked up as "rect5", and "a#b#c" as "b#c", since the first "#" decides.
// The page's own id is tried before those of its direct children.
bool YOSSVGPage::MatchesReference(const wchar_t* reference) const
{
    if (reference == nullptr)
        return false;
    const wchar_t* hash = std::wcschr(reference, L'#');
    const YDKString fragment(hash != nullptr ? hash + 1 : reference);
    if (fragment == m_id)
        return true;
    for (uint32_t i = 0; i < GetChildCount(); ++i)
    {
        if (GetChildIdAt(i) == fragment)
            return true;
    }
    return false;
}

// ---- YOSSVGPageSet

bool YOSSVGPageSet::AddPage(YOSSVGPage* page)
{
    if (page == nullptr)
        return false;
    // Duplicates are not checked: a page added twice is also written twice.
    m_pages.emplace_back(page);
    return true;
}

YDKString YOSSVGPageSet::GetLastPageId() const
{
    // The empty case needs its own answer, as back() on an empty vector is undefined.
    return m_pages.empty() ? YDKString(L"") : m_pages.back()->GetId();
}

// Returns the number the page drew from the counter, not its index: if the first page in the set
// has number 4, a match on it gives 4. A null reference matches no page and gives -1.
int32_t YOSSVGPageSet::FindPageNumber(const wchar_t* reference) const
{
    for (const YDKPtr<YOSSVGPage>& page : m_pages)
    {
        if (page->MatchesReference(reference))
            return page->GetPageNumber();
    }
    return -1;
}

YOSBOOL YOSSVGPageSet::Serialize(YOSXMLNode* node)
{
    if (YOSIWBAsElement(node) == nullptr)
        return 0;
    YOSBOOL result = 1;
    for (const YDKPtr<YOSSVGPage>& page : m_pages)
    {
        YDKPtr<YOSXMLElement> pageNode;
        // Appended outside the test of result, so the loop keeps making elements for the pages
        // after a failure; only their contents are skipped.
        pageNode.Attach(YDKAppendElement(node, L"svg:page"));
        if (result)
            result = !pageNode.IsNull() && page->Serialize(pageNode.Get()) ? 1 : 0;
    }
    return result;
}

// ---- YOSSVGSwitch

YOSSVGSwitch::YOSSVGSwitch(YOSIWBCounters& counters)
{
    // This id is not among the things Serialize writes.
    m_id = YDKString((L"switch" + std::to_wstring(counters.Next(YOSIWBCounter::Switch))).c_str());
}

YOSBOOL YOSSVGSwitch::QueryInterface(const YOSIID& id, void** out)
{
    return QueryContainer(id, out, IID_YOSSVGSwitch, static_cast<YOSSVGSwitch*>(this));
}

YOSBOOL YOSSVGSwitch::Serialize(YOSXMLNode* node)
{
    if (YOSIWBAsElement(node) == nullptr)
        return 0;
    YOSBOOL result = 1;
    for (uint32_t i = 0; i < GetChildCount() && result; ++i)
    {
        YOSIWBObject* child = GetChildAt(i);
        // Only links get container treatment here. A group or a nested switch goes to
        // WriteElementChild like any other child and must pass as a drawing element.
        if (!PageIsType(child, IID_YOSSVGLink))
        {
            result = WriteElementChild(*this, child, node);
            continue;
        }
        // A video that carries a hyperlink or a sound is its link.
        void* found = nullptr;
        if (!child->QueryInterface(IID_YOSSVGContainer, &found))
            return 0;
        YDKPtr<YOSSVGContainer> link;
        link.Attach(static_cast<YOSSVGContainer*>(found));
        YDKPtr<YOSXMLElement> childNode;
        childNode.Attach(YDKAppendElement(node, L"svg:a"));
        result = !childNode.IsNull() && link->Serialize(childNode.Get()) ? 1 : 0;
    }
    return result;
}
