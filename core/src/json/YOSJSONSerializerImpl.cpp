#include "YOSJSONSerializerImpl.h"

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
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
    // The reader has checked the grammar. Integers go to the smallest of the
    // four kinds that holds them; the rest become the nearest double. A value
    // beyond the doubles is refused; one below the smallest double is 0.
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        const char* end = text + length;
        const bool negative = length != 0 && text[0] == '-';
        if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end)
        {
            if (negative)
            {
                int64_t value = 0;
                if (std::from_chars(text, end, value).ec == std::errc())
                {
                    if (value >= INT32_MIN)
                        m_pCallback->OnInt(static_cast<int32_t>(value));
                    else
                        m_pCallback->OnInt64(value);
                    return true;
                }
            }
            else
            {
                uint64_t value = 0;
                if (std::from_chars(text, end, value).ec == std::errc())
                {
                    if (value <= UINT32_MAX)
                        m_pCallback->OnUInt(static_cast<uint32_t>(value));
                    else
                        m_pCallback->OnUInt64(value);
                    return true;
                }
            }
        }
        double value = 0;
        const std::from_chars_result result = std::from_chars(text, end, value);
        if (result.ec == std::errc::result_out_of_range)
        {
            if (!YOSJSONBelowOne(text, end))
                return _Stop(kYOSJSONTooBig);
            value = negative ? -0.0 : 0.0;
        }
        else if (result.ec != std::errc() || !std::isfinite(value))
            return _Stop(kYOSJSONTooBig);
        m_pCallback->OnDouble(value);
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
const wchar_t* YOSJSONErrorText(rapidjson::ParseErrorCode code, const YOSJSONInputStream& in,
                                const YOSJSONSAXHandler& handler)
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

// Builds a tree from the events: each node goes into the innermost open
// container, a member name waits for its value.
class YOSJSONDOMHandler final : public YOSJSONParserCallback
{
public:
    ~YOSJSONDOMHandler() override
    {
        if (m_pRoot != nullptr)
            m_pRoot->Release();
    }

    // The root with a reference for the caller.
    YOSJSONNode* TakeRoot()
    {
        YOSJSONNode* root = m_pRoot;
        m_pRoot = nullptr;
        return root;
    }

    void OnNull() override { _Add(new YOSJSONValueImpl(YOS_JSON_NULL, 0)); }
    void OnBool(YOSBOOL value) override
    {
        _Add(new YOSJSONValueImpl(YOS_JSON_BOOL, YOSJSONValueImpl::PayloadOf(value)));
    }
    void OnInt(int32_t value) override { _Add(new YOSJSONValueImpl(YOS_JSON_INT, YOSJSONValueImpl::PayloadOf(value))); }
    void OnUInt(uint32_t value) override
    {
        _Add(new YOSJSONValueImpl(YOS_JSON_UINT, YOSJSONValueImpl::PayloadOf(value)));
    }
    void OnInt64(int64_t value) override
    {
        _Add(new YOSJSONValueImpl(YOS_JSON_INT64, YOSJSONValueImpl::PayloadOf(value)));
    }
    void OnUInt64(uint64_t value) override
    {
        _Add(new YOSJSONValueImpl(YOS_JSON_UINT64, YOSJSONValueImpl::PayloadOf(value)));
    }
    void OnDouble(double value) override
    {
        _Add(new YOSJSONValueImpl(YOS_JSON_DOUBLE, YOSJSONValueImpl::PayloadOf(value)));
    }
    void OnString(const wchar_t* text) override
    {
        // A text inside an object where no name waits is the next name.
        if (!m_stack.empty() && m_stack.back()->GetNodeType() == YOS_JSON_OBJECT_NODE && !m_bNamePending)
        {
            m_pendingName = text;
            m_bNamePending = true;
            return;
        }
        _Add(new YOSJSONValueImpl(text));
    }
    void OnStartObject() override
    {
        YOSJSONObjectImpl* object = new YOSJSONObjectImpl();
        if (_Add(object))
            m_stack.push_back(object);
    }
    void OnEndObject() override { _Pop(); }
    void OnStartArray() override
    {
        YOSJSONArrayImpl* array = new YOSJSONArrayImpl();
        if (_Add(array))
            m_stack.push_back(array);
    }
    void OnEndArray() override { _Pop(); }

private:
    // Hands the new node (count 1) to its container; false when dropped.
    bool _Add(YOSJSONNode* node)
    {
        bool added = true;
        if (m_pRoot == nullptr)
        {
            m_pRoot = node;
            return true;
        }
        if (m_stack.empty())
            added = false;
        else if (m_stack.back()->GetNodeType() == YOS_JSON_ARRAY_NODE)
            static_cast<YOSJSONArray*>(m_stack.back())->Add(node);
        else if (m_bNamePending)
        {
            static_cast<YOSJSONObject*>(m_stack.back())->SetMember(m_pendingName.c_str(), node);
            m_bNamePending = false;
        }
        else
        {
            YOS_LOG(YOS_LOG_ERROR, this, L"Error parsing json: Expected a string key.");
            added = false;
        }
        node->Release();
        return added;
    }
    void _Pop()
    {
        if (!m_stack.empty())
            m_stack.pop_back();
    }

    YOSJSONNode* m_pRoot = nullptr;
    std::wstring m_pendingName;
    bool m_bNamePending = false;
    // The open containers, innermost last; the tree holds them.
    std::vector<YOSJSONNode*> m_stack;
};
} // namespace

YOSBOOL YOSJSONSerializerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSJSONSerializer>(this, id, out);
}

YOSBOOL YOSJSONSerializerImpl::Parse(YOSIO* stream, YOSJSONParserCallback* callback)
{
    if (callback == nullptr)
        return 0;
    YOSJSONInputStream in(stream);
    YOSJSONSAXHandler handler(callback);
    const wchar_t* error = nullptr;
    size_t position = 0;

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
    if (error == nullptr)
        return 1;
    YOS_LOG(YOS_LOG_ERROR, this, L"JSON Parser failed: Error = %ls, Line = %d", error, static_cast<int>(position));
    return 0;
}

YOSBOOL YOSJSONSerializerImpl::Load(YOSIO* stream, YOSJSONNode** out)
{
    if (out == nullptr)
        return 0;
    YOSJSONDOMHandler handler;
    if (!Parse(stream, &handler))
        return 0;
    YOSJSONNode* root = handler.TakeRoot();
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
    const bool written = core->Write(out, 0);
    const bool flushed = out.Flush();
    return written && flushed ? 1 : 0;
}
