#include "YOSJSONSerializerImpl.h"

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "YOSDocumentText.h"
#include "YOSIO.h"
#include "YOSJSONNodes.h"

namespace
{
// Bytes asked from a stream at a time when its end is known. Streams whose
// size or position cannot be told are read byte by byte, so that nothing
// past the text is taken from them.
constexpr uint32_t kYOSJSONChunk = 64 * 1024;

// RapidJSON's input stream over a core stream. Tell is one past the byte
// under examination (the look-ahead), or the end of the text; a 0 byte ends
// the text. After reading ahead, the stream is put back where byte-by-byte
// reading would have left it.
class YOSJSONInputStream
{
public:
    typedef char Ch;

    explicit YOSJSONInputStream(YOSIO* stream) : m_pStream(stream)
    {
        if (m_pStream == nullptr)
        {
            m_bEnd = true;
            return;
        }
        m_pStream->Retain();
        uint32_t position = 0;
        uint32_t size = 0;
        const bool positionKnown = m_pStream->GetPosition(&position) != 0;
        if (positionKnown)
            m_nBase = position;
        if (positionKnown && m_pStream->GetSize(&size) && size >= position)
        {
            m_bEndKnown = true;
            m_nRemaining = size - position;
        }
        m_buffer.resize(m_bEndKnown && m_nRemaining > 1 ? (m_nRemaining < kYOSJSONChunk ? m_nRemaining : kYOSJSONChunk)
                                                         : 1);
        _Fill();
    }
    ~YOSJSONInputStream()
    {
        if (m_pStream == nullptr)
            return;
        if (m_bEndKnown)
            m_pStream->SetPosition(static_cast<uint32_t>(Tell()));
        m_pStream->Release();
    }
    YOSJSONInputStream(const YOSJSONInputStream&) = delete;
    YOSJSONInputStream& operator=(const YOSJSONInputStream&) = delete;

    Ch Peek() const { return m_cLook; }
    Ch Take()
    {
        const Ch c = m_cLook;
        m_history[m_nTaken++ & 15] = c;
        if (++m_nIndex < m_nLength)
            m_cLook = m_buffer[m_nIndex];
        else
            _Fill();
        return c;
    }
    size_t Tell() const { return m_bEnd ? m_nBase : m_nBase + m_nIndex + 1; }

    // Never written to.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

    // The byte taken `back` bytes ago (1 = the last one); 0 when unknown.
    Ch Taken(size_t back) const { return back <= 16 && back <= m_nTaken ? m_history[(m_nTaken - back) & 15] : 0; }

private:
    void _Fill()
    {
        m_nBase += m_nLength;
        m_nIndex = 0;
        m_nLength = 0;
        m_cLook = 0;
        uint32_t wanted = static_cast<uint32_t>(m_buffer.size());
        if (m_bEndKnown && m_nRemaining < wanted)
            wanted = m_nRemaining;
        uint32_t count = 0;
        if (wanted == 0 || !m_pStream->Read(m_buffer.data(), 1, wanted, &count) || count == 0 || count > wanted)
        {
            m_bEnd = true;
            return;
        }
        m_nLength = count;
        if (m_bEndKnown)
            m_nRemaining -= count;
        m_cLook = m_buffer[0];
    }

