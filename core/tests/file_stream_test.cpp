// File streams: modes, error codes, positions, permission bits.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YOSFileIOImpl.h"
#include "YOSIOFactoryImpl.h"
#include "YOSObject.h"
#include "FileTestHelpers.h"
#include "YorelTestSupport.h"

using yoreltest::ModeOf;
using yoreltest::ReadFile;
using yoreltest::Wide;
using yoreltest::WriteFile;

namespace
{
// Fixture for file stream tests that run on real files in one folder under HOME. The files stay
// there after a test and the folder is the same for all tests, so each test picks file names of
// its own. The umask belongs to the whole process, so it is fixed for the test's duration and put
// back afterwards.
class FileStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = std::string(std::getenv("HOME")) + "/streams";
        ::mkdir(m_folder.c_str(), 0755);
        m_oldMask = ::umask(022);
    }
    // GoogleTest runs this even after a fatal assertion, so a test that stops while its own mask
    // is set can't pass that mask on.
    void TearDown() override { ::umask(m_oldMask); }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    // The caller gets a closed stream, and the returned pointer holds its first reference.
    YDKPtr<YOSIO> NewStream()
    {
        YDKPtr<YOSIO> stream;
        stream.Attach(new YOSFileIOImpl());
        return stream;
    }

    std::string m_folder;
    mode_t m_oldMask = 022;
};
} // namespace

TEST_F(FileStream, KeepsTheInterfaceContract)
{
    YDKPtr<YOSIOFactory> factory;
    factory.Attach(new YOSIOFactoryImpl());
    YDKPtr<YOSIO> stream;
    ASSERT_TRUE(factory->CreateFileIO(&stream));
    yoreltest::ExpectInterfaceContract(stream, {IID_YOSIO});
    EXPECT_FALSE(stream->IsOpen());
}

// The rows show mode as bits: 1 reads, 2 writes, 4 creates. Without 4 a missing file gives error
// 5, and 4 alone is refused with 9. On an existing "old", mode 2 writing "+more" leaves
// "old+more", while mode 3 empties the file.
TEST_F(FileStream, ModesDecideExistenceTruncationAndAppending)
{
    struct Case
    {
        const char* what;
        bool exists;
        uint32_t mode;
        YOSBOOL opens;
        uint32_t error;
        const char* write;   // written after opening, when not null
        const char* content; // the file afterwards; null: must not exist
    };
    const Case cases[] = {
        {"read a missing file", false, 1, 0, 5, nullptr, nullptr},
        {"append to a missing file", false, 2, 0, 5, nullptr, nullptr},
        {"read-write a missing file", false, 3, 0, 5, nullptr, nullptr},
        {"create a missing file", false, 6, 1, 0, nullptr, ""},
        {"create and read-write", false, 7, 1, 0, "new", "new"},
        {"read keeps the contents", true, 1, 1, 0, nullptr, "old"},
        {"append adds at the end", true, 2, 1, 0, "+more", "old+more"},
        {"create truncates", true, 6, 1, 0, "x", "x"},
        // Read and write together has no update-in-place: the file is emptied.
        {"read-write truncates", true, 3, 1, 0, nullptr, ""},
        {"neither read nor write", true, 4, 0, 9, nullptr, "old"},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A path per row keeps one row's file from deciding whether the next row's file exists.
        const std::string path = Path("mode" + std::to_string(index++));
        if (c.exists)
            WriteFile(path, "old");
        YDKPtr<YOSIO> s = NewStream();
        EXPECT_EQ(s->Open(Wide(path).c_str(), c.mode), c.opens);
        EXPECT_EQ(s->GetLastError(), c.error);
        // The requested mode is reported even when the open failed.
        EXPECT_EQ(s->GetMode(), c.mode);
        if (c.write != nullptr)
        {
            uint32_t n = 0;
            EXPECT_TRUE(s->Write(c.write, 1, static_cast<uint32_t>(std::strlen(c.write)), &n));
        }
        if (c.opens)
        {
            EXPECT_TRUE(s->Close());
        }
        // A failed open must not leave an empty file behind.
        if (c.content == nullptr)
        {
            EXPECT_NE(::access(path.c_str(), F_OK), 0);
        }
        else
        {
            EXPECT_EQ(ReadFile(path), c.content);
        }
    }
}

