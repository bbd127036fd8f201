/*
 * Keeps the tree of model objects: their data, metadata, children, ids, copies and order. A public
 * setter checks kind and read-only state, opens a YOMChange and, when that is recording, pushes an
 * undo record; a worker such as PutText, InsertAt or RemoveAt then alters the data and casts the
 * event. The workers neither check nor record, so that is up to whoever calls them. Parents hold
 * counted references to children, while children point back with a plain pointer. Ids come from
 * one process-wide table under a lock, and a thread-local value hands a snapshot its original's
 * id.
 */
#include "YOMNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKObject.h"
#include "YOMObjectImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
// Process-wide object numbers, never 0, with how many live nodes carry each
// (snapshots share their original's), so that a file's numbers are kept
// only when no live object has them. The table is never destroyed (nodes
// held by other static objects go after it) and gives its memory back
// whenever it empties, so nothing of it outlives the plug-in's last node.
typedef std::unordered_map<uint32_t, uint32_t> YOMIdTable;
// Guards both the counter and the table. It is not recursive, so NewId, DropId and ShareId must
// not be called with it held.
std::mutex g_idLock;
uint32_t g_nextId = 1;
alignas(YOMIdTable) unsigned char g_liveIdStorage[sizeof(YOMIdTable)];

// Builds the table in the static bytes on first use. Only a pointer is static here, so no
// destructor is run for the table at exit. Callers must hold g_idLock.
YOMIdTable& LiveIds()
{
    static YOMIdTable* table = new (g_liveIdStorage) YOMIdTable();
    return *table;
}

uint32_t NewId()
{
    std::lock_guard<std::mutex> hold(g_idLock);
    uint32_t id = g_nextId++;
    // The counter may wrap: after 4294967295 it is 0, which is skipped, and numbering goes on from
    // 1 past the ids still in use.
    while (id == 0 || LiveIds().count(id) != 0)
        id = g_nextId++;
    LiveIds()[id] = 1;
    return id;
}

// Gives back one holder's share of an id. With an original and one snapshot the count goes from 2
// to 1, and the number becomes free again only when the second of them goes.
void DropId(uint32_t id)
{
    std::lock_guard<std::mutex> hold(g_idLock);
    YOMIdTable& live = LiveIds();
    const auto found = live.find(id);
    if (found != live.end() && --found->second == 0)
        live.erase(found);
    // Erasing entries leaves the bucket array allocated. Swapping with a fresh table is what
    // returns that memory.
    if (live.empty())
        YOMIdTable().swap(live);
}

// An id not in the table starts from a count of 0 here, so the first share makes it 1.
void ShareId(uint32_t id)
{
    std::lock_guard<std::mutex> hold(g_idLock);
    ++LiveIds()[id];
}

// The id that the next node made on this thread shares with the node it
// copies (a snapshot keeps ids), 0 for a new one: a copy takes the id once
// instead of drawing a new one only to give it back.
YDK_PLUGIN_THREAD_LOCAL uint32_t t_nSharedId = 0;

// Clears the thread's shared id before using it, so that exactly one node takes it. Were it left
// set, the next unrelated node made on this thread would get the same number.
uint32_t FirstId()
{
    const uint32_t shared = t_nSharedId;
    if (shared == 0)
        return NewId();
    t_nSharedId = 0;
    ShareId(shared);
    return shared;
}

// Every coordinate finite: not all exponent bits set. Four words at a time
// in vector registers (the plain loop the compiler leaves scalar), without
// an early exit: a paste checks thousands of strokes' points.
bool YOMNodePointsFinite(const YOSPOINT* points, uint32_t count)
{
    static_assert(sizeof(YOSPOINT) == 2 * sizeof(uint32_t), "points are two 32-bit floats");
    typedef uint32_t Words __attribute__((vector_size(16)));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(points);
    // Counts 32-bit words, two to a point. With a count of 0 neither loop reads anything and the
    // result is true, so a null pointer is fine then.
    const size_t words = size_t(count) * 2;
    const Words exponent = {0x7F800000u, 0x7F800000u, 0x7F800000u, 0x7F800000u};
    Words bad = {0, 0, 0, 0};
    size_t i = 0;
    for (; i + 4 <= words; i += 4)
    {
        Words v;
        // Copied rather than read through a vector pointer, since an array of points need not be
        // aligned to 16 bytes.
        std::memcpy(&v, bytes + i * 4, sizeof(v));
        bad |= reinterpret_cast<Words>((v & exponent) == exponent);
    }
    uint32_t any = bad[0] | bad[1] | bad[2] | bad[3];
    // Takes the words left over from the groups of four. Three points are 6 words: 4 go through
    // the vector loop and 2 through this one.
    for (; i < words; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, bytes + i * 4, 4);
        any |= static_cast<uint32_t>((bits & 0x7F800000u) == 0x7F800000u);
    }
    return any == 0;
}

// The node of an object whose whole is exactly of the class `Node`.
template <class Node> bool YOMNodeOfExactly(const std::type_info& type, void* whole, YOMNode*& node)
{
    if (&type != &typeid(Node))
        return false;
    // Valid only because `whole` is the address of the complete object and the type test has just
    // shown that object to be a Node. An interface pointer passed as void* would give a wrong
    // address.
    node = static_cast<Node*>(whole);
    return true;
}

// Depends on the numeric order of the kinds: one numbered above YOM_OBJECT_GROUP is refused in
// layers and groups without further code here.
bool IsPageObjectKind(uint32_t kind)
{
    // Stroke collections and selections hold objects that have parents of
    // their own: in a layer they would put them in two places.
    return kind <= YOM_OBJECT_GROUP;
}

// What a container of the kind may hold.
bool Holds(uint32_t parent, uint32_t child)
{
    // Fixes the levels of the tree: document, page, layer, then objects. A group passes as a child
    // of a group, so groups may nest, whereas a layer takes no layer.
    switch (parent)
    {
    case YOM_OBJECT_DOCUMENT:
        return child == YOM_OBJECT_PAGE;
    case YOM_OBJECT_PAGE:
        return child == YOM_OBJECT_LAYER;
    case YOM_OBJECT_LAYER:
    case YOM_OBJECT_GROUP:
        return IsPageObjectKind(child);
    default:
        return false;
    }
}

// Must name each kind that Holds accepts as a parent, since the constructor uses it to decide
// which nodes get a child list.
bool IsContainerKind(uint32_t kind)
{
    return kind == YOM_OBJECT_GROUP || kind == YOM_OBJECT_LAYER || kind == YOM_OBJECT_PAGE ||
           kind == YOM_OBJECT_DOCUMENT;
}

