#include "YCMPackageSecurity.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <botan/data_src.h>
#include <botan/hash.h>
#include <botan/hex.h>
#include <botan/pubkey.h>
#include <botan/x509_key.h>

#include <cctype>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{
constexpr size_t kSignatureSize = 64;
constexpr size_t kMaxKeyFileBytes = 1024 * 1024;
const char* const kBegin = "-----BEGIN PUBLIC KEY-----";
const char* const kEnd = "-----END PUBLIC KEY-----";

// A read-only mapping of a whole file; empty files map to nothing.
class MappedFile
{
public:
    explicit MappedFile(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return;
        struct stat info = {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        {
            m_size = static_cast<size_t>(info.st_size);
            m_bOk = true;
            if (m_size > 0)
            {
                m_pData = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
                if (m_pData == MAP_FAILED)
                {
                    m_pData = nullptr;
                    m_bOk = false;
                }
            }
        }
        ::close(fd);
    }
    ~MappedFile()
    {
        if (m_pData != nullptr)
            ::munmap(m_pData, m_size);
    }
    bool Ok() const { return m_bOk; }
    const uint8_t* Data() const { return static_cast<const uint8_t*>(m_pData); }
    size_t Size() const { return m_size; }

private:
    void* m_pData = nullptr;
    size_t m_size = 0;
    bool m_bOk = false;
};

bool IsNameCharacter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'.' ||
           c == L'_' || c == L'-';
}
} // namespace

struct YCMPublisherKeys::Impl
{
    std::vector<std::unique_ptr<Botan::Public_Key>> keys;
};

YCMPublisherKeys::YCMPublisherKeys() : m_pImpl(new Impl)
{
}

YCMPublisherKeys::~YCMPublisherKeys() = default;

bool YCMPublisherKeys::Load(const std::string& pemPath)
{
    m_pImpl->keys.clear();
    std::ifstream file(pemPath, std::ios::binary);
    if (!file)
        return false;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (text.size() > kMaxKeyFileBytes)
        return false;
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
                m_pImpl->keys.push_back(std::move(key));
        }
        catch (const std::exception&)
        {
        }
    }
    return !m_pImpl->keys.empty();
}

bool YCMPublisherKeys::Empty() const
{
    return m_pImpl->keys.empty();
}

bool YCMPublisherKeys::Verify(const uint8_t* message, size_t size, const uint8_t* signature,
                              size_t signatureSize) const
{
    if (signature == nullptr || signatureSize != kSignatureSize || (message == nullptr && size != 0))
        return false;
    static const uint8_t empty = 0;
    for (const std::unique_ptr<Botan::Public_Key>& key : m_pImpl->keys)
    {
        try
        {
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

bool YCMVerifyFile(const YCMPublisherKeys& keys, const std::string& path, const std::string& signaturePath,
                   const std::wstring& sha256)
{
    if (keys.Empty())
        return false;
    MappedFile signature(signaturePath);
    MappedFile file(path);
    if (!signature.Ok() || !file.Ok() || signature.Size() != kSignatureSize)
        return false;
    if (!sha256.empty())
    {
        if (sha256.size() != 64)
            return false;
        std::string wanted;
        for (wchar_t c : sha256)
        {
            if (!std::iswxdigit(c))
                return false;
            wanted.push_back(static_cast<char>(std::tolower(static_cast<int>(c))));
        }
        std::unique_ptr<Botan::HashFunction> hash(Botan::HashFunction::create("SHA-256"));
        if (hash == nullptr)
            return false;
        hash->update(file.Data(), file.Size());
        if (Botan::hex_encode(hash->final(), false) != wanted)
            return false;
    }
    return keys.Verify(file.Data(), file.Size(), signature.Data(), signature.Size());
}

bool YCMDownloadName(const std::wstring& url, std::wstring* name)
{
    // The query and fragment are no part of the path.
    const std::wstring path = url.substr(0, url.find_first_of(L"?#"));
    const size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos)
        return false;
    const std::wstring last = path.substr(slash + 1);
    if (last.empty() || last.size() > 128 || last == L"." || last == L"..")
        return false;
    for (wchar_t c : last)
        if (!IsNameCharacter(c))
            return false;
    if (name != nullptr)
        *name = last;
    return true;
}

bool YCMIsWebAddress(const std::wstring& url)
{
    return url.rfind(L"http://", 0) == 0 || url.rfind(L"https://", 0) == 0;
}
