/*
 * Runs data through Botan pipes behind the YOSIO interface. An encrypting stream pushes what is
 * written through the cipher into the underlying stream, while a decrypting one pulls ciphertext
 * from there whenever Read needs more plaintext. A hash stream collects writes until the first
 * Read, which fixes the digest and serves it as wide hexadecimal text. Botan's exceptions are
 * caught, logged and turned into an error kept for GetLastError. Encrypted output is complete only
 * after Close, since the last block leaves the pipe there.
 */
#include "YOSEncryptionStreams.h"

#include <algorithm>
#include <cstring>

#include <botan/filters.h>
#include <botan/hash.h>
#include <botan/hex.h>

#include "YOSIOCommon.h"
#include "YOSObject.h"

namespace
{
// Encrypted output goes straight into the underlying stream.
class YOSEncryptionDataSink final : public Botan::DataSink
{
public:
    // Holds a reference of its own, so the stream lives at least as long as the pipe that writes
    // to it.
    explicit YOSEncryptionDataSink(YOSIO* stream) : m_pStream(stream) { m_pStream->Retain(); }
    ~YOSEncryptionDataSink() override { m_pStream->Release(); }

    std::string name() const override { return "YOSIO"; }

    void write(const uint8_t input[], size_t length) override
    {
        if (length == 0)
            return;
        uint32_t written = 0;
        // A short write counts as a failure, as a gap would ruin the ciphertext after it. The
        // exception travels up through the pipe to YOSEncryptionFeedPipe or Close, which turn it
        // into an error code.
        if (length > UINT32_MAX || !m_pStream->Write(input, 1, static_cast<uint32_t>(length), &written) ||
            written != length)
            throw Botan::Stream_IO_Error("YOSEncryptionSink: Failure writing to YOSIO");
    }

private:
    YOSIO* m_pStream;
};

// Hexadecimal text to bytes in memory that is wiped when freed. Throws
// Botan::Invalid_Argument for text that is not hexadecimal.
std::unique_ptr<Botan::OctetString> YOSEncryptionDecodeHex(const wchar_t* text)
{
    // The text is key material, so this intermediate copy is held in wiped memory as well. L"0A1F"
    // becomes the two bytes 0x0A and 0x1F.
    Botan::secure_vector<char> utf8;
    YOSCryptoAppendUTF8(text, utf8);
    const Botan::secure_vector<uint8_t> bytes = Botan::hex_decode_locked(utf8.data(), utf8.size());
    return std::make_unique<Botan::OctetString>(bytes.data(), bytes.size());
}

// What the library throws for a name it cannot look up or even parse.
bool YOSEncryptionIsUnknownName(const std::exception& e)
{
    return dynamic_cast<const Botan::Lookup_Error*>(&e) != nullptr ||
           dynamic_cast<const Botan::Invalid_Argument*>(&e) != nullptr;
}

YOSBOOL YOSEncryptionCreateName(const std::wstring& name, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOSObjectFactory* factory = YOSCryptoHostOf().objects();
    if (factory == nullptr || !factory->CreateString(name.c_str(), out))
        *out = nullptr;
    return *out != nullptr;
}

std::string YOSCryptoUTF8(const wchar_t* text)
{
    std::string utf8;
    YOSCryptoAppendUTF8(text, utf8);
    return utf8;
}
} // namespace

// The constant 0 lets a catch block log and return failure in one statement.
YOSBOOL YOSEncryptionLogException(const void* object, const char* what)
{
    YOS_CRYPTO_LOG(YOS_LOG_ERROR, object, L"Exception caught: %hs\n", what);
    return 0;
}

// Writes the elements into a pipe; a library exception is error 1.
YOSBOOL YOSEncryptionFeedPipe(const void* stream, Botan::Pipe& pipe, const void* data, uint32_t elementSize,
                              uint32_t count, uint32_t* countWritten, uint32_t* lastError)
{
    uint32_t bytes = 0;
    // Null data is accepted only when there are no bytes to write.
    if (!YOSIOByteCount(elementSize, count, &bytes) || (data == nullptr && bytes != 0))
        return YOSIOFail(lastError, YOS_IO_ERROR_FAILED);
    try
    {
        pipe.write(static_cast<const uint8_t*>(data), bytes);
    }
    catch (const std::exception& e)
    {
        *lastError = YOS_IO_ERROR_FAILED;
        return YOSEncryptionLogException(stream, e.what());
    }
    // Counts elements, not bytes, and means that the pipe took them: a cipher may still hold back
    // an incomplete block.
    YOSIOStoreCount(countWritten, count);
    return 1;
}

