// Random bytes, hash streams and cipher streams of the encryption factory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOSEncryptionFactoryImpl.h"
#include "YOSIOFactoryImpl.h"
#include "YOSMemoryIOImpl.h"
#include "YorelTestSupport.h"
#include "database_crypto_services.h"

namespace
{
// A stream over a byte vector that keeps its bytes across Close, like a file
// does, and can be told to fail its writes.
class CryptoVectorStream final : public YOSIO
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YOSQueryInterfaceAs<YOSIO>(this, id, out); }
    YOSBOOL GetName(YOSString** out) override
    {
        *out = nullptr;
        return 0;
    }
    uint32_t GetMode() override { return m_mode; }
    // The path is ignored and the bytes are kept: only the read position returns to 0. Bytes put
    // in before Open can therefore be read from the start, as Decryptor does.
    YOSBOOL Open(const wchar_t*, uint32_t mode) override
    {
        if (m_open)
            return Fail(YOS_IO_ERROR_ALREADY_OPEN);
        m_open = true;
        m_mode = mode;
        m_position = 0;
        return 1;
    }
    // The count goes up only when an open stream is closed, so a test that expects one close also
    // notices a second successful one.
    YOSBOOL Close() override
    {
        if (!m_open)
            return Fail(YOS_IO_ERROR_NOT_OPEN);
        m_open = false;
        ++closes;
        return 1;
    }
    YOSBOOL IsOpen() override { return m_open; }
    YOSBOOL Lock() override { return Fail(YOS_IO_ERROR_NOT_ALLOWED); }
    YOSBOOL Unlock() override { return Fail(YOS_IO_ERROR_NOT_ALLOWED); }
    // Counts are in whole elements. With 10 bytes left, elements of 4 and a count of 5, min(10,
    // 20) / 4 gives 2 elements, and the position moves by 8.
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override
    {
        *countRead = 0;
        if (!m_open)
            return Fail(YOS_IO_ERROR_NOT_OPEN);
        // Running out of bytes is reported as a failed read with its own error code, which lets a
        // reader tell the end of the data from a real failure.
        if (m_position >= bytes.size())
            return Fail(YOS_IO_ERROR_END);
        const size_t n = std::min<size_t>(bytes.size() - m_position, size_t(elementSize) * count) / elementSize;
        std::memcpy(buffer, bytes.data() + m_position, n * elementSize);
        m_position += n * elementSize;
        *countRead = static_cast<uint32_t>(n);
        ++reads;
        return 1;
    }
    // Data goes to the end of the vector whatever the read position is. The open mode is stored
    // but not checked here, so refusing a wrong mode is left to the cipher stream on top.
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override
    {
        *countWritten = 0;
        if (!m_open)
            return Fail(YOS_IO_ERROR_NOT_OPEN);
        // Tested after the open check, so a closed stream still answers NOT_OPEN. Nothing is
        // appended and the count stays 0, as if the whole write was lost.
        if (failWrites)
            return Fail(YOS_IO_ERROR_FAILED);
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size_t(elementSize) * count);
        *countWritten = count;
        return 1;
    }
    YOSBOOL SeekForward(uint32_t, uint32_t*) override { return Fail(YOS_IO_ERROR_NOT_ALLOWED); }
    YOSBOOL SeekBackward(uint32_t, uint32_t*) override { return Fail(YOS_IO_ERROR_NOT_ALLOWED); }
    YOSBOOL GetPosition(uint32_t*) override { return Fail(YOS_IO_ERROR_NOT_ALLOWED); }
    YOSBOOL SetPosition(uint32_t) override { return Fail(YOS_IO_ERROR_NOT_ALLOWED); }
    YOSBOOL Flush() override { return 1; }
    YOSBOOL GetSize(uint32_t* size) override
    {
        *size = static_cast<uint32_t>(bytes.size());
        return 1;
    }
    // Holds the code of the latest failure. Successful calls do not reset it, so it means
    // something only right after a call that returned 0.
    uint32_t GetLastError() override { return m_error; }

    std::vector<uint8_t> bytes;
    bool failWrites = false;
    int closes = 0;
    int reads = 0;