// These kinds must also get an Extra in the constructor, because the active index is kept there
// and SetActiveChildIndex reads it without a test.
bool HasActiveChild(uint32_t kind)
{
    return kind == YOM_OBJECT_PAGE || kind == YOM_OBJECT_DOCUMENT;
}

// Stores the object retained, or null and false.
template <class T> YOSBOOL HandOutRetained(T* object, T** out)
{
    if (out == nullptr)
        return 0;
    *out = object;
    if (object == nullptr)
        return 0;
    object->Retain();
    return 1;
}

YOSBOOL HandOutObject(YOMNode* node, YOMObject** out)
{
    return HandOutRetained(node != nullptr ? node->AsObject() : nullptr, out);
}

YOSBOOL NewString(const wchar_t* text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text, out) ? 1 : 0;
}

// Uses nothing but the less-than operator, so values of which neither is less count as equal.
template <class T> int32_t Order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Images by size and pixels when both are bitmaps, else by identity.
int32_t CompareImages(YGSImage* a, YGSImage* b)
{
    if (a == b)
        return 0;
    if (a == nullptr || b == nullptr)
        return a == nullptr ? -1 : 1;
    if (int32_t o = Order(a->GetWidth(), b->GetWidth()))
        return o;
    if (int32_t o = Order(a->GetHeight(), b->GetHeight()))
        return o;
    YDKPtr<YGSBitmapImage> first, second;
    a->QueryInterface(IID_YGSBitmapImage, first.Receive());
    b->QueryInterface(IID_YGSBitmapImage, second.Receive());
    // Without pixels to compare, two different image objects stay different. Such an order holds
    // within one run of the process, not between runs.
    if (first.IsNull() || second.IsNull())
        return YDKCompareAddresses(a, b);
    // Four bytes a pixel. The first factor is widened so that the product is formed as size_t:
    // 40000 by 40000 pixels need 6,400,000,000 bytes, more than 32 bits hold.
    const size_t size = size_t(a->GetWidth()) * a->GetHeight() * 4;
    std::vector<uint8_t> x(size), y(size);
    const bool readX = first->GetPixelData(x.data()) != 0;
    const bool readY = second->GetPixelData(y.data()) != 0;
    // An image whose pixels cannot be read sorts before a readable one, and two unreadable ones of
    // the same size count as equal.
    if (!readX || !readY)
        return Order(readX, readY);
    return size == 0 ? 0 : YDKSign(std::memcmp(x.data(), y.data(), size));
}

// Shared points or times: by count, then bytes.
template <class Shared> int32_t CompareShared(const Shared& a, const Shared& b)
{
    // Clones share their arrays, so comparing an object with an unedited copy ends here without
    // reading a point.
    if (a == b)
        return 0;
    const size_t na = a ? a->size() : 0;
    const size_t nb = b ? b->size() : 0;
    if (int32_t o = Order(na, nb))
        return o;
    // A byte comparison gives a consistent order, not a numeric one. Equal means the same bits, so
    // 0.0 and -0.0 differ here.
    return na == 0 ? 0 : YDKSign(std::memcmp(a->data(), b->data(), na * sizeof(*a->data())));
}
} // namespace

std::atomic<uint64_t> g_yomTreeStamp{1};

// Whether m_pChildren exists is later the test for being a container. Extra is made at once for
// the kinds whose methods read it after no more than a check of the kind. A new kind that does so
// must be added here.
YOMNode::YOMNode(uint32_t kind) : m_nId(FirstId()), m_nKind(kind)
{
    if (IsContainerKind(kind))
        m_pChildren.reset(new std::vector<YOMNode*>());
    if (kind == YOM_OBJECT_PAGE || kind == YOM_OBJECT_DOCUMENT || kind == YOM_OBJECT_TEXT ||
        kind == YOM_OBJECT_IMAGE)
        m_pExtra.reset(new Extra());
}

// Gives back what the node holds: its id, facets, children, metadata values, image and background.
// The background is a node outside the child list, so it needs its own release.
YOMNode::~YOMNode()
{
    DropId(m_nId);
    YOMDropFacets(m_pFacets);
    ReleaseChildren();
    if (m_pMetadata)
        for (YOMMetadataEntry& entry : *m_pMetadata)
            YOSSafeRelease(entry.value);
    if (m_pExtra)
    {
        YOSSafeRelease(m_pExtra->image);
        if (m_pExtra->background != nullptr)
            m_pExtra->background->ReleaseNode();
    }
}

