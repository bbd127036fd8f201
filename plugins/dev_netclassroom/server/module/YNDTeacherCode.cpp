#include "YNDTeacherCode.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <botan/aead.h>
#include <botan/hex.h>

namespace
{
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
const wchar_t kSealedPrefix[] = L"1:";

bool RandomBytes(uint8_t* out, size_t size)
{
    size_t got = 0;
    while (got < size)
    {
        const ssize_t n = ::getrandom(out + got, size - got, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

enum class KeyFile
{
    kRead,
    kUnfit,      // no file, or one that can never be the user's key
    kReadFailed, // the system could not read it: it may be fine later
};

KeyFile ReadKey(const std::string& path, std::vector<uint8_t>& key, int* error)
{
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        *error = errno;
        // Missing, or a link (never followed).
        return errno == ENOENT || errno == ELOOP ? KeyFile::kUnfit : KeyFile::kReadFailed;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
    {
        *error = errno;
        ::close(fd);
        return KeyFile::kReadFailed;
    }
    // A key others may read is no key of the user's: it is made anew, as a
    // file of the wrong size or kind is.
    if (!S_ISREG(info.st_mode) || info.st_size != static_cast<off_t>(kKeySize) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0)
    {
        ::close(fd);
        return KeyFile::kUnfit;
    }
    std::vector<uint8_t> bytes(kKeySize);
    size_t got = 0;
    while (got < kKeySize)
    {
        const ssize_t n = ::read(fd, bytes.data() + got, kKeySize - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            *error = n < 0 ? errno : EIO;
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got != kKeySize)
    {
        YNDWipe(bytes);
        return KeyFile::kReadFailed;
    }
    key.swap(bytes);
    return KeyFile::kRead;
}
} // namespace

bool YNDGenerateDigits(uint32_t digits, std::wstring& code)
{
    if (digits == 0)
        return false;
    std::wstring text;
    uint8_t bytes[64];
    while (text.size() < digits)
    {
        if (!RandomBytes(bytes, sizeof(bytes)))
            return false;
        for (size_t i = 0; i < sizeof(bytes) && text.size() < digits; ++i)
            if (bytes[i] < 250)
                text += static_cast<wchar_t>(L'0' + bytes[i] % 10);
    }
    code.swap(text);
    YNDWipe(text);
    return true;
}

bool YNDLoadOrCreateKey(const std::string& path, std::vector<uint8_t>& key, int* readError)
{
    int error = 0;
    if (readError != nullptr)
        *readError = 0;
    const KeyFile found = ReadKey(path, key, &error);
    if (found == KeyFile::kRead)
        return true;
    // A key that could not be read this time (no descriptor left, an I/O
    // error) stays: a new one would lose the code sealed under it.
    if (found == KeyFile::kReadFailed)
    {
        if (readError != nullptr)
            *readError = error;
        return false;
    }
    // Whatever stood there (a short file, a link, a key others could read)
    // goes; the new file is created, not opened.
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::vector<uint8_t> bytes(kKeySize);
    bool ok = ::fchmod(fd, 0600) == 0 && RandomBytes(bytes.data(), bytes.size()) &&
              ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
    {
        ::unlink(path.c_str());
        YNDWipe(bytes);
        return false;
    }
    key.swap(bytes);
    return true;
}

bool YNDSealCode(const std::vector<uint8_t>& key, const std::wstring& code, std::wstring& sealed)
{
    if (key.size() != kKeySize)
        return false;
    try
    {
        std::unique_ptr<Botan::AEAD_Mode> mode = Botan::AEAD_Mode::create("AES-256/GCM", Botan::ENCRYPTION);
        if (!mode)
            return false;
        uint8_t nonce[kNonceSize];
        if (!RandomBytes(nonce, sizeof(nonce)))
            return false;
        Botan::secure_vector<uint8_t> buffer;
        for (wchar_t c : code)
        {
            // The code is ASCII; anything else is refused rather than cut.
            if (c <= 0 || c > 0x7E)
                return false;
            buffer.push_back(static_cast<uint8_t>(c));
        }
        mode->set_key(key.data(), key.size());
        mode->start(nonce, sizeof(nonce));
        mode->finish(buffer);
        std::vector<uint8_t> all(nonce, nonce + sizeof(nonce));
        all.insert(all.end(), buffer.begin(), buffer.end());
        const std::string hex = Botan::hex_encode(all);
        sealed = kSealedPrefix + std::wstring(hex.begin(), hex.end());
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool YNDUnsealCode(const std::vector<uint8_t>& key, const std::wstring& sealed, std::wstring& code)
{
    const size_t prefix = sizeof(kSealedPrefix) / sizeof(wchar_t) - 1;
    if (key.size() != kKeySize || sealed.compare(0, prefix, kSealedPrefix) != 0)
        return false;
    std::string hex;
    for (size_t i = prefix; i < sealed.size(); ++i)
    {
        if (sealed[i] <= 0 || sealed[i] > 0x7E)
            return false;
        hex += static_cast<char>(sealed[i]);
    }
    try
    {
        std::vector<uint8_t> all = Botan::hex_decode(hex, false);
        std::unique_ptr<Botan::AEAD_Mode> mode = Botan::AEAD_Mode::create("AES-256/GCM", Botan::DECRYPTION);
        if (!mode || all.size() < kNonceSize + mode->tag_size())
            return false;
        mode->set_key(key.data(), key.size());
        mode->start(all.data(), kNonceSize);
        Botan::secure_vector<uint8_t> buffer(all.begin() + kNonceSize, all.end());
        mode->finish(buffer);
        std::wstring text;
        for (uint8_t c : buffer)
            text += static_cast<wchar_t>(c);
        code.swap(text);
        YNDWipe(text);
        return true;
    }
    catch (const std::exception&)
    {
        // A tag that does not match, or text that is not hexadecimal.
        return false;
    }
}

void YNDWipe(std::wstring& text)
{
    volatile wchar_t* p = &text[0];
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

void YNDWipe(std::vector<uint8_t>& bytes)
{
    volatile uint8_t* p = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i)
        p[i] = 0;
    bytes.clear();
}
