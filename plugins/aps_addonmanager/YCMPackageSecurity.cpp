/*
 * Decides whether a downloaded file may be used and under which name it is stored.
 * YCMPublisherKeys loads the publisher's keys through the function table of the signature library,
 * and YCMVerifyFile maps the file and its signature, compares the optional digest and then has the
 * keys verify the signature. Missing keys, an absent library or an unreadable file all give false,
 * so a failure never counts as a pass.
 */
#include "YCMPackageSecurity.h"

#include "YCMSignatures.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cwctype>
#include <fstream>

namespace
{
constexpr size_t kSignatureSize = 64;
constexpr size_t kMaxKeyFileBytes = 1024 * 1024;

// A read-only mapping of a whole file; empty files map to nothing.
class MappedFile
{
public:
    explicit MappedFile(const std::string& path)
    {
        // O_NOFOLLOW refuses a link as the last part of the path, and the S_ISREG test below
        // refuses folders and devices.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return;
        struct stat info = {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        {
            m_size = static_cast<size_t>(info.st_size);
            // An empty regular file is Ok with null Data and Size 0, since mmap rejects a length
            // of zero.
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

// Plain ASCII ranges, so the result does not depend on the locale as iswalnum would.
bool IsNameCharacter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'.' ||
           c == L'_' || c == L'-';
}
} // namespace

// Keys are freed by the same function table that loaded them; `functions` is not null whenever
// `keys` is set.
struct YCMPublisherKeys::Impl
{
    const YCMSignatureFunctions* functions = nullptr;
    void* keys = nullptr;

    void Clear()
    {
        if (keys != nullptr)
            functions->freeKeys(keys);
        keys = nullptr;
    }
};

YCMPublisherKeys::YCMPublisherKeys() : m_pImpl(new Impl)
{
}

YCMPublisherKeys::~YCMPublisherKeys()
{
    m_pImpl->Clear();
}

bool YCMPublisherKeys::Load(const std::string& pemPath)
{
    // The old keys go first, so a failed Load leaves the set empty and not with the previous keys.
    m_pImpl->Clear();
    std::ifstream file(pemPath, std::ios::binary);
    if (!file)
        return false;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (text.size() > kMaxKeyFileBytes)
        return false;
    m_pImpl->functions = YCMGetSignatureFunctions();
    if (m_pImpl->functions == nullptr)
        return false;
    m_pImpl->keys = m_pImpl->functions->loadKeys(text.data(), text.size());
    return m_pImpl->keys != nullptr;
}

bool YCMPublisherKeys::Empty() const
{
    return m_pImpl->keys == nullptr;
}

bool YCMPublisherKeys::Verify(const uint8_t* message, size_t size, const uint8_t* signature,
                              size_t signatureSize) const
{
    // A null message is accepted with size 0, which is how an empty mapped file arrives.
    if (m_pImpl->keys == nullptr || signature == nullptr || signatureSize != kSignatureSize ||
        (message == nullptr && size != 0))
        return false;
    return m_pImpl->functions->verify(m_pImpl->keys, message, size, signature, signatureSize);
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
            // Lowered to match the "%02x" output below, so "AB" and "ab" in a descriptor compare
            // equal.
            wanted.push_back(static_cast<char>(std::tolower(static_cast<int>(c))));
        }
        const YCMSignatureFunctions* functions = YCMGetSignatureFunctions();
        uint8_t digest[32] = {};
        if (functions == nullptr || !functions->sha256(file.Data(), file.Size(), digest))
            return false;
        char hex[65] = {};
        // Each byte writes two digits and a NUL; the last, i = 31, fills hex[62] to hex[64], the
        // end of the 65-character buffer.
        for (size_t i = 0; i < sizeof(digest); ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        if (wanted != hex)
            return false;
    }
    // A matching digest does not replace the signature, which is required in either case.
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
