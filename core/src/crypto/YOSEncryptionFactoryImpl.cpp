#include "YOSEncryptionFactoryImpl.h"

#include <botan/auto_rng.h>
#include <botan/hex.h>

#include "YOSEncryptionStreams.h"
#include "YOSObject.h"

namespace
{
// One seeded generator for the process; Botan locks it internally.
Botan::RandomNumberGenerator& YOSEncryptionRandom()
{
    static Botan::AutoSeeded_RNG generator;
    return generator;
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
    YOSObjectFactory* factory = g_pYOSObjectFactory.Get();
    if (factory == nullptr)
        return 0;
    try
    {
        const Botan::secure_vector<uint8_t> bytes = YOSEncryptionRandom().random_vec(count);
        const std::string hex = Botan::hex_encode(bytes.data(), bytes.size(), true);
        const std::wstring text(hex.begin(), hex.end());
        if (!factory->CreateString(text.c_str(), out))
            *out = nullptr;
    }
    catch (const std::exception& e)
    {
        YOSEncryptionLogException(this, e.what());
    }
    return *out != nullptr;
}

YOSBOOL YOSEncryptionFactoryImpl::_CreateCipher(const wchar_t* algorithm, const wchar_t* key,
                                                const wchar_t* initialVector, YOSIO* stream, bool encrypt,
                                                YOSIO** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (stream == nullptr)
        return 0;
    *out = new YOSEncryptionIOBlockCipherImpl(algorithm, key, initialVector, stream, encrypt);
    return 1;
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

YOSBOOL YOSEncryptionFactoryImpl::CreateHash(const wchar_t* algorithm, YOSIO** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOSEncryptionIOHashImpl(algorithm);
    return 1;
}