    YOSIO* m_pStream;
    std::vector<Ch> m_buffer;
    size_t m_nBase = 0;
    uint32_t m_nIndex = 0;
    uint32_t m_nLength = 0;
    uint32_t m_nRemaining = 0;
    bool m_bEndKnown = false;
    bool m_bEnd = false;
    Ch m_cLook = 0;
    Ch m_history[16] = {};
    size_t m_nTaken = 0;
};

// True when the number lies below 1 in magnitude (its first significant digit
// stands after the point once the exponent is applied).
bool YOSJSONBelowOne(const char* text, const char* end)
{
    long digits = 0;
    long pointAt = -1;
    long firstSignificant = -1;
    const char* p = text;
    for (; p != end && *p != 'e' && *p != 'E'; ++p)
    {
        if (*p == '.')
            pointAt = digits;
        else if (*p >= '0' && *p <= '9')
        {
            if (firstSignificant < 0 && *p != '0')
                firstSignificant = digits;
            ++digits;
        }
    }
    if (firstSignificant < 0)
        return true;
    if (pointAt < 0)
        pointAt = digits;
    long exponent = 0;
    bool minus = false;
    for (; p != end; ++p)
    {
        if (*p == '-')
            minus = true;
        else if (*p >= '0' && *p <= '9' && exponent < 100000)
            exponent = exponent * 10 + (*p - '0');
    }
    return pointAt - firstSignificant - 1 + (minus ? -exponent : exponent) < 0;
}

const wchar_t kYOSJSONBadEncoding[] = L"Invalid encoding in string.";
const wchar_t kYOSJSONTooBig[] = L"Number too big to store in double";
const wchar_t kYOSJSONTooDeep[] = L"Arrays and objects nest too deep";

template <class T> T YOSJSONPayloadAs(uint64_t payload)
{
    T value;
    std::memcpy(&value, &payload, sizeof(T));
    return value;
}

// An integer of the text: of kind `small` when it fits in `Small`, else of
// kind `wide`; false when it does not fit in `Wide`.
template <class Wide, class Small>
bool YOSJSONReadInteger(const char* text, const char* end, uint32_t small, uint32_t wide, uint32_t& kind,
                        uint64_t& payload)
{
    Wide value = 0;
    if (std::from_chars(text, end, value).ec != std::errc())
        return false;
    if (static_cast<Wide>(static_cast<Small>(value)) == value)
    {
        kind = small;
        payload = YOSJSONValueImpl::PayloadOf(static_cast<Small>(value));
    }
    else
    {
        kind = wide;
        payload = YOSJSONValueImpl::PayloadOf(value);
    }
    return true;
}

// A number as the reader hands it out, as text whose grammar it has checked.
// Integers go to the smallest of the four kinds that holds them; the rest
// become the nearest double. A value beyond the doubles is refused (the
// answer is why); one below the smallest double is 0.
const wchar_t* YOSJSONReadNumber(const char* text, size_t length, uint32_t& kind, uint64_t& payload)
{
    const char* end = text + length;
    const bool negative = length != 0 && text[0] == '-';
    if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end &&
        (negative ? YOSJSONReadInteger<int64_t, int32_t>(text, end, YOS_JSON_INT, YOS_JSON_INT64, kind, payload)
                  : YOSJSONReadInteger<uint64_t, uint32_t>(text, end, YOS_JSON_UINT, YOS_JSON_UINT64, kind, payload)))
        return nullptr;
    double value = 0;
    const std::from_chars_result result = std::from_chars(text, end, value);
    if (result.ec == std::errc::result_out_of_range)
    {
        if (!YOSJSONBelowOne(text, end))
            return kYOSJSONTooBig;
        value = negative ? -0.0 : 0.0;
    }
    else if (result.ec != std::errc() || !std::isfinite(value))
        return kYOSJSONTooBig;
    kind = YOS_JSON_DOUBLE;
    payload = YOSJSONValueImpl::PayloadOf(value);
    return nullptr;
}

// Forwards the reader's events to a callback, converting strings to wide
// text. Refuses text that is not UTF-8 (also a lone surrogate escape), a
// number beyond the doubles, and nesting beyond the depth bound.
class YOSJSONSAXHandler
{
public:
    explicit YOSJSONSAXHandler(YOSJSONParserCallback* callback) : m_pCallback(callback) {}

