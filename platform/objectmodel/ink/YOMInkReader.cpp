// The lesson reader: checks the archive's names and sizes, then streams each
// XML entry through the core's parser into detached model objects.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YOMInkFormat.h"
#include "YOMInkLesson.h"
#include "YOMNode.h"
#include "YOSGeometry.h"
#include "YOSXML.h"
#include "YOMFacetsImpl.h"
#include "YOMInkFiles.h"
#include "ygs/YGSGraphics.h"

namespace yomink
{
namespace
{
// Turns the T attribute of an OBJ into a YOM object type by comparing it with each name, case and
// all. A missing attribute and an unknown name both give 0, which the OBJ branch of OnStartElement
// refuses, so 0 must stay unused as a real type here.
uint32_t KindOf(const wchar_t* name)
{
    static const std::pair<const wchar_t*, uint32_t> kinds[] = {
        {L"stroke", YOM_OBJECT_STROKE},   {L"rect", YOM_OBJECT_RECTANGLE}, {L"line", YOM_OBJECT_LINE},
        {L"ellipse", YOM_OBJECT_ELLIPSE}, {L"polygon", YOM_OBJECT_POLYGON}, {L"text", YOM_OBJECT_TEXT},
        {L"image", YOM_OBJECT_IMAGE},     {L"group", YOM_OBJECT_GROUP},    {L"media", YOM_OBJECT_MULTIMEDIA}};
    for (const auto& kind : kinds)
        if (name != nullptr && std::wcscmp(name, kind.first) == 0)
            return kind.second;
    return 0;
}

// What an open element is to the parser. The tag of the element on top of the stack decides which
// children and which text are accepted next, and OnEndElement picks the closing step by it. Leaf
// marks elements whose work is done in full at their start and which take no children.
enum class Tag
{
    Document,
    PageRef,
    Page,
    Layer,
    Object,
    Background,
    Text,
    Image,
    Meta,
    String,
    Data,
    Array,
    List,
    ObjectValue,
    Null,
    Shape,
    XML,
    XMLElement,
    Anim,
    Region,
    Area,
    Items,
    Leaf,
    Attachment
};

// What is known of one element between its start and its end. OnStartElement fills a frame from
// the attributes, children and text add to it, and OnEndElement takes it off the stack and builds
// or delivers the result. Which fields mean something depends on the tag, and several serve more
// than one kind of element.
struct Frame
{
    explicit Frame(Tag kind) : tag(kind) {}
    Tag tag;
    // For ANIM, REGION, AREA and ITEMS this is the page or object around them, carried down so
    // that their children can reach its facets. For BACKGROUND and O it stays null until the
    // object inside has ended, which is how a second one is noticed.
    YDKPtr<YOMObject> object; // pages, layers, objects being read
    std::wstring text;
    bool wide = false; // a string in base 64 of UTF-32
    // The K of a META, or the NAME of an AREA.
    std::wstring key;
    uint32_t flags = 0;
    // Also holds a page's background image until the page ends, the shape of an AREA, the root
    // element of an X, and the clip or attachment made at the start of CLIP and ATT.
    YDKPtr<YOSInterface> value; // the one value of a META or O
    // Kept apart from the pointer because an N element delivers a null value: a null pointer alone
    // does not tell "nothing came" from "null came".
    bool hasValue = false;
    YDKPtr<YOSArray> array;
    YDKPtr<YOSList> list;
    uint32_t shapeKind = 0;
    // Numbers of a SHAPE: exactly four for the kinds up to the ellipse, or x and y in turn for a
    // polygon.
    std::vector<float> numbers;
    YDKPtr<YOSTransform> transform;
    YDKPtr<YOSArray> members;
    YDKPtr<YOSXMLElement> element;
    // Pages: the active layer and the background placement, when given.
    int32_t activeLayer = -1;
    int32_t backgroundMode = YOM_BACKGROUND_NONE;
    // Tells a BGMODE that was given from the default above, so that a page with neither a mode nor
    // an image never has PutBackground called.
    bool hasBackgroundMode = false;
    // Objects and pages: whether their animation or region came already.
    bool hasAnimation = false;
    bool hasRegion = false;
    bool hasItems = false;
    // Region areas: the second text, items and feedback (id or trigger,
    // two values).
    std::wstring secondText;
    // Each entry is ID, V1, V2 of an ITEM; the feedback below holds T, A1, A2 of an FB. Both wait
    // here because the area object is made only when AREA ends.
    std::vector<std::array<uint32_t, 3>> items;
    std::vector<std::array<uint32_t, 3>> feedback;
};

// The points an object's "PTS" names in its entry's points file: filled
// once the entry is parsed, as far as the points file goes for them.
struct PointSlice
{
    // Holds a reference, so the object stays alive between the parsing of its entry and the
    // filling of its points.
    YDKPtr<YOMObject> object;
    // In bytes from the start of the points file, not in points.
    uint64_t offset;
    uint32_t count;
    bool times;

    // A point takes 8 bytes (x and y), and its time 4 more. The times follow after all of the
    // object's points: 10 points with times are 80 bytes of points and then 40 of times, 120
    // together. The count is widened before it is multiplied, so the product cannot wrap at 32
    // bits.
    uint64_t Bytes() const { return uint64_t(count) * (times ? 12 : 8); }
};

// Parses one XML entry into the model; the first fault stops it.
class EntryParser final : public YOSXMLParserCallback
{
public:
    // The slices, names and images belong to the caller and are held by reference, so they must
    // outlive the parser. One image map serves the document entry and every page, so an image
    // named on several pages is read and decoded once.
    EntryParser(bool documentEntry, std::vector<PointSlice>& slices, const std::set<std::wstring>& names,
                ImageCodec& codec, std::map<std::wstring, YDKPtr<YGSImage>>& images, class LessonReader& reader)
        : m_bDocumentEntry(documentEntry), m_slices(slices), m_names(names), m_codec(codec), m_images(images),
          m_reader(reader)
    {
    }

    uint32_t Code() const { return m_nCode; }
    // True once the root element has ended. _Parse asks for it because a root left open is not
    // reported by the parser.
    bool Closed() const { return m_bRootClosed; }
    // Document entry: its record and the page entries; page entry: the page.
    YDKPtr<YOMObject> m_root;
    // Entry names in the order of the document's PAGE elements, which becomes the order of the
    // pages.
    std::vector<std::wstring> m_pages;
    // Stays -1 when the document names no current page.
    int32_t m_nCurrent = -1;

    // Lets the XML parser stop early after a fault. The element and text callbacks test the code
    // themselves as well, so a call that still arrives changes nothing.
    YOSBOOL CanContinue() override { return m_nCode == YOM_SERIALIZER_OK ? 1 : 0; }
    void OnStartDocument() override {}
    void OnEndDocument() override {}
    void OnStartElement(const wchar_t* name, const wchar_t** attributes) override;
    void OnEndElement(const wchar_t* name) override;
    void OnCharacterData(const wchar_t* text, uint32_t) override;
    // Text before the section is made a node while m_bCData still has its old value, because
    // _XMLText chooses the kind of node by that flag. Inside an XML value, "a", a CDATA section
    // "b" and "c" thus become three nodes: text, CDATA, text.
    void OnStartCDATA() override
    {
        if (!m_stack.empty() && m_stack.back().tag == Tag::XMLElement)
            _XMLText();
        m_bCData = true;
    }
    void OnEndCDATA() override
    {
        // The section's own text must be turned into a node before the flag is cleared, or it
        // would become a plain text node.
        if (!m_stack.empty() && m_stack.back().tag == Tag::XMLElement)
            _XMLText();
        m_bCData = false;
    }
    void OnProcessingInstruction(const wchar_t*, const wchar_t*) override {}
    void OnNotationDecl(const wchar_t*, const wchar_t*, const wchar_t*) override { Fail(); }
    void OnUnparsedEntityDecl(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*) override { Fail(); }
    void OnComment(const wchar_t*) override {}

    // Keeps the first code and ignores later ones, so a more telling code such as the one for a
    // newer version is not covered by a fault that follows from it. It does not unwind anything:
    // callers return right after it.
    void Fail(uint32_t code = YOM_SERIALIZER_INVALID_FORMAT)
    {
        if (m_nCode == YOM_SERIALIZER_OK)
            m_nCode = code;
    }

private:
    // The array holds names and values in turn and ends with a null name. Returns the value as it
    // stands in the parser's array, or null when the attribute is missing, which is distinct from
    // an empty value.
    const wchar_t* _Attr(const wchar_t** attributes, const wchar_t* name)
    {
        for (const wchar_t** at = attributes; at != nullptr && *at != nullptr; at += 2)
            if (std::wcscmp(at[0], name) == 0)
                return at[1];
        return nullptr;
    }
    bool _Record(YOMNode* node, const wchar_t** attributes, bool page);
    bool _Points(YOMNode* node, const wchar_t* slice, bool times);
    void _StartObject(const wchar_t** attributes);
    void _EndObject(Frame& frame);
    void _Value(YOSInterface* value);
    void _EndShape(Frame& frame);
    // Makes the text gathered inside an XML value a node of its element.
    void _XMLText();

