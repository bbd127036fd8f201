/*
 * Turns PDF values and objects into bytes, and packs stream data with zlib. YOMPdfOutput counts
 * what it has sent and stays failed after the first error, so callers can chain writes and stop at
 * the first false. An indirect object records its offset as it writes its header, which must
 * happen before anyone asks for it; a value that refers to such an object writes just a reference,
 * while direct objects are written in place.
 */
#include "YOMPdfObjects.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

namespace
{
const char kLineEnd[] = "\r\n";

// What deflate hands over at a time.
constexpr size_t kDeflateChunk = 64 * 1024;
} // namespace

// If the stream cannot tell its position, offsets count from 0.
YOMPdfOutput::YOMPdfOutput(YOSIO* io) : m_pIO(io)
{
    uint32_t position = 0;
    if (m_pIO == nullptr)
        m_bFailed = true;
    else if (m_pIO->GetPosition(&position))
        m_nBase = position;
}

bool YOMPdfOutput::Write(const void* data, size_t size)
{
    if (m_bFailed)
        return false;
    // The stream takes 32-bit counts, and offsets past 4 GiB would wrap.
    if (size > kYOMPdfMaxFileSize || Position() + size > kYOMPdfMaxFileSize)
    {
        m_bFailed = true;
        return false;
    }
    uint32_t written = 0;
    // A short count is a failure too, even when the call itself reports success. Nothing is sent
    // for size 0.
    if (size != 0 && (!m_pIO->Write(data, 1, static_cast<uint32_t>(size), &written) || written != size))
    {
        m_bFailed = true;
        return false;
    }
    m_nWritten += size;
    return true;
}

bool YOMPdfOutput::WriteText(std::string_view text)
{
    // Empty text is an error here, so a value left without text cannot slip into the file as a
    // gap.
    if (text.empty())
    {
        m_bFailed = true;
        return false;
    }
    return Write(text.data(), text.size());
}

bool YOMWritePdfText(YOMPdfOutput& out, std::wstring_view text)
{
    std::string bytes(text.size(), '\0');
    // One byte per character, its low eight bits: U+00E2 becomes the byte E2.
    for (size_t i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<uint32_t>(text[i]) & 0xFF);
    return out.WriteText(bytes);
}

std::string YOMPdfFixed(double value, int decimals)
{
    char text[64];
    // std::to_chars ignores the locale, so the decimal sign is a point everywhere. A number too
    // long for the 64 characters, such as 1e100, comes out as 0.
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0");
}

// ---- objects

YOSBOOL YOMPdfObject::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

bool YOMPdfObject::WriteHeader(YOMPdfOutput& out)
{
    if (IsDirect())
        return true;
    // Must come before the number is written: the table has to point at the first digit of "N 0
    // obj".
    m_nOffset = out.Position();
    m_bWritten = true;
    return out.WriteText(std::to_string(m_nNumber) + " " + std::to_string(GetGeneration()) + " obj\r\n");
}

bool YOMPdfObject::WriteFooter(YOMPdfOutput& out)
{
    return IsDirect() || out.WriteText("endobj\r\n");
}

bool YOMPdfValue::Write(YOMPdfOutput& out) const
{
    if (object.IsNull())
        return out.WriteText(text);
    if (object->IsDirect())
        return object->Write(out);
    return out.WriteText(std::to_string(object->GetNumber()) + " " + std::to_string(object->GetGeneration()) + " R");
}

void YOMPdfDictionaryObject::AddEntry(const std::string& key, YOMPdfValue value)
{
    // Meant for a key not yet present, as the key is listed without a look; SetEntry is the one
    // that replaces.
    m_keys.push_back(key);
    m_values[key] = std::move(value);
}

void YOMPdfDictionaryObject::SetEntry(const std::string& key, YOMPdfValue value)
{
    // A replaced key keeps its first place in the written order.
    if (m_values.find(key) == m_values.end())
        m_keys.push_back(key);
    m_values[key] = std::move(value);
}

YOMPdfValue YOMPdfDictionaryObject::GetEntry(const std::string& key) const
{
    const auto found = m_values.find(key);
    return found != m_values.end() ? found->second : YOMPdfValue();
}

void YOMPdfDictionaryObject::SetStream(std::vector<uint8_t> data)
{
    m_stream = std::move(data);
    m_bStream = true;
    m_bDeflated = false;
}

void YOMPdfDictionaryObject::SetDeflatedStream(std::vector<uint8_t> data)
{
    m_stream = std::move(data);
    m_bStream = true;
    m_bDeflated = true;
}

void YOMPdfDictionaryObject::ReleaseValues()
{
    // Breaks reference cycles between dictionaries. The keys stay, and _WriteEntries passes over
    // those without a value.
    m_values.clear();
}

bool YOMPdfDictionaryObject::_WriteEntries(YOMPdfOutput& out, const std::vector<uint8_t>* deflated)
{
    if (!out.WriteText("<<\r\n"))
        return false;
    for (const std::string& key : m_keys)
    {
        const auto found = m_values.find(key);
        if (found == m_values.end() || found->second.IsNull())
            continue;
        if (!out.WriteText(key) || !out.WriteText(" ") || !found->second.Write(out) || !out.WriteText(kLineEnd))
            return false;
    }
    if (deflated != nullptr &&
        (!out.WriteText("/Length " + std::to_string(deflated->size()) + kLineEnd) ||
         !out.WriteText(std::string("/Filter /FlateDecode") + kLineEnd)))
        return false;
    return out.WriteText(">>\r\n");
}

