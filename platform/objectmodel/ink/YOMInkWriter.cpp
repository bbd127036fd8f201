// The lesson writer: one XML entry and one point entry per page, built in
// memory a page at a time and written through the zip stream.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <map>
#include <set>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YOMInkFormat.h"
#include "YOMInkLesson.h"
#include "YOMFacetsImpl.h"
#include "YOMInkFiles.h"
#include "YOMNode.h"
#include "YOSEncryption.h"
#include "YOSGeometry.h"
#include "YOSXML.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"

namespace yomink
{
namespace
{
// Gives the value of the T attribute for an object kind. Pages and layers have no name here, so
// _Object refuses them: a layer nested in a group ends the save as not supported. A new kind needs
// its case here before it can be saved.
const char* KindName(uint32_t kind)
{
    switch (kind)
    {
    case YOM_OBJECT_LINE:
        return "line";
    case YOM_OBJECT_RECTANGLE:
        return "rect";
    case YOM_OBJECT_ELLIPSE:
        return "ellipse";
    case YOM_OBJECT_POLYGON:
        return "polygon";
    case YOM_OBJECT_TEXT:
        return "text";
    case YOM_OBJECT_IMAGE:
        return "image";
    case YOM_OBJECT_STROKE:
        return "stroke";
    case YOM_OBJECT_GROUP:
        return "group";
    case YOM_OBJECT_MULTIMEDIA:
        return "media";
    default:
        return nullptr;
    }
}

// Appends one attribute led by a space, so the caller must have left an opening tag unclosed at
// the end of xml. The numeric overloads take float and uint32_t: a plain int converts equally well
// to both and would not compile, which is why callers write 0u and cast narrower types.
void Attribute(std::string& xml, const char* name, float value)
{
    xml += ' ';
    xml += name;
    xml += "=\"";
    AppendNumber(xml, value);
    xml += '"';
}

void Attribute(std::string& xml, const char* name, uint32_t value)
{
    xml += ' ';
    xml += name;
    xml += "=\"";
    AppendNumber(xml, value);
    xml += '"';
}

void ColorAttribute(std::string& xml, const char* name, uint32_t value)
{
    xml += ' ';
    xml += name;
    xml += "=\"";
    AppendColor(xml, value);
    xml += '"';
}

// Unlike the numeric forms this can fail, when the value holds a character XML cannot carry. The
// attribute's beginning is in xml by then, so a caller that gets false must give up the whole
// entry, not go on with the next attribute.
bool TextAttribute(std::string& xml, const char* name, const std::wstring& value)
{
    xml += ' ';
    xml += name;
    xml += "=\"";
    const bool ok = AppendEscaped(xml, value.c_str(), value.size(), true);
    xml += '"';
    return ok;
}

// Turns a null string object and a null buffer alike into an empty text, so the result of a getter
// can be passed in without a check that it set its pointer.
std::wstring Text(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? text->GetBuffer() : L"";
}

// Writes the entries of one lesson; the first failure ends it with its code.
class LessonWriter
{
public:
    LessonWriter(YOSZipFileIO* zip, ImageCodec& codec) : m_pZip(zip), m_codec(codec)
    {
        // The stream may not offer this interface. m_options then stays null and _Entry writes
        // without choosing a level.
        zip->QueryInterface(IID_YOSZipEntryOptions, m_options.Receive());
    }

    // Writes the mime type, the document entry with its points and images, then the pages in
    // order. False from a helper means that m_nCode holds the reason, so it is returned as it is.
    // Entries already in the zip stay there on failure or cancellation; discarding them is up to
    // the caller.
    uint32_t Write(const SaveSource& source, Progress& progress)
    {
        std::string mime(kMimeType);
        if (!_Entry(kMimeTypeEntry, mime, kLevelStored))
            return YOM_SERIALIZER_FAILED;
        // The document's own entries: its record, metadata and page list.
        // Readers of version 1 know no animations, regions or media.
        bool facets = false;
        // The whole lesson is scanned before any XML is built, because MIN_READER stands at the
        // very front of the document entry, which is written ahead of the pages.
        for (YOMNode* page : source.pages)
            page->Walk([&facets](YOMNode* node) { facets = facets || YOMFacetsIf(node) != nullptr; });
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<INKDOC VERSION=\"2\" MIN_READER=\"";
        xml += facets ? "2\"" : "1\"";
        // The document's record and its metadata objects may add points as well. They collect in
        // m_bin and must be written out as kDocumentPoints before _Page clears the buffer for the
        // first page.
        m_bin.clear();
        if (source.document != nullptr)
        {
            if (!_Record(xml, source.document, false))
                return m_nCode;
            // A negative index means no active page and is saved as 0, so the attribute is present
            // whenever there is a document. _Page treats ACTIVE_LAYER differently and leaves it
            // out.
            const int32_t current = source.document->GetActiveChildIndex();
            Attribute(xml, "CURRENT_PAGE", current < 0 ? 0u : uint32_t(current));
        }
        xml += " PAD=\"0\">";
        if (source.document != nullptr && !_Metadata(xml, source.document, 1))
            return m_nCode;
        for (size_t i = 0; i < source.pages.size(); ++i)
        {
            // Page files are numbered from 1, here and in _Page: the page at index 0 is listed and
            // written under number 1. Both names must come from PageEntry with the same number, or
            // the list would point at entries that do not exist.
            xml += "<PAGE FILE=\"";
            const std::wstring file = PageEntry(uint32_t(i + 1), L"xml");
            AppendEscaped(xml, file.c_str(), file.size(), true);
            xml += "\"/>";
        }
        xml += "</INKDOC>\n";
        // Attachments in the document's metadata are known only once _Metadata has run, so the
        // header is patched afterwards. The search text is 14 characters long, as is its
        // replacement, and the first match is the header itself because nothing but fixed text
        // precedes it.
        if (m_nAttachments != 0 && !facets)
            xml.replace(xml.find("MIN_READER=\"1\""), 14, "MIN_READER=\"2\"");
        if (!_Entry(kDocumentEntry, xml, kLevelXML) ||
            (!m_bin.empty() && !_Entry(kDocumentPoints, m_bin, kLevelStored)) || !_FlushImages())
            return m_nCode;
        const uint32_t total = uint32_t(source.pages.size());
        for (uint32_t i = 0; i < total; ++i)
        {
            // The step is reported before its page is written: with 3 pages the receiver sees 1, 2
            // and 3 of 3, and a refusal at 2 leaves page 1 as the last one written.
            if (!progress.Step(i + 1, total))
                return YOM_SERIALIZER_CANCELLED;
            if (!_Page(source.pages[i], i + 1))
                return m_nCode;
        }
        return YOM_SERIALIZER_OK;
    }

private:
    // Records the code and returns false, so a failing line can read "return _Fail(...)". Callers
    // further up return a plain false, which keeps the code of the place that failed.
    bool _Fail(uint32_t code)
    {
        m_nCode = code;
        return false;
    }