    bool m_bDocumentEntry;
    std::vector<PointSlice>& m_slices;
    const std::set<std::wstring>& m_names;
    ImageCodec& m_codec;
    std::map<std::wstring, YDKPtr<YGSImage>>& m_images;
    class LessonReader& m_reader;
    // The open elements, the innermost last. Frames move when the vector grows, so a pointer or
    // reference to one holds only until the next push.
    std::vector<Frame> m_stack;
    uint32_t m_nCode = YOM_SERIALIZER_OK;
    bool m_bRootSeen = false;
    bool m_bRootClosed = false;
    bool m_bCData = false;
    std::wstring m_xmlText; // text of an XML value not yet made a node
};

// An attribute value the reader leaves out: [begin, end) of an entry.
struct UnreadValue
{
    // Byte offsets of the text between the quotes, with the quotes themselves left outside.
    // Cutting the range turns a long value into an empty one and leaves the markup well formed.
    size_t begin;
    size_t end;
    std::string name;
};

bool IsXMLBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Values longer than this of attributes whose values are short by nature
// (numbers, ids, entry names; unknown attributes, which no part of the reader
// reads) are left out. Points of polygon shapes, area texts and metadata
// keys may be long; inside an XML value (X) every attribute is data.
constexpr size_t kMaxUnreadValue = size_t(1) << 20;

// Goes by the attribute's name alone, whatever element it stands on. K is spared for the keys of
// META, and so the K of a SHAPE or STEP is spared too.
bool MayBeLong(const std::string& attribute)
{
    return attribute == "P" || attribute == "NAME" || attribute == "VALUE" || attribute == "K";
}

// The long unread values of an entry, found by following its markup (tags,
// comments, CDATA, processing instructions). A declaration, or anything the
// parser will refuse anyway, ends the search: what follows is parsed as it
// stands.
std::vector<UnreadValue> LongUnreadValues(const std::string& xml)
{
    std::vector<UnreadValue> found;
    const size_t n = xml.size();
    // Gives the position just past the end mark, or npos when the mark never comes. As npos is
    // larger than any size, it also ends the loop below.
    const auto skipTo = [&xml](size_t at, const char* end) {
        const size_t found = xml.find(end, at);
        return found == std::string::npos ? std::string::npos : found + std::strlen(end);
    };
    size_t at = 0;
    int depth = 0;
    // Set to the depth at which the outermost X was opened. With META at depth 0 and X inside it
    // at depth 1, this becomes 1; the closing tag of X brings the depth back from 2 to 1 and the
    // match resets it to -1.
    int valueDepth = -1; // the depth of the XML value's element, -1 outside one
    while (at < n)
    {
        at = xml.find('<', at);
        if (at == std::string::npos)
            break;
        // The position may now equal the size when the text ends in "<". The comparisons below
        // accept that position and find nothing, and the attribute loop then returns.
        ++at;
        if (xml.compare(at, 3, "!--") == 0)
            at = skipTo(at + 3, "-->");
        else if (xml.compare(at, 8, "![CDATA[") == 0)
            at = skipTo(at + 8, "]]>");
        else if (xml.compare(at, 1, "?") == 0)
            at = skipTo(at + 1, "?>");
        else if (xml.compare(at, 1, "!") == 0)
            break;
        else if (xml.compare(at, 1, "/") == 0)
        {
            // Only closing tags come here; an element closed in its own start tag never raised the
            // depth, so it must not lower it either.
            if (--depth == valueDepth)
                valueDepth = -1;
            at = skipTo(at, ">");
        }
        else
        {
            size_t end = at;
            while (end < n && !IsXMLBlank(xml[end]) && xml[end] != '>' && xml[end] != '/')
                ++end;
            const bool valueElement = end - at == 1 && xml[at] == 'X';
            // Taken before this element counts as opened, so the attributes of the outermost X
            // itself may still be cut, while those of the elements inside it are data and stay.
            const bool data = valueDepth >= 0;
            at = end;
            bool empty = false;
            for (;;)
            {
                while (at < n && IsXMLBlank(xml[at]))
                    ++at;
                if (at >= n)
                    return found;
                if (xml[at] == '>')
                {
                    ++at;
                    break;
                }
                // A slash outside a quoted value marks an element without content. Scanning goes
                // on to the ">" that must follow.
                if (xml[at] == '/')
                {
                    empty = true;
                    ++at;
                    continue;
                }
                const size_t name = at;
                while (at < n && xml[at] != '=' && !IsXMLBlank(xml[at]) && xml[at] != '>' && xml[at] != '/')
                    ++at;
                const std::string attribute = xml.substr(name, at - name);
                while (at < n && IsXMLBlank(xml[at]))
                    ++at;
                // An attribute without "=" or quotes is left for the parser to refuse. The values
                // found so far are still returned and cut.
                if (at >= n || xml[at] != '=')
                    return found;
                ++at;
                while (at < n && IsXMLBlank(xml[at]))
                    ++at;
                if (at >= n || (xml[at] != '"' && xml[at] != '\''))
                    return found;
                const size_t begin = at + 1;
                // Looks for the same kind of quote that opened the value, so ">", "/" or the other
                // quote inside the value is not taken for markup.
                const size_t close = xml.find(xml[at], begin);
                if (close == std::string::npos)
                    return found;
                if (!data && close - begin > kMaxUnreadValue && !MayBeLong(attribute))
                    found.push_back(UnreadValue{begin, close, attribute});
                at = close + 1;
            }
            if (!empty)
            {
                // Only the outermost X sets the depth. An element named X inside an XML value is
                // plain data, and its end must not end the value.
                if (valueElement && valueDepth < 0)
                    valueDepth = depth;
                ++depth;
            }
        }
    }
    return found;
}

// Holds what the entries of one lesson share: the names in the archive, the bytes counted so far,
// the decoded images and the folder for unpacked files. It serves one reading; Read fills the
// names first, because every later lookup is checked against them.
class LessonReader
{
public:
    LessonReader(YOSZipFileIO* zip, ImageCodec& codec) : m_pZip(zip), m_codec(codec) {}

    uint32_t Read(Progress& progress, YOMDocument** out);
    // The bytes of an entry, checked against its declared size and the
    // limits; false (and the code 4) otherwise.
    bool ReadEntry(const std::wstring& name, uint64_t limit, std::string& bytes);
    // Unpacks an entry (or the entries below a folder entry) into the
    // document's folder under the same name, once; the path it has there.
    bool Unpack(const std::wstring& name, bool folder, std::wstring& path);
    // Set by the steps that fail in here and taken over from the parser by _Parse; Read returns it
    // as the result of the whole reading.
    uint32_t m_nCode = YOM_SERIALIZER_OK;
    // The folder files were unpacked into (null before the first): what
    // points into it holds it.
    const YOMUnpackedFolder& Folder() const { return m_folder; }

private:
    // The entry (named for the log) through the core's parser; its bytes may
    // be changed.
    bool _Parse(EntryParser& parser, std::string& xml, const std::wstring& entry);
    // The declared sizes of every media and attached file together, before
    // the first is written: a lesson claiming more than the limit unpacks
    // nothing.
    bool _DeclaredWithinLimit();
    // The points the entry's objects name, read from the points file
    // `name` in one pass as far as they go; what follows them stays unread.
    bool _FillPoints(const std::wstring& name, std::vector<PointSlice>& slices);