int32_t YOMNode::ReleaseNode()
{
    // The count is kept in a local because the object may be gone by the time it is returned.
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

void YOMNode::ReleaseChildren()
{
    if (!m_pChildren)
        return;
    if (!m_pChildren->empty())
        YOMTreeChanged();
    // Works through an explicit list instead of recursing. Taking the children out first leaves
    // this node empty before any child is released.
    std::vector<YOMNode*> pending;
    pending.swap(*m_pChildren);
    // A child we hold the last reference to gives up its own children first,
    // so that a deep tree is released without deep recursion.
    while (!pending.empty())
    {
        YOMNode* node = pending.back();
        pending.pop_back();
        node->m_pParent = nullptr;
        // A child held elsewhere too keeps its own children and merely loses its parent. One about
        // to die hands them over: a page's single layer with 1000 strokes leaves the list as 1000
        // entries follow it in.
        if (node->m_pChildren && node->m_nRefCount.load() == 1)
        {
            pending.insert(pending.end(), node->m_pChildren->begin(), node->m_pChildren->end());
            // The references have moved to the pending list. Clearing the child's list keeps its
            // destructor from releasing them a second time.
            node->m_pChildren->clear();
        }
        node->ReleaseNode();
    }
}

// Finds the node behind an interface pointer, or null for an object that is no node. Callers take
// null as a refusal, so foreign objects are turned away here. The null test must come first, as
// typeid of a dereferenced null pointer throws.
YOMNode* YOMNode::Of(YOSInterface* object)
{
    if (object == nullptr)
        return nullptr;
    // The cast across from the interface half walks the class tree and
    // compares type names as strings: the classes most objects are made of
    // are told first by their type's address, the same answer for less.
    const std::type_info& type = typeid(*object);
    // Yields the address of the complete object, which the exact-type tests below need for their
    // static casts.
    void* whole = dynamic_cast<void*>(object);
    YOMNode* node = nullptr;
    if (YOMNodeOfExactly<YOMObjectImpl<YOMInkStroke>>(type, whole, node) ||
        YOMNodeOfExactly<YOMObjectImpl<YOMObject>>(type, whole, node) ||
        YOMNodeOfExactly<YOMObjectImpl<YOMObjectContainer>>(type, whole, node) ||
        YOMNodeOfExactly<YOMTextObjectImpl>(type, whole, node) ||
        YOMNodeOfExactly<YOMObjectImpl<YOMImageObject>>(type, whole, node) ||
        YOMNodeOfExactly<YOMPageImpl>(type, whole, node) || YOMNodeOfExactly<YOMDocumentImpl>(type, whole, node))
        return node;
    // Classes not listed above still get the right answer through the full cast. The list is a
    // shortcut, and leaving a class out of it costs time but not correctness.
    return dynamic_cast<YOMNode*>(object);
}

// Makes an empty node of the class that fits the kind. A kind without a class of its own becomes a
// plain object that keeps the number, so unknown kinds do not fail here.
YOMNode* YOMNode::Create(uint32_t kind)
{
    switch (kind)
    {
    case YOM_OBJECT_DOCUMENT:
        return new YOMDocumentImpl();
    case YOM_OBJECT_PAGE:
        return new YOMPageImpl();
    case YOM_OBJECT_LAYER:
    case YOM_OBJECT_GROUP:
        return new YOMObjectImpl<YOMObjectContainer>(kind);
    case YOM_OBJECT_TEXT:
        return new YOMTextObjectImpl();
    case YOM_OBJECT_IMAGE:
        return new YOMObjectImpl<YOMImageObject>(kind);
    case YOM_OBJECT_STROKE:
        return new YOMObjectImpl<YOMInkStroke>(kind);
    case YOM_OBJECT_MULTIMEDIA:
        return YOMCreateMultimediaNode();
    default:
        return new YOMObjectImpl<YOMObject>(kind);
    }
}

YOMNode::Extra& YOMNode::_Extra()
{
    if (!m_pExtra)
        m_pExtra.reset(new Extra());
    return *m_pExtra;
}

// Asked by the setters before they open a change, so that a refused call on a snapshot leaves
// neither an event nor an undo record. The operation's name serves the log alone.
bool YOMNode::_Writable(const wchar_t* operation) const
{
    if (!m_bReadOnly)
        return true;
    YDK_LOG(YOS_LOG_STATUS, this, L"%ls refused: object %u is a read-only snapshot", operation, m_nId);
    return false;
}

// Climbs to the root and asks it, so the cost grows with depth. A detached subtree's root is no
// document.
YOMDocumentImpl* YOMNode::FindDocument()
{
    YOMNode* node = this;
    while (node->m_pParent != nullptr)
        node = node->m_pParent;
    return node->AsDocument();
}

// ---- record

bool YOMNode::ClaimId(uint32_t id)
{
    // Asking for the id the node already has succeeds without touching the table, while 0 is
    // refused.
    if (id == 0 || id == m_nId)
        return id != 0;
    {
        // The lock is confined to this block because DropId below takes the same mutex and would
        // otherwise deadlock. The new id is claimed before the old one is dropped, so a refusal
        // leaves the node with its number.
        std::lock_guard<std::mutex> hold(g_idLock);
        if (LiveIds().count(id) != 0)
            return false;
        LiveIds()[id] = 1;
        // New numbers go on above the claimed ones.
        if (id >= g_nextId && id != UINT32_MAX)
            g_nextId = id + 1;
    }
    DropId(m_nId);
    m_nId = id;
    return true;
}

// Sets the id text without the checks of SetIdText and without entering it in a document's index.
// Null or empty text leaves the present one alone.
void YOMNode::KeepIdText(const wchar_t* text)
{
    if (text != nullptr && *text != 0)
        m_pIdText.reset(new std::wstring(text));
}

// An id text is drawn on first request and kept, so later calls return the same one. A snapshot
// without one fails instead, as it must not change. The new text goes into the document's index at
// once, so that a search by it can find the node.
YOSBOOL YOMNode::GetIdText(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOMChange change(this);
    if (!m_pIdText)
    {
        if (m_bReadOnly)
            return 0;
        YDKPtr<YOSString> guid;
        if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateGuidString(&guid) || guid.IsNull())
            return 0;
        m_pIdText.reset(new std::wstring(guid->GetBuffer()));
        if (change.Document() != nullptr)
            change.Document()->IndexIdText(this);
    }
    return NewString(m_pIdText->c_str(), out);
}

YOSBOOL YOMNode::SetIdText(const wchar_t* text)
{
    // An id text is set once and only while the node has no parent. After that it stays, so
    // anything that refers to the object by it remains valid.
    if (text == nullptr || *text == 0 || m_pParent != nullptr || m_pIdText || !_Writable(L"SetIdText"))
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"SetIdText refused: object %u is attached, has an id text or got none",
                m_nId);
        return 0;
    }
    YOMChange change(this);
    m_pIdText.reset(new std::wstring(text));
    if (change.Document() != nullptr)
        change.Document()->IndexIdText(this);
    return 1;
}

YOSBOOL YOMNode::GetGeometry(YOSPOINT* first, YOSPOINT* second, float* angle)
{
    if (first != nullptr)
        *first = m_first;
    if (second != nullptr)
        *second = m_second;
    if (angle != nullptr)
        *angle = m_fAngle;
    return 1;
}

// Sets the fields with no check, event or undo record, as InitStyle does too. Both suit a node
// still being built.
void YOMNode::InitGeometry(float x1, float y1, float x2, float y2, float angle)
{
    m_first = YOSPOINT{x1, y1};
    m_second = YOSPOINT{x2, y2};
    m_fAngle = angle;
}

void YOMNode::InitStyle(float width, uint32_t lineColor, uint32_t lineStyle, uint32_t lineEnds, uint32_t fillColor,
                        uint32_t transparency)
{
    m_fLineWidth = width;
    m_nLineColor = lineColor;
    m_nLineStyle = lineStyle;
    m_nLineEnds = lineEnds;
    m_nFillColor = fillColor;
    // Clamped before narrowing to a byte: 300 becomes 255, whereas a bare cast would turn it into
    // 44.
    m_nTransparency = static_cast<uint8_t>(std::min<uint32_t>(transparency, 255));
}

// ---- kind data

