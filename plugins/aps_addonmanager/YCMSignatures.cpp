// The library's functions over Botan.
#include "YCMSignatures.h"

#include <botan/data_src.h>
#include <botan/hash.h>
#include <botan/pubkey.h>
#include <botan/x509_key.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
const char* const kBegin = "-----BEGIN PUBLIC KEY-----";
const char* const kEnd = "-----END PUBLIC KEY-----";

using KeyList = std::vector<std::unique_ptr<Botan::Public_Key>>;

// The search resumes one character past the BEGIN line and not past the END line, so a block whose
// END was cut off, and whose text therefore runs on to the next END, does not hide the block after
// it.
void* LoadKeys(const char* pem, size_t size)
{
    if (pem == nullptr)
        return nullptr;
    try
    {
        const std::string text(pem, size);
        std::unique_ptr<KeyList> keys(new KeyList);
        // Each block is read on its own, so that one bad block spoils no other.
        for (size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at + 1))
        {
            const size_t end = text.find(kEnd, at);
            if (end == std::string::npos)
                break;
            try
            {
                Botan::DataSource_Memory source(text.substr(at, end + std::strlen(kEnd) - at));
                std::unique_ptr<Botan::Public_Key> key(Botan::X509::load_key(source));
                if (key != nullptr && key->algo_name() == "Ed25519")
                    keys->push_back(std::move(key));
            }
            catch (const std::exception&)
            {
            }
        }
        // The caller owns the list from here and must hand it back to FreeKeys, which casts the
        // pointer to the same type. An empty list is destroyed here and answered as null.
        return keys->empty() ? nullptr : keys.release();
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

void FreeKeys(void* keys)
{
    delete static_cast<KeyList*>(keys);
}

bool Verify(const void* keys, const uint8_t* message, size_t size, const uint8_t* signature, size_t signatureSize)
{
    // A null message is accepted when its size is zero; the verifier is then given the address of
    // a static byte that is not read.
    if (keys == nullptr || signature == nullptr || (message == nullptr && size != 0))
        return false;
    static const uint8_t empty = 0;
    for (const std::unique_ptr<Botan::Public_Key>& key : *static_cast<const KeyList*>(keys))
    {
        try
        {
            // "Pure" signs the message itself, not a digest of it. A key that throws counts as no
            // match, and the loop goes on to the next.
            Botan::PK_Verifier verifier(*key, "Pure");
            if (verifier.verify_message(message != nullptr ? message : &empty, size, signature, signatureSize))
                return true;
        }
        catch (const std::exception&)
        {
        }
    }
    return false;
}

bool Sha256(const uint8_t* data, size_t size, uint8_t digest[32])
{
    try
    {
        // Botan answers null when the algorithm was not built in.
        std::unique_ptr<Botan::HashFunction> hash(Botan::HashFunction::create("SHA-256"));
        if (hash == nullptr || (data == nullptr && size != 0))
            return false;
        if (size != 0)
            hash->update(data, size);
        hash->final(digest);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// The initializers are positional and must keep the order of the struct's members.
const YCMSignatureFunctions kFunctions = {LoadKeys, FreeKeys, Verify, Sha256};
} // namespace

const YCMSignatureFunctions* YCMSignatureEntry()
{
    return &kFunctions;
}