    YOSZipFileIO* m_pZip;
    ImageCodec& m_codec;
    std::set<std::wstring> m_names;
    // Bytes read so far from all entries together. Each further entry is checked against what is
    // left of kMaxTotal, so many entries within their own limits still cannot exceed it together.
    uint64_t m_nTotal = 0;
    // Keyed by entry name. An empty pointer means the image has not been decoded yet.
    std::map<std::wstring, YDKPtr<YGSImage>> m_images;
    YOMUnpackedFolder m_folder;
    // Made on the first call to Unpack, so a lesson without media or attachments creates no
    // folder.
    std::unique_ptr<Unpacker> m_pUnpacker;
    std::set<std::wstring> m_unpacked;
};

// Reads the attributes shared by all nodes into a copy of the node's state and puts the copy back
// once every one of them has parsed. A page uses W, H and COLOR where other nodes use X2, Y2 and
// FC. Attributes not known here are passed over, since the caller reads some of them itself;
// unknown elements, in contrast, are refused.
bool EntryParser::_Record(YOMNode* node, const wchar_t** attributes, bool page)
{
    YOMNodeState state = node->CaptureState();
    bool ok = true;
    bool times = false;
    const wchar_t* slice = nullptr;
    uint32_t id = 0;
    for (const wchar_t** at = attributes; ok && at != nullptr && *at != nullptr; at += 2)
    {
        // Compared in place: a page holds thousands of these.
        const auto is = [at](const wchar_t* name) { return std::wcscmp(at[0], name) == 0; };
        const wchar_t* value = at[1];
        uint32_t number = 0;
        if (is(L"ID"))
            ok = ParseNumber(value, id);
        else if (is(L"IDTEXT"))
            node->KeepIdText(value);
        else if (is(L"X1"))
            ok = ParseNumber(value, state.first.x);
        else if (is(L"Y1"))
            ok = ParseNumber(value, state.first.y);
        else if (is(page ? L"W" : L"X2"))
            ok = ParseNumber(value, state.second.x);
        else if (is(page ? L"H" : L"Y2"))
            ok = ParseNumber(value, state.second.y);
        else if (is(page ? L"COLOR" : L"FC"))
            ok = ParseColor(value, state.fillColor);
        else if (is(L"A"))
            ok = ParseNumber(value, state.angle);
        else if (is(L"LW"))
            ok = ParseNumber(value, state.lineWidth);
        else if (is(L"LC"))
            ok = ParseColor(value, state.lineColor);
        else if (is(L"LS"))
            ok = ParseNumber(value, state.lineStyle);
        else if (is(L"LE"))
            ok = ParseNumber(value, state.lineEnds);
        else if (is(L"TR"))
        {
            // The range is checked on the full number because the field holds 8 bits: 300 would
            // otherwise be stored as 44.
            ok = ParseNumber(value, number) && number <= 255;
            state.transparency = uint8_t(number);
        }
        else if (is(L"VIS"))
        {
            ok = ParseNumber(value, number) && number <= 1;
            state.visible = number != 0;
        }
        else if (is(L"MODE"))
            ok = ParseNumber(value, state.mode);
        else if (is(L"AUX1"))
            ok = ParseNumber(value, state.aux1);
        else if (is(L"AUX2"))
            ok = ParseNumber(value, state.aux2);
        else if (is(L"SF"))
        {
            ok = ParseNumber(value, number) && number <= 255;
            state.styleFlag = uint8_t(number);
        }
        else if (is(L"PTS"))
            slice = value;
        else if (is(L"TM"))
        {
            ok = ParseNumber(value, number) && number <= 1;
            times = number == 1;
        }
    }
    if (!ok)
        return false;
    // Points are allowed on strokes and polygons alone, and TM of 1 without PTS is refused, since
    // times have no place of their own in the points file. Nothing is read here: _Points only
    // notes where the points lie.
    if (slice != nullptr || times)
    {
        if (slice == nullptr || (node->GetType() != YOM_OBJECT_STROKE && node->GetType() != YOM_OBJECT_POLYGON) ||
            !_Points(node, slice, times))
            return false;
    }
    // Put back without points; _FillPoints captures the state anew later and adds them. An object
    // that names no points keeps what Create gave it.
    node->RestoreState(state);
    // A number another live object has is given up for the new one; objects
    // held as metadata values have none in the file.
    if (id != 0)
        node->ClaimId(id);
    return true;
}

// Notes an object's place in the points file for _FillPoints. "160 20" with times, for instance,
// means 20 points from byte 160 on, 240 bytes in all. Whether the range lies in the file is
// checked only there, when the file's size is known.
bool EntryParser::_Points(YOMNode* node, const wchar_t* slice, bool times)
{
    // "offset count", parsed in place: every stroke has one.
    const wchar_t* space = std::wcschr(slice, L' ');
    // Room for 23 characters and the closing zero. The largest 64-bit number has 20 digits, so
    // every valid offset fits, and a longer one is refused before it is copied.
    wchar_t first[24];
    uint64_t offset = 0, count = 0;
    if (space == nullptr || space - slice >= 24)
        return false;
    std::wmemcpy(first, slice, size_t(space - slice));
    first[space - slice] = 0;
    // The count is bounded before it is narrowed to 32 bits below. An object that names an empty
    // range is refused; one without points leaves out PTS.
    if (!ParseNumber(first, offset) || !ParseNumber(space + 1, count) || count == 0 || count > kMaxObjectPoints)
        return false;
    m_slices.push_back(PointSlice{YDKPtr<YOMObject>(node->AsObject()), offset, uint32_t(count), times});
    return true;
}

// Chooses a branch by the element's name and by the tag of its parent, fills a new frame and
// pushes it at the end. After a fault the frame is not pushed, so the stack no longer matches the
// XML; that does no harm because every callback that uses the stack returns at once when a code is
// set.
void EntryParser::OnStartElement(const wchar_t* name, const wchar_t** attributes)
{
    if (m_nCode != YOM_SERIALIZER_OK)
        return;
    // Bounds the nesting, and with it the depth of the objects, lists and shapes built from it.
    // Nothing may follow the closed root.
    if (m_stack.size() >= kMaxDepth || m_bRootClosed)
        return Fail();
    const std::wstring tag = name;
    // Points into m_stack and holds until the push at the end of this method. Work on the parent
    // has to be done before that.
    Frame* parent = m_stack.empty() ? nullptr : &m_stack.back();
    // With no parent this says Document, which alone would look like an open INKDOC. The branch
    // for the root therefore has to come first.
    const Tag within = parent != nullptr ? parent->tag : Tag::Document;
    // Text gathered so far stands before this child, so it is appended to the element first.
    // Otherwise the text on both sides of the child would run together after it.
    if (parent != nullptr && parent->tag == Tag::XMLElement)
        _XMLText();
    // Inside an XML value anything goes, element by element.
    if (parent != nullptr && (parent->tag == Tag::XML || parent->tag == Tag::XMLElement))
    {
        // An X holds one root element. hasValue is set when the first one ends, so a second beside
        // it is refused, while elements nested in the first have XMLElement as parent and pass.
        if (parent->tag == Tag::XML && parent->hasValue)
            return Fail();
        Frame frame{Tag::XMLElement};
        if (g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateElement(name, &frame.element) ||
            frame.element.IsNull())
            return Fail();
        for (const wchar_t** at = attributes; at != nullptr && *at != nullptr; at += 2)
            frame.element->SetAttribute(at[0], at[1]);
        m_stack.push_back(std::move(frame));
        return;
    }
    // The places where a value may stand. Being one says only that the element is accepted here;
    // _Value decides later whether the place takes this kind of value, as an AREA takes shapes
    // alone.
    const bool valueSlot = parent != nullptr && (within == Tag::Meta || within == Tag::Array || within == Tag::List ||
                                                 within == Tag::Items || within == Tag::Area);
    Frame frame{Tag::Null};
    if (parent == nullptr)
    {
        if (m_bRootSeen)
            return Fail();
        m_bRootSeen = true;
        if (m_bDocumentEntry && tag == L"INKDOC")
        {
            uint32_t version = 0, minimum = 0;
            if (!ParseNumber(_Attr(attributes, L"MIN_READER"), minimum) ||
                !ParseNumber(_Attr(attributes, L"VERSION"), version))
                return Fail();
            // MIN_READER alone decides. A lesson with a higher VERSION is read as long as it asks
            // for no newer reader; elements unknown here are still refused.
            if (minimum > kVersion)
                return Fail(YOM_SERIALIZER_NEWER_VERSION);
            YOMNode* node = YOMNode::Create(YOM_OBJECT_DOCUMENT);
            frame.object.Attach(node->AsObject());
            if (!_Record(node, attributes, false))
                return Fail();
            if (const wchar_t* current = _Attr(attributes, L"CURRENT_PAGE"))
            {
                uint32_t index = 0;
                if (!ParseNumber(current, index))
                    return Fail();
                // Clamped so that a huge index cannot turn negative and pass for "none given":
                // 4294967295 becomes 2147483647, not -1. Read compares it with the number of pages
                // once these are in.
                m_nCurrent = int32_t(std::min<uint32_t>(index, INT32_MAX));
            }
            frame.tag = Tag::Document;
        }
        else if (!m_bDocumentEntry && tag == L"PAGE")
        {
            YOMNode* node = YOMNode::Create(YOM_OBJECT_PAGE);
            frame.object.Attach(node->AsObject());
            if (!_Record(node, attributes, true))
                return Fail();
            if (const wchar_t* active = _Attr(attributes, L"ACTIVE_LAYER"))
            {
                uint32_t index = 0;
                if (!ParseNumber(active, index) || index > INT32_MAX)
                    return Fail();
                // Compared with the number of layers only when the page ends, as the layers come
                // after this attribute.
                frame.activeLayer = int32_t(index);
            }
            if (const wchar_t* mode = _Attr(attributes, L"BGMODE"))
            {
                if (!ParseNumber(mode, frame.backgroundMode))
                    return Fail();
                frame.hasBackgroundMode = true;
            }
            frame.tag = Tag::Page;
        }
        else
        {
            return Fail();
        }
    }
    else if (tag == L"PAGE" && within == Tag::Document)
    {
        // The page is only noted here. Read opens its entry after the document entry is done, so a
        // name missing from the archive is refused before any page is read.
        const wchar_t* file = _Attr(attributes, L"FILE");
        if (file == nullptr || !IsSafeEntryName(file) || m_names.count(file) == 0)
            return Fail();
        m_pages.push_back(file);
        frame.tag = Tag::PageRef;
    }
    else if (tag == L"META" && (within == Tag::Document || within == Tag::Page || within == Tag::Layer ||
                                within == Tag::Object))
    {
        // Key and flags are both required; an empty key is refused like a missing one.
        const wchar_t* key = _Attr(attributes, L"K");
        if (key == nullptr || *key == 0 || !ParseNumber(_Attr(attributes, L"F"), frame.flags))
            return Fail();
        frame.key = key;
        frame.tag = Tag::Meta;
    }
    else if (tag == L"LAYER" && within == Tag::Page)
    {
        YOMNode* node = YOMNode::Create(YOM_OBJECT_LAYER);
        frame.object.Attach(node->AsObject());
        if (!_Record(node, attributes, false))
            return Fail();
        frame.tag = Tag::Layer;
    }
    else if (tag == L"BACKGROUND" && within == Tag::Page)
    {
        frame.tag = Tag::Background;
    }
    else if (tag == L"OBJ" && (within == Tag::Layer || within == Tag::Background || within == Tag::ObjectValue ||
                               (within == Tag::Object && parent->object->GetType() == YOM_OBJECT_GROUP)))
    {
        // Objects stand in layers, in groups, and alone in a BACKGROUND or an O. A background
        // takes images only. For O, a second object is caught here; for BACKGROUND, _EndObject
        // catches it.
        const uint32_t kind = KindOf(_Attr(attributes, L"T"));
        if (kind == 0 || (within == Tag::Background && kind != YOM_OBJECT_IMAGE) ||
            (within == Tag::ObjectValue && !parent->object.IsNull()))
            return Fail();
        YOMNode* node = YOMNode::Create(kind);
        frame.object.Attach(node->AsObject());
        if (!_Record(node, attributes, false))
            return Fail();
        frame.tag = Tag::Object;
    }
    else if (tag == L"TEXT" && within == Tag::Object && parent->object->GetType() == YOM_OBJECT_TEXT)
    {
        frame.tag = Tag::Text;
    }
    else if (tag == L"IMG" && within == Tag::Object && parent->object->GetType() == YOM_OBJECT_IMAGE)
    {
        const wchar_t* source = _Attr(attributes, L"SRC");
        if (source == nullptr || !IsSafeEntryName(source) || m_names.count(source) == 0)
            return Fail();
        // Creates an empty slot for a new name and fills it in place, so the next object with the
        // same source finds the image there. A failed read or decode leaves the slot empty, but
        // then the whole lesson fails.
        YDKPtr<YGSImage>& image = m_images[source];
        if (image.IsNull())
        {
            std::string png;
            // Opens another archive entry in the middle of parsing. That works because the XML
            // being parsed was read whole and its entry closed beforehand. Images share the size
            // limit of the points files.
            if (!m_reader.ReadEntry(source, kMaxPointsEntry, png) || !m_codec.Decode(png, &image) ||
                image.IsNull())
                return Fail();
        }
        YOMNode::Of(parent->object)->PutImage(image);
        frame.tag = Tag::Image;
    }
    else if (valueSlot && tag == L"S")
    {
        // Without E the text is taken as it stands. U32 is the one encoding known, so any other is
        // refused instead of being shown as its raw text.
        const wchar_t* encoding = _Attr(attributes, L"E");
        if (encoding != nullptr && std::wcscmp(encoding, L"U32") != 0)
            return Fail();
        frame.wide = encoding != nullptr;
        frame.tag = Tag::String;
    }
    else if (valueSlot && tag == L"D")
        frame.tag = Tag::Data;
    else if (valueSlot && tag == L"N")
        frame.tag = Tag::Null;
    else if (valueSlot && tag == L"ARR")
    {
        if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(&frame.array))
            return Fail();
        frame.tag = Tag::Array;
    }
    else if (valueSlot && tag == L"LIST")
    {
        if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&frame.list))
            return Fail();
        frame.tag = Tag::List;
    }
    else if (valueSlot && tag == L"O")
        frame.tag = Tag::ObjectValue;
    else if (valueSlot && tag == L"X")
        frame.tag = Tag::XML;
    else if ((valueSlot || (within == Tag::Shape && parent->shapeKind == YOS_SHAPE_COMPLEX)) && tag == L"SHAPE")
    {
        // Checks all that _EndShape relies on. That method takes four numbers for a rectangle or
        // ellipse and pairs for a polygon without looking again, so a change to these conditions
        // must be matched there.
        if (!ParseNumber(_Attr(attributes, L"K"), frame.shapeKind) || frame.shapeKind > YOS_SHAPE_COMPLEX)
            return Fail();
        const wchar_t* rect = _Attr(attributes, L"R");
        const wchar_t* points = _Attr(attributes, L"P");
        const wchar_t* matrix = _Attr(attributes, L"M");
        if (frame.shapeKind <= YOS_SHAPE_ELLIPSE &&
            (rect == nullptr || !ParseNumberList(rect, frame.numbers) || frame.numbers.size() != 4))
            return Fail();
        // An odd count would leave an x without its y. A polygon without P passes with no points,
        // and the geometry factory decides about it when the element ends.
        if (frame.shapeKind == YOS_SHAPE_POLYGON && points != nullptr &&
            (!ParseNumberList(points, frame.numbers) || frame.numbers.size() % 2 != 0 ||
             frame.numbers.size() / 2 > kMaxObjectPoints))
            return Fail();
        if (matrix != nullptr)
        {
            // The six numbers of M go to the factory in the order written. Without M the transform
            // stays null and is handed on as such.
            std::vector<double> m;
            if (!ParseNumberList(matrix, m) || m.size() != 6 || g_oGeometryFactory.IsNull() ||
                !g_oGeometryFactory->CreateFromMatrix(YOSMATRIX{m[0], m[1], m[2], m[3], m[4], m[5]},
                                                      &frame.transform))
                return Fail();
        }
        if (frame.shapeKind == YOS_SHAPE_COMPLEX &&
            (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(&frame.members)))
            return Fail();
        frame.tag = Tag::Shape;
    }
    else if (tag == L"ANIM" && (within == Tag::Page || within == Tag::Object))
    {
        // One animation for each page or object. A second ANIM would add its steps to those of the
        // first, so it is refused.
        if (parent->hasAnimation)
            return Fail();
        parent->hasAnimation = true;
        frame.object = parent->object;
        frame.tag = Tag::Anim;
    }
    else if (tag == L"STEP" && within == Tag::Anim)
    {
        uint32_t kind = 0;
        std::vector<uint32_t> words;
        const wchar_t* list = _Attr(attributes, L"W");
        // K must have exactly one bit set: for 4, 4 & 3 is 0 and it passes, while for 6, 6 & 5 is
        // 4 and it is refused. Zero would pass that test and is ruled out apart.
        if (!ParseNumber(_Attr(attributes, L"K"), kind) || kind == 0 || (kind & (kind - 1)) != 0 ||
            list == nullptr || !ParseNumberList(list, words) || words.size() != 7)
            return Fail();
        YOMAnimationStep entry{kind, YOM_TRANSITION{}};
        // The step is stored as seven 32-bit words and copied bit by bit, floating-point fields
        // included. The copy takes sizeof(entry.step) bytes from those 28, so the structure must
        // never grow beyond seven words.
        std::memcpy(&entry.step, words.data(), sizeof(entry.step));
        // Any bit pattern can arrive through the copy above. The test for finite values is needed
        // beside the one for negative ones, because a NaN is not less than 0 and would slip
        // through.
        if (!std::isfinite(entry.step.delay) || !std::isfinite(entry.step.duration) || entry.step.delay < 0 ||
            entry.step.duration < 0)
            return Fail();
        YOMFacetsOf(YOMNode::Of(parent->object)).steps.push_back(entry);
        frame.tag = Tag::Leaf;
    }
    else if (tag == L"OPT" && within == Tag::Anim)
    {
        uint32_t id = 0, value = 0;
        if (!ParseNumber(_Attr(attributes, L"ID"), id) || !ParseNumber(_Attr(attributes, L"V"), value) || value > 255)
            return Fail();
        // Stored by id, so when an id comes twice the later value replaces the earlier one.
        YOMFacetsOf(YOMNode::Of(parent->object)).options[id] = value;
        frame.tag = Tag::Leaf;
    }
    else if (tag == L"REGION" && within == Tag::Page)
    {
        // A REGION without ACTIVE is active.
        uint32_t active = 1;
        const wchar_t* flag = _Attr(attributes, L"ACTIVE");
        if (parent->hasRegion || (flag != nullptr && (!ParseNumber(flag, active) || active > 1)))
            return Fail();
        parent->hasRegion = true;
        YOMFacetsOf(YOMNode::Of(parent->object)).regionActive = active != 0;
        frame.object = parent->object;
        frame.tag = Tag::Region;
    }
    else if (tag == L"AREA" && within == Tag::Region)
    {
        const wchar_t* first = _Attr(attributes, L"NAME");
        const wchar_t* second = _Attr(attributes, L"VALUE");
        if (!ParseNumber(_Attr(attributes, L"F"), frame.flags) || first == nullptr || second == nullptr)
            return Fail();
        frame.key = first;
        frame.secondText = second;
        frame.object = parent->object;
        frame.tag = Tag::Area;
    }
    else if ((tag == L"ITEM" || tag == L"FB") && within == Tag::Area)
    {
        // ITEM and FB have the same form, three numbers under different attribute names, and go to
        // separate lists on the area's frame.
        const bool item = tag == L"ITEM";
        std::array<uint32_t, 3> values{};
        if (!ParseNumber(_Attr(attributes, item ? L"ID" : L"T"), values[0]) ||
            !ParseNumber(_Attr(attributes, item ? L"V1" : L"A1"), values[1]) ||
            !ParseNumber(_Attr(attributes, item ? L"V2" : L"A2"), values[2]))
            return Fail();
        (item ? parent->items : parent->feedback).push_back(values);
        frame.tag = Tag::Leaf;
    }
    else if (tag == L"CLIP" && within == Tag::Object && parent->object->GetType() == YOM_OBJECT_MULTIMEDIA)
    {
        const wchar_t* type = _Attr(attributes, L"TYPE");
        const wchar_t* source = _Attr(attributes, L"SRC");
        const wchar_t* path = _Attr(attributes, L"PATH");
        std::wstring file = path != nullptr ? path : L"";
        // Neither a source nor a path: an object without media.
        if (type == nullptr || (source != nullptr && path != nullptr) ||
            (source != nullptr && (std::wcsncmp(source, L"media/", 6) != 0 || !m_reader.Unpack(source, false, file))))
            return Fail();
        // The preview already set is handed on with the media, so one from an earlier PREVIEW is
        // not lost from the call. The folder is passed only for a file unpacked from the archive;
        // a file named by PATH does not lie in it.
        YOMNode* node = YOMNode::Of(parent->object);
        YOMSetMedia(node, file.c_str(), nullptr, type, YOMFacetsOf(node).preview, nullptr,
                    source != nullptr ? m_reader.Folder() : YOMUnpackedFolder());
        frame.tag = Tag::Leaf;
    }
    else if (tag == L"PREVIEW" && within == Tag::Object && parent->object->GetType() == YOM_OBJECT_MULTIMEDIA)
    {
        const wchar_t* source = _Attr(attributes, L"SRC");
        if (source == nullptr || !IsSafeEntryName(source) || m_names.count(source) == 0)
            return Fail();
        YDKPtr<YGSImage>& image = m_images[source];
        if (image.IsNull())
        {
            std::string png;
            if (!m_reader.ReadEntry(source, kMaxPointsEntry, png) || !m_codec.Decode(png, &image) ||
                image.IsNull())
                return Fail();
        }
        YOMFacets& facets = YOMFacetsOf(YOMNode::Of(parent->object));
        // facets.preview is a plain pointer that owns a reference. The new image is retained for
        // it before the old one is released; the map keeps a reference of its own.
        image->Retain();
        YOSSafeRelease(facets.preview);
        facets.preview = image;
        frame.tag = Tag::Leaf;
    }
    else if (valueSlot && tag == L"CLIP")
    {
        // A sound an action plays: a clip of its own copy of the file.
        const wchar_t* type = _Attr(attributes, L"TYPE");
        const wchar_t* source = _Attr(attributes, L"SRC");
        const wchar_t* path = _Attr(attributes, L"PATH");
        std::wstring file = path != nullptr ? path : L"";
        // The comparison of the two null tests is true when both attributes are given or neither
        // is, so exactly one of SRC and PATH must be there. This differs from the CLIP of a media
        // object, which may have neither.
        if (type == nullptr || (source == nullptr) == (path == nullptr) || file.size() > 4096 ||
            (source != nullptr && (std::wcsncmp(source, L"media/", 6) != 0 || !m_reader.Unpack(source, false, file))))
            return Fail();
        frame.value.Attach(YOMCreateClipOfFile(file.c_str(), type));
        frame.tag = Tag::Attachment;
    }
    else if (valueSlot && tag == L"ATT")
    {
        // With FOLDER of 1, SRC names a folder whose files are the entries below that name, and
        // Unpack brings out all of them. On success Unpack replaces `file` with the path on disk.
        uint32_t folder = 0, temporary = 0;
        const wchar_t* source = _Attr(attributes, L"SRC");
        const wchar_t* path = _Attr(attributes, L"PATH");
        std::wstring file = path != nullptr ? path : L"";
        if (!ParseNumber(_Attr(attributes, L"FOLDER"), folder) || folder > 1 ||
            !ParseNumber(_Attr(attributes, L"TMP"), temporary) || temporary > 1 ||
            (source == nullptr) == (path == nullptr) || file.size() > 4096 ||
            (source != nullptr &&
             (std::wcsncmp(source, L"attachments/", 12) != 0 || !m_reader.Unpack(source, folder != 0, file))))
            return Fail();
        frame.value.Attach(YOMCreateAttachment(file.c_str(), folder != 0, temporary != 0,
                                               source != nullptr ? m_reader.Folder() : YOMUnpackedFolder()));
        frame.tag = Tag::Attachment;
    }
    else if (tag == L"ITEMS" && within == Tag::Page)
    {
        // One ITEMS for each page. Its values go straight into the page's facets as they end, so
        // nothing is left to do at its own end.
        if (parent->hasItems)
            return Fail();
        parent->hasItems = true;
        frame.object = parent->object;
        frame.tag = Tag::Items;
    }
    else
    {
        // Elements of later versions are refused rather than dropped.
        return Fail();
    }
    // A META holds one value. _Value would notice the second too, but only after all of its
    // contents had been read.
    if (valueSlot && within == Tag::Meta && parent->hasValue)
        return Fail();
    // From here on `parent` may point to freed memory, as the vector may have grown.
    m_stack.push_back(std::move(frame));
}