YOSBOOL YOMNode::SetPoints(const YOSPOINT* points, uint32_t count, const uint32_t* times)
{
    if (m_nKind != YOM_OBJECT_POLYGON && m_nKind != YOM_OBJECT_STROKE)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"SetPoints refused: object %u of kind 0x%x has no points", m_nId, m_nKind);
        return 0;
    }
    // No pointer with a count of 0 is allowed and clears the points. The checks come before any
    // change, so a refused call leaves the old points whole.
    if ((points == nullptr && count != 0) || !YOMNodePointsFinite(points, count))
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"SetPoints refused on object %u: no points or one not finite", m_nId);
        return 0;
    }
    if (!_Writable(L"SetPoints"))
        return 0;
    YOMChange change(this);
    // Must come before the assignments, while the node still has its old points and times.
    change.NoteState(this);
    // Builds new arrays rather than writing into the old ones, because clones may share those.
    // Writing in place would alter snapshots.
    m_points = count != 0 ? YOMPoints::Make(points, count) : nullptr;
    // When times are given there must be one for each point, as `count` entries are read. Without
    // them any earlier times are dropped.
    m_times = count != 0 && times != nullptr ? std::make_shared<const std::vector<uint32_t>>(times, times + count)
                                             : nullptr;
    change.Cast(YOM_EVENT_CONTENT_CHANGED, this);
    return 1;
}

YOSBOOL YOMNode::GetText(YOSString** out)
{
    // The kind test also guards m_pExtra, which many kinds do not have.
    if (m_nKind != YOM_OBJECT_TEXT)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    return NewString(m_pExtra->text.c_str(), out);
}

YOSBOOL YOMNode::SetText(const wchar_t* rtf)
{
    if (m_nKind != YOM_OBJECT_TEXT || rtf == nullptr)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"SetText refused: object %u is no text object or got no text", m_nId);
        return 0;
    }
    if (!_Writable(L"SetText"))
        return 0;
    YOMChange change(this);
    // Setting the same text succeeds with no undo record and no event.
    if (m_pExtra->text == rtf)
        return 1;
    // The record is made while the old text is still in place, since it takes both the old and the
    // new one.
    if (change.Recording())
        change.Push(yomrecord::Text(this, m_pExtra->text, rtf));
    PutText(rtf);
    return 1;
}

// The bare write behind SetText, for a caller that has checked the kind and deals with recording
// itself.
void YOMNode::PutText(const std::wstring& text)
{
    YOMChange change(this);
    m_pExtra->text = text;
    change.Cast(YOM_EVENT_CONTENT_CHANGED, this);
}

YOSBOOL YOMNode::GetImage(YGSImage** out)
{
    return HandOutRetained(m_nKind == YOM_OBJECT_IMAGE ? m_pExtra->image : nullptr, out);
}

YOSBOOL YOMNode::SetImage(YGSImage* image)
{
    if (m_nKind != YOM_OBJECT_IMAGE || image == nullptr)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"SetImage refused: object %u is no image object or got no image", m_nId);
        return 0;
    }
    if (!_Writable(L"SetImage"))
        return 0;
    YOMChange change(this);
    // Compares identity, not pixels: a different image object with the same picture counts as a
    // change.
    if (m_pExtra->image == image)
        return 1;
    if (change.Recording())
        change.Push(yomrecord::Image(this, m_pExtra->image, image));
    PutImage(image);
    return 1;
}

void YOMNode::PutImage(YGSImage* image)
{
    YOMChange change(this);
    // Retained first, so that putting the same image again cannot destroy it.
    if (image != nullptr)
        image->Retain();
    YOSSafeRelease(m_pExtra->image);
    m_pExtra->image = image;
    change.Cast(YOM_EVENT_CONTENT_CHANGED, this);
}

YOSBOOL YOMNode::SetBackground(YOMObject* image, int32_t mode)
{
    YOMNode* node = Of(image);
    // The background must be an image object without a parent, because the page holds it outside
    // its child list. Null is allowed and takes the background away.
    if (m_nKind != YOM_OBJECT_PAGE || (image != nullptr && (node == nullptr || node->m_nKind != YOM_OBJECT_IMAGE ||
                                                            node->m_pParent != nullptr)))
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"SetBackground refused: object %u is no page or the background no free image",
                m_nId);
        return 0;
    }
    if (!_Writable(L"SetBackground"))
        return 0;
    YOMChange change(this);
    // Without an image the caller's mode is ignored, so "no background" has one form and clearing
    // it twice is no second change.
    const int32_t newMode = node != nullptr ? mode : YOM_BACKGROUND_NONE;
    if (node == m_pExtra->background && newMode == m_pExtra->backgroundMode)
        return 1;
    if (change.Recording())
        change.Push(yomrecord::Background(this, m_pExtra->background, m_pExtra->backgroundMode, node, newMode));
    PutBackground(node, newMode);
    return 1;
}

// Retains the new node before releasing the old one, since an undo or a change of mode alone may
// put the same node again.
void YOMNode::PutBackground(YOMNode* image, int32_t mode)
{
    YOMChange change(this);
    if (image != nullptr)
        image->RetainNode();
    if (m_pExtra->background != nullptr)
        m_pExtra->background->ReleaseNode();
    m_pExtra->background = image;
    m_pExtra->backgroundMode = mode;
    change.CastValue(YOM_EVENT_PAGE_REDRAW, this, YOM_PAGE_REDRAW_BACKGROUND);
}

YOSBOOL YOMNode::GetBackgroundImage(YOMObject** out)
{
    return HandOutObject(m_nKind == YOM_OBJECT_PAGE ? m_pExtra->background : nullptr, out);
}

// ---- metadata