bool YOMPdfDictionaryObject::Write(YOMPdfOutput& out)
{
    if (!WriteHeader(out))
        return false;
    std::vector<uint8_t> compressed;
    const std::vector<uint8_t>* data = nullptr;
    if (m_bStream)
    {
        // Compressed before the entries go out, because /Length stands ahead of the data.
        if (!m_bDeflated && !YOMPdfCompress(m_stream, compressed))
            return false;
        data = m_bDeflated ? &m_stream : &compressed;
    }
    if (!_WriteEntries(out, data))
        return false;
    if (data != nullptr && (!out.WriteText("stream\r\n") || !out.Write(data->data(), data->size()) ||
                            !out.WriteText("\r\nendstream\r\n")))
        return false;
    return WriteFooter(out);
}

bool YOMPdfArrayObject::Write(YOMPdfOutput& out)
{
    if (!WriteHeader(out) || !out.WriteText("["))
        return false;
    bool first = true;
    for (const YOMPdfValue& item : m_items)
    {
        if (item.IsNull())
            continue;
        // The blank goes before an item, not after it, so skipped nulls leave no stray blanks:
        // null, 1, null, 2 gives [1 2].
        if ((!first && !out.WriteText(" ")) || !item.Write(out))
            return false;
        first = false;
    }
    return out.WriteText("]") && WriteFooter(out);
}

bool YOMPdfBooleanObject::Write(YOMPdfOutput& out)
{
    return out.WriteText(m_bValue ? "true" : "false");
}

bool YOMPdfNumberObject::Write(YOMPdfOutput& out)
{
    return out.WriteText(m_bFloat ? YOMPdfFixed(m_fValue) : std::to_string(m_nValue));
}

bool YOMPdfNameObject::Write(YOMPdfOutput& out)
{
    return out.WriteText("/" + m_name);
}

// ---- compression

struct YOMPdfDeflater::State
{
    z_stream stream{};
    Bytef chunk[kDeflateChunk];
};

YOMPdfDeflater::YOMPdfDeflater() : m_pState(new (std::nothrow) State())
{
    // On failure the state is dropped at once, so the destructor calls deflateEnd just for a
    // stream that was set up.
    if (m_pState == nullptr || deflateInit(&m_pState->stream, Z_DEFAULT_COMPRESSION) != Z_OK)
    {
        delete m_pState;
        m_pState = nullptr;
        m_bFailed = true;
    }
}

YOMPdfDeflater::~YOMPdfDeflater()
{
    if (m_pState != nullptr)
    {
        deflateEnd(&m_pState->stream);
        delete m_pState;
    }
}

// Calls deflate until it leaves room in the chunk, meaning it has nothing more to hand over, or,
// with Z_FINISH, until it reports the stream's end. Output is gathered in m_output.
bool YOMPdfDeflater::_Run(int flush)
{
    z_stream& stream = m_pState->stream;
    try
    {
        do
        {
            stream.next_out = m_pState->chunk;
            stream.avail_out = static_cast<uInt>(kDeflateChunk);
            const int result = deflate(&stream, flush);
            m_output.insert(m_output.end(), m_pState->chunk, m_pState->chunk + (kDeflateChunk - stream.avail_out));
            if (result == Z_STREAM_END)
                return true;
            // Room left and still no end: the stream cannot go on.
            if (result == Z_BUF_ERROR && flush == Z_FINISH && stream.avail_out != 0)
                return false;
            // Z_BUF_ERROR is no failure here: when the last output filled the chunk exactly, the
            // next call may find nothing to do, and the free room then ends the loop.
            if (result != Z_OK && result != Z_BUF_ERROR)
                return false;
        } while (stream.avail_out == 0 || flush == Z_FINISH);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool YOMPdfDeflater::Add(const void* data, size_t size)
{
    if (m_bFailed)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (size > 0)
    {
        // avail_in is 32 bits.
        const size_t part = std::min<size_t>(size, size_t(1) << 30);
        m_pState->stream.next_in = const_cast<Bytef*>(bytes);
        m_pState->stream.avail_in = static_cast<uInt>(part);
        // Input left over would be lost when next_in is set again, so it counts as failure.
        if (!_Run(Z_NO_FLUSH) || m_pState->stream.avail_in != 0)
        {
            m_bFailed = true;
            return false;
        }
        bytes += part;
        size -= part;
    }
    return true;
}

bool YOMPdfDeflater::Finish()
{
    if (m_bFailed)
        return false;
    // No new input: Z_FINISH just drains what zlib still holds and closes the stream.
    m_pState->stream.next_in = nullptr;
    m_pState->stream.avail_in = 0;
    if (!_Run(Z_FINISH))
        m_bFailed = true;
    if (!m_bFailed)
        m_output.shrink_to_fit();
    return !m_bFailed;
}

bool YOMPdfCompress(const std::vector<uint8_t>& data, std::vector<uint8_t>& out)
{
    try
    {
        // compress2 works in a single call, so the buffer must have room for the worst case; it is
        // cut to the real size afterwards.
        uLongf size = compressBound(static_cast<uLong>(data.size()));
        out.resize(size);
        // An empty input still makes a whole (empty) zlib stream.
        static const Bytef kNothing = 0;
        if (compress2(out.data(), &size, data.empty() ? &kNothing : data.data(), static_cast<uLong>(data.size()),
                      Z_DEFAULT_COMPRESSION) != Z_OK)
            return false;
        out.resize(size);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}