// Text arrives in pieces and is gathered in m_xmlText; this closes the run and appends it to the
// element on top. It has to run wherever a run ends: before a child, at both ends of a CDATA
// section and before the element is popped. Blank text is kept as a node, since inside an XML
// value it is data.
void EntryParser::_XMLText()
{
    if (m_xmlText.empty() || m_stack.empty() || m_stack.back().tag != Tag::XMLElement || g_oXMLFactory.IsNull())
    {
        m_xmlText.clear();
        return;
    }
    YDKPtr<YOSXMLCharacterData> node;
    const bool made = m_bCData ? g_oXMLFactory->CreateCDATASection(m_xmlText.c_str(), &node)
                               : g_oXMLFactory->CreateTextNode(m_xmlText.c_str(), &node);
    if (made && !node.IsNull())
        m_stack.back().element->AppendChild(node);
    m_xmlText.clear();
}

void EntryParser::OnCharacterData(const wchar_t* text, uint32_t)
{
    if (m_nCode != YOM_SERIALIZER_OK || m_stack.empty())
        return;
    Frame& frame = m_stack.back();
    switch (frame.tag)
    {
    case Tag::String:
    case Tag::Data:
    case Tag::Text:
        frame.text += text;
        // Counts the characters of all pieces together, as one element's text may come in many
        // calls.
        if (frame.text.size() > kMaxXMLEntry)
            Fail();
        return;
    case Tag::XMLElement:
        m_xmlText += text;
        return;
    // Elements outside the list above hold no text of their own, so anything but blanks is refused
    // instead of being dropped unseen.
    default:
        // Only blanks between elements.
        for (const wchar_t* at = text; *at != 0; ++at)
            if (*at != L' ' && *at != L'\n' && *at != L'\r' && *at != L'\t')
                return Fail();
    }
}

