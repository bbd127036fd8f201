// The kit's locale file system (best variants of bracketed names) and its
// locale stream (the old file set aside while a new one is written).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "LocaleTestSupport.h"
#include "YDKLocale.h"
#include "YOSIOForwarder.h"

using yoreltest::ReadFile;
using yoreltest::Wide;
using yoreltest::WriteFile;

namespace
{
class LocaleFiles : public KitCoreFixture
{
protected:
    void SetUp() override
    {
        KitCoreFixture::SetUp();
        m_folder = std::string(std::getenv("HOME")) + "/help";
        ::mkdir(m_folder.c_str(), 0755);
        // The set covers three cases: help.html has a plain file and two variants, other.txt has
        // the plain file alone, and zz.txt exists as a French variant without a plain file.
        for (const char* file : {"help.html", "help[en_us].html", "help[de_de].html", "other.txt", "zz[fr_fr].txt"})
            WriteFile(m_folder + "/" + file, file);
        // Folders follow the same bracket rule as files, and this pair lets the tests see it for
        // listing, attributes and the current directory.
        for (const char* folder : {"pics", "pics[de_de]"})
            ::mkdir((m_folder + "/" + folder).c_str(), 0755);
    }

    // Relative names given to the returned file system are looked up in m_folder. EXPECT is used
    // because a fatal assertion cannot leave a function that returns a value.
    YDKPtr<YOSFileSystem> Files(const wchar_t* locale)
    {
        YDKPtr<YOSFileSystem> files;
        EXPECT_TRUE(YDKCreateLocaleFileSystemForLocale(Root(), locale, &files));
        EXPECT_TRUE(files->SetCurrentDirectory(Wide(m_folder).c_str()));
        return files;
    }

    // A failed call becomes the one entry "<failed>", so a comparison shows it as a mismatch
    // instead of taking it for an empty folder.
    static std::vector<std::wstring> List(YOSFileSystem* files, bool folders)
    {
        YDKPtr<YOSList> names;
        if (!(folders ? files->FindDirectories(nullptr, &names, 1) : files->FindFiles(nullptr, &names, 1)))
            return {L"<failed>"};
        return ydkwalk::Texts(names);
    }

    // As in List, a failure turns into a text that no expected path equals.
    static std::wstring FullPath(YOSFileSystem* files, const wchar_t* path)
    {
        YDKPtr<YOSString> full;
        if (!files->GetFullPath(path, &full))
            return L"<failed>";
        return full->GetBuffer();
    }