private:
    // Returns 0 so that a refusing method can record its error and return in one statement.
    YOSBOOL Fail(uint32_t error)
    {
        m_error = error;
        return 0;
    }

    bool m_open = false;
    uint32_t m_mode = 0;
    size_t m_position = 0;
    uint32_t m_error = 0;
};

const wchar_t* const kAes = L"AES-128/CBC/PKCS7";
// 32 hexadecimal digits make the 16 bytes of a 128-bit key. The known cipher block in the CBC test
// holds only for exactly this key and the vector below, so neither can be changed alone.
const wchar_t* const kKey = L"2B7E151628AED2A6ABF7158809CF4F3C";
const wchar_t* const kIv = L"000102030405060708090A0B0C0D0E0F";

// Writes the high four bits first: 0x6B gives digit 6, then digit 11, which is "6B". Upper case
// matters because the result is compared with an upper-case literal.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (uint8_t b : bytes)
    {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// Each character is cut to one char, which is enough for the ASCII digits and algorithm names used
// here. A null pointer gives an empty string, so the null case needs no check by the caller.
std::string Narrow(const wchar_t* text)
{
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text)
        narrow += static_cast<char>(*text);
    return narrow;
}

class CryptoTest : public ::testing::Test
{
protected:
    void SetUp() override { m_factory.Attach(new YOSEncryptionFactoryImpl()); }

    // Hashes `text` and reads the digest as wide characters.
    std::string Digest(const wchar_t* algorithm, const std::string& text)
    {
        YDKPtr<YOSIO> hash;
        // The helpers use EXPECT rather than ASSERT because a fatal googletest assertion returns
        // without a value and so cannot stand in a function that returns one.
        EXPECT_TRUE(m_factory->CreateHash(algorithm, &hash));
        uint32_t n = 0;
        EXPECT_TRUE(hash->Write(text.data(), 1, static_cast<uint32_t>(text.size()), &n));
        // One element more than the read asks for. The zero that stays behind the digest ends the
        // text for Narrow, also when the digest is shorter, such as the 64 digits of SHA-256.
        wchar_t digest[129] = {};
        EXPECT_TRUE(hash->Read(digest, sizeof(wchar_t), 128, &n));
        return Narrow(digest);
    }

    // Encrypts into a kept stream opened for reading and writing.
    std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& plain, const wchar_t* key = kKey,
                                 const wchar_t* iv = kIv)
    {
        YDKPtr<CryptoVectorStream> sink;
        sink.Attach(new CryptoVectorStream());
        // The sink is open before the encryptor is made, so the cipher stream can start at once
        // and its own Open is not needed.
        sink->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
        YDKPtr<YOSIO> cipher;
        EXPECT_TRUE(m_factory->CreateEncryptor(kAes, key, iv, sink, &cipher));
        uint32_t n = 0;
        EXPECT_TRUE(cipher->Write(plain.data(), 1, static_cast<uint32_t>(plain.size()), &n));
        EXPECT_EQ(n, plain.size());
        // The last block with its padding is written only on Close, so the sink's bytes are
        // complete only after this line.
        EXPECT_TRUE(cipher->Close());
        return sink->bytes;
    }

    YDKPtr<YOSIO> Decryptor(const std::vector<uint8_t>& cipherText, const wchar_t* key = kKey)
    {
        // This pointer goes out of scope on return while the caller still reads, so the returned
        // cipher stream has to keep its source alive by itself.
        YDKPtr<CryptoVectorStream> source;
        source.Attach(new CryptoVectorStream());
        source->bytes = cipherText;
        source->Open(nullptr, YOS_IO_READ);
        YDKPtr<YOSIO> cipher;
        EXPECT_TRUE(m_factory->CreateDecryptor(kAes, key, kIv, source, &cipher));
        return cipher;
    }

    // Members are destroyed in reverse order of declaration, so the factory pointer goes first and
    // the services outlive it. Keep the two in this order.
    yoreltest::CoreTextServices m_services;
    YDKPtr<YOSEncryptionFactory> m_factory;
};
} // namespace