// Delivers a finished value to the element around it. The value's own frame must be off the stack
// already, so that the top is the receiver. A null value is accepted by META, ARR and LIST and
// refused by ITEMS and AREA.
void EntryParser::_Value(YOSInterface* value)
{
    if (m_stack.empty())
        return Fail();
    Frame& frame = m_stack.back();
    switch (frame.tag)
    {
    case Tag::Meta:
    case Tag::XML:
        if (frame.hasValue)
            return Fail();
        frame.value.Assign(value);
        frame.hasValue = true;
        return;
    case Tag::Array:
        frame.array->Add(value);
        return;
    case Tag::List:
        frame.list->AddTail(value);
        return;
    case Tag::Items:
    {
        // The reference that QueryInterface hands out passes to the page's list of items, which
        // holds plain pointers. Releasing it here would leave the list with a pointer it does not
        // own.
        YOSObject* item = nullptr;
        if (value == nullptr || !value->QueryInterface(IID_YOSObject, reinterpret_cast<void**>(&item)))
            return Fail();
        YOMFacetsOf(YOMNode::Of(frame.object)).items.push_back(item);
        return;
    }
    case Tag::Area:
    {
        // Asked for only to make sure the value is a shape; the frame keeps the general interface,
        // and the shape is asked for again when the AREA ends.
        YDKPtr<YOSShape> shape;
        if (frame.hasValue || value == nullptr || !value->QueryInterface(IID_YOSShape, shape.Receive()))
            return Fail();
        frame.value.Assign(value);
        frame.hasValue = true;
        return;
    }
    default:
        return Fail();
    }
}

