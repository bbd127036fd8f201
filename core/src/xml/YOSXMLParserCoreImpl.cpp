/*
 * Runs XML input through expat and hands its events, with their text turned into wide strings, to
 * a callback. A run object lives for one parse: making it sends the start event and sets up the
 * parser, and destroying it frees the parser and sends the end event. Between the two, a feed
 * function pushes a stream or a byte block into expat, which calls the run's static handlers. The
 * feed functions and the parser creation are independent of the run, so they also work with a
 * parser that has other handlers.
 */
#include "YOSXMLParserCoreImpl.h"

#include <expat.h>

#include <climits>
#include <vector>

#include "YOSDocumentText.h"
#include "YOSIO.h"

namespace
{
// Streams are read in pieces of at most this size, which keeps expat's
// buffer small beside the tree it builds.
constexpr uint32_t kYOSXMLMaxChunk = 256u * 1024;

// One expat parser and the conversions of its events to wide text. External
// entities are never fetched: no external-entity handler is set, and expat's
// amplification limits stay at their defaults.
class YOSXMLExpatRun
{
public:
    // The start event goes out before the parser exists, so it is sent even when creation fails.
    // Parser() is then null, and the caller has to check it before feeding.
    explicit YOSXMLExpatRun(YOSXMLParserCallback* callback) : m_pCallback(callback)
    {
        m_pCallback->OnStartDocument();
        m_parser = YOSXMLCreateExpat();
        if (m_parser == nullptr)
            return;
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &YOSXMLExpatRun::_StartElement, &YOSXMLExpatRun::_EndElement);
        XML_SetCharacterDataHandler(m_parser, &YOSXMLExpatRun::_CharacterData);
        XML_SetCdataSectionHandler(m_parser, &YOSXMLExpatRun::_StartCDATA, &YOSXMLExpatRun::_EndCDATA);
        XML_SetProcessingInstructionHandler(m_parser, &YOSXMLExpatRun::_ProcessingInstruction);
        XML_SetNotationDeclHandler(m_parser, &YOSXMLExpatRun::_NotationDecl);
        XML_SetUnparsedEntityDeclHandler(m_parser, &YOSXMLExpatRun::_UnparsedEntityDecl);
        XML_SetCommentHandler(m_parser, &YOSXMLExpatRun::_Comment);
    }
    ~YOSXMLExpatRun()
    {
        if (m_parser != nullptr)
            XML_ParserFree(m_parser);
        // Pairs with the start event on every way out, a failed creation or a parse error
        // included.
        m_pCallback->OnEndDocument();
    }
    // The object owns the parser, and expat holds its address as user data, so a copy would free
    // the parser twice.
    YOSXMLExpatRun(const YOSXMLExpatRun&) = delete;
    YOSXMLExpatRun& operator=(const YOSXMLExpatRun&) = delete;

    XML_Parser Parser() const { return m_parser; }
    bool CanContinue() const { return m_pCallback->CanContinue() != 0; }

private:
    static YOSXMLExpatRun* _Run(void* data) { return static_cast<YOSXMLExpatRun*>(data); }

    // Expat hands out well-formed UTF-8 only.
    static const wchar_t* _Wide(const char* text, size_t length, std::wstring& into)
    {
        // A missing text stays null, so the callback can tell an absent system id or public id
        // from an empty one.
        if (text == nullptr)
            return nullptr;
        if (!YOSDecodeUTF8(text, length, into))
            into.clear();
        return into.c_str();
    }
    static const wchar_t* _Wide(const char* text, std::wstring& into)
    {
        return text != nullptr ? _Wide(text, std::char_traits<char>::length(text), into) : nullptr;
    }