    // Writes one complete entry from memory. The zip stream has one entry open at a time, so this
    // must not run between another OpenEntry and its CloseEntry. Empty bytes still produce an
    // entry, of length zero; callers test m_bin first where they want none.
    bool _Entry(const std::wstring& name, const std::string& bytes, int32_t level)
    {
        // The level applies to the next entry, so it has to be set before OpenEntry.
        if (!m_options.IsNull())
            m_options->SetNextEntryLevel(level);
        uint32_t written = 0;
        if (!m_pZip->OpenEntry(name.c_str()))
            return _Fail(YOM_SERIALIZER_FAILED);
        // The stream counts in 32 bits: large entries go in pieces.
        bool ok = true;
        for (size_t done = 0; ok && done < bytes.size();)
        {
            // A piece is at most 1 GiB: 2.5 GiB go out as 1, 1 and 0.5 GiB. A short count is
            // treated as a failure and ends the loop.
            const uint32_t piece = uint32_t(std::min<size_t>(bytes.size() - done, 1u << 30));
            ok = m_pZip->Write(bytes.data() + done, 1, piece, &written) && written == piece;
            done += piece;
        }
        // CloseEntry stands on the left of the && so that it runs even after a failed write.
        // Swapping the operands would leave the entry open in that case.
        ok = m_pZip->CloseEntry() && ok;
        return ok ? true : _Fail(YOM_SERIALIZER_FAILED);
    }

    // Builds the page's XML and points side by side in memory, then writes them. Attachments and
    // media met on the way are copied into the zip at once, which works because the page's own
    // entry is opened only after the XML is finished. Images wait in m_images until the end.
    bool _Page(YOMNode* page, uint32_t number)
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE";
        m_bin.clear();
        // Room for a typical object and its points, so the buffers grow rarely.
        size_t objects = 0, points = 0;
        page->Walk([&objects, &points](YOMNode* node) {
            ++objects;
            points += node->GetPointCount();
        });
        xml.reserve(objects * 160);
        // 12 bytes are a point of two floats and its 4-byte time. This is a guess at the size, not
        // a limit: points of objects held in metadata may make the buffer grow further.
        m_bin.reserve(points * 12);
        m_images.clear();
        if (!_Record(xml, page, true))
            return false;
        const int32_t active = page->GetActiveChildIndex();
        // Written while the PAGE tag is still open. Without an active layer the attribute is
        // absent.
        if (active >= 0)
            Attribute(xml, "ACTIVE_LAYER", uint32_t(active));
        // The mode is also written when it is YOM_BACKGROUND_NONE but a background object exists,
        // so the two are stored together and neither has to be inferred from the other.
        if (page->GetBackgroundMode() != YOM_BACKGROUND_NONE || page->BackgroundNode() != nullptr)
        {
            xml += " BGMODE=\"";
            AppendNumber(xml, page->GetBackgroundMode());
            xml += '"';
        }
        xml += '>';
        if (YOMNode* background = page->BackgroundNode())
        {
            // The background is an ordinary object in a wrapper of its own, which keeps it apart
            // from the layers. It starts at depth 1, while the objects of a layer start at 2.
            xml += "<BACKGROUND>";
            if (!_Object(xml, background, 1))
                return false;
            xml += "</BACKGROUND>";
        }
        if (!_Metadata(xml, page, 1) || !_Facets(xml, page, 1))
            return false;
        for (YOMNode* layer : *page->Children())
        {
            // A page's children must all be layers. Anything else ends the save, because an object
            // directly under the page has no place in this format.
            if (layer->GetType() != YOM_OBJECT_LAYER)
                return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
            xml += "<LAYER";
            if (!_Record(xml, layer, false))
                return false;
            xml += '>';
            if (!_Metadata(xml, layer, 2))
                return false;
            for (YOMNode* child : *layer->Children())
                if (!_Object(xml, child, 2))
                    return false;
            xml += "</LAYER>";
        }
        xml += "</PAGE>\n";
        if (!_Entry(PageEntry(number, L"xml"), xml, kLevelXML))
            return false;
        // The points entry exists only if something on the page has points. The PTS offsets in the
        // XML just written refer to this buffer, so nothing may be added to or taken from m_bin
        // between building the XML and this write.
        if (!m_bin.empty() && !_Entry(PageEntry(number, L"bin"), m_bin, kLevelStored))
            return false;
        return _FlushImages();
    }