// Builds the shape from numbers checked at the element's start and hands it on. Its frame is
// already popped: when the top is a SHAPE, this one is a member of that complex shape, and
// otherwise it is a value.
void EntryParser::_EndShape(Frame& frame)
{
    YDKPtr<YOSShape> shape;
    const std::vector<float>& n = frame.numbers;
    bool made = false;
    if (g_oGeometryFactory.IsNull())
        return Fail();
    switch (frame.shapeKind)
    {
    case YOS_SHAPE_RECTANGLE:
    {
        YDKPtr<YOSRectShape> rect;
        made = g_oGeometryFactory->CreateRectShape(n[0], n[1], n[2], n[3], frame.transform, &rect);
        shape.Assign(rect.Get());
        break;
    }
    case YOS_SHAPE_ELLIPSE:
    {
        YDKPtr<YOSEllipticShape> ellipse;
        made = g_oGeometryFactory->CreateEllipticShape(n[0], n[1], n[2], n[3], frame.transform, &ellipse);
        shape.Assign(ellipse.Get());
        break;
    }
    case YOS_SHAPE_POLYGON:
    {
        std::vector<YOSPOINT> points(n.size() / 2);
        // The numbers are x and y in turn: 0, 0, 10, 0, 10, 5 give the three points (0, 0), (10,
        // 0) and (10, 5).
        for (size_t i = 0; i < points.size(); ++i)
            points[i] = YOSPOINT{n[2 * i], n[2 * i + 1]};
        YDKPtr<YOSPolygonShape> polygon;
        made = g_oGeometryFactory->CreatePolygonShape(points.data(), uint32_t(points.size()), frame.transform,
                                                      &polygon);
        shape.Assign(polygon.Get());
        break;
    }
    // The complex kind. Its members ended before it did, so the array is complete, and members
    // that are complex themselves are built already.
    default:
    {
        YDKPtr<YOSComplexShape> complex;
        made = g_oGeometryFactory->CreateComplexShape(frame.members, frame.transform, &complex);
        shape.Assign(complex.Get());
        break;
    }
    }
    if (!made || shape.IsNull())
        return Fail();
    if (!m_stack.empty() && m_stack.back().tag == Tag::Shape)
    {
        m_stack.back().members->Add(shape);
        return;
    }
    _Value(shape);
}

void EntryParser::_EndObject(Frame& frame)
{
    if (m_stack.empty())
        return Fail();
    Frame& parent = m_stack.back();
    switch (parent.tag)
    {
    case Tag::Layer:
    case Tag::Object:
    {
        // The element checks made sure the parent holds this kind.
        YOMNode* container = YOMNode::Of(parent.object);
        // Added behind the children already there, so the order of the file is kept.
        container->InsertAt(YOMNode::Of(frame.object), container->GetChildCount());
        return;
    }
    // A BACKGROUND holds one image; the object is still null for the first.
    case Tag::Background:
        if (!parent.object.IsNull())
            return Fail();
        parent.object = frame.object;
        return;
    case Tag::ObjectValue:
        parent.object = frame.object;
        return;
    default:
        return Fail();
    }
}

void EntryParser::OnEndElement(const wchar_t*)
{
    if (m_nCode != YOM_SERIALIZER_OK || m_stack.empty())
        return;
    // Must run before the pop, as the text belongs to the element that is now ending.
    if (m_stack.back().tag == Tag::XMLElement)
        _XMLText();
    // Moved out and popped first, so that _Value, _EndShape and _EndObject find the receiving
    // element on top. `parent` is null only for the root, which the first two cases handle; the
    // other cases use it without a test.
    Frame frame = std::move(m_stack.back());
    m_stack.pop_back();
    Frame* parent = m_stack.empty() ? nullptr : &m_stack.back();
    switch (frame.tag)
    {
    case Tag::Document:
    case Tag::Page:
        if (frame.tag == Tag::Page)
        {
            YOMNode* page = YOMNode::Of(frame.object);
            if (frame.activeLayer >= 0)
            {
                // Can be checked only now that all layers are in: with 3 layers, 0 to 2 are valid.
                // A page without layers must not name an active one.
                if (uint32_t(frame.activeLayer) >= page->GetChildCount())
                    return Fail();
                page->SetActiveIndexQuietly(frame.activeLayer);
            }
            // Either part may come alone: an image without BGMODE is put with YOM_BACKGROUND_NONE,
            // and a mode without an image is put as well.
            if (frame.hasBackgroundMode || !frame.value.IsNull())
                page->PutBackground(YOMNode::Of(frame.value), frame.backgroundMode);
        }
        m_root = frame.object;
        m_bRootClosed = true;
        return;
    case Tag::Background:
        if (frame.object.IsNull())
            return Fail();
        // Kept on the page's frame until the page ends.
        parent->value.Assign(frame.object.Get());
        return;
    case Tag::Layer:
        YOMNode::Of(parent->object)->InsertAt(YOMNode::Of(frame.object), YOMNode::Of(parent->object)->GetChildCount());
        return;
    case Tag::Object:
        return _EndObject(frame);
    case Tag::Text:
        YOMNode::Of(parent->object)->PutText(frame.text);
        return;
    case Tag::Meta:
    {
        // An empty META is refused, and so is one that holds N: hasValue is then set, but there is
        // no object to store.
        if (!frame.hasValue)
            return Fail();
        YDKPtr<YOSObject> value;
        if (!frame.value.IsNull() && !frame.value->QueryInterface(IID_YOSObject, value.Receive()))
            return Fail();
        if (value.IsNull())
            return Fail();
        YOMNode* owner = YOMNode::Of(parent->object);
        // The position is the number of entries already there, so metadata keeps the order of the
        // file.
        owner->PutMetadata(frame.key, value, frame.flags, owner->Metadata() ? owner->Metadata()->size() : 0);
        return;
    }
    case Tag::String:
    {
        YDKPtr<YOSString> text;
        std::wstring content = frame.text;
        if (frame.wide)
        {
            // Each character is 4 bytes in the machine's own byte order, so 8 decoded bytes make 2
            // characters. A length that is no multiple of 4 ends within a character and is
            // refused.
            std::string units;
            if (!DecodeBase64(frame.text, units) || units.size() % 4 != 0)
                return Fail();
            content.clear();
            for (size_t i = 0; i < units.size(); i += 4)
            {
                uint32_t c = 0;
                std::memcpy(&c, units.data() + i, 4);
                content.push_back(wchar_t(c));
            }
        }
        if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateString(content.c_str(), &text))
            return Fail();
        return _Value(text);
    }
    case Tag::Data:
    {
        std::string bytes;
        YDKPtr<YOSData> data;
        if (!DecodeBase64(frame.text, bytes) || bytes.size() > UINT32_MAX || g_oObjectFactory.IsNull() ||
            !g_oObjectFactory->CreateData(bytes.data(), uint32_t(bytes.size()), 0, &data))
            return Fail();
        return _Value(data);
    }
    case Tag::Null:
        return _Value(nullptr);
    case Tag::Array:
        return _Value(frame.array);
    case Tag::List:
        return _Value(frame.list);
    case Tag::ObjectValue:
        if (frame.object.IsNull())
            return Fail();
        return _Value(frame.object);
    case Tag::XML:
        if (!frame.hasValue)
            return Fail();
        return _Value(frame.value);
    case Tag::XMLElement:
        // A nested element joins the one around it. The outermost becomes the value of the X,
        // which passes it on when it ends itself.
        if (parent->tag == Tag::XMLElement)
            parent->element->AppendChild(frame.element);
        else
        {
            parent->value.Assign(frame.element.Get());
            parent->hasValue = true;
        }
        return;
    case Tag::Shape:
        return _EndShape(frame);
    // All the work for these was done at their start or by their children.
    case Tag::PageRef:
    case Tag::Image:
    case Tag::Anim:
    case Tag::Region:
    case Tag::Items:
    case Tag::Leaf:
        return;
    case Tag::Attachment:
        return _Value(frame.value);
    case Tag::Area:
    {
        // An area may come without a shape; the pointer is then null and passed on as such.
        YDKPtr<YOSShape> shape;
        if (!frame.value.IsNull())
            frame.value->QueryInterface(IID_YOSShape, shape.Receive());
        YOMRegionArea* area = YOMCreateRegionArea(shape, frame.key.c_str(), frame.secondText.c_str(), frame.flags);
        for (const auto& item : frame.items)
            area->AddItem(item[0], item[1], item[2]);
        for (const auto& feedback : frame.feedback)
            area->SetFeedback(feedback[0], feedback[1], feedback[2]);
        // The list holds plain pointers and takes over the area made above, so it is not released
        // here.
        YOMFacetsOf(YOMNode::Of(frame.object)).areas.push_back(area);
        return;
    }
    }
}

bool LessonReader::Unpack(const std::wstring& name, bool folder, std::wstring& path)
{
    // The name becomes a path on disk, so it has to pass the test for entry names and the one for
    // plain relative paths. A folder is not looked up among the names: the archive lists the
    // entries below it, not the folder itself.
    const std::string relative = YDKToUTF8(name.c_str());
    if (!IsSafeEntryName(name) || !IsPlainRelativePath(relative) || (!folder && m_names.count(name) == 0))
        return false;
    // Done once, on the first file asked for. The sizes are checked before the folder is made, so
    // a lesson that claims too much leaves nothing on disk.
    if (!m_pUnpacker)
    {
        if (!_DeclaredWithinLimit())
        {
            YDK_LOG(YOS_LOG_STATUS, nullptr, L"The lesson's files claim more than the limit; nothing unpacked");
            return false;
        }
        m_folder = NewSharedDocumentFolder();
        m_pUnpacker.reset(new Unpacker(m_folder ? *m_folder : std::string()));
    }
    if (!m_pUnpacker->IsOpen())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"No folder to unpack the lesson's files into");
        return false;
    }
    // Set before the test below, so every request for the same name gets the path. For a folder F,
    // media/a.mp3 becomes F/media/a.mp3.
    path = YDKFromUTF8((*m_folder + "/" + relative).c_str());
    // A name seen before is not extracted again; objects with the same source share the one file.
    // A name whose extraction failed is in the set too, but that failure has already stopped the
    // reading.
    if (!m_unpacked.insert(name).second)
        return true;
    if (!folder)
        return m_pUnpacker->Extract(m_pZip, name, relative, m_nTotal, kMaxTotal);
    // Made even when no entry lies below it, so that an empty attached folder exists as well.
    if (!m_pUnpacker->MakeFolder(relative))
        return false;
    // The slash keeps attachments/a from matching attachments/ab/x. The set is sorted, so the
    // entries with this prefix stand together and the loop can end at the first that differs.
    const std::wstring prefix = name + L"/";
    for (auto it = m_names.lower_bound(prefix); it != m_names.end() && it->compare(0, prefix.size(), prefix) == 0; ++it)
        if (!m_pUnpacker->Extract(m_pZip, *it, YDKToUTF8(it->c_str()), m_nTotal, kMaxTotal))
            return false;
    return true;
}