YOSBOOL YOMNode::SetMetadata(const wchar_t* key, YOSObject* value, uint32_t flags)
{
    if (key == nullptr || *key == 0)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"SetMetadata refused: no key for object %u", m_nId);
        return 0;
    }
    if (!_Writable(L"SetMetadata"))
        return 0;
    YOSObject* copy = nullptr;
    // The value is copied up front, so later changes the caller makes to its own object do not
    // reach the node. A value that cannot be cloned is refused before anything is altered.
    if (value != nullptr && (!value->Clone(&copy) || copy == nullptr))
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"SetMetadata refused: the value of \"%ls\" cannot be copied", key);
        return 0;
    }
    YOMChange change(this);
    if (!m_pMetadata)
        m_pMetadata.reset(new std::vector<YOMMetadataEntry>());
    auto found = std::find_if(m_pMetadata->begin(), m_pMetadata->end(),
                              [key](const YOMMetadataEntry& entry) { return entry.key == key; });
    // A null value means removal, and removing a key that is not there reports failure.
    if (copy == nullptr && found == m_pMetadata->end())
        return 0;
    // Entries set with flags stay out of the history (links rewritten around
    // saves, marks of the answer and vote panes).
    if (flags == 0 && change.Recording())
    {
        const bool had = found != m_pMetadata->end();
        // The record gets references of its own to both values. The old one is released by
        // PutMetadata and the copy at the end of this method, so without them it would be left
        // with dead objects.
        if (had)
            found->value->Retain();
        if (copy != nullptr)
            copy->Retain();
        change.Push(yomrecord::Metadata(this, key, had ? found->value : nullptr, had ? found->flags : 0,
                                        static_cast<size_t>(found - m_pMetadata->begin()), copy, flags));
    }
    // The size as position appends a new key. An existing key keeps its place whatever the
    // position says.
    PutMetadata(key, copy, flags, m_pMetadata->size());
    YOSSafeRelease(copy);
    return 1;
}

// Stores, replaces or, with a null value, removes an entry. The position matters only for a key
// not yet there: it lets a removed entry return to its old place, and CompareNode goes by the
// order of entries.
void YOMNode::PutMetadata(const std::wstring& key, YOSObject* value, uint32_t flags, size_t position)
{
    YOMChange change(this);
    if (!m_pMetadata)
        m_pMetadata.reset(new std::vector<YOMMetadataEntry>());
    auto found = std::find_if(m_pMetadata->begin(), m_pMetadata->end(),
                              [&key](const YOMMetadataEntry& entry) { return entry.key == key; });
    if (value == nullptr)
    {
        if (found == m_pMetadata->end())
            return;
        YOSSafeRelease(found->value);
        m_pMetadata->erase(found);
    }
    else
    {
        // Retained before the old value is released, as both may be the same object.
        value->Retain();
        if (found != m_pMetadata->end())
        {
            YOSSafeRelease(found->value);
            found->value = value;
            found->flags = flags;
        }
        else
            m_pMetadata->insert(m_pMetadata->begin() + static_cast<ptrdiff_t>(std::min(position, m_pMetadata->size())),
                                YOMMetadataEntry{key, value, flags});
    }
    change.CastKey(YOM_EVENT_METADATA_CHANGED, this, key.c_str(), (flags & YOM_METADATA_QUIET) != 0);
}

// Hands out a fresh clone, so the caller may change what it gets without touching the node. A
// missing key gives null and 0.
YOSBOOL YOMNode::GetMetadata(const wchar_t* key, YOSObject** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (key == nullptr || !m_pMetadata)
        return 0;
    for (const YOMMetadataEntry& entry : *m_pMetadata)
        if (entry.key == key)
            return entry.value->Clone(out);
    return 0;
}

YOSBOOL YOMNode::GetMetadataFlags(const wchar_t* key, uint32_t* flags)
{
    if (key == nullptr || flags == nullptr || !m_pMetadata)
        return 0;
    for (const YOMMetadataEntry& entry : *m_pMetadata)
        if (entry.key == key)
        {
            *flags = entry.flags;
            return 1;
        }
    return 0;
}

YOSBOOL YOMNode::GetMetadataKeys(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out))
        return 0;
    // An object without metadata still yields a list, an empty one. The keys come in the order of
    // the entries.
    if (m_pMetadata)
        for (const YOMMetadataEntry& entry : *m_pMetadata)
        {
            YOSString* key = nullptr;
            if (NewString(entry.key.c_str(), &key))
            {
                (*out)->AddTail(key);
                key->Release();
            }
        }
    return 1;
}

// ---- tree

YOSBOOL YOMNode::GetParent(YOMObject** out)
{
    return HandOutObject(m_pParent, out);
}

YOSBOOL YOMNode::GetChild(uint32_t index, YOMObject** out)
{
    return HandOutObject(index < GetChildCount() ? (*m_pChildren)[index] : nullptr, out);
}

int32_t YOMNode::IndexOfChild(YOMObject* child)
{
    YOMNode* node = Of(child);
    // With the parent test passed, `this` is known to have a child list, so it can be searched
    // without a null test.
    if (node == nullptr || node->m_pParent != this)
        return -1;
    auto found = std::find(m_pChildren->begin(), m_pChildren->end(), node);
    return found != m_pChildren->end() ? static_cast<int32_t>(found - m_pChildren->begin()) : -1;
}

int32_t YOMNode::IndexOfChildId(uint32_t id)
{
    for (uint32_t i = 0; i < GetChildCount(); ++i)
        if ((*m_pChildren)[i]->m_nId == id)
            return static_cast<int32_t>(i);
    return -1;
}

YOSBOOL YOMNode::FindChild(uint32_t id, YOMObject** out)
{
    YOMNode* found = nullptr;
    // The walk goes on after a match, and the null test keeps the first one found. This node
    // itself is left out, and 0 is not looked for because no node has it.
    if (id != 0)
        Walk([&](YOMNode* node) {
            if (found == nullptr && node != this && node->m_nId == id)
                found = node;
        });
    return HandOutObject(found, out);
}

// Tells whether the child may go in, and logs the first reason against it. The read-only test
// comes last, so a wrong argument is reported as such on a snapshot too.
bool YOMNode::_CanHold(YOMNode* child, const wchar_t* operation)
{
    const wchar_t* reason = nullptr;
    if (child == nullptr)
        reason = L"no model object";
    else if (!m_pChildren || !Holds(m_nKind, child->m_nKind))
        reason = L"a kind this object does not hold";
    else if (child->m_pParent != nullptr)
        reason = L"an object that has a parent";
    else
    {
        // Prevents a cycle. If group A has no parent and holds group B, putting A into B climbs
        // from B to A and is refused; otherwise the two would hold each other for good.
        for (YOMNode* node = this; node != nullptr && reason == nullptr; node = node->m_pParent)
            if (node == child)
                reason = L"an ancestor of the container";
    }
    if (reason == nullptr)
        return _Writable(operation);
    YDK_LOG(YOS_LOG_STATUS, this, L"%ls refused on object %u: %ls", operation, m_nId, reason);
    return false;
}