    // The common record: only what differs from a new object's values.
    bool _Record(std::string& xml, YOMNode* node, bool page)
    {
        // Objects held as metadata values are copies with numbers of their
        // own each time they are read: a number would change every save.
        if (m_nValueDepth == 0)
            Attribute(xml, "ID", node->GetId());
        if (const std::wstring* idText = node->IdText())
            if (!TextAttribute(xml, "IDTEXT", *idText))
                return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
        // The attributes below come from this one state, not from separate calls on the node. A
        // value is left out when it equals the constant it is compared with, so a reader has to
        // start from the same constants; changing one here changes the meaning of lessons already
        // saved.
        const YOMNodeState state = YOMRestState(node);
        if (state.first.x != 0.0f)
            Attribute(xml, "X1", state.first.x);
        if (state.first.y != 0.0f)
            Attribute(xml, "Y1", state.first.y);
        // A page states its size and colour even when they are zero, and uses W, H and COLOR.
        // Other nodes use X2, Y2 and FC for the same fields and omit zeros and YOM_COLOR_NONE.
        if (page)
        {
            Attribute(xml, "W", state.second.x);
            Attribute(xml, "H", state.second.y);
            ColorAttribute(xml, "COLOR", state.fillColor);
        }
        else
        {
            if (state.second.x != 0.0f)
                Attribute(xml, "X2", state.second.x);
            if (state.second.y != 0.0f)
                Attribute(xml, "Y2", state.second.y);
            if (state.fillColor != YOM_COLOR_NONE)
                ColorAttribute(xml, "FC", state.fillColor);
        }
        if (state.angle != 0.0f)
            Attribute(xml, "A", state.angle);
        if (state.lineWidth != 1.0f)
            Attribute(xml, "LW", state.lineWidth);
        if (state.lineColor != 0xFF000000u)
            ColorAttribute(xml, "LC", state.lineColor);
        if (state.lineStyle != 0)
            Attribute(xml, "LS", state.lineStyle);
        if (state.lineEnds != 0)
            Attribute(xml, "LE", state.lineEnds);
        if (state.transparency != 255)
            Attribute(xml, "TR", uint32_t(state.transparency));
        // Visible is the assumed case, so the attribute appears with the value 0 alone.
        if (!state.visible)
            Attribute(xml, "VIS", 0u);
        if (state.mode != 0)
            Attribute(xml, "MODE", state.mode);
        if (state.aux1 != 0)
            Attribute(xml, "AUX1", state.aux1);
        if (state.aux2 != 0)
            Attribute(xml, "AUX2", state.aux2);
        if (state.styleFlag != 0)
            Attribute(xml, "SF", uint32_t(state.styleFlag));
        const uint32_t count = state.points ? uint32_t(state.points->size()) : 0;
        if (count != 0)
        {
            xml += " PTS=\"";
            // The byte offset must be taken before _AppendPoints grows the buffer. If the first
            // object has 10 points without times, it gets "0 10" and fills 80 bytes, so the next
            // one with 4 points gets "80 4".
            AppendNumber(xml, uint64_t(m_bin.size()));
            xml += ' ';
            AppendNumber(xml, count);
            xml += '"';
            _AppendPoints(*state.points, state.times.get());
            // Tells a reader that times follow the points. PTS counts the points alone, so the
            // times need one value for each point.
            if (state.times)
                xml += " TM=\"1\"";
        }
        return true;
    }

    // Appends all points, then all times, not pairs. Three points with times take 3 * 8 + 3 * 4 =
    // 36 bytes, the times starting 24 bytes after the offset in PTS. Points must not be empty:
    // _Record checks the count first, and indexing the end of the buffer for the copy depends on
    // that.
    void _AppendPoints(const YOMPoints& points, const std::vector<uint32_t>* times)
    {
        static_assert(sizeof(YOSPOINT) == 8, "points are two floats");
        const size_t at = m_bin.size();
        m_bin.resize(at + points.size() * 8 + (times != nullptr ? times->size() * 4 : 0));
        // Little-endian on this platform: the arrays go as they are.
        std::memcpy(&m_bin[at], points.data(), points.size() * 8);
        if (times != nullptr && !times->empty())
            std::memcpy(&m_bin[at + points.size() * 8], times->data(), times->size() * 4);
    }

    // Writes a node and, through recursion, its children. The order inside the element is fixed:
    // metadata, facets, text, image, media, then children. On false the XML is left half built and
    // must be dropped.
    bool _Object(std::string& xml, YOMNode* node, uint32_t depth)
    {
        const char* kind = KindName(node->GetType());
        // The depth counts nesting through metadata as well as through groups. An object of a
        // layer has depth 2, its metadata 3, a value in it 4, and an object in that value 5, so an
        // object that holds itself through its metadata ends here instead of exhausting the stack.
        if (kind == nullptr || depth > kMaxDepth)
            return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
        xml += "<OBJ T=\"";
        xml += kind;
        xml += '"';
        if (!_Record(xml, node, false))
            return false;
        xml += '>';
        if (!_Metadata(xml, node, depth + 1) || !_Facets(xml, node, depth + 1))
            return false;
        if (node->GetType() == YOM_OBJECT_TEXT)
        {
            xml += "<TEXT>";
            if (!AppendCData(xml, node->TextValue()))
                return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
            xml += "</TEXT>";
        }
        // An image object whose image is not set is saved without an IMG element and is no error.
        if (node->GetType() == YOM_OBJECT_IMAGE && node->ImageValue() != nullptr)
        {
            std::wstring source;
            if (!_Image(node->ImageValue(), source))
                return false;
            xml += "<IMG SRC=\"";
            AppendEscaped(xml, source.c_str(), source.size(), true);
            xml += "\"/>";
        }
        if (node->GetType() == YOM_OBJECT_MULTIMEDIA && !_Media(xml, node))
            return false;
        // Children is null for kinds that hold none, so this also serves as the test for groups.
        if (const std::vector<YOMNode*>* children = node->Children())
            for (YOMNode* child : *children)
                if (!_Object(xml, child, depth + 1))
                    return false;
        xml += "</OBJ>";
        return true;
    }