bool LessonReader::_DeclaredWithinLimit()
{
    // Starts from what has been read already, as both count against the same limit. The sum of
    // 32-bit sizes is kept in 64 bits and checked after each one, so it cannot wrap.
    uint64_t total = m_nTotal;
    for (const std::wstring& name : m_names)
    {
        if (name.compare(0, 6, L"media/") != 0 && name.compare(0, 12, L"attachments/") != 0)
            continue;
        uint32_t declared = 0;
        // Opened just to learn the size and closed again. No other entry may be open at this
        // point; this holds because the XML that asks for the file was read whole before.
        if (!m_pZip->OpenEntry(name.c_str()))
            return false;
        const bool sized = m_pZip->GetSize(&declared) != 0;
        m_pZip->CloseEntry();
        total += declared;
        if (!sized || total > kMaxTotal)
            return false;
    }
    return true;
}

bool LessonReader::ReadEntry(const std::wstring& name, uint64_t limit, std::string& bytes)
{
    bytes.clear();
    if (m_names.count(name) == 0 || !m_pZip->OpenEntry(name.c_str()))
    {
        m_nCode = YOM_SERIALIZER_INVALID_FORMAT;
        return false;
    }
    uint32_t declared = 0;
    // The entry must be within its own limit and within what the lesson has left. The sum is
    // formed in 64 bits.
    bool ok = m_pZip->GetSize(&declared) != 0 && declared <= limit && m_nTotal + declared <= kMaxTotal;
    // What the entry holds, read in pieces: its declared size is only a
    // claim, and room for it is taken as the bytes come, never ahead of them.
    bool more = false;
    if (ok)
    {
        constexpr size_t kPiece = size_t(1) << 20;
        for (;;)
        {
            if (bytes.size() >= declared)
            {
                // One byte past the declared size shows an entry holding more.
                char extra = 0;
                uint32_t read = 0;
                more = m_pZip->Read(&extra, 1, 1, &read) && read != 0;
                break;
            }
            if (bytes.size() == bytes.capacity())
            {
                // Room grows only for a byte that has come.
                char next = 0;
                uint32_t read = 0;
                if (!m_pZip->Read(&next, 1, 1, &read) || read == 0)
                    break;
                // A fresh string takes the room asked for; a string grown in
                // place would round it up to twice what it had.
                std::string grown;
                // Doubles the room, starting at 1 MiB and never beyond the declared size. For a
                // fresh string and an entry of 5 MiB, the room grows to 1, 2, 4 and then 5 MiB,
                // each time only after the room before it was filled with bytes that really came.
                grown.reserve(std::min<size_t>(declared, std::max(2 * bytes.size(), kPiece)));
                grown.append(bytes);
                grown.push_back(next);
                bytes.swap(grown);
                continue;
            }
            const size_t at = bytes.size();
            // At least 1, because the size is below both the declared size and the capacity here.
            // Reading never goes past the capacity, so resizing does not make the string grow by
            // itself.
            const size_t want = std::min(kPiece, std::min<size_t>(declared, bytes.capacity()) - at);
            bytes.resize(at + want);
            uint32_t read = 0;
            const bool readOk = m_pZip->Read(&bytes[at], 1, uint32_t(want), &read) != 0;
            // Cut back to what came; a short read is no fault, and the loop goes on from there.
            bytes.resize(at + std::min<size_t>(read, want));
            if (!readOk || read == 0)
                break;
        }
        ok = !more && bytes.size() == declared;
        if (more)
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The lesson's entry '%ls' holds more than the %u bytes it declares",
                    name.c_str(), declared);
        else if (!ok)
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The lesson's entry '%ls' declares %u bytes but holds %zu", name.c_str(),
                    declared, bytes.size());
    }
    // Taken now because a failed entry's bytes are dropped below. What was read counts toward the
    // total either way.
    const uint64_t held = bytes.size();
    // Closing an entry read to its end checks its checksum.
    ok = m_pZip->CloseEntry() && ok;
    m_nTotal += held;
    if (!ok)
    {
        m_nCode = YOM_SERIALIZER_INVALID_FORMAT;
        bytes.clear();
        // Clearing alone would keep the room, which may be large, in the caller's string.
        bytes.shrink_to_fit();
    }
    return ok;
}

// Gives the objects noted while an entry was parsed their points. The ranges are sorted and
// checked against the declared size first, and only then is the file read, from front to back
// without going back. It returns true at once when no object named points, so an entry without
// them needs no points file.
bool LessonReader::_FillPoints(const std::wstring& name, std::vector<PointSlice>& slices)
{
    std::vector<PointSlice> pending;
    // Empties the caller's list in one step. The same list serves the next entry, which must not
    // meet the objects of this one again.
    pending.swap(slices);
    if (pending.empty())
        return true;
    // Sets the code for every fault below. `open` tells whether the entry still has to be closed.
    const auto refuse = [this](bool open) {
        if (open)
            m_pZip->CloseEntry();
        m_nCode = YOM_SERIALIZER_INVALID_FORMAT;
        return false;
    };
    const wchar_t* entry = name.c_str();
    if (name.empty() || m_names.count(name) == 0 || !m_pZip->OpenEntry(entry))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The lesson's points entry '%ls' for %zu objects is missing", entry,
                pending.size());
        return refuse(false);
    }
    uint32_t declared = 0;
    if (!m_pZip->GetSize(&declared) || declared > kMaxPointsEntry || m_nTotal + declared > kMaxTotal)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The lesson's entry '%ls' declares %u bytes, more than the limits", entry,
                declared);
        return refuse(true);
    }
    // The objects' points in the file's order, each in bytes of its own: no
    // two may share bytes, and together they fit in what the file declares.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const PointSlice& a, const PointSlice& b) { return a.offset < b.offset; });
    uint64_t end = 0;
    for (const PointSlice& slice : pending)
    {
        // The offset is compared with the size first, so the subtraction cannot wrap, as a sum of
        // offset and length might for a huge offset. If one object takes bytes 0 to 79, the next
        // may start at 80 or later but not at 72; gaps are allowed.
        if (slice.offset < end || slice.offset > declared || slice.Bytes() > declared - slice.offset)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr,
                    L"The lesson's entry '%ls' of %u bytes does not hold an object's %llu bytes at %llu, or holds "
                    L"them for another object too",
                    entry, declared, (unsigned long long)slice.Bytes(), (unsigned long long)slice.offset);
            return refuse(true);
        }
        end = slice.offset + slice.Bytes();
    }
    // Read in one pass: what lies between the objects' points is skipped in
    // pieces, each object's points are read into their own room as they
    // come, and nothing after the last is read.
    uint64_t at = 0;
    std::vector<char> skipped;
    // Reads exactly `size` bytes, or as many as come, in pieces, since one Read may give fewer
    // than asked. `at` moves on by the bytes that came, even on failure, so it is right for the
    // log and the total.
    const auto readInto = [this, &at](void* to, uint64_t size) {
        uint64_t done = 0;
        while (done < size)
        {
            uint32_t read = 0;
            const uint32_t piece = uint32_t(std::min<uint64_t>(size - done, kCopyPiece));
            if (!m_pZip->Read(static_cast<char*>(to) + done, 1, piece, &read) || read == 0)
                break;
            done += read;
        }
        at += done;
        return done == size;
    };
    bool ok = true;
    for (PointSlice& slice : pending)
    {
        if (slice.offset > at)
        {
            // No larger than one piece and used again for each further piece of the gap, so a wide
            // gap costs no memory.
            skipped.resize(std::min<uint64_t>(slice.offset - at, kCopyPiece));
            while (ok && at < slice.offset)
                ok = readInto(skipped.data(), std::min<uint64_t>(slice.offset - at, skipped.size()));
        }
        // The count is covered by the range check above: the points cannot need more room than the
        // file declares.
        YOMPointsPtr points = YOMPoints::MakeUnfilled(slice.count);
        ok = ok && readInto(points.Mutable()->data(), uint64_t(slice.count) * 8);
        for (uint32_t i = 0; ok && i < slice.count; ++i)
            ok = std::isfinite((*points)[i].x) && std::isfinite((*points)[i].y);
        // Stays null for an object without times, which sets its times to none when the state is
        // put back.
        std::shared_ptr<std::vector<uint32_t>> times;
        if (ok && slice.times)
        {
            times = std::make_shared<std::vector<uint32_t>>();
            // Room taken ahead is touched only as the values come.
            times->reserve(slice.count);
            // Times are read 1024 at a time: 2500 of them come in runs of 1024, 1024 and 452.
            // After a failed read the run is still added, but the whole lesson is refused then and
            // nothing of it is used.
            uint32_t piece[1024];
            for (uint32_t done = 0; ok && done < slice.count;)
            {
                const uint32_t n = std::min<uint32_t>(slice.count - done, 1024);
                ok = readInto(piece, uint64_t(n) * 4);
                times->insert(times->end(), piece, piece + n);
                done += n;
            }
        }
        if (!ok)
            break;
        YOMNode* node = YOMNode::Of(slice.object);
        // Captured anew, so the attributes set by _Record stay and only the points and times
        // change.
        YOMNodeState state = node->CaptureState();
        state.points = std::move(points);
        state.times = std::move(times);
        node->RestoreState(state);
    }
    // An object's points that do not come, or are not finite numbers, make
    // the lesson unreadable.
    if (!ok)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr,
                L"The lesson's entry '%ls' declares %u bytes but holds its objects' points only to %llu, or "
                L"points that are no numbers",
                entry, declared, (unsigned long long)at);
        return refuse(true);
    }
    // Bytes after the last object's points are no one's: left unread. At
    // the file's end, its size and checksum are checked as for any entry.
    char extra = 0;
    uint32_t more = 0;
    const bool ended = !m_pZip->Read(&extra, 1, 1, &more) || more == 0;
    // Skipped bytes count as well, since they had to be unpacked to get past them.
    m_nTotal += at;
    if (!ended)
    {
        // The checksum can be checked only for an entry read to its end, so the answer of
        // CloseEntry is not asked for here.
        m_pZip->CloseEntry();
        YDK_LOG(YOS_LOG_STATUS, nullptr,
                L"The lesson's entry '%ls' holds more than its objects' %llu bytes: the rest is left unread", entry,
                (unsigned long long)at);
        return true;
    }
    // The ranges were checked against the declared size, so coming here means the file ended where
    // the last object's points end, yet short of what it declares.
    if (at != declared)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The lesson's entry '%ls' declares %u bytes but holds %llu", entry, declared,
                (unsigned long long)at);
        return refuse(true);
    }
    // Closing an entry read to its end checks its checksum.
    if (!m_pZip->CloseEntry())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The lesson's entry '%ls' does not match its checksum", entry);
        return refuse(false);
    }
    return true;
}