TEST_F(CryptoTest, EveryKindKeepsTheInterfaceContract)
{
    yoreltest::ExpectInterfaceContract(m_factory, {IID_YOSEncryptionFactory});
    YDKPtr<YOSIO> hash;
    ASSERT_TRUE(m_factory->CreateHash(L"SHA-1", &hash));
    yoreltest::ExpectInterfaceContract(hash, {IID_YOSIO});
    // Left closed on purpose of the check: creating the encryptor succeeds over a stream that is
    // not open yet, and the interface contract holds in that state too.
    YDKPtr<YOSIO> memory;
    memory.Attach(new YOSMemoryIOImpl());
    YDKPtr<YOSIO> cipher;
    ASSERT_TRUE(m_factory->CreateEncryptor(kAes, kKey, kIv, memory, &cipher));
    yoreltest::ExpectInterfaceContract(cipher, {IID_YOSIO});
}

TEST_F(CryptoTest, RandomBytesAreUpperCaseHex)
{
    YDKPtr<YOSString> first;
    YDKPtr<YOSString> second;
    ASSERT_TRUE(m_factory->GetRandomBytes(16, &first));
    ASSERT_TRUE(m_factory->GetRandomBytes(16, &second));
    const std::string a = Narrow(first->GetBuffer());
    // regex_match has to cover the whole string, so this checks the length as well: 16 bytes, two
    // digits each, 32 digits.
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9A-F]{32}"))) << a;
    // Two draws of 128 random bits are equal by chance so rarely that equal strings mean the
    // generator repeats itself.
    EXPECT_NE(a, Narrow(second->GetBuffer()));
    // Asking for zero bytes is a success with an empty string, not an error.
    ASSERT_TRUE(m_factory->GetRandomBytes(0, &first));
    EXPECT_TRUE(first->IsEmpty());
}