// ---------------------------------------------------------------------------
// Cipher stream

YOSEncryptionIOBlockCipherImpl::YOSEncryptionIOBlockCipherImpl(const wchar_t* algorithm, const wchar_t* key,
                                                               const wchar_t* initialVector, YOSIO* stream,
                                                               bool encrypt)
    : m_algorithm(algorithm != nullptr ? algorithm : L""), m_pStream(stream), m_bEncrypt(encrypt)
{
    // Taken before anything else, because the destructor releases the stream whether or not the
    // key was usable.
    m_pStream->Retain();
    try
    {
        m_pKey = YOSEncryptionDecodeHex(key);
        if (initialVector != nullptr && initialVector[0] != 0)
            m_pInitialVector = YOSEncryptionDecodeHex(initialVector);
        // A constructor has no return value, so the verdict on the key is only noted here;
        // _CreateEncryptionPipe reports it.
        m_bKeyValid = true;
    }
    catch (const std::exception&)
    {
        // The texts themselves stay out of the log.
        m_pKey.reset();
        m_pInitialVector.reset();
    }
    // A stream that is already open gets its pipe at once; for a closed one, Open builds it later.
    if (m_pStream->IsOpen())
        _CreateEncryptionPipe();
}

YOSEncryptionIOBlockCipherImpl::~YOSEncryptionIOBlockCipherImpl()
{
    // Also closes the underlying stream, even if others still hold it. It has to come before the
    // Release below, since an encryptor's last block is still to be written.
    Close();
    m_pStream->Release();
}

YOSBOOL YOSEncryptionIOBlockCipherImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSIO>(this, id, out);
}

// Returning false lets callers record the error and leave in one statement.
bool YOSEncryptionIOBlockCipherImpl::_Fail(uint32_t error)
{
    m_nLastError = error;
    return false;
}

bool YOSEncryptionIOBlockCipherImpl::_CreateEncryptionPipe()
{
    // A running message is left alone, since a new pipe would lose the cipher's state and any data
    // still buffered.
    if (m_bMessageOpen)
        return false;
    if (m_pStream->IsOpen())
    {
        const uint32_t mode = m_pStream->GetMode();
        const uint32_t needed = m_bEncrypt ? (YOS_IO_READ | YOS_IO_WRITE) : YOS_IO_READ;
        if ((mode & needed) != needed)
            return _Fail(YOS_IO_ERROR_NOT_ALLOWED);
    }
    if (!m_bKeyValid)
    {
        YOS_CRYPTO_LOG(YOS_LOG_ERROR, this, L"The key or initial vector for %ls is not hexadecimal text\n",
                m_algorithm.c_str());
        return _Fail(YOS_IO_ERROR_FAILED);
    }
    std::unique_ptr<Botan::Cipher_Mode> mode;
    // The name lookup has a try block of its own. A key of the wrong length also throws a kind of
    // Invalid_Argument, and in a shared block it would be reported as an unknown algorithm.
    try
    {
        mode = Botan::Cipher_Mode::create_or_throw(YOSCryptoUTF8(m_algorithm.c_str()),
                                                   m_bEncrypt ? Botan::ENCRYPTION : Botan::DECRYPTION);
    }
    catch (const std::exception& e)
    {
        if (!YOSEncryptionIsUnknownName(e))
        {
            YOSEncryptionLogException(this, e.what());
            return _Fail(YOS_IO_ERROR_FAILED);
        }
        YOS_CRYPTO_LOG(YOS_LOG_ERROR, this, L"Don't know about the cipher algorithm: %ls\n", m_algorithm.c_str());
        return _Fail(YOS_IO_ERROR_UNKNOWN_ALGORITHM);
    }
    // Without this check CBC would quietly run with an all-zero vector.
    if (m_pInitialVector == nullptr && mode->default_nonce_length() > 0)
    {
        YOS_CRYPTO_LOG(YOS_LOG_ERROR, this, L"The cipher algorithm %ls needs an initial vector\n", m_algorithm.c_str());
        return _Fail(YOS_IO_ERROR_FAILED);
    }
    try
    {
        // The filter takes over the mode object. Key and vector have to be set before start_msg
        // begins the message.
        std::unique_ptr<Botan::Keyed_Filter> cipher = std::make_unique<Botan::Cipher_Mode_Filter>(mode.release());
        cipher->set_key(*m_pKey);
        if (m_pInitialVector != nullptr)
            cipher->set_iv(*m_pInitialVector);
        // Stays null when decrypting: with no sink at its end, the pipe keeps the plaintext until
        // Read fetches it.
        std::unique_ptr<Botan::Filter> sink;
        if (m_bEncrypt)
            sink = std::make_unique<YOSEncryptionDataSink>(m_pStream);
        // The pipe owns the filters from here on.
        m_pPipe = std::make_unique<Botan::Pipe>(cipher.release(), sink.release());
        m_pPipe->start_msg();
        m_bMessageOpen = true;
        return true;
    }
    catch (const std::exception& e)
    {
        YOSEncryptionLogException(this, e.what());
        // Without a pipe, Write and Read refuse at once instead of using one that is half set up.
        m_pPipe.reset();
        return _Fail(YOS_IO_ERROR_FAILED);
    }
}