    bool Null()
    {
        m_pCallback->OnNull();
        return true;
    }
    bool Bool(bool value)
    {
        m_pCallback->OnBool(value ? 1 : 0);
        return true;
    }
    // Numbers arrive as text (RawNumber); the reader wants these all the same.
    bool Int(int value)
    {
        m_pCallback->OnInt(value);
        return true;
    }
    bool Uint(unsigned value)
    {
        m_pCallback->OnUInt(value);
        return true;
    }
    bool Int64(int64_t value)
    {
        m_pCallback->OnInt64(value);
        return true;
    }
    bool Uint64(uint64_t value)
    {
        m_pCallback->OnUInt64(value);
        return true;
    }
    bool Double(double value)
    {
        m_pCallback->OnDouble(value);
        return true;
    }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        uint32_t kind = 0;
        uint64_t payload = 0;
        const wchar_t* refused = YOSJSONReadNumber(text, length, kind, payload);
        if (refused != nullptr)
            return _Stop(refused);
        switch (kind)
        {
        case YOS_JSON_INT:
            m_pCallback->OnInt(YOSJSONPayloadAs<int32_t>(payload));
            break;
        case YOS_JSON_UINT:
            m_pCallback->OnUInt(YOSJSONPayloadAs<uint32_t>(payload));
            break;
        case YOS_JSON_INT64:
            m_pCallback->OnInt64(YOSJSONPayloadAs<int64_t>(payload));
            break;
        case YOS_JSON_UINT64:
            m_pCallback->OnUInt64(YOSJSONPayloadAs<uint64_t>(payload));
            break;
        default:
            m_pCallback->OnDouble(YOSJSONPayloadAs<double>(payload));
            break;
        }
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        if (!YOSDecodeUTF8(text, length, m_text))
            return _Stop(kYOSJSONBadEncoding);
        // A decoded \u0000 ends the text there.
        m_pCallback->OnString(m_text.c_str());
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return String(text, length, copy); }
    bool StartObject()
    {
        if (++m_nDepth > YOS_DOCUMENT_MAX_DEPTH)
            return _Stop(kYOSJSONTooDeep);
        m_pCallback->OnStartObject();
        return true;
    }
    bool EndObject(rapidjson::SizeType)
    {
        --m_nDepth;
        m_pCallback->OnEndObject();
        return true;
    }
    bool StartArray()
    {
        if (++m_nDepth > YOS_DOCUMENT_MAX_DEPTH)
            return _Stop(kYOSJSONTooDeep);
        m_pCallback->OnStartArray();
        return true;
    }
    bool EndArray(rapidjson::SizeType)
    {
        --m_nDepth;
        m_pCallback->OnEndArray();
        return true;
    }

    // Why the handler stopped the reader.
    const wchar_t* StopReason() const { return m_pStopReason; }

private:
    bool _Stop(const wchar_t* reason)
    {
        m_pStopReason = reason;
        return false;
    }

    YOSJSONParserCallback* m_pCallback;
    uint32_t m_nDepth = 0;
    const wchar_t* m_pStopReason = L"Terminate parsing due to Handler error.";
    std::wstring m_text;
};

