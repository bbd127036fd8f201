// Zip archive streams: modes, entries, positions, interchange and damage.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YOSIOFactoryImpl.h"
#include "YOSObject.h"
#include "YOSZipFileIOImpl.h"
#include "FileTestHelpers.h"
#include "YorelTestSupport.h"

using yoreltest::ReadFile;
using yoreltest::Wide;
using yoreltest::WriteFile;

namespace
{
// Writes archives below the home folder and reads them back through new stream objects, mostly
// with WriteArchive, ReadEntry and EntryNames. One stream moves through two nested states, archive
// open and entry open, and most tests follow the order Open, OpenEntry, Read or Write, CloseEntry,
// Close or step out of it on purpose. A refused call returns false and leaves its reason in
// GetLastError, which the tests read right after it. To keep the class from merely agreeing with
// itself, some tests let Python read what it wrote or write what it reads.
class ZipStream : public ::testing::Test
{
protected:
    // HOME must be set, since a std::string can't be assigned from a null pointer, and it must be
    // writable, because Path puts the test files there.
    void SetUp() override { m_home = std::getenv("HOME"); }

    std::string Path(const std::string& name) const { return m_home + "/" + name; }

    static YDKPtr<YOSZipFileIO> NewZip()
    {
        YDKPtr<YOSZipFileIO> zip;
        // The new object starts with one reference, and Attach takes that one over instead of
        // adding another, so the stream goes away with its last pointer.
        zip.Attach(new YOSZipFileIOImpl());
        return zip;
    }

    // Writes the entries in order into a new archive.
    void WriteArchive(const std::string& path, const std::vector<std::pair<std::wstring, std::string>>& entries)
    {
        YDKPtr<YOSZipFileIO> zip = NewZip();
        // A failing ASSERT leaves only this helper and not the test that called it, so the caller
        // goes on with an incomplete archive and a recorded failure.
        ASSERT_TRUE(zip->Open(Wide(path).c_str(), 6));
        for (const auto& entry : entries)
        {
            ASSERT_TRUE(zip->OpenEntry(entry.first.c_str()));
            uint32_t n = 0;
            // In two pieces, to show that writes add up.
            const size_t half = entry.second.size() / 2;
            // An entry of one byte has a half of 0, so this also shows that a write of no bytes
            // succeeds.
            ASSERT_TRUE(zip->Write(entry.second.data(), 1, static_cast<uint32_t>(half), &n));
            ASSERT_TRUE(zip->Write(entry.second.data() + half, 1, static_cast<uint32_t>(entry.second.size() - half),
                                   &n));
            ASSERT_TRUE(zip->CloseEntry());
        }
        // The directory of a zip archive stands at its end, so the file can't be opened for
        // reading before this call has succeeded.
        ASSERT_TRUE(zip->Close());
    }

    // Reads the open entry from its current position to the end. The caller opens and closes it.
    static std::string ReadEntry(YOSZipFileIO* zip)
    {
        std::string bytes;
        char buffer[1000];
        uint32_t n = 0;
        // Elements are one byte long, so n is a count of bytes. A short last piece still returns
        // true, and only the call after it returns false.
        while (zip->Read(buffer, 1, sizeof(buffer), &n))
            bytes.append(buffer, n);
        // Read returns false for the end and for damaged data alike; the error code is what tells
        // a complete entry from a broken one.
        EXPECT_EQ(zip->GetLastError(), YOS_IO_ERROR_END);
        return bytes;
    }

    static std::vector<std::wstring> EntryNames(YOSZipFileIO* zip)
    {
        std::vector<std::wstring> names;
        YDKPtr<YOSArray> array;
        // A failure gives an empty list, which then fails the caller's comparison with the names
        // it expects.
        if (!zip->GetEntryNames(&array))
            return names;
        for (uint32_t i = 0; i < array->GetCount(); ++i)
        {
            YOSInterface* item = nullptr;
            array->GetAt(i, &item);
            // The text is copied into the vector, so the result stays good after the array is
            // released.
            names.push_back(static_cast<YOSString*>(item)->GetBuffer());
        }
        return names;
    }

