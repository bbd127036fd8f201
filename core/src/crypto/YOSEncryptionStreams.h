// The cipher and hash streams of the encryption engine. Botan stays inside
// their .cpp files; the core is reached through the engine's host table only.
#pragma once

#include <memory>
#include <string>

#include "YOSCoreGlobals.h"
#include "YOSCryptoEngine.h"

namespace Botan
{
class OctetString;
class Pipe;
} // namespace Botan

// The host the engine was last handed; set before any stream is made.
const YOSCryptoHost& YOSCryptoHostOf();
void YOSCryptoSetHost(const YOSCryptoHost* host);

// Logs through the host's logger; does nothing while there is none.
#define YOS_CRYPTO_LOG(level, object, ...)                                                         \
    do                                                                                             \
    {                                                                                              \
        if (YOSDebug* yosLogger_ = YOSCryptoHostOf().logger())                                     \
            yosLogger_->LogFormat(YOSSourceBaseName(__FILE__), __LINE__, __FUNCTION__, (level),    \
                                  YOS_LOG_FLAG_SHARED, 0, (object), __VA_ARGS__);                  \
    } while (0)

// Appends the UTF-8 form of the text (no terminator) to a container of char;
// nothing for a null or empty text or one that does not convert.
template <class Buffer> void YOSCryptoAppendUTF8(const wchar_t* text, Buffer& buffer)
{
    const YOSCryptoHost& host = YOSCryptoHostOf();
    const size_t length = text != nullptr ? host.measureUTF8(text) : 0;
    if (length == 0)
        return;
    const size_t start = buffer.size();
    // One more for the terminator the conversion writes; cut off again below.
    buffer.resize(start + length + 1);
    buffer.resize(host.convertUTF8(text, buffer.data() + start, length) ? start + length : start);
}

// Logs a library exception with the stream as the object; answers 0.
YOSBOOL YOSEncryptionLogException(const void* object, const char* what);

// Encrypts into, or decrypts from, an underlying stream.
class YOSEncryptionIOBlockCipherImpl final : public YOSIO
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    // The key and the initial vector (may be null) are hexadecimal texts.
    YOSEncryptionIOBlockCipherImpl(const wchar_t* algorithm, const wchar_t* key, const wchar_t* initialVector,
                                   YOSIO* stream, bool encrypt);
    ~YOSEncryptionIOBlockCipherImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetName(YOSString** out) override;
    uint32_t GetMode() override;
    YOSBOOL Open(const wchar_t* name, uint32_t mode) override;
    YOSBOOL Close() override;
    YOSBOOL IsOpen() override;
    YOSBOOL Lock() override;
    YOSBOOL Unlock() override;
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override;
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;
    YOSBOOL SeekForward(uint32_t offset, uint32_t* newPosition) override;
    YOSBOOL SeekBackward(uint32_t offset, uint32_t* newPosition) override;
    YOSBOOL GetPosition(uint32_t* position) override;
    YOSBOOL SetPosition(uint32_t position) override;
    YOSBOOL Flush() override;
    YOSBOOL GetSize(uint32_t* size) override;
    uint32_t GetLastError() override;

private:
    bool _CreateEncryptionPipe();
    bool _Fail(uint32_t error);

    std::wstring m_algorithm;
    YOSIO* m_pStream;
    // Null when the text was not hexadecimal; wiped when destroyed.
    std::unique_ptr<Botan::OctetString> m_pKey;
    // Null when none was given.
    std::unique_ptr<Botan::OctetString> m_pInitialVector;
    bool m_bKeyValid = false;
    const bool m_bEncrypt;
    bool m_bMessageOpen = false;
    std::unique_ptr<Botan::Pipe> m_pPipe;
    uint32_t m_nLastError = YOS_IO_ERROR_NONE;
};

// Digests what is written; hands the digest out as wide hexadecimal text.
class YOSEncryptionIOHashImpl final : public YOSIO
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    explicit YOSEncryptionIOHashImpl(const wchar_t* algorithm);
    ~YOSEncryptionIOHashImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetName(YOSString** out) override;
    uint32_t GetMode() override { return 0; }
    YOSBOOL Open(const wchar_t*, uint32_t) override { return _NotSupported(); }
    YOSBOOL Close() override { return _NotSupported(); }
    YOSBOOL IsOpen() override { return _NotSupported(); }
    YOSBOOL Lock() override { return _NotSupported(); }
    YOSBOOL Unlock() override { return _NotSupported(); }
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override;
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;
    YOSBOOL SeekForward(uint32_t, uint32_t*) override { return _NotSupported(); }
    YOSBOOL SeekBackward(uint32_t, uint32_t*) override { return _NotSupported(); }
    YOSBOOL GetPosition(uint32_t*) override { return _NotSupported(); }
    YOSBOOL SetPosition(uint32_t) override { return _NotSupported(); }
    YOSBOOL Flush() override { return _NotSupported(); }
    // The bytes Read hands out: two wide characters per digest byte.
    YOSBOOL GetSize(uint32_t* size) override;
    uint32_t GetLastError() override { return m_nLastError; }

private:
    YOSBOOL _NotSupported()
    {
        m_nLastError = YOS_IO_ERROR_NOT_ALLOWED;
        return 0;
    }

    std::wstring m_algorithm;
    bool m_bFinished = false;
    size_t m_nDigestLength = 0;
    std::unique_ptr<Botan::Pipe> m_pPipe;
    std::wstring m_digest;
    // Byte offset into the digest's wide characters.
    size_t m_nReadPosition = 0;
    uint32_t m_nLastError = YOS_IO_ERROR_NONE;
};