    // Encodes as UTF-8 without escaping, since markup characters stand for themselves in CDATA.
    // U+00E9 takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29, that is C3 A9. A wchar_t is
    // taken as one whole code point; surrogate pairs are not joined.
    static void AppendPlain(std::string& out, const std::wstring& text)
    {
        // Checked by AppendEscaped already: every character is one XML may carry.
        for (wchar_t w : text)
        {
            const uint32_t c = uint32_t(w);
            if (c < 0x80)
                out.push_back(char(c));
            else if (c < 0x800)
            {
                out.push_back(char(0xC0 | (c >> 6)));
                out.push_back(char(0x80 | (c & 0x3F)));
            }
            else if (c < 0x10000)
            {
                out.push_back(char(0xE0 | (c >> 12)));
                out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
                out.push_back(char(0x80 | (c & 0x3F)));
            }
            else
            {
                out.push_back(char(0xF0 | (c >> 18)));
                out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
                out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
                out.push_back(char(0x80 | (c & 0x3F)));
            }
        }
    }

    // A CDATA section of the text ("]]>" split over two); false for
    // characters XML cannot carry.
    static bool AppendCData(std::string& xml, const std::wstring& text)
    {
        // The escaped copy is thrown away; it is made for the check alone, and it has to pass
        // before AppendPlain may run. Nothing has been added to xml if it fails.
        std::string scratch;
        if (!AppendEscaped(scratch, text.c_str(), text.size(), false))
            return false;
        std::string plain;
        plain.reserve(text.size());
        AppendPlain(plain, text);
        xml += "<![CDATA[";
        size_t from = 0;
        for (size_t end = plain.find("]]>"); end != std::string::npos; end = plain.find("]]>", from))
        {
            // The cut falls between the second bracket and the ">". For "a]]>b" the match is at 1,
            // so 3 characters, "a]]", close the first section, and from = 3 lets the second one
            // begin with ">b". Neither part then contains the closing sequence.
            xml.append(plain, from, end + 2 - from);
            xml += "]]><![CDATA[";
            from = end + 2;
        }
        xml.append(plain, from, std::string::npos);
        xml += "]]>";
        return true;
    }

    // Animation steps (words as they are), options, and a page's region and
    // item list.
    bool _Facets(std::string& xml, YOMNode* node, uint32_t depth)
    {
        const YOMFacets* facets = YOMFacetsIf(node);
        if (facets == nullptr)
            return true;
        // The element is omitted when both lists are empty, which happens for nodes whose facets
        // hold only media, a region or items.
        if (!facets->steps.empty() || !facets->options.empty())
        {
            xml += "<ANIM>";
            for (const YOMAnimationStep& entry : facets->steps)
            {
                // The step is copied out word by word, so the file follows the memory layout of
                // YOM_TRANSITION. The assertion catches a change in size, but not fields that
                // change places, which would alter what saved steps mean.
                uint32_t words[7];
                static_assert(sizeof(words) == sizeof(YOM_TRANSITION), "seven words");
                std::memcpy(words, &entry.step, sizeof(words));
                xml += "<STEP";
                Attribute(xml, "K", entry.kind);
                xml += " W=\"";
                for (int i = 0; i < 7; ++i)
                {
                    if (i != 0)
                        xml += ' ';
                    AppendNumber(xml, words[i]);
                }
                xml += "\"/>";
            }
            for (const auto& option : facets->options)
            {
                xml += "<OPT";
                Attribute(xml, "ID", option.first);
                Attribute(xml, "V", option.second);
                xml += "/>";
            }
            xml += "</ANIM>";
        }
        // Areas and items belong to pages. On other nodes they are not looked at, even if the
        // facets hold some.
        if (node->GetType() != YOM_OBJECT_PAGE)
            return true;
        // An inactive region is written even without areas, since its state would be lost
        // otherwise. An active one without areas is the default and leaves no trace.
        if (!facets->areas.empty() || !facets->regionActive)
        {
            xml += "<REGION";
            if (!facets->regionActive)
                Attribute(xml, "ACTIVE", 0u);
            xml += '>';
            for (YOMRegionArea* area : facets->areas)
                if (!_Area(xml, area, depth + 1))
                    return false;
            xml += "</REGION>";
        }
        if (!facets->items.empty())
        {
            xml += "<ITEMS>";
            for (YOSObject* item : facets->items)
                if (!_Value(xml, item, depth + 1))
                    return false;
            xml += "</ITEMS>";
        }
        return true;
    }

