// Random bytes, cipher streams and hash streams.
//
// Algorithm names are the crypto library's own names: a block cipher
// with its mode and padding ("AES-128/CBC/PKCS7"), a hash function ("SHA-1",
// "SHA-256", "MD5"). Keys and initial vectors are hexadecimal texts.
//
// A cipher stream sits on another stream: an encryptor encrypts what is
// written to it into that stream (the last, padded block goes out on Close);
// a decryptor decrypts what it reads from that stream. The stream under an
// encryptor must be open for reading and writing; under a decryptor, for
// reading. Modes that need an initial vector (CBC, CTR, GCM ...) refuse to
// start without one. Seeking is not supported.
//
// A hash stream digests what is written to it. The first read ends the
// digest; reads then hand it out as upper-case hexadecimal wide characters
// (read elements of sizeof(wchar_t) bytes), and further writes fail with
// YOS_IO_ERROR_NOT_OPEN.
//
// The factory may be used from any thread; each stream by one thread at a
// time. Keys never reach the log.
#pragma once

#include "YOSIO.h"

class YOSString;

// Stream error of an algorithm the library does not know.
constexpr uint32_t YOS_IO_ERROR_UNKNOWN_ALGORITHM = 0x10000;

class YOSEncryptionFactory : public YOSInterface
{
public:
    // `count` bytes from a seeded generator as 2 x count upper-case
    // hexadecimal characters.
    virtual YOSBOOL GetRandomBytes(uint32_t count, YOSString** out) = 0;
    // When the stream is open already, the cipher starts at once; otherwise
    // Open of the cipher stream opens it. Failures show in the cipher
    // stream's GetLastError. The initial vector may be null for modes without one.
    virtual YOSBOOL CreateEncryptor(const wchar_t* algorithm, const wchar_t* key, const wchar_t* initialVector,
                                    YOSIO* stream, YOSIO** out) = 0;
    virtual YOSBOOL CreateDecryptor(const wchar_t* algorithm, const wchar_t* key, const wchar_t* initialVector,
                                    YOSIO* stream, YOSIO** out) = 0;
    // Always makes a stream; for an unknown algorithm it refuses every read
    // and write.
    virtual YOSBOOL CreateHash(const wchar_t* algorithm, YOSIO** out) = 0;
};