TEST_F(FileStream, ErrorCodesOfOperations)
{
    // The rows share this file, so they may open it only with modes that keep its contents, here 1
    // and 2. A row with mode 3 would empty it and break the size check of 10 below.
    const std::string path = Path("codes");
    WriteFile(path, "0123456789");
    uint8_t buffer[16];
    uint32_t n = 0;
    struct Case
    {
        const char* what;
        uint32_t mode; // 0: closed
        std::function<YOSBOOL(YOSIO*)> call;
        uint32_t error;
    };
    // Being closed gives 7 for most calls, but Lock answers 9 even then, the same code as an
    // operation the mode doesn't allow.
    const Case cases[] = {
        {"read while closed", 0, [&](YOSIO* s) { return s->Read(buffer, 1, 1, &n); }, 7},
        {"write while closed", 0, [&](YOSIO* s) { return s->Write(buffer, 1, 1, &n); }, 7},
        {"close while closed", 0, [&](YOSIO* s) { return s->Close(); }, 7},
        {"size while closed", 0, [&](YOSIO* s) { return s->GetSize(&n); }, 7},
        {"seek while closed", 0, [&](YOSIO* s) { return s->SeekForward(1, &n); }, 7},
        {"lock while closed", 0, [&](YOSIO* s) { return s->Lock(); }, 9},
        {"open twice", 1, [&](YOSIO* s) { return s->Open(Wide(path).c_str(), 1); }, 8},
        {"write on a read stream", 1, [&](YOSIO* s) { return s->Write(buffer, 1, 1, &n); }, 9},
        {"flush on a read stream", 1, [&](YOSIO* s) { return s->Flush(); }, 9},
        {"unlock", 1, [&](YOSIO* s) { return s->Unlock(); }, 9},
        {"read on an append stream", 2, [&](YOSIO* s) { return s->Read(buffer, 1, 1, &n); }, 9},
        {"seek before the start", 1, [&](YOSIO* s) { return s->SeekBackward(1, &n); }, 1},
        {"read at the end", 1,
         [&](YOSIO* s) {
             // Position 10 is the end of the ten bytes, so not one element can be read and the
             // call fails. A read that gets at least one element succeeds with a smaller count.
             s->SetPosition(10);
             return s->Read(buffer, 1, 4, &n);
         },
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        YDKPtr<YOSIO> s = NewStream();
        if (c.mode != 0)
        {
            ASSERT_TRUE(s->Open(Wide(path).c_str(), c.mode));
        }
        n = 99;
        EXPECT_FALSE(c.call(s));
        EXPECT_EQ(s->GetLastError(), c.error);
        // The size also shows that the failed call left the stream open and the file unchanged,
        // for instance after the refused second Open.
        if (c.mode != 0)
        {
            // Successes leave the code of the last failure in place.
            uint32_t size = 0;
            EXPECT_TRUE(s->GetSize(&size));
            EXPECT_EQ(size, 10u);
            EXPECT_EQ(s->GetLastError(), c.error);
        }
    }
}

TEST_F(FileStream, ReadsWritesAndMovesAroundOneFile)
{
    const std::wstring path = Wide(Path("rw"));
    YDKPtr<YOSIO> s = NewStream();
    ASSERT_TRUE(s->Open(path.c_str(), 7));
    uint32_t n = 0;
    const uint32_t words[3] = {1, 2, 3};
    ASSERT_TRUE(s->Write(words, 4, 3, &n));
    EXPECT_EQ(n, 3u);
    uint32_t position = 0;
    // The three words end at byte 12, so going back 8 lands on byte 4, where the second word
    // starts.
    ASSERT_TRUE(s->SeekBackward(8, &position));
    EXPECT_EQ(position, 4u);
    uint32_t word = 0;
    ASSERT_TRUE(s->Read(&word, 4, 1, &n));
    EXPECT_EQ(word, 2u);
    // Writing right after reading, and reading right after writing.
    const uint32_t nine = 9;
    // The read moved the position to 8, so this replaces the third word, with no seek between the
    // two calls.
    ASSERT_TRUE(s->Write(&nine, 4, 1, &n));
    ASSERT_TRUE(s->SetPosition(0));
    uint32_t back[4] = {};
    // Four elements are asked for and three are left: the call succeeds and n tells how many
    // arrived.
    ASSERT_TRUE(s->Read(back, 4, 4, &n));
    EXPECT_EQ(n, 3u) << "whole elements up to the end";
    EXPECT_EQ(back[2], 9u);
    ASSERT_TRUE(s->Read(back, 4, 1, &n) == 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s->GetLastError(), YOS_IO_ERROR_END);
    // A move by zero is a way to ask for the current position.
    ASSERT_TRUE(s->SeekForward(0, &position));
    EXPECT_EQ(position, 12u);
    uint32_t size = 0;
    ASSERT_TRUE(s->GetSize(&size));
    EXPECT_EQ(size, 12u);
    ASSERT_TRUE(s->Flush());
    YOSString* name = nullptr;
    ASSERT_TRUE(s->GetName(&name));
    EXPECT_EQ(std::wstring(name->GetBuffer()), path);
    // GetName hands the caller a reference, which has to be released.
    name->Release();
    ASSERT_TRUE(s->Close());
    // A closed stream opens again.
    ASSERT_TRUE(s->Open(path.c_str(), 1));
    ASSERT_TRUE(s->GetSize(&size));
    EXPECT_EQ(size, 12u);
}

TEST_F(FileStream, NamesAreUTF8WhateverTheLocale)
{
    // Under the C locale a multibyte conversion of these names would fail.
    const std::string path = Path("\xC3\xBC\xE2\x82\xAC-\xF0\x9F\x98\x80.txt");
    YDKPtr<YOSIO> s = NewStream();
    ASSERT_TRUE(s->Open(Wide(path).c_str(), 6));
    uint32_t n = 0;
    ASSERT_TRUE(s->Write("data", 1, 4, &n));
    ASSERT_TRUE(s->Close());
    // Reading back through the byte path proves that the name on disk has exactly these UTF-8
    // bytes, not merely one that the stream can find again.
    EXPECT_EQ(ReadFile(path), "data");
}

TEST_F(FileStream, NewFilesTakeTheirFoldersBitsAndNeverTheUmask)
{
    struct Case
    {
        mode_t folderMode;
        mode_t fileMode;
    };
    // A new file gets its folder's bits without the execute and sticky ones: 0755 & 0666 is 0644,
    // and 01777 & 0666 is 0666.
    const Case cases[] = {{0700, 0600}, {0755, 0644}, {0777, 0666}, {01777, 0666}};
    ::umask(077); // would make every new file 0600 if it were used
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folderMode);
        const std::string folder = Path("folder" + std::to_string(c.folderMode));
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        // The mask of 077 also cuts what mkdir sets, so 0755 would end up as 0700. chmod ignores
        // the mask.
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        YDKPtr<YOSIO> s = NewStream();
        ASSERT_TRUE(s->Open(Wide(folder + "/file").c_str(), 6));
        ASSERT_TRUE(s->Close());
        EXPECT_EQ(ModeOf(folder + "/file"), c.fileMode);
    }
    // umask returns the previous mask as it sets the new one, so this call both checks that the
    // streams left 077 in place and ends its use.
    EXPECT_EQ(::umask(022), 077u) << "the process's mask is left alone";
    // An existing file keeps its bits.
    const std::string existing = Path("existing");
    WriteFile(existing, "x");
    ::chmod(existing.c_str(), 0640);
    YDKPtr<YOSIO> s = NewStream();
    ASSERT_TRUE(s->Open(Wide(existing).c_str(), 6));
    ASSERT_TRUE(s->Close());
    // Mode 6 empties the file but does not create it anew, so the folder's bits are not applied.
    EXPECT_EQ(ModeOf(existing), 0640u);
}