bool YOSJSONIsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The \uXXXX escape that ended `back` bytes ago; -1 when there is none.
long YOSJSONEscapeTaken(const YOSJSONInputStream& in, size_t back)
{
    if (in.Taken(back + 5) != '\\' || in.Taken(back + 4) != 'u')
        return -1;
    long value = 0;
    for (size_t i = back + 3; i + 1 > back; --i)
    {
        const char c = in.Taken(i);
        if (!YOSJSONIsHex(c))
            return -1;
        value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

// The error texts of the reader's codes; where one code covers several
// texts, the bytes last taken tell them apart.
template <class Handler>
const wchar_t* YOSJSONErrorText(rapidjson::ParseErrorCode code, const YOSJSONInputStream& in, const Handler& handler)
{
    switch (code)
    {
    case rapidjson::kParseErrorDocumentEmpty:
        return L"Text only contains white space(s)";
    case rapidjson::kParseErrorDocumentRootNotSingular:
        return L"Nothing should follow the root object or array.";
    case rapidjson::kParseErrorValueInvalid:
    {
        // A literal that went wrong has taken its first letters.
        const char last = in.Taken(1);
        const bool inLiteral = last != 0 && std::char_traits<char>::find("nultrefas", 9, last) != nullptr;
        return inLiteral ? L"Invalid value" : L"Expect a value here.";
    }
    case rapidjson::kParseErrorObjectMissName:
        return L"Name of an object member must be a string";
    case rapidjson::kParseErrorObjectMissColon:
        return L"There must be a colon after the name of object member";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
        return L"Must be a comma or '}' after an object member";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
        return L"Must be a comma or ']' after an array element.";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
        return L"Incorrect hex digit after \\u escape";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
    {
        const long first = YOSJSONEscapeTaken(in, 7);
        const bool secondRead = first >= 0xD800 && first <= 0xDBFF && YOSJSONEscapeTaken(in, 1) >= 0;
        return secondRead ? L"The second \\u in surrogate pair is invalid"
                          : L"Missing the second \\u in surrogate pair";
    }
    case rapidjson::kParseErrorStringEscapeInvalid:
    {
        // An odd run of reverse solidi ends in an escape still open.
        size_t run = 0;
        while (run < 16 && in.Taken(run + 1) == '\\')
            ++run;
        return run % 2 == 1 ? L"Unknown escape character" : L"Incorrect unescaped character in string";
    }
    case rapidjson::kParseErrorStringMissQuotationMark:
        return L"lacks ending quotation before the end of string";
    case rapidjson::kParseErrorStringInvalidEncoding:
        return kYOSJSONBadEncoding;
    case rapidjson::kParseErrorNumberTooBig:
        return kYOSJSONTooBig;
    case rapidjson::kParseErrorNumberMissFraction:
        return L"At least one digit in fraction part";
    case rapidjson::kParseErrorNumberMissExponent:
        return L"At least one digit in exponent";
    case rapidjson::kParseErrorTermination:
        return handler.StopReason();
    default:
        return L"Unspecific syntax error.";
    }
}

} // namespace

// Builds a tree straight from the reader's events, in a region of its own:
// texts stay the UTF-8 the reader found, names come from a pool, and the
// children of each open container wait on one stack until it ends, when
// they move into one array of the region. Refuses text that is not UTF-8
// (also a lone surrogate escape), a number beyond the doubles, and nesting
// beyond the depth bound; a decoded \u0000 ends its text there.
class YOSJSONTreeBuilder
{
public:
    YOSJSONTreeBuilder() : m_pArena(YOSDocumentArena::Create()) {}
    ~YOSJSONTreeBuilder()
    {
        std::vector<YOSJSONNode*> left;
        for (const Child& child : m_children)
            left.push_back(child.node);
        if (m_pRoot != nullptr)
            left.push_back(m_pRoot);
        YOSJSONReleaseAll(left);
        m_pArena->Seal();
    }
    YOSJSONTreeBuilder(const YOSJSONTreeBuilder&) = delete;
    YOSJSONTreeBuilder& operator=(const YOSJSONTreeBuilder&) = delete;

    // The root with a reference for the caller.
    YOSJSONNode* TakeRoot()
    {
        YOSJSONNode* root = m_pRoot;
        m_pRoot = nullptr;
        return root;
    }
    const wchar_t* StopReason() const { return m_pStopReason; }

    bool Null() { return _Add(_Value(YOS_JSON_NULL, 0)); }
    bool Bool(bool value) { return _Add(_Value(YOS_JSON_BOOL, YOSJSONValueImpl::PayloadOf<YOSBOOL>(value ? 1 : 0))); }
    // Numbers arrive as text (RawNumber); the reader wants these all the same.
    bool Int(int value) { return _Add(_Value(YOS_JSON_INT, YOSJSONValueImpl::PayloadOf<int32_t>(value))); }
    bool Uint(unsigned value) { return _Add(_Value(YOS_JSON_UINT, YOSJSONValueImpl::PayloadOf<uint32_t>(value))); }
    bool Int64(int64_t value) { return _Add(_Value(YOS_JSON_INT64, YOSJSONValueImpl::PayloadOf(value))); }
    bool Uint64(uint64_t value) { return _Add(_Value(YOS_JSON_UINT64, YOSJSONValueImpl::PayloadOf(value))); }
    bool Double(double value) { return _Add(_Value(YOS_JSON_DOUBLE, YOSJSONValueImpl::PayloadOf(value))); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        uint32_t kind = 0;
        uint64_t payload = 0;
        const wchar_t* refused = YOSJSONReadNumber(text, length, kind, payload);
        if (refused != nullptr)
            return _Stop(refused);
        return _Add(_Value(kind, payload));
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        size_t kept = 0;
        if (!_Text(text, length, kept))
            return false;
        YOSJSONValueImpl* value = m_pArena->MakeNode<YOSJSONValueImpl>(YOSNodeText::FromUTF8(m_pArena, text, kept));
        value->m_bInRegion = true;
        return _Add(value);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        size_t kept = 0;
        if (!_Text(text, length, kept))
            return false;
        m_pName = m_names.Intern(m_pArena, text, kept);
        return true;
    }
    bool StartObject() { return _Open(true); }
    bool StartArray() { return _Open(false); }
    bool EndObject(rapidjson::SizeType)
    {
        const Open open = m_open.back();
        m_open.pop_back();
        Child* first = m_children.data() + open.firstChild;
        Child* last = m_children.data() + m_children.size();
        // In name order, and of equal names the last one, as SetMember
        // would leave them; the others go now.
        if (last - first > 1)
        {
            if (last - first <= 16)
            {
                for (Child* i = first + 1; i != last; ++i)
                    for (Child* j = i; j != first && j[-1].name->Compare(*j->name) > 0; --j)
                        std::swap(j[-1], j[0]);
            }
            else
                std::stable_sort(first, last, [](const Child& a, const Child& b) { return a.name->Compare(*b.name) < 0; });
        }
        const size_t count = static_cast<size_t>(last - first);
        YOSJSONMember* members = m_pArena->AllocateArray<YOSJSONMember>(count);
        size_t kept = 0;
        std::vector<YOSJSONNode*> dropped;
        for (Child* child = first; child != last; ++child)
        {
            if (child + 1 != last && child[1].name->Compare(*child->name) == 0)
            {
                dropped.push_back(child->node);
                continue;
            }
            members[kept++] = {child->name, child->node};
        }
        YOSJSONReleaseAll(dropped);
        m_children.resize(open.firstChild);
        YOSJSONObjectImpl* object = m_pArena->MakeNode<YOSJSONObjectImpl>();
        object->m_bInRegion = true;
        object->m_members.Lend(members, kept);
        m_pName = open.name;
        return _Add(object);
    }
    bool EndArray(rapidjson::SizeType)
    {
        const Open open = m_open.back();
        m_open.pop_back();
        const size_t count = m_children.size() - open.firstChild;
        YOSJSONNode** items = m_pArena->AllocateArray<YOSJSONNode*>(count);
        for (size_t i = 0; i < count; ++i)
            items[i] = m_children[open.firstChild + i].node;
        m_children.resize(open.firstChild);
        YOSJSONArrayImpl* array = m_pArena->MakeNode<YOSJSONArrayImpl>();
        array->m_bInRegion = true;
        array->m_items.Lend(items, count);
        m_pName = open.name;
        return _Add(array);
    }

private:
    // A child waiting for its container to end, with its name in an object.
    struct Child
    {
        const YOSNodeText* name;
        YOSJSONNode* node;
    };
    // An open container: where its children start, and its own name.
    struct Open
    {
        size_t firstChild;
        const YOSNodeText* name;
    };

    bool _Stop(const wchar_t* reason)
    {
        m_pStopReason = reason;
        return false;
    }
    // Checks a text; `kept` is its length up to a decoded \u0000.
    bool _Text(const char* text, size_t length, size_t& kept)
    {
        if (!YOSCheckUTF8(text, length))
            return _Stop(kYOSJSONBadEncoding);
        const void* nul = std::memchr(text, 0, length);
        kept = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : length;
        return true;
    }
    YOSJSONValueImpl* _Value(uint32_t kind, uint64_t payload)
    {
        YOSJSONValueImpl* value = m_pArena->MakeNode<YOSJSONValueImpl>(kind, payload);
        value->m_bInRegion = true;
        return value;
    }
    bool _Open(bool)
    {
        if (m_open.size() >= YOS_DOCUMENT_MAX_DEPTH)
            return _Stop(kYOSJSONTooDeep);
        m_open.push_back({m_children.size(), m_pName});
        m_pName = nullptr;
        return true;
    }
    // Hands a new node (count 1) to the innermost open container, or makes
    // it the root.
    bool _Add(YOSJSONNode* node)
    {
        if (m_open.empty())
            m_pRoot = node;
        else
            m_children.push_back({m_pName, node});
        m_pName = nullptr;
        return true;
    }

    YOSDocumentArena* m_pArena;
    YOSNodeNamePool m_names;
    std::vector<Child> m_children;
    std::vector<Open> m_open;
    const YOSNodeText* m_pName = nullptr;
    YOSJSONNode* m_pRoot = nullptr;
    const wchar_t* m_pStopReason = L"Terminate parsing due to Handler error.";
};

namespace
{
// Reads one object or array from the stream into the handler; the error,
// and where it was found, when the text is not read whole.
template <class Handler> const wchar_t* YOSJSONRead(YOSIO* stream, Handler& handler, size_t& position)
{
    YOSJSONInputStream in(stream);
    const wchar_t* error = nullptr;
    position = 0;

    // The root is an object or an array.
    while (in.Peek() == ' ' || in.Peek() == '\t' || in.Peek() == '\n' || in.Peek() == '\r')
        in.Take();
    if (in.Peek() == 0)
        error = L"Text only contains white space(s)";
    else if (in.Peek() != '{' && in.Peek() != '[')
        error = L"Expect either an object or array at root";
    if (error != nullptr)
        position = in.Tell();
    else
    {
        // Iterative: nesting must not grow the machine stack. Numbers as text:
        // they are converted here, exactly (the reader's own full-precision
        // conversion answers nonsense for values beyond the doubles). Strings
        // must be UTF-8.
        constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                                    rapidjson::kParseValidateEncodingFlag;
        rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>> reader;
        const rapidjson::ParseResult result = reader.Parse<kFlags>(in, handler);
        if (result.IsError())
        {
            error = YOSJSONErrorText(result.Code(), in, handler);
            position = result.Offset();
        }
    }
    return error;
}
} // namespace

YOSBOOL YOSJSONSerializerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSJSONSerializer>(this, id, out);
}