TEST_F(CryptoTest, HashesMatchPublishedVectors)
{
    // The empty inputs check that a write of zero bytes is accepted and leaves the hash at its
    // start. The long SHA-256 input is 56 bytes: with the marker byte and the 8-byte length it
    // needs 65, so the padding spills into a second 64-byte block.
    struct Case
    {
        const wchar_t* algorithm;
        std::string input;
        std::string digest;
    } cases[] = {
        {L"SHA-1", "abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {L"SHA-1", "", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {L"MD5", "abc", "900150983CD24FB0D6963F7D28E17F72"},
        {L"MD5", "", "D41D8CD98F00B204E9800998ECF8427E"},
        {L"SHA-256", "abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {L"SHA-256", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Digest(c.algorithm, c.input), c.digest) << Narrow(c.algorithm) << "(" << c.input << ")";
}

TEST_F(CryptoTest, HashDigestIsReadOnceThenTheStreamIsFinished)
{
    YDKPtr<YOSIO> hash;
    ASSERT_TRUE(m_factory->CreateHash(L"SHA-1", &hash));
    uint32_t n = 0;
    ASSERT_TRUE(hash->Write("a", 1, 1, &n));
    // One element of two bytes: both bytes are hashed, but the count that comes back is 1, in
    // elements.
    ASSERT_TRUE(hash->Write("bc", 2, 1, &n)) << "element size 2";
    EXPECT_EQ(n, 1u);
    uint32_t size = 0;
    ASSERT_TRUE(hash->GetSize(&size));
    // SHA-1 gives 20 bytes, two digits per byte and one wchar_t per digit. With a 4-byte wchar_t
    // that is 160 bytes, not 20.
    EXPECT_EQ(size, 20u * 2 * sizeof(wchar_t)) << "the bytes reads hand out";

    // Exactly 40 characters with no room for a terminator, so the string below is built with an
    // explicit length. The element size of 4 in the reads takes wchar_t to be 4 bytes wide.
    wchar_t digest[40] = {};
    ASSERT_TRUE(hash->Read(digest, 4, 40, &n));
    EXPECT_EQ(n, 40u);
    EXPECT_EQ(std::wstring(digest, 40), L"A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_FALSE(hash->Read(digest, 4, 1, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(hash->GetLastError(), YOS_IO_ERROR_END);
    // Reading the digest finishes the hash, so later input is refused instead of being left out of
    // a digest already handed out.
    EXPECT_FALSE(hash->Write("x", 1, 1, &n));
    EXPECT_EQ(hash->GetLastError(), YOS_IO_ERROR_NOT_OPEN);

    // In pieces, and cut to whole elements.
    ASSERT_TRUE(m_factory->CreateHash(L"MD5", &hash));
    std::wstring pieces;
    wchar_t piece[3] = {};
    // Nothing was written, so this is the MD5 of empty input. Its 32 digits come as ten pieces of
    // 3 and one of 2; appending n characters rather than 3 keeps old ones of the last piece out.
    // The twelfth read fails and ends the loop.
    while (hash->Read(piece, sizeof(wchar_t), 3, &n))
        pieces.append(piece, n);
    EXPECT_EQ(pieces, L"D41D8CD98F00B204E9800998ECF8427E");
    ASSERT_TRUE(m_factory->CreateHash(L"MD5", &hash));
    uint8_t bytes[6] = {};
    // An element of 5 bytes does not line up with the 4-byte characters: the digest is handed out
    // as plain bytes, and only the element size decides where a read is cut.
    ASSERT_TRUE(hash->Read(bytes, 5, 1, &n));
    EXPECT_EQ(n, 1u);

    YDKPtr<YOSString> name;
    ASSERT_TRUE(hash->GetName(&name));
    EXPECT_STREQ(name->GetBuffer(), L"MD5");
    EXPECT_EQ(hash->GetMode(), 0u);
    // Elements in a braced list are evaluated from left to right, so SetPosition runs last and the
    // error checked below is the latest one recorded.
    for (YOSBOOL result : {hash->Open(L"x", 3), hash->Close(), hash->Flush(), hash->SetPosition(0)})
        EXPECT_FALSE(result);
    EXPECT_EQ(hash->GetLastError(), YOS_IO_ERROR_NOT_ALLOWED);
}

TEST_F(CryptoTest, UnknownHashMakesAStreamThatRefusesEverything)
{
    // The cast is needed because all elements of the list must deduce to one type, and a bare
    // nullptr has a type of its own.
    for (const wchar_t* name : {L"SHA-7", L"", static_cast<const wchar_t*>(nullptr)})
    {
        YDKPtr<YOSIO> hash;
        // Creation succeeds even for an unknown name; the error shows on the stream itself.
        // Callers must therefore check the stream's calls and not only this result.
        ASSERT_TRUE(m_factory->CreateHash(name, &hash));
        ASSERT_FALSE(hash.IsNull());
        // Starts at a value other than 0 so that the check below proves the refused write reset
        // the count.
        uint32_t n = 7;
        wchar_t digest[8];
        EXPECT_FALSE(hash->Write("abc", 1, 3, &n));
        EXPECT_EQ(n, 0u);
        EXPECT_FALSE(hash->Read(digest, 4, 8, &n));
        uint32_t size = 0;
        EXPECT_FALSE(hash->GetSize(&size));
        EXPECT_EQ(hash->GetLastError(), YOS_IO_ERROR_UNKNOWN_ALGORITHM);
    }
}

TEST_F(CryptoTest, CbcRoundTripMatchesTheKnownVectorAndPads)
{
    // First block of the published AES-128 CBC example.
    const std::vector<uint8_t> block = {0x6B, 0xC1, 0xBE, 0xE2, 0x2E, 0x40, 0x9F, 0x96,
                                        0xE9, 0x3D, 0x7E, 0x11, 0x73, 0x93, 0x17, 0x2A};
    const std::vector<uint8_t> cipherText = Encrypt(block);
    ASSERT_EQ(cipherText.size(), 32u) << "a full block gains a block of padding";
    // Only the first block is compared with the known value; the second one holds nothing but
    // encrypted padding.
    EXPECT_EQ(Hex(std::vector<uint8_t>(cipherText.begin(), cipherText.begin() + 16)),
              "7649ABAC8119B246CEE98E9B12E9197D");

    // Sizes around the block limit: 0, 1 and 15 bytes give 16, 37 gives 48, and 10000, an exact
    // multiple of 16, gives 10016 because padding is added even then.
    for (size_t size : {size_t(0), size_t(1), size_t(15), size_t(37), size_t(10000)})
    {
        std::vector<uint8_t> plain(size);
        // The multiplier is odd, so the pattern repeats only after 256 bytes, and a lost, doubled
        // or swapped block changes the result.
        for (size_t i = 0; i < size; ++i)
            plain[i] = static_cast<uint8_t>(i * 7 + 3);
        const std::vector<uint8_t> encrypted = Encrypt(plain);
        EXPECT_EQ(encrypted.size(), (size / 16 + 1) * 16) << size;

        // Read back in odd pieces, across the decryptor's 4096-byte chunks.
        YDKPtr<YOSIO> decryptor = Decryptor(encrypted);
        std::vector<uint8_t> back;
        uint8_t piece[333];
        uint32_t n = 0;
        while (decryptor->Read(piece, 1, sizeof(piece), &n))
            back.insert(back.end(), piece, piece + n);
        // The loop stops on any failure, so the error code is what tells a complete decryption
        // from one that broke off. For size 0 the very first read already ends here.
        EXPECT_EQ(decryptor->GetLastError(), YOS_IO_ERROR_END);
        EXPECT_EQ(back, plain) << size;
    }
}

TEST_F(CryptoTest, ClosingAnEmptyEncryptorWritesOnePaddingBlock)
{
    YDKPtr<CryptoVectorStream> sink;
    sink.Attach(new CryptoVectorStream());
    YDKPtr<YOSIO> cipher;
    ASSERT_TRUE(m_factory->CreateEncryptor(kAes, kKey, kIv, sink, &cipher));
    // Opening through the cipher stream opens the stream under it.
    ASSERT_TRUE(cipher->Open(L"unused", YOS_IO_READ | YOS_IO_WRITE));
    EXPECT_TRUE(cipher->IsOpen());
    EXPECT_EQ(cipher->GetMode(), YOS_IO_READ | YOS_IO_WRITE);
    // A second Open must be refused; the close count below then shows that the sink was closed
    // just once.
    EXPECT_FALSE(cipher->Open(L"unused", YOS_IO_READ | YOS_IO_WRITE));
    EXPECT_EQ(cipher->GetLastError(), YOS_IO_ERROR_ALREADY_OPEN);
    ASSERT_TRUE(cipher->Close());
    EXPECT_EQ(sink->closes, 1);
    // No plain bytes were written, yet PKCS7 always adds 1 to 16 bytes, so empty input still ends
    // as one full block.
    EXPECT_EQ(sink->bytes.size(), 16u);
    EXPECT_FALSE(cipher->IsOpen());
}

TEST_F(CryptoTest, CipherStreamsRefuseWhatTheyCannotDo)
{
    uint32_t n = 0;
    uint32_t position = 0;

    // Under an encryptor the stream must be open for reading and writing.
    YDKPtr<YOSIO> memory;
    memory.Attach(new YOSMemoryIOImpl());
    ASSERT_TRUE(memory->Open(nullptr, YOS_IO_WRITE));
    YDKPtr<YOSIO> cipher;
    ASSERT_TRUE(m_factory->CreateEncryptor(kAes, kKey, kIv, memory, &cipher));
    // The create call returned success, so a stream that cannot be used is recognised only by the
    // error it already carries.
    EXPECT_EQ(cipher->GetLastError(), YOS_IO_ERROR_NOT_ALLOWED);
    EXPECT_FALSE(cipher->Write("abc", 1, 3, &n));
    EXPECT_EQ(n, 0u);

    // An unknown algorithm.
    YDKPtr<CryptoVectorStream> sink;
    sink.Attach(new CryptoVectorStream());
    sink->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
    ASSERT_TRUE(m_factory->CreateEncryptor(L"AES-129/CBC/PKCS7", kKey, kIv, sink, &cipher));
    EXPECT_EQ(cipher->GetLastError(), YOS_IO_ERROR_UNKNOWN_ALGORITHM);
    EXPECT_FALSE(cipher->Write("abc", 1, 3, &n));

    // CBC without an initial vector would run on zeros: refused.
    sink.Attach(new CryptoVectorStream());
    sink->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
    ASSERT_TRUE(m_factory->CreateEncryptor(kAes, kKey, nullptr, sink, &cipher));
    EXPECT_EQ(cipher->GetLastError(), YOS_IO_ERROR_FAILED);
    EXPECT_FALSE(cipher->Write("abc", 1, 3, &n));
    // Lets go of the refused encryptor before looking at the sink, so that a final block written
    // during its release would be noticed too.
    cipher = nullptr;
    EXPECT_TRUE(sink->bytes.empty());

    // Keys that are not hexadecimal, or of the wrong length, and a short vector.
    const wchar_t* badKeys[][2] = {{L"not hex", kIv}, {L"00112233", kIv}, {nullptr, kIv}, {kKey, L"0011"}};
    for (const auto& keyAndIv : badKeys)
    {
        sink.Attach(new CryptoVectorStream());
        sink->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
        ASSERT_TRUE(m_factory->CreateEncryptor(kAes, keyAndIv[0], keyAndIv[1], sink, &cipher));
        EXPECT_EQ(cipher->GetLastError(), YOS_IO_ERROR_FAILED);
        EXPECT_FALSE(cipher->Write("abc", 1, 3, &n));
    }

    // No seeking; reads only from a decryptor.
    sink.Attach(new CryptoVectorStream());
    sink->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
    ASSERT_TRUE(m_factory->CreateEncryptor(kAes, kKey, kIv, sink, &cipher));
    EXPECT_FALSE(cipher->SeekForward(1, &position));
    EXPECT_EQ(cipher->GetLastError(), YOS_IO_ERROR_NOT_ALLOWED);
    uint8_t buffer[16];
    EXPECT_FALSE(cipher->Read(buffer, 1, 16, &n));

    // A decryptor opens its stream for reading only.
    sink.Attach(new CryptoVectorStream());
    ASSERT_TRUE(m_factory->CreateDecryptor(kAes, kKey, kIv, sink, &cipher));
    EXPECT_FALSE(cipher->Open(L"x", YOS_IO_WRITE));
    // The mode has to be refused before the call reaches the stream below, otherwise that stream
    // would be left open after a failed Open.
    EXPECT_FALSE(sink->IsOpen());
    EXPECT_FALSE(cipher->Write("abc", 1, 3, &n));

    // A marker that is not null and is never dereferenced: finding null afterwards proves that the
    // failed call cleared the output. A missing stream fails the create call itself, unlike a bad
    // key or algorithm.
    YOSIO* none = reinterpret_cast<YOSIO*>(1);
    EXPECT_FALSE(m_factory->CreateEncryptor(kAes, kKey, kIv, nullptr, &none));
    EXPECT_EQ(none, nullptr);
}

TEST_F(CryptoTest, DecryptingWithTheWrongKeyFails)
{
    // 40 bytes become 48 encrypted ones. A wrong key can by chance yield valid padding, but key,
    // vector and text are all fixed here, so the outcome is the same on every run.
    const std::vector<uint8_t> encrypted = Encrypt(std::vector<uint8_t>(40, 0x55));
    YDKPtr<YOSIO> decryptor = Decryptor(encrypted, L"000102030405060708090A0B0C0D0E0F");
    std::vector<uint8_t> back(64);
    uint32_t n = 0;
    bool failed = false;
    // Reads may hand out garbage before the padding is checked at the end, so the loop goes on
    // until one fails instead of expecting the first to do so.
    while (!failed)
        failed = !decryptor->Read(back.data(), 1, 64, &n);
    EXPECT_EQ(decryptor->GetLastError(), YOS_IO_ERROR_FAILED) << "bad padding";

    // Cut ciphertext fails the same way.
    decryptor = Decryptor(std::vector<uint8_t>(encrypted.begin(), encrypted.end() - 3));
    // 45 bytes are left, not a multiple of 16. Either of the two reads may be the one that fails;
    // the second runs only if the first succeeded.
    EXPECT_FALSE(decryptor->Read(back.data(), 1, 64, &n) && decryptor->Read(back.data(), 1, 64, &n));
}

TEST_F(CryptoTest, AFailingStreamFailsTheWriteOrTheClose)
{
    YDKPtr<CryptoVectorStream> sink;
    sink.Attach(new CryptoVectorStream());
    sink->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
    sink->failWrites = true;
    YDKPtr<YOSIO> cipher;
    ASSERT_TRUE(m_factory->CreateEncryptor(kAes, kKey, kIv, sink, &cipher));
    uint32_t n = 0;
    // A little stays inside the cipher; the close must report the loss.
    EXPECT_TRUE(cipher->Write("abc", 1, 3, &n));
    // Three bytes do not fill a block, so the write above never touched the sink. The padded block
    // goes out here and meets the failure.
    EXPECT_FALSE(cipher->Close());
    EXPECT_EQ(cipher->GetLastError(), YOS_IO_ERROR_FAILED);
    // The stream underneath is closed even though the last block could not be written, so a failed
    // Close does not leave it open.
    EXPECT_EQ(sink->closes, 1);

    sink.Attach(new CryptoVectorStream());
    sink->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
    sink->failWrites = true;
    ASSERT_TRUE(m_factory->CreateEncryptor(kAes, kKey, kIv, sink, &cipher));
    // More than the cipher keeps back reaches the stream at once.
    const std::vector<uint8_t> plain(5000, 1);
    EXPECT_FALSE(cipher->Write(plain.data(), 1, 5000, &n));
    // A failed write reports no elements at all, even if the cipher had already taken in some of
    // the data.
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(cipher->GetLastError(), YOS_IO_ERROR_FAILED);
}

TEST_F(CryptoTest, CbcRoundTripThroughAFile)
{
    YDKPtr<YOSIOFactory> streams;
    streams.Attach(new YOSIOFactoryImpl());
    const std::string home = std::getenv("HOME");
    const std::wstring path = std::wstring(home.begin(), home.end()) + L"/secret.bin";
    // 5037 bytes are 314 full blocks and 13 bytes, so the file has 315 blocks, 5040 bytes. The
    // size also leaves one byte over when it is read in elements of 4.
    std::vector<uint8_t> plain(5037);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i % 251);

    // The cipher stream opens the file: for reading and writing, created.
    YDKPtr<YOSIO> file;
    ASSERT_TRUE(streams->CreateFileIO(&file));
    YDKPtr<YOSIO> encryptor;
    ASSERT_TRUE(m_factory->CreateEncryptor(kAes, kKey, kIv, file, &encryptor));
    ASSERT_TRUE(encryptor->Open(path.c_str(), YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE));
    uint32_t n = 0;
    ASSERT_TRUE(encryptor->Write(plain.data(), 1, 37, &n));
    // 50 elements of 100 bytes follow the first 37 and complete the 5037. The count is in
    // elements, so 50 and not 5000 is expected.
    ASSERT_TRUE(encryptor->Write(plain.data() + 37, 100, 50, &n));
    EXPECT_EQ(n, 50u);
    ASSERT_TRUE(encryptor->Close());
    // Closing the encryptor closes the file under it as well; the checks below rely on the last
    // block being in the file by now.
    EXPECT_FALSE(file->IsOpen());
    encryptor = nullptr;

    struct stat info = {};
    ASSERT_EQ(::stat(std::string(home + "/secret.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, static_cast<off_t>((plain.size() / 16 + 1) * 16));

    // Decrypted from a file opened for reading, in 4-byte elements.
    ASSERT_TRUE(streams->CreateFileIO(&file));
    ASSERT_TRUE(file->Open(path.c_str(), YOS_IO_READ));
    YDKPtr<YOSIO> decryptor;
    ASSERT_TRUE(m_factory->CreateDecryptor(kAes, kKey, kIv, file, &decryptor));
    // Three spare bytes round the buffer up to 5040, so 1260 elements of 4 can be asked for, one
    // more than the data fills.
    std::vector<uint8_t> back(plain.size() + 3);
    ASSERT_TRUE(decryptor->Read(back.data(), 4, static_cast<uint32_t>(back.size() / 4), &n));
    EXPECT_EQ(n, plain.size() / 4) << "a partial last element is not counted";
    back.resize(plain.size());
    // The count was 1259 elements, or 5036 bytes, yet all 5037 are compared: the odd last byte is
    // delivered to the buffer although it is not counted.
    EXPECT_EQ(back, plain);
    EXPECT_FALSE(decryptor->Read(back.data(), 1, 1, &n));
    EXPECT_EQ(decryptor->GetLastError(), YOS_IO_ERROR_END);

    // Over a file opened for writing only, an encryptor cannot start.
    ASSERT_TRUE(streams->CreateFileIO(&file));
    ASSERT_TRUE(file->Open(path.c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
    ASSERT_TRUE(m_factory->CreateEncryptor(kAes, kKey, kIv, file, &encryptor));
    EXPECT_EQ(encryptor->GetLastError(), YOS_IO_ERROR_NOT_ALLOWED);
    EXPECT_FALSE(encryptor->Write(plain.data(), 1, 16, &n));
}