TEST_F(FileStream, WrittenProgramsBecomeExecutable)
{
    struct Case
    {
        const char* name;
        const char* content;
        uint32_t mode;
        mode_t expected;
    };
    // The first and last rows have the same content. Only the one written through the stream gains
    // the execute bits, so neither the content nor the name is enough by itself.
    const Case cases[] = {
        {"script.sh", "#!/bin/sh\necho hello\n", 6, 0755},
        {"notes.txt", "just some words\n", 6, 0644},
        // Read-only sessions are never checked.
        {"unchecked.sh", "#!/bin/sh\necho hello\n", 1, 0644},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        if (c.mode == 1)
            WriteFile(path, c.content);
        ::chmod(path.c_str(), 0644);
        YDKPtr<YOSIO> s = NewStream();
        ASSERT_TRUE(s->Open(Wide(path).c_str(), c.mode));
        uint32_t n = 0;
        if (c.mode != 1)
        {
            ASSERT_TRUE(s->Write(c.content, 1, static_cast<uint32_t>(std::strlen(c.content)), &n));
        }
        ASSERT_TRUE(s->Close());
        // The bits are read after Close, when the whole content has been written.
        EXPECT_EQ(ModeOf(path), c.expected);
    }
}

TEST_F(FileStream, ReleasingAnOpenStreamClosesIt)
{
    const std::string path = Path("released");
    {
        YDKPtr<YOSIO> s = NewStream();
        ASSERT_TRUE(s->Open(Wide(path).c_str(), 6));
        uint32_t n = 0;
        ASSERT_TRUE(s->Write("buffered", 1, 8, &n));
    }
    // The stream's only reference ended with the block above, without a Close. All eight bytes
    // must be in the file by now, so the read has to stay outside that block.
    EXPECT_EQ(ReadFile(path), "buffered");
}
