// The gallery's shared functions: path and name splitting, keyword texts,
// the string records of its files (and their bounds), copying streams, the
// date text and the plain-name rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AllocationWatch.h"
#include "GalleryStoreTestSupport.h"
#include "YSAGalleryStorage.h"

namespace
{
using gallerytest::Narrow;

// Gives each test a fresh store from SetUp and, through Memory, streams for the record and copy
// tests that need no file on disk.
class GalleryStorage : public gallerytest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        MakeStore();
    }
    // Checks with EXPECT and not ASSERT, because gtest allows ASSERT only in functions that return
    // void. A failure here is reported, but the function still runs on.
    YDKPtr<YOSIO> Memory(const std::string& bytes = std::string())
    {
        YDKPtr<YOSIO> memory;
        EXPECT_TRUE(g_oIOFactory->CreateMemoryIO(&memory));
        EXPECT_TRUE(memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE));
        uint32_t written = 0;
        if (!bytes.empty())
        {
            EXPECT_TRUE(memory->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), &written));
        }
        // The write leaves the position behind the last byte, so without this a reader would start
        // at the end and find nothing.
        memory->SetPosition(0);
        return memory;
    }
};

// Gives the four bytes as they lie in memory, so a count has the machine's own byte order: U32(3)
// is 03 00 00 00 on a little-endian one.
std::string U32(uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

TEST_F(GalleryStorage, PathsAndNamesSplitAsTheItemsUseThem)
{
    // A path that ends in a slash is its own directory and takes its title from the last folder.
    // The extension follows the last dot of the whole path, so a dot in a folder name counts too:
    // "/home/t.d/readme" gives "d/readme". Without a slash both directory and title are empty.
    const struct
    {
        const wchar_t* path;
        const wchar_t* directory;
        const wchar_t* title;
        const wchar_t* extension;
    } files[] = {
        {L"/home/t/pics/cat.png", L"/home/t/pics/", L"cat", L"png"},
        {L"/home/t/pics/", L"/home/t/pics/", L"pics", L""},
        {L"/home/t/archive.tar.gz", L"/home/t/", L"archive.tar", L"gz"},
        {L"/home/t.d/readme", L"/home/t.d/", L"readme", L"d/readme"},
        {L"plain.txt", L"", L"", L"txt"},
        {L"", L"", L"", L""},
    };
    for (const auto& file : files)
    {
        EXPECT_EQ(GetDirectoryPart(file.path), file.directory) << Narrow(file.path);
        EXPECT_EQ(GetFileTitle(file.path), file.title) << Narrow(file.path);
        EXPECT_EQ(GetFileExtension(file.path), file.extension) << Narrow(file.path);
    }
    // Gallery paths split at the last backslash. A top folder has a leaf but an empty parent, and
    // a text with no backslash has neither.
    const struct
    {
        const wchar_t* path;
        const wchar_t* leaf;
        const wchar_t* parent;
    } galleryPaths[] = {
        {L"\\Gallery\\Animals\\Cats", L"Cats", L"\\Gallery\\Animals"},
        {L"\\Gallery", L"Gallery", L""},
        {L"Loose", L"", L""},
    };
    for (const auto& path : galleryPaths)
    {
        EXPECT_EQ(GetGalleryPathLeaf(path.path), path.leaf);
        EXPECT_EQ(GetGalleryParentPath(path.path), path.parent);
    }
    EXPECT_EQ(ToLowerCopy(L"Ärger ÜBER Zwölf"), L"ärger über zwölf");
}

TEST_F(GalleryStorage, KeywordsSplitMergeAndJoin)
{
    // An empty piece before a line feed counts as the keyword "", but nothing is added after a
    // final one: "\ncat" gives two keywords and "cat\n" only one. A blank does not separate.
    const struct
    {
        const wchar_t* text;
        std::vector<std::wstring> keywords;
    } splits[] = {
        {L"cat\n\ndog", {L"", L"cat", L"dog"}}, {L"cat\n", {L"cat"}}, {L"\ncat", {L"", L"cat"}}, {L"", {}},
        {L"one blank", {L"one blank"}},
    };
    for (const auto& split : splits)
    {
        // The old entry shows that splitting replaces what the set held, whereas merging below
        // keeps "kept".
        YSAStringSet set{L"left over"};
        SplitKeywords(split.text, set);
        EXPECT_EQ(std::vector<std::wstring>(set.begin(), set.end()), split.keywords) << Narrow(split.text);
    }

    YSAStringSet merged{L"kept"};
    MergeKeywordSets({L"b", L"a"}, {L"a", L"c"}, merged);
    EXPECT_EQ(merged, (YSAStringSet{L"a", L"b", L"c", L"kept"}));

    // The texts come out by lower-cased key, and no keyword may be lost when keys collide. In the
    // third row x finds "x" taken by X and moves to "x1", which is then taken when the real x1
    // arrives; all three must still appear.
    const struct
    {
        YSAStringSet keywords;
        const wchar_t* text;
    } joins[] = {
        // Alpha is filed under "alpha", the second alpha under "alpha1".
        {{L"beta", L"Alpha", L"alpha"}, L"Alpha\nalpha\nbeta"},
        {{L"B", L"a", L"C"}, L"a\nB\nC"},
        {{L"x", L"X", L"x1"}, L"X\nx\nx1"},
        {{}, L""},
        {{L"only"}, L"only"},
    };
    for (const auto& join : joins)
        EXPECT_EQ(JoinKeywords(join.keywords), join.text);
}

TEST_F(GalleryStorage, StringRecordsReadBackAndRefuseCountsTheBytesCannotHold)
{
    YDKPtr<YOSIO> memory = Memory();
    // The last entry is one character above 0xFFFF, which fits because a character is stored in
    // four bytes.
    const YSAStringSet set{L"", L"Äpfel", L"\\Gallery\\Fruit", std::wstring(1, static_cast<wchar_t>(0x1F600))};
    ASSERT_TRUE(WriteUInt32(memory, 7));
    ASSERT_TRUE(WriteString(memory, L""));
    ASSERT_TRUE(WriteString(memory, L"Grüße"));
    ASSERT_TRUE(WriteStringSet(memory, set));
    uint32_t size = 0;
    memory->GetSize(&size);
    // 4 + 4 + (4 + 20) + 4 + 4 + (4 + 56) + (4 + 20) + (4 + 4)
    EXPECT_EQ(size, 132u);
    memory->SetPosition(0);
    uint32_t value = 0;
    // Starts non-empty so that reading the empty string proves the old text is cleared.
    std::wstring text = L"x";
    YSAStringSet read;
    EXPECT_TRUE(ReadUInt32(memory, value));
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(ReadString(memory, text));
    EXPECT_EQ(text, L"");
    EXPECT_TRUE(ReadString(memory, text));
    EXPECT_EQ(text, L"Grüße");
    EXPECT_TRUE(ReadStringSet(memory, read));
    EXPECT_EQ(read, set);
    // The records have used up all 132 bytes, so one more read must fail.
    EXPECT_FALSE(ReadUInt32(memory, value));

    // Counts larger than the bytes left (or than the longest string) fail
    // with an empty text and allocate nothing for the count.
    const struct
    {
        std::string bytes;
        // Picks the reader. Three characters need 12 bytes where 8 follow. 0x80000000 characters,
        // or 0x40000000 strings of at least four bytes, come to 0 when multiplied by 4 in 32 bits,
        // so a size check must not wrap. The row one over the limit has all its bytes and fails by
        // the limit alone.
        bool set;
    } refused[] = {
        {U32(3) + std::string(8, 'a'), false},
        {U32(0x80000000u), false},
        {U32(0xFFFFFFFFu), false},
        {U32(YSA_MAX_RECORD_STRING + 1) + std::string(4 * (YSA_MAX_RECORD_STRING + 1), 'a'), false},
        {U32(2) + U32(0), true},
        {U32(0x40000000u) + U32(0), true},
        {U32(1) + U32(0x80000000u), true},
    };
    for (const auto& bad : refused)
    {
        YDKPtr<YOSIO> input = Memory(bad.bytes);
        text = L"before";
        YSAStringSet partial;
        // Created after the input stream, so the bytes of the test data are not counted.
        yoreltest::AllocationWatch watch;
        EXPECT_FALSE(bad.set ? ReadStringSet(input, partial) : ReadString(input, text));
        if (yoreltest::AllocationWatch::Available())
        {
            EXPECT_LT(watch.LargestBytes(), size_t(1) << 20);
        }
        if (!bad.set)
        {
            EXPECT_TRUE(text.empty());
        }
    }
    // Exactly the longest string still reads.
    YDKPtr<YOSIO> longest = Memory(U32(YSA_MAX_RECORD_STRING) + std::string(4 * YSA_MAX_RECORD_STRING, 'a'));
    EXPECT_TRUE(ReadString(longest, text));
    EXPECT_EQ(text.size(), YSA_MAX_RECORD_STRING);
}

TEST_F(GalleryStorage, CopiesEndAtTheSourceEndAndAFailedWriteLeavesTheDestinationWhereItWas)
{
    const std::string folder = std::string(std::getenv("HOME")) + "/copies";
    ::mkdir(folder.c_str(), 0755);
    // The sizes lie on and next to multiples of 16384, where a copy in blocks could drop or repeat
    // its last piece.
    for (const size_t size : {size_t(0), size_t(1), size_t(16383), size_t(16384), size_t(16385), size_t(32768)})
    {
        std::string bytes(size, '\0');
        // The step 7 is odd, so the values run through all 256 before they repeat, and a shifted
        // or missing byte shows.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + size);
        const std::string source = folder + "/source-" + std::to_string(size);
        const std::string target = folder + "/target-" + std::to_string(size);
        yoreltest::WriteFile(source, bytes);
        EXPECT_TRUE(CopyFile(YDKFromUTF8(source.c_str()).c_str(), YDKFromUTF8(target.c_str()).c_str())) << size;
        EXPECT_EQ(yoreltest::ReadFile(target), bytes) << size;
    }
    EXPECT_FALSE(
        CopyFile(YDKFromUTF8((folder + "/missing").c_str()).c_str(), YDKFromUTF8((folder + "/never").c_str()).c_str()));
    EXPECT_FALSE(yoreltest::PathExists(folder + "/never"));

    // A destination opened for reading takes no write.
    const std::string readOnly = folder + "/read-only";
    yoreltest::WriteFile(readOnly, "0123456789");
    YDKPtr<YOSIO> source = Memory(std::string(20000, 'x'));
    YDKPtr<YOSIO> destination;
    ASSERT_TRUE(g_oIOFactory->CreateFileIO(&destination));
    ASSERT_TRUE(destination->Open(YDKFromUTF8(readOnly.c_str()).c_str(), YOS_IO_READ));
    // A position other than 0 tells going back to the old place from a plain rewind.
    ASSERT_TRUE(destination->SetPosition(4));
    EXPECT_FALSE(CopyStream(source, destination));
    uint32_t position = 0;
    destination->GetPosition(&position);
    EXPECT_EQ(position, 4u);
    EXPECT_FALSE(CopyStream(nullptr, destination));
}

TEST_F(GalleryStorage, DateTextIsTheLocalTimeInTheLocaleForm)
{
    YOS_SYSTEM_TIME time{2015, 3, 0, 14, 9, 26, 53, 0};
    const std::wstring text = FormatDateTime(time);
    // Years count from 1900 and months from 0 here, so 115 and 2 are the year 2015 and the month 3
    // above.
    struct tm fields
    {
    };
    fields.tm_year = 115;
    fields.tm_mon = 2;
    fields.tm_mday = 14;
    fields.tm_hour = 9;
    fields.tm_min = 26;
    fields.tm_sec = 53;
    // With -1 mktime itself decides on daylight saving time. It also fills in the weekday, which
    // the %c form may print.
    fields.tm_isdst = -1;
    ::mktime(&fields);
    wchar_t expected[1024];
    // wcsftime returns the length without the terminator, or 0 if the text does not fit, so the
    // index stays inside the array.
    expected[std::wcsftime(expected, 1024, L"%c", &fields)] = 0;
    EXPECT_EQ(text, expected);
    EXPECT_NE(text.find(L"2015"), std::wstring::npos);
}

TEST_F(GalleryStorage, OnlyPlainNamesNameAFileInsideItsFolder)
{
    // The length limit is 255 bytes of UTF-8, not characters: 127 times "ä" plus "a" is 255 and
    // passes, 128 times "ä" is 256 and fails. Both kinds of slash are refused, as are control
    // characters up to the range around 0x85 and half a surrogate pair, which UTF-8 cannot
    // express.
    const struct
    {
        std::wstring name;
        bool plain;
    } names[] = {
        {L"cat.ink", true},
        {L"my_photo (2).png", true},
        {L"Äpfel und Birnen.xml", true},
        {L".xml", true},
        {std::wstring(255, L'a'), true},
        {std::wstring(127, L'ä') + L"a", true},
        {std::wstring(256, L'a'), false},
        {std::wstring(128, L'ä'), false},
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"../victim", false},
        {L"/etc/passwd", false},
        {L"a\\b", false},
        {L"tab\there", false},
        {L"line\nfeed", false},
        {std::wstring(L"bell") + wchar_t(7), false},
        {std::wstring(L"del") + wchar_t(0x7F), false},
        {std::wstring(L"c1") + wchar_t(0x85), false},
        {std::wstring(L"half") + wchar_t(0xD800), false},
    };
    for (const auto& entry : names)
        EXPECT_EQ(IsPlainFileName(entry.name), entry.plain) << Narrow(entry.name);
}
} // namespace