    // Saves one area: flags, name and value as attributes, then shape, items and feedback as child
    // elements. An area without a shape is allowed and simply has no SHAPE.
    bool _Area(std::string& xml, YOMRegionArea* area, uint32_t depth)
    {
        YDKPtr<YOSString> name, value;
        area->GetAttributeName(&name);
        area->GetAttributeValue(&value);
        xml += "<AREA";
        Attribute(xml, "F", area->GetFlags());
        if (!TextAttribute(xml, "NAME", Text(name)) || !TextAttribute(xml, "VALUE", Text(value)))
            return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
        xml += '>';
        YDKPtr<YOSShape> shape;
        if (area->GetShape(&shape) && !shape.IsNull() && !_Shape(xml, shape, depth + 1))
            return false;
        // The first call, with a null buffer, returns the number of ids, which sizes the vector;
        // the second fills it. The area must not change between the two. The triggers below are
        // read the same way.
        std::vector<uint32_t> ids(area->GetItemIds(nullptr, 0));
        area->GetItemIds(ids.data(), uint32_t(ids.size()));
        for (uint32_t id : ids)
        {
            // The zeros are what gets saved if the lookup leaves them untouched.
            uint32_t v1 = 0, v2 = 0;
            area->GetItem(id, &v1, &v2);
            xml += "<ITEM";
            Attribute(xml, "ID", id);
            Attribute(xml, "V1", v1);
            Attribute(xml, "V2", v2);
            xml += "/>";
        }
        std::vector<uint32_t> triggers(area->GetFeedbackTriggers(nullptr, 0));
        area->GetFeedbackTriggers(triggers.data(), uint32_t(triggers.size()));
        for (uint32_t trigger : triggers)
        {
            uint32_t a1 = 0, a2 = 0;
            area->GetFeedback(trigger, &a1, &a2);
            xml += "<FB";
            Attribute(xml, "T", trigger);
            Attribute(xml, "A1", a1);
            Attribute(xml, "A2", a2);
            xml += "/>";
        }
        xml += "</AREA>";
        return true;
    }

