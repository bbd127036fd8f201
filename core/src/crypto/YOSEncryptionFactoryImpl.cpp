/*
 * Checks the arguments of each request and passes it to the engine from YOSGetCryptoEngine,
 * together with a table of functions that lead back into this core. Both cipher directions meet in
 * _CreateCipher and differ in one flag. Where an out pointer is given, it is cleared before
 * anything can fail, so a caller never sees a stale one.
 */
#include "YOSEncryptionFactoryImpl.h"

#include "YOSCryptoEngine.h"
#include "YOSObject.h"
#include "YOSUTF8Text.h"

namespace
{
// The engine's way into this core.
const YOSCryptoHost kHost = {
    [] { return g_pYOSDebug.Get(); },
    [] { return g_pYOSObjectFactory.Get(); },
    [](const wchar_t* text) { return YOSMeasureUTF8(text); },
    [](const wchar_t* text, char* destination, size_t length) { return YOSConvertUTF8(text, destination, length); },
};

// Passes on the one reference the new stream was created with, so nothing is retained here. A null
// stream means that the engine was missing.
YOSBOOL HandOut(YOSIO* stream, YOSIO** out)
{
    *out = stream;
    return stream != nullptr ? 1 : 0;
}
} // namespace

YOSBOOL YOSEncryptionFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEncryptionFactory>(this, id, out);
}

YOSBOOL YOSEncryptionFactoryImpl::GetRandomBytes(uint32_t count, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOSCryptoEngine* engine = YOSGetCryptoEngine(&kHost);
    return engine != nullptr ? engine->GetRandomBytes(this, count, out) : 0;
}

YOSBOOL YOSEncryptionFactoryImpl::_CreateCipher(const wchar_t* algorithm, const wchar_t* key,
                                                const wchar_t* initialVector, YOSIO* stream, bool encrypt,
                                                YOSIO** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // Refused here because the cipher stream's constructor retains the stream without a test.
    if (stream == nullptr)
        return 0;
    YOSCryptoEngine* engine = YOSGetCryptoEngine(&kHost);
    return HandOut(engine != nullptr ? engine->CreateCipher(algorithm, key, initialVector, stream, encrypt) : nullptr,
                   out);
}

YOSBOOL YOSEncryptionFactoryImpl::CreateEncryptor(const wchar_t* algorithm, const wchar_t* key,
                                                  const wchar_t* initialVector, YOSIO* stream, YOSIO** out)
{
    return _CreateCipher(algorithm, key, initialVector, stream, true, out);
}

YOSBOOL YOSEncryptionFactoryImpl::CreateDecryptor(const wchar_t* algorithm, const wchar_t* key,
                                                  const wchar_t* initialVector, YOSIO* stream, YOSIO** out)
{
    return _CreateCipher(algorithm, key, initialVector, stream, false, out);
}

// Returns 1 for an unknown algorithm too: the stream is still created, and its GetLastError tells
// what went wrong.
YOSBOOL YOSEncryptionFactoryImpl::CreateHash(const wchar_t* algorithm, YOSIO** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOSCryptoEngine* engine = YOSGetCryptoEngine(&kHost);
    return HandOut(engine != nullptr ? engine->CreateHash(algorithm) : nullptr, out);
}