YOSBOOL YOSEncryptionIOBlockCipherImpl::GetName(YOSString** out)
{
    return YOSEncryptionCreateName(m_algorithm, out);
}

uint32_t YOSEncryptionIOBlockCipherImpl::GetMode()
{
    return m_pStream->GetMode();
}

YOSBOOL YOSEncryptionIOBlockCipherImpl::Open(const wchar_t* name, uint32_t mode)
{
    if (m_pStream->IsOpen())
        return _Fail(YOS_IO_ERROR_ALREADY_OPEN);
    // An encryptor has to be opened for writing and a decryptor for reading; the mode then goes to
    // the stream unchanged.
    if ((mode & (m_bEncrypt ? YOS_IO_WRITE : YOS_IO_READ)) == 0)
        return _Fail(YOS_IO_ERROR_NOT_ALLOWED);
    if (!m_pStream->Open(name, mode))
        return 0;
    return _CreateEncryptionPipe();
}

YOSBOOL YOSEncryptionIOBlockCipherImpl::Close()
{
    // Ends the message, drops the pipe and closes the stream, in that order, because the last
    // block still needs an open stream. A decryptor just drops its pipe, and plaintext not yet
    // read goes with it.
    bool ended = true;
    if (m_pPipe != nullptr)
    {
        if (m_bMessageOpen && m_bEncrypt)
        {
            // Cleared before end_msg, so that a message whose end throws is not ended a second
            // time.
            m_bMessageOpen = false;
            try
            {
                // The last, padded block goes through the sink.
                m_pPipe->end_msg();
            }
            catch (const std::exception& e)
            {
                ended = YOSEncryptionLogException(this, e.what());
                m_nLastError = YOS_IO_ERROR_FAILED;
            }
        }
        m_bMessageOpen = false;
        m_pPipe.reset();
    }
    const YOSBOOL closed = m_pStream->Close();
    // A lost last block is a failed close, whatever the stream says.
    return ended && closed;
}

YOSBOOL YOSEncryptionIOBlockCipherImpl::IsOpen()
{
    return m_pStream->IsOpen();
}

YOSBOOL YOSEncryptionIOBlockCipherImpl::Lock()
{
    return m_pStream->Lock();
}

YOSBOOL YOSEncryptionIOBlockCipherImpl::Unlock()
{
    return m_pStream->Unlock();
}

YOSBOOL YOSEncryptionIOBlockCipherImpl::Write(const void* data, uint32_t elementSize, uint32_t count,
                                              uint32_t* countWritten)
{
    if (countWritten != nullptr)
        *countWritten = 0;
    if (m_pPipe == nullptr || !m_bMessageOpen || !m_bEncrypt)
        return 0;
    return YOSEncryptionFeedPipe(this, *m_pPipe, data, elementSize, count, countWritten, &m_nLastError);
}