    static std::string RandomBytes(size_t size, uint32_t seed)
    {
        // The C++ standard lays down the numbers this generator gives for a seed, so a test sees
        // the same bytes in each run. Bytes like these hardly compress, which the damage test
        // relies on.
        std::mt19937 random(seed);
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        return bytes;
    }

    std::string m_home;
};

const std::wstring kFirstName = L"a/b.txt";
// Has characters that take two and three bytes in UTF-8. A hex escape takes in every hex digit
// that follows it, so these work because r, v and the dot are none; a letter from a to f there
// would need a split literal.
const std::wstring kSecondName = L"d\xEFr/na\xEFve-\x20AC.xml";
} // namespace

TEST_F(ZipStream, KeepsTheInterfaceContract)
{
    YDKPtr<YOSIOFactory> factory;
    factory.Attach(new YOSIOFactoryImpl());
    YDKPtr<YOSZipFileIO> zip;
    ASSERT_TRUE(factory->CreateZipFileIO(&zip));
    yoreltest::ExpectInterfaceContract(zip,
                                       {IID_YOSZipFileIO, IID_YOSIO, IID_YOSZipEntryOptions, IID_YOSZipEntryInfo});
    EXPECT_FALSE(zip->IsOpen());
}

TEST_F(ZipStream, OpenModes)
{
    const std::string existing = Path("existing.zip");
    WriteArchive(existing, {{L"x", "x"}});
    struct Case
    {
        uint32_t mode;
        bool exists;
        uint32_t error;
    };
    // Mode 0 stands here twice, with 5 for a missing file and 1 for one that exists, so the
    // missing file is what gets reported when both are wrong.
    const Case cases[] = {
        {3, true, 9}, {5, true, 9}, {7, true, 9}, {2, true, 9}, {1, false, 5}, {0, false, 5}, {0, true, 1}, {4, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        YDKPtr<YOSZipFileIO> zip = NewZip();
        EXPECT_FALSE(zip->Open(Wide(c.exists ? existing : Path("missing.zip")).c_str(), c.mode));
        EXPECT_EQ(zip->GetLastError(), c.error);
        // A failed Open leaves the stream closed, not half open.
        EXPECT_FALSE(zip->IsOpen());
    }
    // Mode 6 replaces an existing file.
    WriteArchive(existing, {{L"y", "yy"}});
    YDKPtr<YOSZipFileIO> zip = NewZip();
    ASSERT_TRUE(zip->Open(Wide(existing).c_str(), 1));
    // Only y is left. The entry x from the first archive is gone, so the file was replaced and not
    // added to.
    EXPECT_EQ(EntryNames(zip), std::vector<std::wstring>{L"y"});
    // The refused second call doesn't disturb the archive that is open: name and mode are still
    // answered below.
    EXPECT_FALSE(zip->Open(Wide(existing).c_str(), 1));
    EXPECT_EQ(zip->GetLastError(), YOS_IO_ERROR_ALREADY_OPEN);
    YOSString* name = nullptr;
    ASSERT_TRUE(zip->GetName(&name));
    EXPECT_EQ(std::wstring(name->GetBuffer()), Wide(existing));
    // GetName hands out a reference through a plain pointer, so the test has to release it.
    name->Release();
    EXPECT_EQ(zip->GetMode(), 1u);
}

TEST_F(ZipStream, TwoEntriesRoundTripAndOtherToolsReadThem)
{
    const std::string path = Path("two.zip");
    const std::string first = "0123456789";
    // 5 + 5000 + 6 characters make the 5011 bytes Python reports below.
    const std::string second = "<svg>" + std::string(5000, 'z') + "</svg>";
    WriteArchive(path, {{kFirstName, first}, {kSecondName, second}});

    YDKPtr<YOSZipFileIO> zip = NewZip();
    ASSERT_TRUE(zip->Open(Wide(path).c_str(), 1));
    EXPECT_EQ(EntryNames(zip), (std::vector<std::wstring>{kFirstName, kSecondName}));
    // The second entry is opened first, so finding an entry by name can't depend on the order in
    // the archive.
    ASSERT_TRUE(zip->OpenEntry(kSecondName.c_str()));
    EXPECT_EQ(ReadEntry(zip), second);
    ASSERT_TRUE(zip->CloseEntry());
    ASSERT_TRUE(zip->OpenEntry(kFirstName.c_str()));
    EXPECT_EQ(ReadEntry(zip), first);
    ASSERT_TRUE(zip->CloseEntry());
    ASSERT_TRUE(zip->Close());

    // Python's zipfile sees deflated entries with UTF-8 names and the flag for
    // them, the local time of the write, no extra fields and no comments.
    const std::string script =
        "import datetime, sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.comment == b''\n"
        "for i in z.infolist():\n"
        "    data = z.read(i)\n"
        "    now = abs((datetime.datetime(*i.date_time) - datetime.datetime.now()).total_seconds()) < 60\n"
        "    print(i.filename, i.flag_bits & 0x800, i.compress_type, now, len(i.extra),\n"
        "          len(i.comment), len(data), data[:5].decode())\n";
    std::string output;
    ASSERT_EQ(YDKRunProcess("python3", {"python3", "-c", script, path}, YDK_PROCESS_CAPTURE_OUTPUT, &output), 0)
        << output;
    // 2048 is the 0x800 bit for UTF-8 names, set for the plain ASCII name too, and 8 is deflate.
    // True means the stored time lies within 60 seconds of now, and the two zeros are the extra
    // field and the comment. Python has to print in UTF-8 for the second name to match.
    EXPECT_EQ(output, "a/b.txt 2048 8 True 0 0 10 01234\n"
                      "d\xC3\xAFr/na\xC3\xAFve-\xE2\x82\xAC.xml 2048 8 True 0 0 5011 <svg>\n");

    // And the other way round: an archive Python wrote reads here.
    const std::string foreign = Path("foreign.zip");
    // The doubled backslash passes the escape on to Python, which turns it into the letter. One
    // entry is deflated and one stored, so both ways of reading are covered.
    const std::string writer = "import sys, zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                               "    z.writestr('f\\u00fcr/eins.txt', 'eins' * 100)\n"
                               "    z.writestr('stored', b'raw', compress_type=zipfile.ZIP_STORED)\n";
    ASSERT_EQ(YDKRunProcess("python3", {"python3", "-c", writer, foreign}, 0), 0);
    // The same stream object is used again after Close; a stream isn't limited to one archive.
    ASSERT_TRUE(zip->Open(Wide(foreign).c_str(), 1));
    EXPECT_EQ(EntryNames(zip), (std::vector<std::wstring>{L"f\xFCr/eins.txt", L"stored"}));
    ASSERT_TRUE(zip->OpenEntry(L"f\xFCr/eins.txt"));
    std::string eins;
    for (int i = 0; i < 100; ++i)
        eins += "eins";
    EXPECT_EQ(ReadEntry(zip), eins);
    ASSERT_TRUE(zip->CloseEntry());
    ASSERT_TRUE(zip->OpenEntry(L"stored"));
    EXPECT_EQ(ReadEntry(zip), "raw");
}

TEST_F(ZipStream, LookupsAndIteration)
{
    const std::string path = Path("lookup.zip");
    const std::string longName(300, 'n');
    WriteArchive(path, {{L"a/b.txt", "ab"}, {L"c.xml", "c"}, {Wide(longName), "long"}});
    YDKPtr<YOSZipFileIO> zip = NewZip();
    ASSERT_TRUE(zip->Open(Wide(path).c_str(), 1));
    EXPECT_FALSE(zip->OpenEntry(L"A/B.TXT")) << "letter case counts";
    // A name that isn't found is reported with the same code as reaching the end, so the code
    // alone doesn't tell the two apart.
    EXPECT_EQ(zip->GetLastError(), YOS_IO_ERROR_END);
    EXPECT_FALSE(zip->OpenEntry(L"missing"));
    EXPECT_EQ(zip->GetLastError(), YOS_IO_ERROR_END);
    ASSERT_TRUE(zip->OpenEntry(L"a/b.txt"));
    // One entry can be open at a time, and the refused calls leave it open, as the CloseEntry
    // below shows.
    EXPECT_FALSE(zip->OpenEntry(L"c.xml"));
    EXPECT_EQ(zip->GetLastError(), YOS_IO_ERROR_ALREADY_OPEN);
    EXPECT_FALSE(zip->OpenFirstEntry());
    EXPECT_EQ(zip->GetLastError(), YOS_IO_ERROR_ALREADY_OPEN);
    ASSERT_TRUE(zip->CloseEntry());
    // The entry after the one opened by name.
    ASSERT_TRUE(zip->OpenNextEntry());
    EXPECT_EQ(ReadEntry(zip), "c");
    ASSERT_TRUE(zip->CloseEntry());
    // Names longer than 255 bytes are found as well.
    ASSERT_TRUE(zip->OpenEntry(Wide(longName).c_str()));
    EXPECT_EQ(ReadEntry(zip), "long");
    ASSERT_TRUE(zip->CloseEntry());

    std::vector<std::string> visited;
    // Moving on past the last entry returns false and ends the loop. The error checked after it
    // tells that end from a real failure.
    for (YOSBOOL ok = zip->OpenFirstEntry(); ok; ok = zip->OpenNextEntry())
    {
        visited.push_back(ReadEntry(zip));
        // The entry is closed before the step to the next one, since opening while an entry is
        // open is refused.
        ASSERT_TRUE(zip->CloseEntry());
    }
    EXPECT_EQ(zip->GetLastError(), YOS_IO_ERROR_END);
    EXPECT_EQ(visited, (std::vector<std::string>{"ab", "c", "long"}));
    ASSERT_TRUE(zip->Close());
    // With the archive closed there is no entry either, so the call fails instead of doing
    // nothing.
    EXPECT_FALSE(zip->CloseEntry());
    EXPECT_EQ(zip->GetLastError(), YOS_IO_ERROR_NOT_OPEN);
}

TEST_F(ZipStream, PositionsInAnEntry)
{
    const std::string path = Path("positions.zip");
    const std::string big = RandomBytes(100000, 7);
    WriteArchive(path, {{L"ten", "0123456789"}, {L"big", big}});
    YDKPtr<YOSZipFileIO> zip = NewZip();
    ASSERT_TRUE(zip->Open(Wide(path).c_str(), 1));
    ASSERT_TRUE(zip->OpenEntry(L"ten"));
    uint32_t words[3] = {};
    uint32_t n = 0;
    // Asks for 3 elements of 4 bytes, 12 in all, from an entry of 10. Read counts whole elements,
    // so n is 2, yet all 10 bytes are used up.
    ASSERT_TRUE(zip->Read(words, 4, 3, &n));
    EXPECT_EQ(n, 2u) << "10 bytes make 2 whole elements";
    uint32_t position = 0;
    ASSERT_TRUE(zip->GetPosition(&position));
    EXPECT_EQ(position, 10u) << "the partial element is consumed";
    EXPECT_FALSE(zip->Read(words, 4, 1, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(zip->GetLastError(), YOS_IO_ERROR_END);

    uint32_t size = 0;
    ASSERT_TRUE(zip->GetSize(&size));
    EXPECT_EQ(size, 10u);
    ASSERT_TRUE(zip->SetPosition(10)) << "the very end is a position";
    ASSERT_TRUE(zip->SetPosition(2));
    // From 2 a step of 8 would land on 10, the end. SetPosition allows that place and SeekForward
    // doesn't.
    EXPECT_FALSE(zip->SeekForward(8, &position)) << "but seeking onto it is refused";
    EXPECT_EQ(zip->GetLastError(), YOS_IO_ERROR_FAILED);
    // The refused step left the position at 2, so 6 more gives 8, and going back 3 gives 5.
    ASSERT_TRUE(zip->SeekForward(6, &position));
    EXPECT_EQ(position, 8u);
    ASSERT_TRUE(zip->SeekBackward(3, &position));
    EXPECT_EQ(position, 5u);
    char c = 0;
    ASSERT_TRUE(zip->Read(&c, 1, 1, &n));
    EXPECT_EQ(c, '5');
    // Reading the 5 moved the position to 6, so going back 7 would end before the start.
    EXPECT_FALSE(zip->SeekBackward(7, &position));
    EXPECT_FALSE(zip->SetPosition(11));
    ASSERT_TRUE(zip->CloseEntry());

    // Moving about a larger entry decompresses again from the start.
    ASSERT_TRUE(zip->OpenEntry(L"big"));
    // The order mixes jumps back with jumps ahead, from the last byte to 3, on to 50000, back to 0
    // and on to 77777, so both directions are used.
    for (const uint32_t at : {99999u, 3u, 50000u, 0u, 77777u})
    {
        ASSERT_TRUE(zip->SetPosition(at));
        ASSERT_TRUE(zip->Read(&c, 1, 1, &n));
        EXPECT_EQ(c, big[at]) << at;
    }
    // ReadEntry starts at the current position, so without this the text would begin after byte
    // 77777.
    ASSERT_TRUE(zip->SetPosition(0));
    EXPECT_EQ(ReadEntry(zip), big);
    // Closing succeeds after all the jumping about, so a checksum must cover one whole pass over
    // the data and not the pieces read before it.
    ASSERT_TRUE(zip->CloseEntry()) << "the checksum holds";
}

TEST_F(ZipStream, OperationsTheModeOrStateForbids)
{
    const std::string path = Path("state.zip");
    WriteArchive(path, {{L"e", "data"}});
    char buffer[8];
    uint32_t n = 0;
    // Shared by all cases and declared outside the loop, so the check at its end shows that no
    // refused call handed out an array.
    YDKPtr<YOSArray> names;
    struct Case
    {
        const char* what;
        uint32_t mode; // 0: closed
        bool entry;
        std::function<YOSBOOL(YOSZipFileIO*)> call;
        uint32_t error;
    };
    const std::string written = Path("written.zip");
    // The expected codes keep the reasons apart: 7 where the archive or the entry isn't open, 9
    // where the mode rules the call out. Asking for the names gives 7 on a closed stream and 9 on
    // one open for writing.
    const Case cases[] = {
        {"names while closed", 0, false, [&](YOSZipFileIO* z) { return z->GetEntryNames(&names); }, 7},
        {"first entry while closed", 0, false, [&](YOSZipFileIO* z) { return z->OpenFirstEntry(); }, 7},
        {"close while closed", 0, false, [&](YOSZipFileIO* z) { return z->Close(); }, 7},
        {"read without an entry", 1, false, [&](YOSZipFileIO* z) { return z->Read(buffer, 1, 1, &n); }, 7},
        {"position without an entry", 1, false, [&](YOSZipFileIO* z) { return z->GetPosition(&n); }, 7},
        {"write while reading", 1, true, [&](YOSZipFileIO* z) { return z->Write("x", 1, 1, &n); }, 9},
        {"flush", 1, false, [&](YOSZipFileIO* z) { return z->Flush(); }, 9},
        {"lock", 1, false, [&](YOSZipFileIO* z) { return z->Lock(); }, 9},
        {"read while writing", 6, true, [&](YOSZipFileIO* z) { return z->Read(buffer, 1, 1, &n); }, 9},
        {"names while writing", 6, false, [&](YOSZipFileIO* z) { return z->GetEntryNames(&names); }, 9},
        {"next entry while writing", 6, false, [&](YOSZipFileIO* z) { return z->OpenNextEntry(); }, 9},
        {"write without an entry", 6, false, [&](YOSZipFileIO* z) { return z->Write("x", 1, 1, &n); }, 7},
        {"second entry while writing", 6, true, [&](YOSZipFileIO* z) { return z->OpenEntry(L"other"); }, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        YDKPtr<YOSZipFileIO> zip = NewZip();
        if (c.mode != 0)
        {
            // Mode 1 opens the archive made above and any other mode takes the second path. The
            // mode 6 cases can share that file, since the mode replaces what is there.
            ASSERT_TRUE(zip->Open(Wide(c.mode == 1 ? path : written).c_str(), c.mode));
        }
        if (c.entry)
        {
            // Finds the entry in mode 1 and starts a new one in mode 6.
            ASSERT_TRUE(zip->OpenEntry(L"e"));
        }
        EXPECT_FALSE(c.call(zip));
        EXPECT_EQ(zip->GetLastError(), c.error);
        EXPECT_TRUE(names.IsNull());
    }
}

TEST_F(ZipStream, DamagedArchivesFailCleanly)
{
    const std::string good = Path("good.zip");
    // The random half keeps its size when deflated, so the compressed data runs well past offset
    // 15000, which is changed below. The run of one letter makes the rest of it very small.
    const std::string payload = RandomBytes(20000, 3) + std::string(20000, 'a');
    WriteArchive(good, {{L"payload", payload}});
    const std::string bytes = ReadFile(good);
    auto writeVariant = [&](const std::string& name, const std::string& content) {
        WriteFile(Path(name), content);
        return Path(name);
    };

    // Not an archive at all, or one whose directory was cut off.
    for (const std::string& content : {RandomBytes(5000, 1), bytes.substr(0, bytes.size() - 30), std::string()})
    {
        YDKPtr<YOSZipFileIO> zip = NewZip();
        EXPECT_FALSE(zip->Open(Wide(writeVariant("broken.zip", content)).c_str(), 1));
        EXPECT_EQ(zip->GetLastError(), YOS_IO_ERROR_OPEN);
        EXPECT_FALSE(zip->IsOpen());
    }

    // Damaged data: reading fails, or the checksum does at the end.
    std::string flipped = bytes;
    // The local header takes 30 bytes and the name 7, so the data starts at 37 and both offsets
    // lie within it. XOR with a value other than 0 is sure to change the byte.
    flipped[100] = static_cast<char>(flipped[100] ^ 0x55);
    flipped[15000] = static_cast<char>(flipped[15000] ^ 0x55);
    YDKPtr<YOSZipFileIO> zip = NewZip();
    // Opening still works, because it goes by the directory at the end of the file, which wasn't
    // touched.
    ASSERT_TRUE(zip->Open(Wide(writeVariant("flipped.zip", flipped)).c_str(), 1));
    ASSERT_TRUE(zip->OpenEntry(L"payload"));
    std::string read;
    char buffer[4096];
    uint32_t n = 0;
    // ReadEntry can't be used here, since it expects the end of the data and not a failure.
    while (zip->Read(buffer, 1, sizeof(buffer), &n))
        read.append(buffer, n);
    const bool readFailed = zip->GetLastError() == YOS_IO_ERROR_FAILED;
    // Called even after a failed read, so the entry is closed, or its checksum refused, before the
    // archive is.
    const bool closeFailed = !zip->CloseEntry();
    EXPECT_TRUE(readFailed || closeFailed);
    EXPECT_NE(read, payload);
    // A failed CloseEntry makes Close report failure as well, but the stream ends up closed either
    // way.
    EXPECT_EQ(zip->Close(), closeFailed ? 0 : 1);
    EXPECT_FALSE(zip->IsOpen());
}

// minizip would hand out the compressed bytes of a bzip2 entry, or the
// cipher text of an encrypted one, as if they were the entry: both are
// refused, and the entries around them still read.
TEST_F(ZipStream, EntriesItCannotDecodeAreRefused)
{
    const std::string fixture = ReadFile(yoreltest::SourceDir() + "/core/tests/data/zip/bzip2.zip");
    std::string encrypted = fixture;
    // The flags stand at byte 8 of a directory record and byte 6 of a local header, and their
    // lowest bit marks an entry as encrypted. Only the mark changes and the data stays plain, so
    // the refusal must come from the flag.
    ASSERT_TRUE(yoreltest::XorZipEntryField(&encrypted, "after.txt", 8, 6, 0x01));
    struct Case
    {
        const char* archive;
        std::string bytes;
        std::vector<std::wstring> readable;
        std::vector<std::wstring> refused;
    };
    const Case cases[] = {
        {"bzip2.zip", fixture, {L"before.txt", L"after.txt"}, {L"packed.txt"}},
        {"encrypted.zip", encrypted, {L"before.txt"}, {L"packed.txt", L"after.txt"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.archive);
        WriteFile(Path(c.archive), c.bytes);
        YDKPtr<YOSZipFileIO> zip = NewZip();
        ASSERT_TRUE(zip->Open(Wide(Path(c.archive)).c_str(), 1));
        // Entries that can't be decoded are still listed; they are refused only when opened.
        EXPECT_EQ(EntryNames(zip), (std::vector<std::wstring>{L"before.txt", L"packed.txt", L"after.txt"}));
        for (const std::wstring& name : c.refused)
        {
            EXPECT_FALSE(zip->OpenEntry(name.c_str()));
            EXPECT_EQ(zip->GetLastError(), YOS_IO_ERROR_FAILED);
            char byte = 0;
            EXPECT_FALSE(zip->Read(&byte, 1, 1, nullptr)) << "no entry is open";
        }
        for (const std::wstring& name : c.readable)
        {
            ASSERT_TRUE(zip->OpenEntry(name.c_str()));
            const std::string bytes = ReadEntry(zip);
            // The same check serves both readable entries, so either content will do.
            EXPECT_TRUE(bytes == std::string("stored after it") || bytes.find("read as usual") == 0) << bytes;
            EXPECT_TRUE(zip->CloseEntry());
        }
        // Walking the entries steps over the refused ones.
        std::vector<bool> opened{zip->OpenFirstEntry() != 0};
        while (opened.size() < 3)
        {
            // A refused entry was never opened, so there is nothing to close, yet the walk has
            // moved past it and the next call goes on from there.
            if (opened.back())
                zip->CloseEntry();
            opened.push_back(zip->OpenNextEntry() != 0);
        }
        if (opened.back())
            zip->CloseEntry();
        EXPECT_FALSE(zip->OpenNextEntry());
        EXPECT_EQ(zip->GetLastError(), YOS_IO_ERROR_END);
        // In the bzip2 archive only the middle entry is refused, giving true, false, true. In the
        // encrypted one the last is refused too, so its value is false.
        EXPECT_EQ(opened, (std::vector<bool>{true, false, c.refused.size() == 1}));
        EXPECT_TRUE(zip->Close());
    }
}

TEST_F(ZipStream, NewArchivesTakeTheirFoldersBits)
{
    const std::string folder = Path("shared");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ::chmod(folder.c_str(), 0777);
    // With this mask a new file would normally get 0600, so the expected 0666 can't come from the
    // mask. The folder's own bits were set with chmod, which the mask doesn't affect.
    const mode_t old = ::umask(077);
    WriteArchive(folder + "/a.zip", {{L"x", "x"}});
    ::umask(old);
    struct stat info = {};
    ASSERT_EQ(::stat((folder + "/a.zip").c_str(), &info), 0);
    // 0777 of the folder without the execute bits gives 0666. The mask of 07777 drops the file
    // type from the mode.
    EXPECT_EQ(info.st_mode & 07777, 0666u);
}

TEST_F(ZipStream, AnEntryLevelAppliesToTheNextEntryOnly)
{
    const std::string path = Path("levels.zip");
    const std::string text(4000, 'q');
    YDKPtr<YOSZipFileIO> zip = NewZip();
    ASSERT_TRUE(zip->Open(Wide(path).c_str(), 6));
    YDKPtr<YOSZipEntryOptions> options;
    // A second interface on the same stream object, so a level set through it applies to the
    // entries opened through zip.
    ASSERT_TRUE(zip->QueryInterface(IID_YOSZipEntryOptions, options.Receive()));
    // 10 and -2 lie just outside what is accepted and are refused.
    EXPECT_FALSE(options->SetNextEntryLevel(10));
    EXPECT_FALSE(options->SetNextEntryLevel(-2));
    uint32_t written = 0;
    // -2 stands for setting no level at all. It comes right after 1, so a level that stayed in
    // force would show up as fastest in that entry.
    for (int32_t level : {0, 1, -2, 9})
    {
        if (level != -2)
        {
            ASSERT_TRUE(options->SetNextEntryLevel(level));
        }
        ASSERT_TRUE(zip->OpenEntry(Wide("e" + std::to_string(level)).c_str()));
        ASSERT_TRUE(zip->Write(text.data(), 1, uint32_t(text.size()), &written));
        ASSERT_TRUE(zip->CloseEntry());
    }
    ASSERT_TRUE(zip->Close());
    // Method 0 stored, 8 deflated; flag bits 1-2: 6 fastest, 0 default, 2 best.
    const std::string script = "import sys, zipfile\n"
                               "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                               "    print(i.filename, i.compress_type, i.flag_bits & 6)\n";
    std::string output;
    ASSERT_EQ(YDKRunProcess("python3", {"python3", "-c", script, path}, YDK_PROCESS_CAPTURE_OUTPUT, &output), 0)
        << output;
    // The entry without a level has flag bits 0, the default, although the one before it was
    // written with level 1, which gives 6.
    EXPECT_EQ(output, "e0 0 0\ne1 8 6\ne-2 8 0\ne9 8 2\n");
}

TEST_F(ZipStream, EntryInfoGivesTheDeclaredSizesAndTheUnixTypeOfAMakerOnUnix)
{
    // python3 is the independent maker: a file, a folder, a link and an
    // entry of a maker that is no Unix, whose attributes mean nothing here.
    const std::string path = Path("info.zip");
    // The Unix mode sits in the upper 16 bits of the attributes, hence the shift. The last entry
    // has the mode of a link but another system number, so only the maker can explain a different
    // result.
    const std::string script = "import sys, zipfile\n"
                               "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                               "def add(name, mode, data, system=3):\n"
                               "    i = zipfile.ZipInfo(name)\n"
                               "    i.create_system = system\n"
                               "    i.external_attr = mode << 16\n"
                               "    i.compress_type = zipfile.ZIP_DEFLATED\n"
                               "    z.writestr(i, data)\n"
                               "add('a.txt', 0o100644, b'x' * 5000)\n"
                               "add('d/', 0o040755, b'')\n"
                               "add('l', 0o120777, b'/etc/passwd')\n"
                               "add('dos', 0o120777, b'dos', 0)\n"
                               "z.close()\n";
    ASSERT_EQ(YDKRunProcess("python3", {"python3", "-c", script, path}, 0, nullptr), 0);
    YDKPtr<YOSZipFileIO> zip = NewZip();
    ASSERT_TRUE(zip->Open(Wide(path).c_str(), YOS_IO_READ));
    YDKPtr<YOSZipEntryInfo> entries;
    ASSERT_TRUE(zip->QueryInterface(IID_YOSZipEntryInfo, entries.Receive()));
    EXPECT_EQ(EntryNames(zip), (std::vector<std::wstring>{L"a.txt", L"d/", L"l", L"dos"}));
    YOS_ZIP_ENTRY_INFO info{};
    ASSERT_TRUE(entries->GetEntryInfo(0, &info));
    EXPECT_EQ(info.uncompressedSize, 5000u);
    // 5000 equal letters deflate to very little, so this shows that the two sizes aren't mixed up.
    EXPECT_LT(info.compressedSize, 100u);
    EXPECT_EQ(info.unixMode, 0100644u);
    ASSERT_TRUE(entries->GetEntryInfo(1, &info));
    EXPECT_EQ(info.unixMode & YOS_ZIP_UNIX_TYPE_MASK, YOS_ZIP_UNIX_FOLDER);
    ASSERT_TRUE(entries->GetEntryInfo(2, &info));
    EXPECT_EQ(info.unixMode & YOS_ZIP_UNIX_TYPE_MASK, YOS_ZIP_UNIX_LINK);
    // The data of a link entry is its target, and that path has 11 characters.
    EXPECT_EQ(info.uncompressedSize, 11u);
    ASSERT_TRUE(entries->GetEntryInfo(3, &info));
    // Its attributes say link, but they aren't taken as a Unix mode, so the value is 0.
    EXPECT_EQ(info.unixMode, 0u);
    // The four entries have the indexes 0 to 3, so 4 is the first one past the end.
    EXPECT_FALSE(entries->GetEntryInfo(4, &info));
    ASSERT_TRUE(zip->Close());
    EXPECT_FALSE(entries->GetEntryInfo(0, &info)) << "nothing of a closed archive";

    // An archive being written declares nothing yet.
    YDKPtr<YOSZipFileIO> written = NewZip();
    ASSERT_TRUE(written->Open(Wide(Path("new.zip")).c_str(), 6));
    // The pointer now leads to the second stream and lets go of the first.
    ASSERT_TRUE(written->QueryInterface(IID_YOSZipEntryInfo, entries.Receive()));
    EXPECT_FALSE(entries->GetEntryInfo(0, &info));
    // An archive with no entries can still be closed successfully.
    ASSERT_TRUE(written->Close());
}
