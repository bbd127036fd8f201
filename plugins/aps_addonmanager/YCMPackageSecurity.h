// What makes a downloaded file trustworthy: a detached Ed25519 signature of
// the whole file by one of the publisher's keys ("publisher.pem"), and,
// when the descriptor pins one, its SHA-256 digest. Also the file name a
// download may be stored under.
#pragma once

#include <memory>
#include <string>

// Name of the publisher's PEM public keys in the installed folder.
constexpr const wchar_t* YCM_PUBLISHER_KEYS = L"publisher.pem";
// A detached signature travels at the file's address plus this suffix.
constexpr const char* YCM_SIGNATURE_SUFFIX = ".sig";

class YCMPublisherKeys
{
public:
    YCMPublisherKeys();
    ~YCMPublisherKeys();
    YCMPublisherKeys(const YCMPublisherKeys&) = delete;
    YCMPublisherKeys& operator=(const YCMPublisherKeys&) = delete;

    // Reads every Ed25519 public key of the PEM file; false when the file
    // is missing or unreadable or holds none.
    bool Load(const std::string& pemPath);
    bool Empty() const;
    // True when one key verifies the 64-byte signature of the message.
    bool Verify(const uint8_t* message, size_t size, const uint8_t* signature, size_t signatureSize) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

// Checks the file against its detached signature file and, when `sha256`
// is not empty, against that digest (64 hexadecimal digits, any case).
bool YCMVerifyFile(const YCMPublisherKeys& keys, const std::string& path, const std::string& signaturePath,
                   const std::wstring& sha256);

// The name a download from the URL is stored under: what follows its last
// "/", cut at "?" or "#". False unless it is 1 to 128 of [A-Za-z0-9._-] and
// neither "." nor "..".
bool YCMDownloadName(const std::wstring& url, std::wstring* name);

// Only http and https code bases and update sites are fetched.
bool YCMIsWebAddress(const std::wstring& url);