// Alternates between taking plaintext from the pipe and feeding it ciphertext until the request is
// filled or the ciphertext ends. Fewer elements than asked for is still a success; only a call
// that finds nothing left fails with YOS_IO_ERROR_END.
YOSBOOL YOSEncryptionIOBlockCipherImpl::Read(void* buffer, uint32_t elementSize, uint32_t count,
                                             uint32_t* countRead)
{
    if (countRead != nullptr)
        *countRead = 0;
    if (m_pPipe == nullptr || m_bEncrypt)
        return 0;
    uint32_t wanted = 0;
    if (!YOSIOByteCount(elementSize, count, &wanted) || (buffer == nullptr && wanted != 0))
        return _Fail(YOS_IO_ERROR_FAILED);
    uint8_t* output = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    try
    {
        uint8_t chunk[4096];
        for (;;)
        {
            // Comes first in each round, so plaintext left over from an earlier call is used
            // before the stream is read again. A request for 0 bytes is met right here.
            got += m_pPipe->read(output + got, wanted - got);
            if (got == wanted)
                break;
            if (!m_bMessageOpen)
            {
                if (got > 0)
                    break;
                return _Fail(YOS_IO_ERROR_END);
            }
            // Asks for no more than is missing, up to the buffer's size: with 10000 bytes wanted
            // and none there yet, it asks for 4096.
            const uint32_t ask = static_cast<uint32_t>(std::min<size_t>(wanted - got, sizeof(chunk)));
            uint32_t read = 0;
            const YOSBOOL ok = m_pStream->Read(chunk, 1, ask, &read);
            if (ok && read > 0)
            {
                m_pPipe->write(chunk, read);
                continue;
            }
            // The end shows in one of two ways: a successful read of 0 bytes, or a failed one with
            // the stream's end error.
            if (ok || m_pStream->GetLastError() == YOS_IO_ERROR_END)
            {
                // End of the ciphertext: the last block is checked, unpadded and released.
                m_bMessageOpen = false;
                m_pPipe->end_msg();
                // Goes round once more to collect what end_msg released; with the message closed,
                // the loop then stops at the test above.
                continue;
            }
            return 0;
        }
    }
    catch (const std::exception& e)
    {
        // Bad padding found by end_msg arrives here. With a padded mode a wrong key often shows
        // only now, after earlier calls have already handed out plaintext.
        m_nLastError = YOS_IO_ERROR_FAILED;
        return YOSEncryptionLogException(this, e.what());
    }
    // An element size of 0 is caught here, as it would divide by zero.
    if (countRead != nullptr)
        *countRead = elementSize != 0 ? static_cast<uint32_t>(got / elementSize) : 0;
    return 1;
}

// What the cipher makes of a block can depend on the data before it, so this stream only runs
// forward; every call that moves or tells the position is refused.
YOSBOOL YOSEncryptionIOBlockCipherImpl::SeekForward(uint32_t, uint32_t*)
{
    return _Fail(YOS_IO_ERROR_NOT_ALLOWED);
}

YOSBOOL YOSEncryptionIOBlockCipherImpl::SeekBackward(uint32_t, uint32_t*)
{
    return _Fail(YOS_IO_ERROR_NOT_ALLOWED);
}

YOSBOOL YOSEncryptionIOBlockCipherImpl::GetPosition(uint32_t*)
{
    return _Fail(YOS_IO_ERROR_NOT_ALLOWED);
}

YOSBOOL YOSEncryptionIOBlockCipherImpl::SetPosition(uint32_t)
{
    return _Fail(YOS_IO_ERROR_NOT_ALLOWED);
}

YOSBOOL YOSEncryptionIOBlockCipherImpl::Flush()
{
    // Reaches the underlying stream only: an incomplete block stays in the cipher until Close,
    // since padding it now would end the message.
    return m_pStream->Flush();
}

YOSBOOL YOSEncryptionIOBlockCipherImpl::GetSize(uint32_t* size)
{
    // This is the size of the underlying stream, thus of the ciphertext, which padding can make
    // larger than the plaintext.
    return m_pStream->GetSize(size);
}

uint32_t YOSEncryptionIOBlockCipherImpl::GetLastError()
{
    // An error of the cipher stream itself goes first; otherwise the underlying stream's error
    // shows through, which is why plain stream failures are not copied into m_nLastError.
    return m_nLastError != YOS_IO_ERROR_NONE ? m_nLastError : m_pStream->GetLastError();
}

// ---------------------------------------------------------------------------
// Hash stream