// Turns a list into child nodes and checks the whole of it before the caller changes anything. One
// foreign or repeated element refuses all. On failure `out` may hold the elements read so far, so
// it must not be used then.
bool YOMNode::_ChildrenOf(YOSList* list, const wchar_t* operation, std::vector<YOMNode*>& out)
{
    out.clear();
    YDKPtr<YOSEnumeration> items;
    if (list == nullptr || !m_pChildren || !list->CreateEnumeration(&items) || items.IsNull())
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"%ls refused on object %u: no list or no container", operation, m_nId);
        return false;
    }
    std::unordered_set<YOMNode*> taken;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr; // not retained by the enumeration
        items->GetNext(&item);
        YOMNode* node = Of(item);
        if (node == nullptr || node->m_pParent != this || !taken.insert(node).second)
        {
            YDK_LOG(YOS_LOG_STATUS, this, L"%ls refused on object %u: an element is no child of it or comes twice",
                    operation, m_nId);
            return false;
        }
        out.push_back(node);
    }
    return _Writable(operation);
}

// Inserts without checks or undo record. The child must have passed _CanHold, as it gets a new
// parent here whatever it had.
void YOMNode::InsertAt(YOMNode* child, uint32_t index)
{
    YOMChange change(this);
    index = std::min(index, GetChildCount());
    // This reference belongs to the child list and is given back in RemoveAt or ReleaseChildren.
    child->RetainNode();
    YOMTreeChanged();
    m_pChildren->insert(m_pChildren->begin() + index, child);
    child->m_pParent = this;
    // Keeps the same child active as the places shift. With 2 active, inserting at 1 makes it 3,
    // while inserting at 3 leaves it at 2. An active index of -1 is below any index and stays.
    if (m_pExtra && m_pExtra->active >= static_cast<int32_t>(index))
        ++m_pExtra->active;
    if (change.Document() != nullptr)
        change.Document()->IndexSubtree(child);
    change.CastChild(YOM_EVENT_CHILD_ADDED, this, child, index);
    // A page always has a layer for new objects.
    if (m_nKind == YOM_OBJECT_PAGE && m_pExtra->active < 0)
    {
        m_pExtra->active = static_cast<int32_t>(index);
        _ActiveChanged();
    }
}

YOSBOOL YOMNode::InsertChild(YOMObject* child, uint32_t index)
{
    YOMNode* node = Of(child);
    if (!_CanHold(node, L"InsertChild"))
        return 0;
    YOMChange change(this);
    // Clamped here as well, so that the undo record carries the real place: 0xFFFFFFFF with 5
    // children is recorded as 5.
    index = std::min(index, GetChildCount());
    InsertAt(node, index);
    if (change.Recording())
        change.Push(yomrecord::Child(this, node, index, true, false));
    return 1;
}

YOSBOOL YOMNode::AddChildren(YOSList* children, uint32_t)
{
    if (children == nullptr)
        return 0;
    // The first pass only checks and collects, so a bad element leaves the container unchanged.
    // These pointers keep the objects alive until the second pass has inserted them.
    std::vector<YDKPtr<YOMObject>> objects;
    // Those taken so far, to find one that comes twice without comparing
    // each with all before it (a layer of thousands of strokes).
    std::unordered_set<YOMObject*> taken;
    YDKPtr<YOSEnumeration> items;
    if (!children->CreateEnumeration(&items) || items.IsNull())
        return 0;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr; // not retained by the enumeration
        items->GetNext(&item);
        YDKPtr<YOMObject> object;
        if (item == nullptr || !item->QueryInterface(IID_YOMObject, object.Receive()) ||
            !_CanHold(Of(object), L"AddChildren"))
        {
            YDK_LOG(YOS_LOG_STATUS, this, L"AddChildren refused on object %u: an element cannot be added", m_nId);
            return 0;
        }
        // _CanHold cannot see a repetition, since nothing has a parent yet in this pass.
        if (!taken.insert(object.Get()).second)
        {
            YDK_LOG(YOS_LOG_STATUS, this, L"AddChildren refused on object %u: an element comes twice", m_nId);
            return 0;
        }
        objects.push_back(object);
    }
    YOMChange change(this);
    // Appends in list order, and an undo record is pushed for each object. The outer change spans
    // them all.
    for (const YDKPtr<YOMObject>& object : objects)
        InsertChild(object, 0xFFFFFFFFu);
    return 1;
}

// Takes a child out without checks or undo record. The index must be within the list.
void YOMNode::RemoveAt(uint32_t index)
{
    YOMChange change(this);
    YOMNode* child = (*m_pChildren)[index];
    YOMTreeChanged();
    m_pChildren->erase(m_pChildren->begin() + index);
    child->m_pParent = nullptr;
    if (change.Document() != nullptr)
        change.Document()->UnindexSubtree(child);
    change.CastChild(YOM_EVENT_CHILD_REMOVED, this, child, index);
    // Removing a child before the active one moves the index down and leaves the same child
    // active: 3 becomes 2 when child 1 goes.
    if (m_pExtra && m_pExtra->active > static_cast<int32_t>(index))
        --m_pExtra->active;
    else if (m_pExtra && m_pExtra->active == static_cast<int32_t>(index))
    {
        // The next child (or the one before at the end) takes its place.
        m_pExtra->active = GetChildCount() == 0 ? -1 : static_cast<int32_t>(std::min(index, GetChildCount() - 1));
        _ActiveChanged();
    }
    // Released last, because the index and the event above still use the child and this may be its
    // final reference.
    child->ReleaseNode();
}

YOSBOOL YOMNode::RemoveChildAt(uint32_t index)
{
    if (index >= GetChildCount())
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"RemoveChildAt refused on object %u: no child %u", m_nId, index);
        return 0;
    }
    if (!_Writable(L"RemoveChildAt"))
        return 0;
    YOMChange change(this);
    // Pushed before the removal, while the child is still in the list and held by it. The last
    // argument notes whether it was the active one, which is lost once RemoveAt has picked
    // another.
    if (change.Recording())
        change.Push(yomrecord::Child(this, (*m_pChildren)[index], index, false,
                                     m_pExtra && m_pExtra->active == static_cast<int32_t>(index)));
    RemoveAt(index);
    return 1;
}

YOSBOOL YOMNode::RemoveChild(YOMObject* child)
{
    const int32_t index = IndexOfChild(child);
    if (index < 0)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"RemoveChild refused on object %u: not a child of it", m_nId);
        return 0;
    }
    return RemoveChildAt(static_cast<uint32_t>(index));
}

YOSBOOL YOMNode::RemoveChildById(uint32_t id)
{
    const int32_t index = IndexOfChildId(id);
    if (index < 0)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"RemoveChildById refused on object %u: no child %u", m_nId, id);
        return 0;
    }
    return RemoveChildAt(static_cast<uint32_t>(index));
}