YOSBOOL YOSJSONSerializerImpl::Parse(YOSIO* stream, YOSJSONParserCallback* callback)
{
    if (callback == nullptr)
        return 0;
    YOSJSONSAXHandler handler(callback);
    size_t position = 0;
    const wchar_t* error = YOSJSONRead(stream, handler, position);
    if (error == nullptr)
        return 1;
    YOS_LOG(YOS_LOG_ERROR, this, L"JSON Parser failed: Error = %ls, Line = %d", error, static_cast<int>(position));
    return 0;
}

YOSBOOL YOSJSONSerializerImpl::Parse(YOSIO* stream, YOSJSONTreeBuilder& builder)
{
    size_t position = 0;
    const wchar_t* error = YOSJSONRead(stream, builder, position);
    if (error == nullptr)
        return 1;
    YOS_LOG(YOS_LOG_ERROR, this, L"JSON Parser failed: Error = %ls, Line = %d", error, static_cast<int>(position));
    return 0;
}

YOSBOOL YOSJSONSerializerImpl::Load(YOSIO* stream, YOSJSONNode** out)
{
    if (out == nullptr)
        return 0;
    YOSJSONTreeBuilder builder;
    if (!Parse(stream, builder))
        return 0;
    YOSJSONNode* root = builder.TakeRoot();
    if (root == nullptr)
        return 0;
    *out = root;
    return 1;
}

YOSBOOL YOSJSONSerializerImpl::Save(YOSJSONNode* node, YOSIO* stream)
{
    YOSJSONNodeCoreImpl* core = YOSJSONNodeCoreImpl::From(node);
    if (core == nullptr || stream == nullptr)
        return 0;
    YOSJSONOutput out(stream);
    const bool written = YOSJSONWrite(core, out);
    const bool flushed = out.Flush();
    return written && flushed ? 1 : 0;
}