    // Narrow path without a trailing slash, so callers add "/" before a name and convert with Wide
    // where the kit wants wide text.
    std::string m_folder;
};

TEST_F(LocaleFiles, EachPlainNameIsListedOnceAsItsBestVariant)
{
    YDKPtr<YOSFileSystem> german = Files(L"de_de");
    // Five files shrink to three entries: the three help files give the German one, and zz is
    // listed under its French name although the locale is de_de. The vectors are compared by
    // position, so the order counts too.
    EXPECT_EQ(List(german, false), (std::vector<std::wstring>{L"help[de_de].html", L"other.txt", L"zz[fr_fr].txt"}));
    EXPECT_EQ(List(german, true), std::vector<std::wstring>{L"pics[de_de]"});
    EXPECT_EQ(FullPath(german, L"help.html"), Wide(m_folder + "/help[de_de].html"));

    YDKPtr<YOSFileSystem> italian = Files(L"it_it");
    // There is no it_it file. The en_us variant is then preferred to the plain help.html, and for
    // zz.txt, which has neither, the French file is taken.
    EXPECT_EQ(FullPath(italian, L"help.html"), Wide(m_folder + "/help[en_us].html"));
    EXPECT_EQ(FullPath(italian, L"zz.txt"), Wide(m_folder + "/zz[fr_fr].txt"));
    // A bracketed or unknown name stays as it is.
    EXPECT_EQ(FullPath(italian, L"help[de_de].html"), Wide(m_folder + "/help[de_de].html"));
    // GetFullPath succeeds although no such file exists, so the result of a lookup says nothing
    // about existence.
    EXPECT_EQ(FullPath(italian, L"missing.html"), Wide(m_folder + "/missing.html"));
}

// The steps build on one another: the copy has to come before the removal, because it reads the
// very variant that the removal deletes.
TEST_F(LocaleFiles, PathOperationsWorkOnTheResolvedNames)
{
    YDKPtr<YOSFileSystem> german = Files(L"de_de");
    // Starts at zero, so the directory bit can come from nowhere but the call.
    uint32_t attributes = 0;
    ASSERT_TRUE(german->GetFileAttributes(L"pics", &attributes));
    EXPECT_EQ(attributes & YOS_FILE_ATTRIBUTE_DIRECTORY, YOS_FILE_ATTRIBUTE_DIRECTORY);

    // Creating takes the name as it is.
    ASSERT_TRUE(german->CreateDirectory(L"help.html.d"));
    struct stat info = {};
    // stat asks the disk directly and so sees the real name, with no variant lookup between.
    EXPECT_EQ(::stat((m_folder + "/help.html.d").c_str(), &info), 0);

    // The source name is resolved to the German variant. The copy's content, which is the name of
    // the file it came from, proves it.
    ASSERT_TRUE(german->CopyFile(L"help.html", Wide(m_folder + "/copy.html").c_str()));
    EXPECT_EQ(ReadFile(m_folder + "/copy.html"), "help[de_de].html");
    // Removal resolves as well: asking for help.html deletes help[de_de].html, and the plain file
    // stays behind.
    ASSERT_TRUE(german->RemoveFile(L"help.html"));
    EXPECT_NE(::stat((m_folder + "/help[de_de].html").c_str(), &info), 0);
    EXPECT_EQ(::stat((m_folder + "/help.html").c_str(), &info), 0);

    // The current directory is kept in resolved form, so entering pics reports pics[de_de].
    ASSERT_TRUE(german->SetCurrentDirectory(L"pics"));
    YDKPtr<YOSString> current;
    ASSERT_TRUE(german->GetCurrentDirectory(&current));
    EXPECT_EQ(std::wstring(current->GetBuffer()), Wide(m_folder + "/pics[de_de]"));

    yoreltest::ExpectInterfaceContract(german, {IID_YDKLocaleFileSystem, IID_YOSFileSystem});
}

class LocaleStream : public LocaleFiles
{
protected:
    std::string Path(const char* name) const { return m_folder + "/" + name; }

    // An element size of 1 makes the count a number of bytes. The written count is dropped here,
    // so a test that cares about it has to call Write itself.
    static bool WriteText(YOSIO* stream, const std::string& text)
    {
        uint32_t written = 0;
        return stream->Write(text.data(), 1, static_cast<uint32_t>(text.size()), &written) != 0;
    }