YOSBOOL YOMNode::RemoveAllChildren()
{
    if (!m_pChildren || !_Writable(L"RemoveAllChildren"))
        return 0;
    YOMChange change(this);
    if (m_pChildren->empty())
        return 1;
    // Last to first, so that each event's index is the child's own.
    const int32_t active = m_pExtra ? m_pExtra->active : -1;
    while (!m_pChildren->empty())
    {
        const uint32_t last = GetChildCount() - 1;
        // Cleared before each removal so that RemoveAt does not pick and announce a new active
        // child time after time. The record still marks the child that was active, and one event
        // follows after the loop.
        if (m_pExtra)
            m_pExtra->active = -1;
        if (change.Recording())
            change.Push(yomrecord::Child(this, m_pChildren->back(), last, false, int32_t(last) == active));
        RemoveAt(last);
    }
    if (active >= 0)
        _ActiveChanged();
    if (change.Recording())
        change.Push(yomrecord::Redraw(this));
    change.Cast(YOM_EVENT_CONTAINER_REDRAW, this);
    return 1;
}

YOSBOOL YOMNode::RemoveChildren(YOSList* children, uint32_t)
{
    std::vector<YOMNode*> nodes;
    if (!_ChildrenOf(children, L"RemoveChildren", nodes))
        return 0;
    _RemoveNodes(nodes);
    return 1;
}

void YOMNode::_RemoveNodes(const std::vector<YOMNode*>& nodes)
{
    YOMChange change(this);
    std::vector<uint32_t> indices;
    for (YOMNode* node : nodes)
        indices.push_back(static_cast<uint32_t>(IndexOfChild(node->AsObject())));
    // Sorts from highest to lowest, as the indices were all taken before the first removal. For 1
    // and 4, removing 4 first leaves 1 correct; the other way round, 4 would point at the wrong
    // child.
    std::sort(indices.rbegin(), indices.rend());
    for (uint32_t index : indices)
        RemoveChildAt(index);
}

YOSBOOL YOMNode::GetActiveChild(YOMObject** out)
{
    const int32_t index = GetActiveChildIndex();
    return HandOutObject(index >= 0 ? (*m_pChildren)[static_cast<size_t>(index)] : nullptr, out);
}

// Announces the new active child: for a page it is the layer that takes new objects, for a
// document the current page. ActiveNode may be null, when nothing is active.
void YOMNode::_ActiveChanged()
{
    YOMChange change(this);
    change.CastPair(m_nKind == YOM_OBJECT_PAGE ? YOM_EVENT_ACTIVE_CONTAINER : YOM_EVENT_CURRENT_PAGE, this,
                    ActiveNode());
}

YOMNode* YOMNode::ActiveNode() const
{
    const int32_t index = GetActiveChildIndex();
    return index >= 0 ? (*m_pChildren)[static_cast<size_t>(index)] : nullptr;
}

// Null or a node that is no child of this one gives index -1, which means no active child. An
// event is cast only when the index really changes, and recording is left to the caller.
void YOMNode::MakeActive(YOMNode* child)
{
    YOMChange change(this);
    const int32_t index = child != nullptr ? IndexOfChild(child->AsObject()) : -1;
    if (!m_pExtra || m_pExtra->active == index)
        return;
    m_pExtra->active = index;
    _ActiveChanged();
}

YOSBOOL YOMNode::SetActiveChildIndex(uint32_t index)
{
    if (!HasActiveChild(m_nKind) || index >= GetChildCount())
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"SetActiveChildIndex refused on object %u: no child %u to make active",
                m_nId, index);
        return 0;
    }
    if (!_Writable(L"SetActiveChildIndex"))
        return 0;
    YOMChange change(this);
    if (m_pExtra->active == static_cast<int32_t>(index))
        return 1;
    // Turning pages is no edit of its own; within an edit it is undone with
    // the edit.
    if (change.Recording() && change.Document()->InStep())
        change.Push(yomrecord::Active(this, ActiveNode(), (*m_pChildren)[index]));
    MakeActive((*m_pChildren)[index]);
    return 1;
}

// Stores the index with no range check and no event, so the caller must pass -1 or a valid place.
void YOMNode::SetActiveIndexQuietly(int32_t index)
{
    if (m_pExtra)
        m_pExtra->active = index;
}

// Gives a place only to a direct child of a document, that is a page; others get -1.
int32_t YOMNode::GetIndex()
{
    if (m_pParent == nullptr || m_pParent->m_nKind != YOM_OBJECT_DOCUMENT)
        return -1;
    return m_pParent->IndexOfChild(AsObject());
}

YOSBOOL YOMNode::SetIndex(uint32_t index)
{
    YOMNode* document = m_pParent;
    const int32_t current = GetIndex();
    if (current < 0 || index >= document->GetChildCount())
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"SetIndex refused: page %u is in no document or %u is beyond its pages",
                m_nId, index);
        return 0;
    }
    // Moving a page to where it is succeeds without touching the tree.
    if (static_cast<uint32_t>(current) == index)
        return 1;
    YOMChange change(this);
    // Moving keeps the page the current one when it was.
    const bool wasCurrent = document->GetActiveChildIndex() == current;
    // Between removal and insertion the list no longer holds the page, so this reference keeps it
    // alive.
    RetainNode();
    document->RemoveChildAt(static_cast<uint32_t>(current));
    // The index means the place after the move. Of three pages, moving 0 to 2 first leaves two,
    // then inserts at 2, the end.
    document->InsertChild(AsObject(), index);
    // The removal made a neighbour the current page, so the moved one has to be chosen again.
    if (wasCurrent)
        document->SetActiveChildIndex(index);
    ReleaseNode();
    return 1;
}

// ---- clone and compare