bool LessonReader::_Parse(EntryParser& parser, std::string& xml, const std::wstring& entry)
{
    YDKPtr<YOSXMLParser> xmlParser;
    if (g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateParser(&xmlParser) || xmlParser.IsNull())
    {
        m_nCode = YOM_SERIALIZER_FAILED;
        return false;
    }
    // Long values of attributes this reader never reads are left out before
    // the parser sees them: they would cost it what they claim.
    std::string shortened;
    // Points to the text as read unless something has to be cut, so the usual entry is not copied.
    std::string* source = &xml;
    const std::vector<UnreadValue> unread = LongUnreadValues(xml);
    if (!unread.empty())
    {
        // Copies what stands before each value and goes on behind it. The ranges are in ascending
        // order because the search runs from front to back. The quotes are kept, so the attribute
        // reaches the parser with an empty value.
        size_t from = 0;
        for (const UnreadValue& value : unread)
        {
            YDK_LOG(YOS_LOG_STATUS, nullptr, L"The lesson's entry '%ls' holds a value of %zu bytes for the attribute "
                    L"'%ls', which this reader does not read: left out", entry.c_str(), value.end - value.begin,
                    YDKFromUTF8(value.name.c_str()).c_str());
            shortened.append(xml, from, value.begin - from);
            from = value.end;
        }
        shortened.append(xml, from, std::string::npos);
        source = &shortened;
    }
    YDKPtr<YOSIO> stream;
    stream.Attach(new StringIO(source, false));
    const bool parsed = xmlParser->Parse(&parser, stream) != 0;
    // The callbacks' code comes first: they make the parser stop, and its own failure would then
    // only say that it was stopped.
    if (parser.Code() != YOM_SERIALIZER_OK)
        m_nCode = parser.Code();
    // The parser ignores faults found only at the end: a root never closed.
    else if (!parsed || !parser.Closed())
        m_nCode = YOM_SERIALIZER_INVALID_FORMAT;
    return m_nCode == YOM_SERIALIZER_OK;
}

uint32_t LessonReader::Read(Progress& progress, YOMDocument** out)
{
    YDKPtr<YOSArray> names;
    if (!m_pZip->GetEntryNames(&names) || names.IsNull())
        return YOM_SERIALIZER_INVALID_FORMAT;
    // Every name is checked before any entry is opened, and one that is not acceptable refuses the
    // whole lesson. Later lookups in m_names therefore find checked names only.
    for (uint32_t i = 0; i < names->GetCount(); ++i)
    {
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<YOSString> name;
        if (!names->GetAt(i, &item) || item == nullptr || !item->QueryInterface(IID_YOSString, name.Receive()))
            return YOM_SERIALIZER_INVALID_FORMAT;
        const std::wstring text = name->GetBuffer() != nullptr ? name->GetBuffer() : L"";
        if (!IsSafeEntryName(text))
            return YOM_SERIALIZER_INVALID_FORMAT;
        m_names.insert(text);
    }
    std::string bytes;
    // The entry must match to the byte; a trailing line break would be refused. The small limit
    // keeps a file of another kind from being read at length.
    if (!ReadEntry(kMimeTypeEntry, 64, bytes) || bytes != kMimeType)
        return YOM_SERIALIZER_INVALID_FORMAT;
    std::vector<PointSlice> slices;
    if (!ReadEntry(kDocumentEntry, kMaxXMLEntry, bytes))
        return m_nCode;
    // Kept until the end of Read: m_root holds the document, and m_pages the names that the loop
    // below refers to.
    EntryParser documentParser(true, slices, m_names, m_codec, m_images, *this);
    if (!_Parse(documentParser, bytes, kDocumentEntry) || !_FillPoints(kDocumentPoints, slices))
        return m_nCode;
    YOMNode* document = YOMNode::Of(documentParser.m_root);
    const uint32_t total = uint32_t(documentParser.m_pages.size());
    for (uint32_t i = 0; i < total; ++i)
    {
        // Asked before the page's entry is opened, so a cancelled reading stops between pages.
        // With 3 pages the steps are 1, 2 and 3 of 3. The pages read so far go away with the
        // document, as `out` is not set yet.
        if (!progress.Step(i + 1, total))
            return YOM_SERIALIZER_CANCELLED;
        const std::wstring& file = documentParser.m_pages[i];
        // A page's points lie beside it under the same name: pages/1.xml goes with pages/1.bin.
        // For a name not ending in .xml there is no such file; an empty name is passed then, which
        // _FillPoints refuses if any object of the page names points.
        std::wstring pointsName = file;
        if (pointsName.size() > 4 && pointsName.compare(pointsName.size() - 4, 4, L".xml") == 0)
            pointsName.replace(pointsName.size() - 4, 4, L".bin");
        if (!ReadEntry(file, kMaxXMLEntry, bytes))
            return m_nCode;
        EntryParser pageParser(false, slices, m_names, m_codec, m_images, *this);
        if (!_Parse(pageParser, bytes, file) || !_FillPoints(pointsName != file ? pointsName : L"", slices))
            return m_nCode;
        // Inserted only when the page is complete, points included.
        document->InsertAt(YOMNode::Of(pageParser.m_root), document->GetChildCount());
    }
    if (documentParser.m_nCurrent >= 0)
    {
        // Checked here because the pages are counted only after the loop: with 4 pages, 0 to 3 are
        // valid. A document without pages must not name a current one.
        if (uint32_t(documentParser.m_nCurrent) >= document->GetChildCount())
            return YOM_SERIALIZER_INVALID_FORMAT;
        document->SetActiveIndexQuietly(documentParser.m_nCurrent);
    }
    YDKPtr<YOMDocument> result;
    if (!documentParser.m_root->QueryInterface(IID_YOMDocument, result.Receive()) || result.IsNull())
        return YOM_SERIALIZER_FAILED;
    // The document keeps a hold on the folder beyond this reader's life, as its media and
    // attachments have paths into it.
    if (m_folder)
        YOMFacetsOf(document).unpacked = m_folder;
    result->FinishBuild();
    result->PrepareForUse();
    *out = result.Detach();
    return YOM_SERIALIZER_OK;
}
} // namespace

uint32_t ReadLesson(YOSZipFileIO* zip, ImageCodec& codec, Progress& progress, YOMDocument** out)
{
    // Without a place for the result nothing is read. Otherwise it is set to null first, and Read
    // fills it only at its very end, so after any failure the caller finds null.
    if (out == nullptr)
        return YOM_SERIALIZER_FAILED;
    *out = nullptr;
    // A new reader for each call, so names, totals and images never carry over from one lesson to
    // the next.
    LessonReader reader(zip, codec);
    return reader.Read(progress, out);
}
} // namespace yomink