YOSEncryptionIOHashImpl::YOSEncryptionIOHashImpl(const wchar_t* algorithm)
    : m_algorithm(algorithm != nullptr ? algorithm : L"")
{
    const std::string name = YOSCryptoUTF8(m_algorithm.c_str());
    try
    {
        // Created only to learn the digest length, which GetSize can then give before any data is
        // hashed. An unknown name throws here, before a pipe exists.
        m_nDigestLength = Botan::HashFunction::create_or_throw(name)->output_length();
        m_pPipe = std::make_unique<Botan::Pipe>(
            new Botan::Hash_Filter(name), new Botan::Hex_Encoder(false, 72, Botan::Hex_Encoder::Uppercase));
        m_pPipe->start_msg();
    }
    catch (const std::exception& e)
    {
        m_pPipe.reset();
        if (YOSEncryptionIsUnknownName(e))
        {
            YOS_CRYPTO_LOG(YOS_LOG_ERROR, this, L"Don't know about the hash function algorithm: %ls\n",
                    m_algorithm.c_str());
            m_nLastError = YOS_IO_ERROR_UNKNOWN_ALGORITHM;
        }
        else
        {
            YOSEncryptionLogException(this, e.what());
            m_nLastError = YOS_IO_ERROR_FAILED;
        }
    }
}

YOSEncryptionIOHashImpl::~YOSEncryptionIOHashImpl() = default;

YOSBOOL YOSEncryptionIOHashImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSIO>(this, id, out);
}

YOSBOOL YOSEncryptionIOHashImpl::GetName(YOSString** out)
{
    return YOSEncryptionCreateName(m_algorithm, out);
}

YOSBOOL YOSEncryptionIOHashImpl::Write(const void* data, uint32_t elementSize, uint32_t count,
                                       uint32_t* countWritten)
{
    if (countWritten != nullptr)
        *countWritten = 0;
    if (m_pPipe == nullptr)
        return 0;
    // The first Read ended the message, so data arriving now could not enter the digest any more.
    if (m_bFinished)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    return YOSEncryptionFeedPipe(this, *m_pPipe, data, elementSize, count, countWritten, &m_nLastError);
}

// The first call ends the hash; later calls continue at m_nReadPosition, so the text can be
// fetched in pieces but not read twice.
YOSBOOL YOSEncryptionIOHashImpl::Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead)
{
    if (countRead != nullptr)
        *countRead = 0;
    if (m_pPipe == nullptr)
        return 0;
    if (!m_bFinished)
    {
        try
        {
            // Set before end_msg: if that throws, the digest stays empty and later calls report
            // the end instead of ending the message again.
            m_bFinished = true;
            m_pPipe->end_msg();
            const std::string hex = m_pPipe->read_all_as_string(0);
            m_digest.assign(hex.begin(), hex.end());
        }
        catch (const std::exception& e)
        {
            m_nLastError = YOS_IO_ERROR_FAILED;
            return YOSEncryptionLogException(this, e.what());
        }
    }
    // Sizes and positions count bytes of wide text. With a 4-byte wchar_t, a 32-byte digest is 64
    // characters, or 256 bytes.
    const size_t digestBytes = m_digest.size() * sizeof(wchar_t);
    if (buffer == nullptr || m_nReadPosition >= digestBytes)
    {
        m_nLastError = YOS_IO_ERROR_END;
        return 0;
    }
    uint32_t wanted = 0;
    // An element size of 0 has to be refused here, before the remainder and the division below.
    if (elementSize == 0 || !YOSIOByteCount(elementSize, count, &wanted))
    {
        m_nLastError = YOS_IO_ERROR_FAILED;
        return 0;
    }
    size_t bytes = std::min<size_t>(digestBytes - m_nReadPosition, wanted);
    // Hands out whole elements only: with 256 bytes left and 3 elements of 100 wanted, 256 is cut
    // to 200 and the count is 2.
    bytes -= bytes % elementSize;
    std::memcpy(buffer, reinterpret_cast<const uint8_t*>(m_digest.data()) + m_nReadPosition, bytes);
    m_nReadPosition += bytes;
    if (countRead != nullptr)
        *countRead = static_cast<uint32_t>(bytes / elementSize);
    return 1;
}

YOSBOOL YOSEncryptionIOHashImpl::GetSize(uint32_t* size)
{
    // Gives the bytes of the wide text that Read delivers in total, not the raw digest length and
    // not what is left to read.
    if (m_pPipe == nullptr || size == nullptr)
        return 0;
    *size = static_cast<uint32_t>(m_nDigestLength * 2 * sizeof(wchar_t));
    return 1;
}