YOMNode* YOMNode::CloneNode(bool snapshot)
{
    // Must stand directly before Create: the next node made on this thread takes the id, so
    // nothing that makes a node may come between.
    if (snapshot)
        t_nSharedId = m_nId;
    YOMNode* copy = Create(m_nKind);
    // A snapshot keeps number and id text and becomes read-only. A plain clone is an object of its
    // own, with a new number and no id text yet.
    if (snapshot)
    {
        if (m_pIdText)
            copy->m_pIdText.reset(new std::wstring(*m_pIdText));
        copy->m_bReadOnly = true;
    }
    copy->m_first = m_first;
    copy->m_second = m_second;
    copy->m_fAngle = m_fAngle;
    copy->InitStyle(m_fLineWidth, m_nLineColor, m_nLineStyle, m_nLineEnds, m_nFillColor, m_nTransparency);
    copy->m_nMode = m_nMode;
    copy->m_nStyleFlag = m_nStyleFlag;
    copy->m_nAux1 = m_nAux1;
    copy->m_nAux2 = m_nAux2;
    copy->m_bVisible = m_bVisible;
    // Shared, not copied, which is cheap because edits replace these arrays instead of writing
    // into them.
    copy->m_points = m_points;
    copy->m_times = m_times;
    if (m_pMetadata)
    {
        copy->m_pMetadata.reset(new std::vector<YOMMetadataEntry>());
        for (const YOMMetadataEntry& entry : *m_pMetadata)
        {
            YOSObject* value = nullptr;
            // Values are cloned one by one, and an entry whose value cannot be cloned is left out
            // of the copy.
            if (entry.value->Clone(&value) && value != nullptr)
                copy->m_pMetadata->push_back(YOMMetadataEntry{entry.key, value, entry.flags});
        }
    }
    if (m_pExtra)
    {
        Extra& extra = copy->_Extra();
        extra.text = m_pExtra->text;
        extra.image = m_pExtra->image;
        if (extra.image != nullptr)
            extra.image->Retain();
        // The image above is shared by reference, but the background is a node and is cloned, with
        // the same choice between snapshot and plain copy.
        extra.background = m_pExtra->background != nullptr ? m_pExtra->background->CloneNode(snapshot) : nullptr;
        extra.backgroundMode = m_pExtra->backgroundMode;
        extra.active = m_pExtra->active;
    }
    YOMCopyFacets(this, copy);
    if (m_pChildren)
        for (YOMNode* child : *m_pChildren)
        {
            YOMNode* childCopy = child->CloneNode(snapshot);
            // No retain here: the reference the new node was made with becomes the list's. The
            // copy belongs to no one else yet, so no events or index entries are needed.
            copy->m_pChildren->push_back(childCopy);
            childCopy->m_pParent = copy;
        }
    return copy;
}

// Orders two nodes by content: kind, geometry, style, metadata, points, extras, facets, then
// children in turn. Ids, id texts and the read-only mark are left out, so that a snapshot can
// equal its original.
int32_t YOMNode::CompareNode(YOMNode* other)
{
    if (other == this)
        return 0;
    if (int32_t o = Order(m_nKind, other->m_nKind))
        return o;
    const float mine[] = {m_first.x, m_first.y, m_second.x, m_second.y, m_fAngle, m_fLineWidth};
    const float theirs[] = {other->m_first.x, other->m_first.y,  other->m_second.x,
                            other->m_second.y, other->m_fAngle, other->m_fLineWidth};
    // The bounds here and in the loop over the words must match the arrays. A field added to one
    // list has to be added to the other at the same place.
    for (size_t i = 0; i < 6; ++i)
        if (int32_t o = Order(mine[i], theirs[i]))
            return o;
    const uint32_t words[] = {m_nLineColor, m_nLineStyle, m_nLineEnds, m_nFillColor, m_nTransparency,
                              m_bVisible,   m_nMode,      m_nAux1,     m_nAux2,      m_nStyleFlag};
    const uint32_t otherWords[] = {other->m_nLineColor, other->m_nLineStyle,    other->m_nLineEnds,
                                   other->m_nFillColor, other->m_nTransparency, other->m_bVisible,
                                   other->m_nMode,      other->m_nAux1,         other->m_nAux2,
                                   other->m_nStyleFlag};
    for (size_t i = 0; i < 10; ++i)
        if (int32_t o = Order(words[i], otherWords[i]))
            return o;
    const size_t entries = m_pMetadata ? m_pMetadata->size() : 0;
    if (int32_t o = Order(entries, other->m_pMetadata ? other->m_pMetadata->size() : 0))
        return o;
    // Entries are compared by position, so the same keys in another order make the objects differ.
    // The counts are equal at this point, which keeps both indices in range.
    for (size_t i = 0; i < entries; ++i)
    {
        const YOMMetadataEntry& a = (*m_pMetadata)[i];
        const YOMMetadataEntry& b = (*other->m_pMetadata)[i];
        if (int32_t o = YDKSign(a.key.compare(b.key)))
            return o;
        if (int32_t o = Order(a.flags, b.flags))
            return o;
        if (int32_t o = YDKSign(a.value->Compare(b.value)))
            return o;
    }
    if (int32_t o = CompareShared(m_points, other->m_points))
        return o;
    if (int32_t o = CompareShared(m_times, other->m_times))
        return o;
    if (m_pExtra && other->m_pExtra)
    {
        if (int32_t o = YDKSign(m_pExtra->text.compare(other->m_pExtra->text)))
            return o;
        if (int32_t o = CompareImages(m_pExtra->image, other->m_pExtra->image))
            return o;
        if (int32_t o = Order(m_pExtra->backgroundMode, other->m_pExtra->backgroundMode))
            return o;
        if (int32_t o = Order(m_pExtra->active, other->m_pExtra->active))
            return o;
        YOMNode* a = m_pExtra->background;
        YOMNode* b = other->m_pExtra->background;
        // A missing background sorts first, and two missing ones are equal. Otherwise the
        // background nodes are compared in full.
        if (a == nullptr || b == nullptr)
        {
            if (a != b)
                return a == nullptr ? -1 : 1;
        }
        else if (int32_t o = a->CompareNode(b))
            return o;
    }
    if (int32_t o = YOMCompareFacets(this, other))
        return o;
    const uint32_t count = GetChildCount();
    if (int32_t o = Order(count, other->GetChildCount()))
        return o;
    // The counts are equal here, so both lists can be read with one index. The first differing
    // child decides.
    for (uint32_t i = 0; i < count; ++i)
        if (int32_t o = (*m_pChildren)[i]->CompareNode((*other->m_pChildren)[i]))
            return o;
    return 0;
}

// Lets a node be compared with any object. Null sorts before it, and an object that is no node is
// ordered by the bytes of the type ids, so mixed lists still have an order.
int32_t YOMCompareObjects(YOMNode* self, const YOSIID* selfType, YOSObject* other)
{
    YOMNode* node = YOMNode::Of(other);
    if (node == nullptr)
    {
        if (other == nullptr)
            return 1;
        return YDKCompareBytes(selfType, other->GetTypeId(), sizeof(YOSIID));
    }
    return self->CompareNode(node);
}