    // A CLIP element: the file in the archive once per content digest; a
    // file not found keeps its path only.
    bool _Clip(std::string& xml, const std::wstring& file, const std::wstring& type, const std::wstring& path)
    {
        xml += "<CLIP";
        if (!TextAttribute(xml, "TYPE", type))
            return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
        std::wstring digest;
        if (!file.empty() && DigestFile(YDKToUTF8(file.c_str()), digest))
        {
            std::wstring extension;
            // Builds the extension from the type's ASCII letters and digits, in lower case and at
            // most 16 of them: ".MP3" gives "mp3". Separators such as a slash or dot therefore
            // cannot get into the entry name, and a type with nothing usable gives "bin".
            for (wchar_t c : type)
                if (std::iswalnum(c) && c < 0x80 && extension.size() < 16)
                    extension += wchar_t(std::towlower(c));
            const std::wstring source = L"media/" + digest + L"." + (extension.empty() ? L"bin" : extension);
            // The insert comes first, so a second clip with the same content and extension skips
            // the copy and only refers to the entry. The copy goes straight to the zip, which
            // requires that no other entry is open at this moment.
            if (m_written.insert(source).second && !CopyFileToEntry(m_pZip, source, YDKToUTF8(file.c_str())))
                return _Fail(YOM_SERIALIZER_FAILED);
            TextAttribute(xml, "SRC", source);
        }
        else
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Media \"%ls\" not found; saved as the path only", path.c_str());
            if (!TextAttribute(xml, "PATH", path))
                return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
        }
        xml += "/>";
        return true;
    }

    // The media once per content digest, the preview as an image.
    bool _Media(std::string& xml, YOMNode* node)
    {
        const YOMFacets* facets = YOMFacetsIf(node);
        if (facets == nullptr)
            return true;
        // With mediaEntry set, mediaPath is not tried as a file to read, but it can still be saved
        // as the PATH. A clip that names a file overrides either choice.
        std::wstring file = facets->mediaEntry.empty() ? facets->mediaPath : std::wstring();
        YDKPtr<YOSString> clipFile;
        if (facets->clip != nullptr && facets->clip->GetFileName(&clipFile) && !Text(clipFile).empty())
            file = Text(clipFile);
        if (file.empty() && facets->mediaPath.empty())
        {
            // An object without media (drawn from its metadata): its type alone.
            xml += "<CLIP";
            if (!TextAttribute(xml, "TYPE", facets->mediaType))
                return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
            xml += "/>";
        }
        else if (!_Clip(xml, file, facets->mediaType, facets->mediaPath))
            return false;
        // The preview shares the lesson's pool of images, so one equal to an image already saved
        // adds no second entry.
        if (facets->preview != nullptr)
        {
            std::wstring source;
            if (!_Image(facets->preview, source))
                return false;
            xml += "<PREVIEW SRC=\"";
            AppendEscaped(xml, source.c_str(), source.size(), true);
            xml += "\"/>";
        }
        return true;
    }

    // A file or folder tree as stored entries "attachments/N/name[/...]";
    // a missing one keeps only its path.
    bool _Attachment(std::string& xml, YOMAttachment* attachment)
    {
        // Copies the files into the zip while the surrounding XML is still in memory, and adds an
        // ATT element that points to them. Unlike media, attachments are not compared by content:
        // the same file attached twice is stored twice.
        YDKPtr<YOSString> pathText, nameText;
        attachment->GetPath(&pathText);
        attachment->GetName(&nameText);
        const std::string path = YDKToUTF8(Text(pathText).c_str());
        std::string name = YDKToUTF8(Text(nameText).c_str());
        // The name becomes one path component of the entry, so anything that is not plain or
        // contains a slash is replaced by a fixed word. The number in front keeps equal names
        // apart.
        if (!IsPlainRelativePath(name) || name.find('/') != std::string::npos)
            name = "attachment";
        const bool folder = attachment->IsFolder() != 0;
        // The number is used up even if the file turns out to be missing. For the first
        // attachment, a folder "notes" holding "a/b.txt", the base is "attachments/0/notes" and
        // the entry "attachments/0/notes/a/b.txt".
        const std::string base = "attachments/" + std::to_string(m_nAttachments++) + "/" + name;
        xml += "<ATT";
        Attribute(xml, "FOLDER", folder ? 1u : 0u);
        Attribute(xml, "TMP", attachment->IsTemporary() ? 1u : 0u);
        std::vector<std::string> files;
        struct stat info;
        // A folder is present if it can be listed, a single file if it exists and is a regular
        // file. A directory or device behind an attachment marked as a file counts as not present.
        const bool present = folder ? ListFolder(path, files)
                                    : ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        if (!present)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Attachment %ls not found; saved as its path only", Text(pathText).c_str());
            if (!TextAttribute(xml, "PATH", Text(pathText)))
                return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
            xml += "/>";
            return true;
        }
        // A single file is handled as a list with one empty relative name, which the loop maps to
        // the base itself instead of something below it.
        if (!folder)
            files.push_back(std::string());
        for (const std::string& file : files)
        {
            // Listed names that are not plain relative paths are left out of the archive without
            // failing the save.
            if (!file.empty() && !IsPlainRelativePath(file))
                continue;
            const std::string entry = file.empty() ? base : base + "/" + file;
            if (!CopyFileToEntry(m_pZip, YDKFromUTF8(entry.c_str()), file.empty() ? path : path + "/" + file))
                return _Fail(YOM_SERIALIZER_FAILED);
        }
        TextAttribute(xml, "SRC", YDKFromUTF8(base.c_str()));
        xml += "/>";
        return true;
    }

    // Writes the images gathered since the last flush, without compression as PNG is compressed
    // already. It runs after the entry that refers to them, and the list is cleared so that the
    // next page holds only its own in memory.
    bool _FlushImages()
    {
        for (const auto& image : m_images)
            if (!_Entry(image.first, image.second, kLevelStored))
                return false;
        m_images.clear();
        return true;
    }

    // An image goes once per lesson under the digest of its PNG bytes.
    bool _Image(YGSImage* image, std::wstring& source)
    {
        // The first lookup goes by object and saves encoding the same image again. The pointer is
        // the key and no reference is taken here, so images must stay alive while the lesson is
        // written.
        const auto known = m_sources.find(image);
        if (known != m_sources.end())
        {
            source = known->second;
            return true;
        }
        std::string png;
        if (!m_codec.Encode(image, png))
            return _Fail(YOM_SERIALIZER_FAILED);
        std::wstring digest;
        if (!_Digest(png, digest))
            return _Fail(YOM_SERIALIZER_FAILED);
        source = L"images/" + digest + L".png";
        m_sources[image] = source;
        // The second check goes by content: two objects with identical PNG bytes get the same
        // name, and the bytes are queued once. Names in m_written were written or queued earlier,
        // possibly for another page.
        if (m_written.insert(source).second)
            m_images.emplace_back(source, std::move(png));
        return true;
    }

    // Computes SHA-256 through the hash stream: write the bytes, then read the result as text. It
    // sets no error code itself; _Image turns false into a failure.
    bool _Digest(const std::string& bytes, std::wstring& out)
    {
        YDKPtr<YOSEncryptionFactory> encryption;
        YDKPtr<YOSIO> hash;
        if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&encryption) || encryption.IsNull() ||
            !encryption->CreateHash(L"SHA-256", &hash) || hash.IsNull())
            return false;
        uint32_t written = 0;
        // The stream's count has 32 bits. For more than that the cast shortens the size, the
        // comparison with the full size fails, and no digest of a part is used.
        if (!bytes.empty() && (!hash->Write(bytes.data(), 1, uint32_t(bytes.size()), &written) || written != bytes.size()))
            return false;
        wchar_t text[65] = {};
        uint32_t read = 0;
        // The 32 bytes of the hash arrive as 64 wide hexadecimal digits. They are made lower case
        // below so that equal content gives one spelling of the name.
        if (!hash->Read(text, sizeof(wchar_t), 64, &read) || read != 64)
            return false;
        out.assign(text, 64);
        for (wchar_t& c : out)
            c = std::towlower(c);
        return true;
    }

    bool _Metadata(std::string& xml, YOMNode* node, uint32_t depth)
    {
        const std::vector<YOMMetadataEntry>* entries = node->Metadata();
        if (entries == nullptr)
            return true;
        for (const YOMMetadataEntry& entry : *entries)
        {
            // Entries marked as belonging to the model alone are skipped before anything is
            // written, so a value of a kind _Value refuses does no harm there.
            if ((entry.flags & YOM_METADATA_MODEL_ONLY) != 0)
                continue;
            xml += "<META";
            if (!TextAttribute(xml, "K", entry.key))
                return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
            Attribute(xml, "F", entry.flags);
            xml += '>';
            if (!_Value(xml, entry.value, depth + 1))
                return false;
            xml += "</META>";
        }
        return true;
    }

    // Writes any metadata value or page item. The interfaces are tried in turn and the first that
    // answers decides the element, so the order of the tests matters for an object that supports
    // several. A value that answers to none fails the save instead of being dropped.
    bool _Value(std::string& xml, YOSInterface* value, uint32_t depth)
    {
        if (depth > kMaxDepth)
            return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
        if (value == nullptr)
        {
            // Null has an element of its own, so that an empty place in an array or list keeps its
            // position.
            xml += "<N/>";
            return true;
        }
        YDKPtr<YOMObject> object;
        YDKPtr<YOSString> text;
        YDKPtr<YOSData> data;
        YDKPtr<YOSArray> array;
        YDKPtr<YOSList> list;
        YDKPtr<YOSXMLElement> element;
        YDKPtr<YOSShape> shape;
        if (value->QueryInterface(IID_YOMObject, object.Receive()))
        {
            YOMNode* node = YOMNode::Of(object.Get());
            if (node == nullptr)
                return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
            xml += "<O>";
            // While this is above zero, _Record leaves out the ID. It is a counter and not a flag
            // because the object may hold further objects in its own metadata; it is lowered
            // before the result is tested, so both outcomes restore it.
            ++m_nValueDepth;
            const bool written = _Object(xml, node, depth + 1);
            --m_nValueDepth;
            if (!written)
                return false;
            xml += "</O>";
            return true;
        }
        if (value->QueryInterface(IID_YOSString, text.Receive()))
        {
            const std::wstring content = Text(text);
            // Escapes into a separate buffer, because a failure here is not final: xml must still
            // be untouched when the base 64 form takes over.
            std::string escaped;
            if (AppendEscaped(escaped, content.c_str(), content.size(), false))
            {
                xml += "<S>";
                xml += escaped;
                xml += "</S>";
                return true;
            }
            // Characters XML cannot carry: the UTF-32 code points in base 64.
            std::vector<uint8_t> units;
            // Each character becomes four bytes, lowest first. U+0001 gives 01 00 00 00, which is
            // "AQAAAA==" in base 64. The E attribute tells a reader to undo this.
            for (wchar_t c : content)
                for (int shift = 0; shift < 32; shift += 8)
                    units.push_back(uint8_t(uint32_t(c) >> shift));
            xml += "<S E=\"U32\">";
            AppendBase64(xml, units.data(), units.size());
            xml += "</S>";
            return true;
        }
        if (value->QueryInterface(IID_YOSData, data.Receive()))
        {
            xml += "<D>";
            // Data without a buffer is written as an empty element, whatever size it reports.
            AppendBase64(xml, data->GetData(), data->GetData() != nullptr ? data->GetSize() : 0);
            xml += "</D>";
            return true;
        }
        if (value->QueryInterface(IID_YOSArray, array.Receive()))
        {
            xml += "<ARR>";
            for (uint32_t i = 0; i < array->GetCount(); ++i)
            {
                YOSInterface* element = nullptr; // borrowed
                array->GetAt(i, &element);
                if (!_Value(xml, element, depth + 1))
                    return false;
            }
            xml += "</ARR>";
            return true;
        }
        if (value->QueryInterface(IID_YOSList, list.Receive()))
        {
            xml += "<LIST>";
            YDKPtr<YOSEnumeration> items;
            if (list->CreateEnumeration(&items) && !items.IsNull())
                while (items->HasMore())
                {
                    YOSInterface* item = nullptr; // borrowed
                    items->GetNext(&item);
                    if (!_Value(xml, item, depth + 1))
                        return false;
                }
            xml += "</LIST>";
            return true;
        }
        if (value->QueryInterface(IID_YOSXMLElement, element.Receive()))
        {
            xml += "<X>";
            if (!_Element(xml, element, depth + 1))
                return false;
            xml += "</X>";
            return true;
        }
        if (value->QueryInterface(IID_YOSShape, shape.Receive()))
            return _Shape(xml, shape, depth + 1);
        YDKPtr<YOMAttachment> attachment;
        if (value->QueryInterface(IID_YOMAttachment, attachment.Receive()))
            return _Attachment(xml, attachment);
        // A sound an action plays: its file beside the objects' media.
        YDKPtr<YMSMultimediaClip> clip;
        if (value->QueryInterface(IID_YMSMultimediaClip, clip.Receive()))
        {
            std::wstring file, type;
            // A clip found as a value has no separate stored path, so its file serves both as the
            // source to copy and as the path kept if that file cannot be read.
            YOMClipMedia(clip, file, type, nullptr);
            return _Clip(xml, file, type, file);
        }
        return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
    }

    // Writes an XML element held as a value, with all it contains. Attributes, elements, text and
    // CDATA are carried over; a child of another kind, such as a comment, ends the save as not
    // supported.
    bool _Element(std::string& xml, YOSXMLNode* node, uint32_t depth)
    {
        if (depth > kMaxDepth)
            return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
        YDKPtr<YOSXMLElement> element;
        if (!node->QueryInterface(IID_YOSXMLElement, element.Receive()))
            return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
        YDKPtr<YOSString> tag;
        element->GetTagName(&tag);
        const std::wstring name = Text(tag);
        xml += '<';
        if (name.empty() || !AppendEscaped(xml, name.c_str(), name.size(), true))
            return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
        YDKPtr<YOSList> children;
        element->GetChildNodes(&children, 0);
        std::vector<YDKPtr<YOSXMLNode>> content;
        YDKPtr<YOSEnumeration> items;
        if (!children.IsNull() && children->CreateEnumeration(&items) && !items.IsNull())
            while (items->HasMore())
            {
                YOSInterface* item = nullptr; // borrowed
                YDKPtr<YOSXMLNode> child;
                items->GetNext(&item);
                if (item == nullptr || !item->QueryInterface(IID_YOSXMLNode, child.Receive()))
                    continue;
                // Attributes arrive in the same list as the other children, in no order this code
                // relies on. They go into the still open tag at once, while the rest waits in
                // content until the tag is closed.
                if (child->GetNodeType() == YOS_XML_ATTRIBUTE_NODE)
                {
                    YDKPtr<YOSXMLAttribute> attribute;
                    child->QueryInterface(IID_YOSXMLAttribute, attribute.Receive());
                    YDKPtr<YOSString> key, value;
                    attribute->GetName(&key);
                    attribute->GetValue(&value);
                    const std::string keyText = YDKToUTF8(Text(key).c_str());
                    if (keyText.empty() || !TextAttribute(xml, keyText.c_str(), Text(value)))
                        return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
                }
                else
                {
                    content.push_back(child);
                }
            }
        xml += '>';
        for (YDKPtr<YOSXMLNode>& child : content)
        {
            const uint32_t type = child->GetNodeType();
            if (type == YOS_XML_ELEMENT_NODE)
            {
                if (!_Element(xml, child, depth + 1))
                    return false;
                continue;
            }
            YDKPtr<YOSXMLCharacterData> characters;
            YDKPtr<YOSString> data;
            if (child->QueryInterface(IID_YOSXMLCharacterData, characters.Receive()))
                characters->GetData(&data);
            // A child that offers no character data leaves the pointer null and counts as empty
            // text.
            const std::wstring value = Text(data);
            if (type == YOS_XML_TEXT_NODE)
            {
                if (!AppendEscaped(xml, value.c_str(), value.size(), false))
                    return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
            }
            else if (type == YOS_XML_CDATA_SECTION_NODE)
            {
                if (!AppendCData(xml, value))
                    return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
            }
            else
            {
                // Comments and instructions of metadata carry nothing kept.
                return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
            }
        }
        xml += "</";
        AppendEscaped(xml, name.c_str(), name.size(), true);
        xml += '>';
        return true;
    }

    // Writes a shape as its kind number, an optional matrix and its geometry. Rectangles and
    // ellipses share the R attribute, so K alone tells them apart.
    bool _Shape(std::string& xml, YOSShape* shape, uint32_t depth)
    {
        if (depth > kMaxDepth)
            return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
        const uint32_t kind = shape->GetShapeType();
        xml += "<SHAPE K=\"";
        AppendNumber(xml, kind);
        xml += '"';
        YDKPtr<YOSTransform> transform;
        if (shape->GetTransform(&transform) && !transform.IsNull())
        {
            YOSMATRIX m{};
            transform->GetMatrix(m);
            xml += " M=\"";
            // The values go row by row, with the offset third in each row. A pure shift by DX = 5
            // and DY = 7 is written as "1 0 5 0 1 7". A reader must take them in this order.
            const double values[6] = {m.M11, m.M21, m.DX, m.M12, m.M22, m.DY};
            for (int i = 0; i < 6; ++i)
            {
                if (i != 0)
                    xml += ' ';
                AppendNumber(xml, values[i]);
            }
            xml += '"';
        }
        YDKPtr<YOSRectShape> rect;
        YDKPtr<YOSEllipticShape> ellipse;
        YDKPtr<YOSPolygonShape> polygon;
        YDKPtr<YOSComplexShape> complex;
        YOSRECT r{};
        bool hasRect = false;
        if (shape->QueryInterface(IID_YOSRectShape, rect.Receive()))
            r = rect->GetRect(), hasRect = true;
        else if (shape->QueryInterface(IID_YOSEllipticShape, ellipse.Receive()))
            r = ellipse->GetRect(), hasRect = true;
        if (hasRect)
        {
            xml += " R=\"";
            AppendNumber(xml, r.left);
            xml += ' ';
            AppendNumber(xml, r.top);
            xml += ' ';
            AppendNumber(xml, r.right);
            xml += ' ';
            AppendNumber(xml, r.bottom);
            xml += "\"/>";
            return true;
        }
        if (shape->QueryInterface(IID_YOSPolygonShape, polygon.Receive()))
        {
            // Asks for the count first, then for the points. A polygon without points is written
            // without the P attribute.
            std::vector<YOSPOINT> points(polygon->GetPoints(nullptr, 0, 0));
            if (!points.empty())
            {
                polygon->GetPoints(points.data(), uint32_t(points.size()), 0);
                xml += " P=\"";
                for (size_t i = 0; i < points.size(); ++i)
                {
                    if (i != 0)
                        xml += ' ';
                    AppendNumber(xml, points[i].x);
                    xml += ' ';
                    AppendNumber(xml, points[i].y);
                }
                xml += '"';
            }
            xml += "/>";
            return true;
        }
        if (shape->QueryInterface(IID_YOSComplexShape, complex.Receive()))
        {
            xml += '>';
            YDKPtr<YOSArray> members;
            if (complex->GetShapes(&members) && !members.IsNull())
                for (uint32_t i = 0; i < members->GetCount(); ++i)
                {
                    YOSInterface* item = nullptr; // borrowed
                    YDKPtr<YOSShape> member;
                    members->GetAt(i, &item);
                    // A nested _Shape that failed has set m_nCode, and that code is kept. If the
                    // member was null or not a shape, no code is set yet and the generic one is
                    // given here.
                    if (item == nullptr || !item->QueryInterface(IID_YOSShape, member.Receive()) ||
                        !_Shape(xml, member, depth + 1))
                        return m_nCode != YOM_SERIALIZER_OK ? false : _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
                }
            xml += "</SHAPE>";
            return true;
        }
        return _Fail(YOM_SERIALIZER_NOT_SUPPORTED);
    }

    YOSZipFileIO* m_pZip;
    ImageCodec& m_codec;
    YDKPtr<YOSZipEntryOptions> m_options;
    // Means something only after a method has returned false; Write returns YOM_SERIALIZER_OK by
    // itself at its end.
    uint32_t m_nCode = YOM_SERIALIZER_OK;
    uint32_t m_nValueDepth = 0; // inside metadata object values
    // Counts through the whole lesson and numbers the folders under "attachments/", so it must not
    // restart with a page.
    uint32_t m_nAttachments = 0;
    std::string m_bin; // the points of the entry being built
    // Images by object (once per lesson), the names written, and those the
    // page being built adds.
    std::map<YGSImage*, std::wstring> m_sources;
    // Holds image and media names together. Their prefixes, "images/" and "media/", keep the two
    // from meeting.
    std::set<std::wstring> m_written;
    std::vector<std::pair<std::wstring, std::string>> m_images;
};
} // namespace

// Each lesson gets a fresh writer, because the sets of written names and the attachment numbers
// are valid for one archive only. The zip is neither opened nor closed here; that remains with the
// caller.
uint32_t WriteLesson(YOSZipFileIO* zip, const SaveSource& source, ImageCodec& codec, Progress& progress)
{
    LessonWriter writer(zip, codec);
    return writer.Write(source, progress);
}
} // namespace yomink
