// The engine over Botan: in "yorelcrypto.so", and in the core's archive.
#include <botan/auto_rng.h>
#include <botan/hex.h>

#include <atomic>
#include <string>

#include "YOSEncryptionStreams.h"
#include "YOSObject.h"

namespace
{
// Only the pointer is kept, so the host table has to outlive every use of the engine and its
// streams.
std::atomic<const YOSCryptoHost*> s_host{nullptr};

YOSDebug* NoLogger()
{
    return nullptr;
}
YOSObjectFactory* NoObjects()
{
    return nullptr;
}
size_t NoMeasure(const wchar_t*)
{
    return 0;
}
bool NoConvert(const wchar_t*, char*, size_t)
{
    return false;
}
// Until a host is given: no log, no strings, no text.
const YOSCryptoHost kNoHost = {NoLogger, NoObjects, NoMeasure, NoConvert};

// One seeded generator for the process; Botan locks it internally.
Botan::RandomNumberGenerator& YOSEncryptionRandom()
{
    // Built on the first request for random bytes, so a process that only hashes does not pay for
    // the seeding here.
    static Botan::AutoSeeded_RNG generator;
    return generator;
}

class YOSCryptoEngineImpl final : public YOSCryptoEngine
{
public:
    // Gives two characters per byte, so a count of 4 makes a text of 8. Without an object factory
    // there is nothing to build the string with, and the call returns 0.
    YOSBOOL GetRandomBytes(const void* object, uint32_t count, YOSString** out) override
    {
        *out = nullptr;
        YOSObjectFactory* factory = YOSCryptoHostOf().objects();
        if (factory == nullptr)
            return 0;
        try
        {
            const Botan::secure_vector<uint8_t> bytes = YOSEncryptionRandom().random_vec(count);
            const std::string hex = Botan::hex_encode(bytes.data(), bytes.size(), true);
            // Hexadecimal digits are plain ASCII, so widening them one by one is a correct
            // conversion.
            const std::wstring text(hex.begin(), hex.end());
            if (!factory->CreateString(text.c_str(), out))
                *out = nullptr;
        }
        catch (const std::exception& e)
        {
            YOSEncryptionLogException(object, e.what());
        }
        return *out != nullptr;
    }

    YOSIO* CreateCipher(const wchar_t* algorithm, const wchar_t* key, const wchar_t* initialVector, YOSIO* stream,
                        bool encrypt) override
    {
        return new YOSEncryptionIOBlockCipherImpl(algorithm, key, initialVector, stream, encrypt);
    }

    YOSIO* CreateHash(const wchar_t* algorithm) override { return new YOSEncryptionIOHashImpl(algorithm); }
};
} // namespace

const YOSCryptoHost& YOSCryptoHostOf()
{
    // The acquire pairs with the release in YOSCryptoSetHost: a thread that sees the new pointer
    // also sees the table behind it filled in.
    const YOSCryptoHost* host = s_host.load(std::memory_order_acquire);
    return host != nullptr ? *host : kNoHost;
}

void YOSCryptoSetHost(const YOSCryptoHost* host)
{
    s_host.store(host, std::memory_order_release);
}

YOS_EXPORT YOSCryptoEngine* YOSCryptoEngineEntry(const YOSCryptoHost* host)
{
    static YOSCryptoEngineImpl engine;
    // Set before the engine is handed out, so that its first call already finds the host's logger
    // and factory.
    YOSCryptoSetHost(host);
    return &engine;
}