    static void XMLCALL _StartElement(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        YOSXMLExpatRun* run = _Run(data);
        // Expat goes on delivering events from the piece it is working on after the callback wants
        // to stop, so the handlers ask first and drop the rest.
        if (!run->CanContinue())
            return;
        size_t count = 0;
        while (attributes[count] != nullptr)
            count += 2;
        // Grown before any pointer is taken, because a resize may move the strings and leave
        // earlier pointers dangling. It never shrinks: an element with fewer attributes uses just
        // the first count entries.
        if (run->m_attributes.size() < count)
            run->m_attributes.resize(count);
        run->m_pointers.clear();
        for (size_t i = 0; i < count; ++i)
            run->m_pointers.push_back(_Wide(attributes[i], run->m_attributes[i]));
        // The list ends with a null pair: two attributes give four pointers and then two nulls.
        run->m_pointers.push_back(nullptr);
        run->m_pointers.push_back(nullptr);
        run->m_pCallback->OnStartElement(_Wide(name, run->m_text), run->m_pointers.data());
    }
    static void XMLCALL _EndElement(void* data, const XML_Char* name)
    {
        YOSXMLExpatRun* run = _Run(data);
        if (run->CanContinue())
            run->m_pCallback->OnEndElement(_Wide(name, run->m_text));
    }
    static void XMLCALL _CharacterData(void* data, const XML_Char* text, int length)
    {
        YOSXMLExpatRun* run = _Run(data);
        if (run->CanContinue())
            run->m_pCallback->OnCharacterData(_Wide(text, static_cast<size_t>(length), run->m_text),
                                              static_cast<uint32_t>(length));
    }
    static void XMLCALL _StartCDATA(void* data)
    {
        YOSXMLExpatRun* run = _Run(data);
        if (run->CanContinue())
            run->m_pCallback->OnStartCDATA();
    }
    static void XMLCALL _EndCDATA(void* data)
    {
        YOSXMLExpatRun* run = _Run(data);
        if (run->CanContinue())
            run->m_pCallback->OnEndCDATA();
    }
    static void XMLCALL _ProcessingInstruction(void* data, const XML_Char* target, const XML_Char* text)
    {
        YOSXMLExpatRun* run = _Run(data);
        // Both texts are in use during the same call, so each needs its own buffer.
        if (run->CanContinue())
            run->m_pCallback->OnProcessingInstruction(_Wide(target, run->m_text),
                                                      _Wide(text, run->m_second));
    }
    static void XMLCALL _NotationDecl(void* data, const XML_Char* name, const XML_Char*, const XML_Char* systemId,
                                      const XML_Char* publicId)
    {
        YOSXMLExpatRun* run = _Run(data);
        if (!run->CanContinue())
            return;
        std::wstring a, b;
        run->m_pCallback->OnNotationDecl(_Wide(name, run->m_text), _Wide(systemId, a), _Wide(publicId, b));
    }
    static void XMLCALL _UnparsedEntityDecl(void* data, const XML_Char* name, const XML_Char*,
                                            const XML_Char* systemId, const XML_Char* publicId,
                                            const XML_Char* notationName)
    {
        YOSXMLExpatRun* run = _Run(data);
        if (!run->CanContinue())
            return;
        std::wstring a, b, c;
        run->m_pCallback->OnUnparsedEntityDecl(_Wide(name, run->m_text), _Wide(systemId, a), _Wide(publicId, b),
                                               _Wide(notationName, c));
    }
    static void XMLCALL _Comment(void* data, const XML_Char* text)
    {
        YOSXMLExpatRun* run = _Run(data);
        if (run->CanContinue())
            run->m_pCallback->OnComment(_Wide(text, run->m_text));
    }

    YOSXMLParserCallback* m_pCallback;
    XML_Parser m_parser = nullptr;
    // These buffers are reused from event to event, so a pointer given to the callback holds only
    // until a later event overwrites it.
    std::wstring m_text;
    std::wstring m_second;
    std::vector<std::wstring> m_attributes;
    std::vector<const wchar_t*> m_pointers;
};
} // namespace

YOSBOOL YOSXMLParserCoreImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSXMLParser>(this, id, out);
}

YOSBOOL YOSXMLParserCoreImpl::Parse(YOSXMLParserCallback* callback, YOSIO* stream)
{
    if (callback == nullptr)
        return 0;
    // The result is worked out before the run is destroyed, so the end event reaches the callback
    // after parsing but before the caller sees the result.
    YOSXMLExpatRun run(callback);
    if (run.Parser() == nullptr)
        return 0;
    return YOSXMLFeedStream(run.Parser(), stream, [&run] { return run.CanContinue(); });
}

YOSBOOL YOSXMLParserCoreImpl::ParseBytes(YOSXMLParserCallback* callback, const void* bytes, size_t size)
{
    if (callback == nullptr)
        return 0;
    YOSXMLExpatRun run(callback);
    if (run.Parser() == nullptr)
        return 0;
    return YOSXMLFeedBytes(run.Parser(), bytes, size, [&run] { return run.CanContinue(); });
}

// The caller owns the parser and frees it with XML_ParserFree. Namespaces are not processed, so
// prefixed names arrive as written.
XML_Parser YOSXMLCreateExpat()
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    // Expat accepts this setting only before the first bytes are parsed.
    if (parser != nullptr)
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_ALWAYS);
    return parser;
}

namespace
{
// Tells expat that the input has ended. Errors it reports only now (such as
// a missing document element) do not count: the caller decides by what was
// built.
void YOSXMLFinish(XML_Parser parser)
{
    // Handlers may still be called from here, so whatever they use must be alive.
    XML_Parse(parser, nullptr, 0, 1);
}
} // namespace