    // The names in the folder beyond the fixture's.
    std::vector<std::string> Extra() const
    {
        std::vector<std::string> names;
        for (const std::wstring& name : ListAll())
        {
            // The filter goes by the ".aside-" part of the name. New files such as brand-new.txt
            // or archive.zip are therefore not reported, and an empty result means that no
            // set-aside file was listed.
            if (name.find(L".aside-") != std::wstring::npos)
                names.push_back(YDKToUTF8(name.c_str()));
        }
        return names;
    }
    // Takes the file system from g_oSystem, because the locale one would fold the variants of a
    // name into a single entry.
    std::vector<std::wstring> ListAll() const
    {
        YDKPtr<YOSFileSystem> files;
        g_oSystem->GetFileSystem(&files);
        files->SetCurrentDirectory(Wide(m_folder).c_str());
        YDKPtr<YOSList> names;
        files->FindFiles(nullptr, &names, 1);
        return ydkwalk::Texts(names);
    }
};

TEST_F(LocaleStream, TheOldFileStaysBesideTheNewUntilClose)
{
    char before[4096];
    // Recorded before the stream does its work, so a change of working folder inside Open or Close
    // shows in the comparison further down.
    ASSERT_NE(::getcwd(before, sizeof(before)), nullptr);
    std::srand(42);
    // With seed 42 this is the first number of the sequence. Seeding again rewinds it, so if the
    // stream drew a number in between, the later rand call would return the second one.
    const int expected = std::rand();
    std::srand(42);

    YDKPtr<YOSIO> stream;
    ASSERT_TRUE(YDKCreateLocaleIO(Root(), &stream));
    ASSERT_TRUE(stream->Open(Wide(Path("other.txt")).c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
    YDKPtr<YDKLocaleIO> locale;
    ASSERT_TRUE(stream->QueryInterface(IID_YDKLocaleIO, locale.Receive()));
    // Converted into a string of its own now, because the stream reports an empty path once it is
    // closed.
    const std::string aside = YDKToUTF8(locale->GetSetAsidePath().c_str());
    // The two extra characters are the slash and the dot: the old file waits under a hidden name
    // in the same folder as its target.
    ASSERT_EQ(aside.substr(0, m_folder.size() + 2), m_folder + "/.");
    EXPECT_EQ(ReadFile(aside), "other.txt");
    ASSERT_TRUE(WriteText(stream, "new content"));
    ASSERT_TRUE(stream->Close());
    EXPECT_EQ(ReadFile(Path("other.txt")), "new content");
    EXPECT_TRUE(locale->GetSetAsidePath().empty());
    EXPECT_TRUE(Extra().empty());

    // Neither the working folder nor the random sequence moved.
    char after[4096];
    ASSERT_NE(::getcwd(after, sizeof(after)), nullptr);
    EXPECT_STREQ(before, after);
    EXPECT_EQ(std::rand(), expected);

    // A new file needs nothing set aside.
    ASSERT_TRUE(stream->Open(Wide(Path("brand-new.txt")).c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
    // The same stream object is opened again after Close, this time for a name that did not exist
    // before.
    EXPECT_TRUE(locale->GetSetAsidePath().empty());
    ASSERT_TRUE(stream->Close());
}

// One stream goes through two refused opens and is then opened with success, so a failed Open must
// leave it closed and usable.
TEST_F(LocaleStream, FailuresLeaveTheOldFileInPlace)
{
    // Read-only: refused, nothing moves.
    ASSERT_EQ(::chmod(Path("help.html").c_str(), 0444), 0);
    YDKPtr<YOSIO> stream;
    ASSERT_TRUE(YDKCreateLocaleIO(Root(), &stream));
    EXPECT_FALSE(stream->Open(Wide(Path("help.html")).c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
    EXPECT_EQ(ReadFile(Path("help.html")), "help.html");

    // The stream refuses to open: the old file goes back.
    EXPECT_FALSE(stream->Open(Wide(Path("other.txt")).c_str(), YOS_IO_READ | YOS_IO_CREATE));
    EXPECT_EQ(ReadFile(Path("other.txt")), "other.txt");
    EXPECT_TRUE(Extra().empty());

    // A write fails: closing puts the old file back.
    const std::string archive = Path("archive.zip");
    // A real archive with one entry, whose presence at the end tells the old file from an empty
    // new one.
    yoreltest::WriteZip(archive, {{L"a.txt", "old archive"}});
    YDKPtr<YOSZipFileIO> zip;
    ASSERT_TRUE(YDKCreateLocaleZipIO(Root(), &zip));
    ASSERT_TRUE(zip->Open(Wide(archive).c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
    // The entry options of the zip stream underneath come through.
    YDKPtr<YOSZipEntryOptions> options;
    ASSERT_TRUE(zip->QueryInterface(IID_YOSZipEntryOptions, options.Receive()));
    EXPECT_TRUE(options->SetNextEntryLevel(0));
    // This failed write is what the stream has to remember until Close, where it decides between
    // the new file and the old.
    EXPECT_FALSE(WriteText(zip, "no entry is open"));
    zip->Close();
    EXPECT_TRUE(Extra().empty());
    // A zip stream straight from the core's factory reads the result without the locale layer.
    YDKPtr<YOSZipFileIO> check;
    g_oIOFactory->CreateZipFileIO(&check);
    ASSERT_TRUE(check->Open(Wide(archive).c_str(), YOS_IO_READ));
    EXPECT_TRUE(check->OpenEntry(L"a.txt"));

    // An open stream refuses a second open without moving the file.
    ASSERT_TRUE(stream->Open(Wide(Path("other.txt")).c_str(), YOS_IO_READ));
    EXPECT_FALSE(stream->Open(Wide(Path("zz[fr_fr].txt")).c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
    EXPECT_EQ(ReadFile(Path("zz[fr_fr].txt")), "zz[fr_fr].txt");
}

// A file stream that takes only half of each write and answers success.
class HalfWriteStream final : public YOSIOForwarder<YDKLocaleCounted<YOSIO>>
{
public:
    // The smart pointer keeps the wrapped stream alive, while the raw m_pTarget is the one that
    // calls go through.
    explicit HalfWriteStream(YOSIO* target) : m_oTarget(target) { m_pTarget = target; }
    // Ids are answered by this object itself, so a query does not lead round the halving Write to
    // the wrapped stream.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YOSQueryInterfaceAs<YOSIO>(this, id, out); }
    // The division rounds down: 23 bytes become 11. The caller gets the smaller count together
    // with the target's own answer.
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override
    {
        return m_pTarget->Write(data, elementSize, count / 2, countWritten);
    }

private:
    YDKPtr<YOSIO> m_oTarget;
};

// The core's stream factory, with file streams that write half.
class HalfWriteFactory final : public YDKLocaleCounted<YOSIOFactory>
{
public:
    explicit HalfWriteFactory(YOSIOFactory* real) : m_oReal(real) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSIOFactory>(this, id, out);
    }
    // The local pointer may end with this call, because the new stream holds its own reference.
    // The caller owns the stream returned.
    YOSBOOL CreateFileIO(YOSIO** out) override
    {
        YDKPtr<YOSIO> file;
        if (!m_oReal->CreateFileIO(&file))
            return 0;
        *out = new HalfWriteStream(file);
        return 1;
    }
    // From here on calls go to the real factory unchanged, so just the file streams write half.
    YOSBOOL CreatePipeIO(YOSIO** out) override { return m_oReal->CreatePipeIO(out); }
    YOSBOOL CreateZipFileIO(YOSZipFileIO** out) override { return m_oReal->CreateZipFileIO(out); }
    YOSBOOL CreateByteOrderIO(YOSIO* stream, int32_t byteOrder, YOSIO** out) override
    {
        return m_oReal->CreateByteOrderIO(stream, byteOrder, out);
    }
    YOSBOOL CreateMemoryIO(YOSIO** out) override { return m_oReal->CreateMemoryIO(out); }
    YOSBOOL CreateConsoleIO(YOSIO** out) override { return m_oReal->CreateConsoleIO(out); }

private:
    YDKPtr<YOSIOFactory> m_oReal;
};

// The core's root, answering the half-writing factory for streams.
class HalfWriteRoot final : public YDKLocaleCounted<YOSRoot>
{
public:
    explicit HalfWriteRoot(YOSRoot* real) : m_pReal(real)
    {
        YDKPtr<YOSIOFactory> factory;
        real->GetInterface(&factory);
        // Attach takes over the reference that comes with new and adds no second one.
        m_oFactory.Attach(new HalfWriteFactory(factory));
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YOSQueryInterfaceAs<YOSRoot>(this, id, out); }
    YOSBOOL GetInterface(const YOSIID& id, void** out) override
    {
        if (!YOSIsEqualId(id, IID_YOSIOFactory))
            return m_pReal->GetInterface(id, out);
        // The caller releases what it gets, so a reference is added before the pointer is handed
        // out.
        m_oFactory->Retain();
        *out = static_cast<YOSIOFactory*>(m_oFactory.Get());
        return 1;
    }
    // Registrations reach the real root. The exchanged factory is seen by those who ask this
    // object.
    YOSBOOL RegisterInterface(const YOSIID& id, YOSInterface* object) override
    {
        return m_pReal->RegisterInterface(id, object);
    }
    YOSBOOL UnregisterInterface(const YOSIID& id) override { return m_pReal->UnregisterInterface(id); }
    YOSBOOL AddModule(YOSModule* module) override { return m_pReal->AddModule(module); }
    YOSBOOL RemoveModule(YOSModule* module) override { return m_pReal->RemoveModule(module); }
    YOSBOOL AddModules(YOSList* modules, int32_t flag) override { return m_pReal->AddModules(modules, flag); }
    YOSBOOL RemoveModules(YOSList* modules, int32_t flag) override { return m_pReal->RemoveModules(modules, flag); }
    YOSBOOL GetModules(YOSList** out, int32_t flag) override { return m_pReal->GetModules(out, flag); }
    int32_t GetFlags() override { return m_pReal->GetFlags(); }

private:
    // Held without a reference, so the real root has to outlive this object.
    YOSRoot* m_pReal;
    YDKPtr<HalfWriteFactory> m_oFactory;
};

TEST_F(LocaleStream, AShortWriteFailsAndKeepsTheOldFile)
{
    YDKPtr<HalfWriteRoot> root;
    root.Attach(new HalfWriteRoot(Root()));
    YDKPtr<YOSIO> stream;
    ASSERT_TRUE(YDKCreateLocaleIO(root, &stream));
    ASSERT_TRUE(stream->Open(Wide(Path("other.txt")).c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
    const std::string text = "the new, longer content";
    // A value the write cannot produce, so an untouched count would show in the comparison with 23
    // / 2 = 11.
    uint32_t written = 99;
    // The stream underneath answers success for 11 of 23 bytes, and the locale stream has to turn
    // that into a failure.
    EXPECT_FALSE(stream->Write(text.data(), 1, static_cast<uint32_t>(text.size()), &written));
    EXPECT_EQ(written, text.size() / 2) << "the count the stream took";
    // Close succeeds even so: putting the old file back is its regular way to end after a failed
    // write.
    EXPECT_TRUE(stream->Close());
    EXPECT_EQ(ReadFile(Path("other.txt")), "other.txt");
    EXPECT_TRUE(Extra().empty());

    // Nothing to move is no short write.
    ASSERT_TRUE(stream->Open(Wide(Path("other.txt")).c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
    EXPECT_TRUE(stream->Write(text.data(), 1, 0, &written));
    // Elements of size 0 hold no bytes. The stream underneath is asked for 2 elements instead of
    // 4, yet this must not count as short.
    EXPECT_TRUE(stream->Write(text.data(), 0, 4, &written));
    EXPECT_TRUE(stream->Close());
    // Both writes succeeded, so the new and empty file takes the place of the old one.
    EXPECT_EQ(ReadFile(Path("other.txt")), "");
}

TEST_F(LocaleStream, ZipOperationsOnlyForZipStreamsWithTheEntryNameKept)
{
    const std::string archive = Path("names.zip");
    yoreltest::WriteZip(archive, {{L"first.txt", "1"}, {L"second.txt", "2"}});

    YDKPtr<YOSIO> plain;
    ASSERT_TRUE(YDKCreateLocaleIO(Root(), &plain));
    // A non-null marker that is not dereferenced. It shows that a refused query sets the pointer
    // to null.
    YOSZipFileIO* none = reinterpret_cast<YOSZipFileIO*>(1);
    EXPECT_FALSE(plain->QueryInterface(IID_YOSZipFileIO, reinterpret_cast<void**>(&none)));
    EXPECT_EQ(none, nullptr);
    yoreltest::ExpectInterfaceContract(plain, {IID_YDKLocaleIO, IID_YOSIO});
    YDKPtr<YDKLocaleIO> plainLocale;
    ASSERT_TRUE(plain->QueryInterface(IID_YDKLocaleIO, plainLocale.Receive()));
    EXPECT_FALSE(plainLocale->OpenFirstEntry());
    YDKPtr<YOSArray> noNames;
    EXPECT_FALSE(plainLocale->GetEntryNames(&noNames));

    YDKPtr<YOSZipFileIO> zip;
    ASSERT_TRUE(YDKCreateLocaleZipIO(Root(), &zip));
    yoreltest::ExpectInterfaceContract(zip, {IID_YDKLocaleIO, IID_YOSZipFileIO, IID_YOSIO});
    YDKPtr<YDKLocaleIO> locale;
    ASSERT_TRUE(zip->QueryInterface(IID_YDKLocaleIO, locale.Receive()));
    ASSERT_TRUE(zip->Open(Wide(archive).c_str(), YOS_IO_READ));
    ASSERT_TRUE(zip->OpenFirstEntry());
    EXPECT_EQ(locale->GetCurrentEntryName(), L"first.txt");
    ASSERT_TRUE(zip->CloseEntry());
    // The name belongs to the open entry, so closing clears it instead of keeping the last one.
    EXPECT_EQ(locale->GetCurrentEntryName(), L"");
    ASSERT_TRUE(zip->OpenNextEntry());
    EXPECT_EQ(locale->GetCurrentEntryName(), L"second.txt");
    char byte = 0;
    uint32_t n = 0;
    // Reading "2" ties the reported name to the data of the same entry.
    ASSERT_TRUE(zip->Read(&byte, 1, 1, &n));
    EXPECT_EQ(byte, '2');
    ASSERT_TRUE(zip->CloseEntry());
    // Goes back by name to an entry already passed, so the name is checked for the first, next and
    // named ways of opening.
    ASSERT_TRUE(zip->OpenEntry(L"first.txt"));
    EXPECT_EQ(locale->GetCurrentEntryName(), L"first.txt");
}
} // namespace