// Reads from the stream's current position. Answers 0 for an empty stream, a read failure or
// malformed input, and 1 at the end of the input or when canContinue stops it.
YOSBOOL YOSXMLFeedStream(XML_Parser parser, YOSIO* stream, const std::function<bool()>& canContinue)
{
    if (stream == nullptr)
        return 0;
    uint32_t size = 0;
    if (!stream->GetSize(&size) || size == 0)
        return 0;
    uint32_t chunk = size < kYOSXMLMaxChunk ? size : kYOSXMLMaxChunk;
    // What is left to read when the position is known: once it is read, the
    // run ends without asking expat for another buffer of the full size.
    uint32_t position = 0;
    // With a size of 600 KiB read from position 0, the pieces are 256, 256 and 88 KiB. UINT32_MAX
    // marks an unknown rest.
    uint32_t left = stream->GetPosition(&position) && position <= size ? size - position : UINT32_MAX;
    uint64_t fed = 0;
    for (;;)
    {
        void* buffer = XML_GetBuffer(parser, static_cast<int>(chunk));
        if (buffer == nullptr)
            return 0;
        uint32_t count = 0;
        if (!stream->Read(buffer, 1, chunk, &count))
        {
            YOSXMLFinish(parser);
            return stream->GetLastError() == YOS_IO_ERROR_END ? 1 : 0;
        }
        // The buffer has room for chunk bytes only, so a larger count cannot be passed on.
        if (count > chunk)
            return 0;
        if (XML_ParseBuffer(parser, static_cast<int>(count), 0) == XML_STATUS_ERROR)
            return 0;
        // Stopping early counts as success. Expat is not told of an end, so no further events
        // follow.
        if (!canContinue())
            return 1;
        // Stops at zero instead of wrapping when the stream yields more than its size promised.
        if (left != UINT32_MAX)
            left -= count < left ? count : left;
        // A short read is taken as the end, so the stream has to fill each request until its data
        // runs out.
        if (count < chunk || left == 0)
        {
            YOSXMLFinish(parser);
            return 1;
        }
        // Expat scans a token it has not seen the end of (a long attribute
        // value, comment or processing instruction) from its start again
        // with every piece: the next piece is as long as what it holds back,
        // so that the scans add up to twice the token, not its square.
        fed += count;
        const XML_Index at = XML_GetCurrentByteIndex(parser);
        // With 262144 bytes fed and an unfinished token starting at 62144, 200000 are held, more
        // than half the maximum, so the next piece is 200000. If the token is still open then,
        // 400000 are held and the piece doubles. An index of -1 means no position and counts as
        // nothing held.
        const uint64_t held = at >= 0 && uint64_t(at) <= fed ? fed - uint64_t(at) : 0;
        uint64_t next = held > kYOSXMLMaxChunk / 2 ? held : kYOSXMLMaxChunk;
        if (next > left)
            next = left;
        // XML_GetBuffer takes an int and needs room for the held bytes beside the new ones.
        if (next > uint64_t(INT_MAX) / 2)
            next = uint64_t(INT_MAX) / 2;
        chunk = static_cast<uint32_t>(next);
    }
}

// The block goes in as one piece, so its size must fit expat's int length.
YOSBOOL YOSXMLFeedBytes(XML_Parser parser, const void* bytes, size_t size, const std::function<bool()>& canContinue)
{
    if (size == 0 || size > INT_MAX)
        return 0;
    if (XML_Parse(parser, static_cast<const char*>(bytes), static_cast<int>(size), 0) == XML_STATUS_ERROR)
        return 0;
    // The end is told separately so that its errors do not change the result: an element left open
    // still gives 1, while a mismatched end tag has already given 0 above.
    if (canContinue())
        YOSXMLFinish(parser);
    return 1;
}

bool YOSXMLExpatAcceptsName(const std::wstring& name)
{
    // The byte order mark, stored in the machine's own order, tells expat that the text is UTF-16
    // and which byte comes first.
    std::u16string text(1, u'\xFEFF');
    text += u'<';
    for (wchar_t ch : name)
        YOSAppendUTF16(text, ch);
    text += u"/>";
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr)
        return false;
    // The length is in bytes, two for each unit. Unlike in the feeds, this piece is marked final,
    // so errors found at the end count too.
    const bool accepted = XML_Parse(parser, reinterpret_cast<const char*>(text.data()),
                                    static_cast<int>(text.size() * sizeof(char16_t)), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return accepted;
}
