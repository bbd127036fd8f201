// Multimedia clips of files and of lessons' entries, the clip library, and
// the default-application player with a logging opener first on PATH (or
// none at all).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "MediaTestSupport.h"
#include "YDKFacilities.h"
#include "YDKMD5.h"
#include "YGSModuleImpl.h"
#include "LoggingOpener.h"
#include "RecordingLogger.h"
#include "YorelTestSupport.h"
#include "clip/YMSMultimediaClipImpl.h"
#include "ygs/YGSGraphics.h"

namespace cliptest
{
using mediatest::MediaModuleTest;

// Reads the environment on each call, so the path follows a HOME that changes between tests. HOME
// must be set, because building a std::string from a null pointer is undefined.
std::string Home()
{
    return std::getenv("HOME");
}

// A null string becomes an empty one. The length is passed on explicitly, so a zero character
// inside the text would be kept and not end it early.
std::wstring ClipText(YOSString* text)
{
    return text == nullptr ? std::wstring() : std::wstring(text->GetBuffer(), text->GetLength());
}

std::string Narrow(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}

// If GetFileName fails, the failure is recorded but the test goes on. A name left null then comes
// back as an empty string, which the callers' comparisons see as a mismatch.
std::string FileNameOf(YMSMultimediaClip* clip)
{
    YDKPtr<YOSString> name;
    EXPECT_TRUE(clip->GetFileName(&name));
    return Narrow(ClipText(name));
}

// md5sum prints 32 hexadecimal digits and then the file's name, so the first 32 characters are the
// digest. The path must hold no backslash or newline, because GNU md5sum then puts a backslash
// before the digest and shifts it.
std::string Md5Sum(const std::string& path)
{
    const yoreltest::ToolResult result = yoreltest::RunTool("md5sum " + yoreltest::Quoted(path));
    return result.output.substr(0, 32);
}

// Counts the state events on a player's own source.
class StateCounter final : public YOSEventListenerCallback
{
public:
    // An event counts when all three parts of its id fit: the type number held in the module's
    // state, the player group and the state code. Redraws and other modules' events pass by
    // uncounted.
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        if (YOSEventTypeNumber(record->id) == YMSModuleState().eventType &&
            YOSEventGroup(record->id) == YMS_EVENT_GROUP_PLAYER && YOSEventCode(record->id) == YMS_EVENT_PLAYER_STATE)
            ++count;
    }
    // Atomic, so that a test can poll it in WaitFor without a data race, whichever thread delivers
    // the events.
    std::atomic<int> count{0};
};

// The installation's system folder of the test's own (the staged one is
// shared), with "gui_media" a real folder; the graphics module makes the
// previews.
class ClipTest : public mediatest::MediaGraphicsTest
{
protected:
    // Gives each test a private copy of the clip library, because the library tests store clips in
    // it and take away its write permission. The sound used as the tests' source file is written
    // to HOME, outside the library.
    void PrepareInstallation() override
    {
        // GLib keeps the temporary folder of the process's first test, which
        // the test main removed with that test's folder: the cache files go
        // there.
        g_mkdir_with_parents(g_get_tmp_dir(), 0700);
        const std::string staged = yoreltest::StageDir() + "/system";
        // The order counts: the module's own folder must exist before "clips" can be made in it,
        // and "clips" before the staged files are copied there.
        mediatest::MakeOwnModuleFolder(m_installation);
        ::mkdir(LibraryDir().c_str(), 0755);
        for (const std::string& name : yoreltest::FolderNames(staged + "/gui_media/clips"))
            yoreltest::WriteFile(LibraryDir() + "/" + name, yoreltest::ReadFile(staged + "/gui_media/clips/" + name));
        m_wav = Home() + "/chime.wav";
        yoreltest::WriteFile(m_wav, mediatest::PythonWav(200, 660));
    }

    std::string ModuleDir() const { return m_installation.Dir() + "/system/gui_media"; }
    std::string LibraryDir() const { return ModuleDir() + "/clips"; }
    std::string CacheDir() { return mediatest::CacheDir(); }

    // A plain file is given with a null entry. For a lesson, path names the zip file and entry the
    // file inside it. When the factory refuses, the result is null, and the check makes sure that
    // no half-made clip was handed out with the refusal.
    YDKPtr<YMSMultimediaClip> Make(const std::string& path, const wchar_t* entry, const wchar_t* type)
    {
        YDKPtr<YMSMultimediaClip> clip;
        YDKPtr<YMSMultimediaFactory> factory = Service<YMSMultimediaFactory>();
        const std::wstring wide = yoreltest::Wide(path);
        if (!factory->CreateClip(wide.c_str(), entry, type, 0, &clip))
        {
            EXPECT_TRUE(clip.IsNull());
        }
        return clip;
    }

    std::string m_wav;
};

TEST_F(ClipTest, FilesAndEntriesBecomeClipsOfTheirKindDigestAndPreview)
{
    // A file: audio, its preview the loudspeaker, its digest md5sum's.
    YDKPtr<YMSMultimediaClip> clip = Make(m_wav, nullptr, L"wav");
    ASSERT_FALSE(clip.IsNull());
    EXPECT_EQ(clip->GetKind(), static_cast<int32_t>(YMS_MEDIA_AUDIO));
    // The digest is not read through the interface, so the test goes to the implementation object
    // behind it.
    YMSMultimediaClipImpl* own = YMSMultimediaClipImpl::From(clip);
    EXPECT_EQ(Narrow(own->GetDigest()), Md5Sum(m_wav));
    YGSImage* preview = nullptr;
    EXPECT_EQ(clip->GetPreviewImage(&preview, nullptr), 0u);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetWidth(), 100u);
    EXPECT_EQ(FileNameOf(clip), m_wav) << "not ready: the source";
    EXPECT_FALSE(clip->IsReady());
    // Convert changes which file the clip names. Before it the name is the source itself;
    // afterwards it is another file with the same bytes. The two checks belong together, since
    // either alone would pass for a clip that names the wrong file.
    EXPECT_TRUE(clip->Convert(nullptr));
    EXPECT_NE(FileNameOf(clip), m_wav);
    EXPECT_EQ(yoreltest::ReadFile(FileNameOf(clip)), yoreltest::ReadFile(m_wav));

    // Equal content compares equal; one byte more does not.
    const std::string copy = Home() + "/copy.wav";
    yoreltest::WriteFile(copy, yoreltest::ReadFile(m_wav));
    YDKPtr<YMSMultimediaClip> same = Make(copy, nullptr, L"wav");
    ASSERT_FALSE(same.IsNull());
    EXPECT_EQ(clip->Compare(same), 0);
    yoreltest::WriteFile(copy, yoreltest::ReadFile(m_wav) + "x");
    // A new clip is made after the file was rewritten under the same path, so the one added byte
    // is the difference that Compare has to find.
    YDKPtr<YMSMultimediaClip> changed = Make(copy, nullptr, L"wav");
    ASSERT_FALSE(changed.IsNull());
    EXPECT_NE(clip->Compare(changed), 0);

    // "FILENAME": the path and one zero, 4 bytes a character.
    YDKPtr<YOSIO> memory;
    g_oIOFactory->CreateMemoryIO(&memory);
    memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE);
    ASSERT_TRUE(clip->WriteData(memory, L"FILENAME"));
    const std::wstring path = yoreltest::Wide(FileNameOf(clip));
    uint32_t size = 0;
    memory->GetSize(&size);
    // wchar_t takes 4 bytes on Linux. A path of 20 characters, for example, is written as (20 + 1)
    // * 4 = 84 bytes, the closing zero included.
    EXPECT_EQ(size, (path.size() + 1) * 4);

    // A lesson's entry: a cache file of equal bytes, gone with the clip.
    const std::string lesson = Home() + "/lesson.zip";
    yoreltest::WriteZip(lesson, {{L"media/0123abcd.wav", yoreltest::ReadFile(m_wav)}});
    // Declared outside the block so that the path outlives the clip. The clips are released at the
    // closing brace, and the check after it needs the name of a file that should be gone by then.
    std::string cached;
    {
        YDKPtr<YMSMultimediaClip> entry = Make(lesson, L"media/0123abcd.wav", L"wav");
        ASSERT_FALSE(entry.IsNull());
        EXPECT_TRUE(entry->IsReady());
        cached = FileNameOf(entry);
        // rfind with start position 0 can match at the very beginning alone, so a result of 0
        // means "starts with". The same test is used for the odd entry below.
        EXPECT_EQ(cached.rfind(CacheDir() + "/", 0), 0u) << cached;
        EXPECT_EQ(yoreltest::ReadFile(cached), yoreltest::ReadFile(m_wav));
        EXPECT_EQ(entry->Compare(clip), 0);
        // An entry name's extension never leaves the cache folder.
        YDKPtr<YMSMultimediaClip> odd = Make(lesson, L"media/0123abcd.wav", L"x/../../y");
        // A lesson's entry with an unusable type still becomes a clip, unlike a plain file of an
        // unknown type further down. Its cache file gets the extension "bin" and the clip has no
        // media kind.
        ASSERT_FALSE(odd.IsNull());
        EXPECT_EQ(FileNameOf(odd).rfind(CacheDir() + "/yorel_cache_", 0), 0u);
        EXPECT_EQ(FileNameOf(odd).substr(FileNameOf(odd).size() - 4), ".bin");
        EXPECT_EQ(odd->GetKind(), YMS_CLIP_KIND_NONE);
    }
    EXPECT_FALSE(yoreltest::PathExists(cached));
    for (const std::string& name : yoreltest::FolderNames(CacheDir()))
        EXPECT_EQ(name.find(".bin"), std::string::npos) << "the entries' cache files went with their clips";

    // No clip: a type outside the table, a missing path.
    const std::string ogg = Home() + "/sound.ogg";
    yoreltest::WriteFile(ogg, "OggS");
    // Each refusal has one cause: this file exists but has a type that is not accepted, while the
    // next has a good type but does not exist.
    EXPECT_TRUE(Make(ogg, nullptr, L"ogg").IsNull());
    EXPECT_TRUE(Make(Home() + "/missing.wav", nullptr, L"wav").IsNull());
}

TEST_F(ClipTest, LargeFilesDigestTheirHeadPathAndSize)
{
    const std::string big = Home() + "/big.wav";
    {
        std::ofstream out(big, std::ios::binary);
        // Seeking to byte 5242879 and writing one zero gives a file of exactly 5242880 bytes that
        // reads as zeros throughout. The stream is closed at the end of the block, before the
        // digest is taken.
        out.seekp(5 * 1024 * 1024 - 1);
        out.put('\0');
    }
    YDKMD5 md5;
    md5.Init();
    // The head is 4096 * 1025 = 4198400 bytes, less than the file's 5242880, so the rest of the
    // content does not enter the digest. The path and the size are added to tell apart large files
    // with equal heads.
    const std::vector<char> zeros(4096 * 1025, 0);
    md5.Update(zeros.data(), static_cast<int64_t>(zeros.size()));
    const std::wstring wide = yoreltest::Wide(big);
    // The path goes in as raw wide characters, 4 bytes each and without the closing zero. The size
    // follows as 4 bytes in the machine's own order. Changing the order or the width of either
    // part changes the digest.
    md5.Update(wide.data(), static_cast<int64_t>(wide.size() * 4));
    const uint32_t size = 5 * 1024 * 1024;
    md5.Update(&size, 4);
    uint8_t digest[16];
    md5.Final(digest);
    char text[33];
    // Each step writes two digits and a zero that the next step overwrites. The last one, i = 15,
    // fills positions 30 and 31 and puts the zero at 32, which is why text has 33 places.
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(Narrow(YMSClipDigest(wide.c_str())), std::string(text));
    // Proves that the short form was really used: a digest of the whole content would equal
    // md5sum's.
    EXPECT_NE(Narrow(YMSClipDigest(wide.c_str())), Md5Sum(big));
}

TEST_F(ClipTest, TheLibraryKeepsClipsByIdAcrossRestarts)
{
    const YOSGUID id{0x1234ABCD, 0x0102, 0xA0B0, {1, 2, 3, 4, 5, 6, 7, 0xFE}};
    YDKPtr<YMSMultimediaManager> manager = Service<YMSMultimediaManager>();
    YDKPtr<YMSMultimediaClip> clip = Make(m_wav, nullptr, L"wav");
    ASSERT_FALSE(clip.IsNull());
    YOSGUID none{};
    EXPECT_FALSE(manager->GetClipId(clip, &none));
    // The first three numbers go into the file name in hexadecimal, padded to 2, 2 and 4 digits:
    // 0x1F, 2 and 0x3456 become 1F-02-3456. The fourth, 9, has no place in the name and so reads
    // back as 0 after the restart.
    ASSERT_TRUE(manager->StoreClip(id, 0x1F, 2, 0x3456, 9, clip));
    const std::string name = "{1234ABCD-0102-A0B0-0102-0304050607FE}-{1F-02-3456}.wav";
    EXPECT_EQ(yoreltest::ReadFile(LibraryDir() + "/" + name), yoreltest::ReadFile(m_wav));
    EXPECT_FALSE(manager->StoreClip(id, 1, 2, 3, 0, clip)) << "stored already";
    YDKPtr<YMSMultimediaClip> other = Make(m_wav, nullptr, L"wav");
    // A different clip this time, so the refusal comes from the name: the same id and the same
    // first three numbers lead to the same file.
    EXPECT_FALSE(manager->StoreClip(id, 0x1F, 2, 0x3456, 0, other)) << "the name is taken";

    // Another start of the module finds it by id.
    m_module->Shutdown();
    ASSERT_TRUE(m_module->Initialize());
    YDKPtr<YMSMultimediaClip> found;
    // The factory and the manager are asked for again after the restart, so the answers come from
    // what the new start found in the folder and not from objects of the first one.
    ASSERT_TRUE(Service<YMSMultimediaFactory>()->CreateClipFromId(id, &found));
    YOSGUID back{};
    ASSERT_TRUE(Service<YMSMultimediaManager>()->GetClipId(found, &back));
    EXPECT_EQ(std::memcmp(&back, &id, sizeof(id)), 0);
    const YMS_CLIP_SOURCE_NUMBERS numbers = Service<YMSMultimediaManager>()->GetClipSourceNumbers(found);
    EXPECT_EQ(std::vector<int32_t>(numbers.numbers, numbers.numbers + 4), (std::vector<int32_t>{0x1F, 2, 0x3456, 0}));
    EXPECT_EQ(FileNameOf(found), LibraryDir() + "/" + name);
    EXPECT_EQ(found->GetKind(), static_cast<int32_t>(YMS_MEDIA_AUDIO));
    EXPECT_TRUE(found->IsReady());

    // The clip every activity page carries ships in the library.
    const YOSGUID chime{0x2741AA6C, 0xAC9A, 0x4639, {0x8B, 0x2A, 0x27, 0xE5, 0x9A, 0x9E, 0xFD, 0xA5}};
    YDKPtr<YMSMultimediaClip> shipped;
    EXPECT_TRUE(Service<YMSMultimediaFactory>()->FindClip(chime, &shipped));

    // A library that cannot be written: the clip keeps its own file.
    if (::geteuid() != 0)
    {
        ::chmod(LibraryDir().c_str(), 0555);
        YDKPtr<YMSMultimediaClip> kept = Make(m_wav, nullptr, L"wav");
        // Mode 0555 takes the right to create files from the folder's owner, but root is not bound
        // by it, hence the user check above. The mode is put back afterwards so that the folder
        // can be written and cleared again.
        EXPECT_FALSE(Service<YMSMultimediaManager>()->StoreClip(YOSGUID{7, 7, 7, {7}}, 0, 0, 0, 0, kept));
        EXPECT_TRUE(yoreltest::PathExists(FileNameOf(kept)));
        ::chmod(LibraryDir().c_str(), 0755);
    }
}

TEST(ClipLibraryNames, OnlyTheStoredPatternParses)
{
    // The id mixes zero bytes, small values and the highest ones, so lost leading zeros or a wrong
    // byte order would show in the round trip. The number 4660 is 0x1234, which fills all four
    // digits.
    const YOSGUID id{0xDEADBEEF, 0x0001, 0xFFFF, {0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70}};
    YMS_LIBRARY_NAME parsed{};
    ASSERT_TRUE(YMSParseLibraryName(YMSLibraryName(id, 1, 255, 4660, L"wav"), &parsed));
    EXPECT_EQ(std::memcmp(&parsed.id, &id, sizeof(id)), 0);
    EXPECT_EQ(parsed.numbers[2], 4660);
    EXPECT_EQ(parsed.extension, L"wav");
    ASSERT_TRUE(YMSParseLibraryName(YMSLibraryName(id, -1, 0, 0, L"swf"), &parsed));
    EXPECT_EQ(parsed.numbers[0], -1);
    // Beside the short and foreign names, most of these differ from a good name in one point: the
    // number group is missing, the extension is empty or in capitals, the id is in small letters,
    // or a path follows the extension.
    for (const wchar_t* bad : {L"", L"}", L"{}.swf", L"readme.txt", L"{DEADBEEF-0001-FFFF-0010-203040506070}.wav",
                               L"{DEADBEEF-0001-FFFF-0010-203040506070}-{01-FF-1234}.",
                               L"{DEADBEEF-0001-FFFF-0010-203040506070}-{01-FF-1234}.WAV",
                               L"{deadbeef-0001-FFFF-0010-203040506070}-{01-FF-1234}.wav",
                               L"{DEADBEEF-0001-FFFF-0010-203040506070}-{01-FF-1234}.wav/x"})
        EXPECT_FALSE(YMSParseLibraryName(bad, &parsed)) << Narrow(bad);
    // An accepted extension keeps its capitals, unlike in library names. Path characters, an empty
    // text and the 17 letters from a to q are all answered with "bin".
    EXPECT_EQ(YMSSafeCacheExtension(L"Mp3"), L"Mp3");
    EXPECT_EQ(YMSSafeCacheExtension(L"x/../../y"), L"bin");
    EXPECT_EQ(YMSSafeCacheExtension(L""), L"bin");
    EXPECT_EQ(YMSSafeCacheExtension(L"abcdefghijklmnopq"), L"bin");
}

// A logging "xdg-open" first on PATH.
class DefaultPlayerTest : public ClipTest
{
protected:
    void PrepareInstallation() override
    {
        ClipTest::PrepareInstallation();
        m_opener = std::make_unique<yoreltest::LoggingOpener>(Home());
    }
    void TearDown() override
    {
        // The base class shuts down first, while the opener is still in place, and the opener goes
        // last.
        ClipTest::TearDown();
        m_opener.reset();
    }
    std::string Opened() { return m_opener->Opened(); }

    std::unique_ptr<yoreltest::LoggingOpener> m_opener;
};

TEST_F(DefaultPlayerTest, PlayHandsTheOpenerOneAbsolutePath)
{
    // The name holds a space, both kinds of quotes and "$(x)". A shell would split or expand
    // these, so finding the path unchanged in the opener's log shows that it travelled as one
    // argument.
    const std::string odd = Home() + "/-a b \"q\" 'r' $(x).wav";
    yoreltest::WriteFile(odd, yoreltest::ReadFile(m_wav));
    YDKPtr<YMSMultimediaClip> clip = Make(odd, nullptr, L"wav");
    ASSERT_FALSE(clip.IsNull());
    YDKPtr<YMSMultimediaPlayer> player;
    ASSERT_TRUE(Service<YMSMultimediaFactory>()->CreatePlayer(&player));
    StateCounter states;
    YDKPtr<YOSEventListener> listener;
    // The listener is given the address of a local object. The counter is declared before the
    // listener and the source is removed at the end, so no event can reach a counter that is gone.
    g_oEventFactory->CreateEventListener(&states, 0, &listener);
    YDKPtr<YOSEventHost> host;
    g_oEventFactory->CreateEventHost(&host);
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(player->GetEventSource(&source));
    ASSERT_TRUE(host->AddSource(source, listener));

    ASSERT_EQ(player->Open(clip, nullptr), YMS_OPEN_OK);
    EXPECT_EQ(player->GetState(), YMS_PLAYER_STOPPED);
    player->OnMouseDown(1, 10, 10);
    EXPECT_EQ(Opened(), odd + "\n");
    EXPECT_TRUE(yoreltest::WaitFor([&] { return states.count == 1; }));
    EXPECT_EQ(player->GetState(), YMS_PLAYER_PLAYING);
    // Play on a clip that is already playing starts no second program, so the log still holds one
    // line. The state does not change either: the second event counted below is the one from Stop.
    player->Play();
    EXPECT_EQ(Opened(), odd + "\n") << "started again";
    EXPECT_TRUE(player->Stop());
    EXPECT_TRUE(yoreltest::WaitFor([&] { return states.count == 2; })) << "no second event for the second Play";
    host->RemoveSource(source, listener);
}

// No opener on PATH: each press fails with the player's one record, the
// state stays stopped and nobody hears of a change.
TEST_F(DefaultPlayerTest, WithoutAnOpenerEachPlayLogsOnceAndTheStateStays)
{
    YDKPtr<YMSMultimediaClip> clip = Make(m_wav, nullptr, L"wav");
    ASSERT_FALSE(clip.IsNull());
    YDKPtr<YMSMultimediaPlayer> player;
    ASSERT_TRUE(Service<YMSMultimediaFactory>()->CreatePlayer(&player));
    StateCounter states;
    YDKPtr<YOSEventListener> listener;
    g_oEventFactory->CreateEventListener(&states, 0, &listener);
    YDKPtr<YOSEventHost> host;
    g_oEventFactory->CreateEventHost(&host);
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(player->GetEventSource(&source));
    ASSERT_TRUE(host->AddSource(source, listener));
    ASSERT_EQ(player->Open(clip, nullptr), YMS_OPEN_OK);

    const std::string empty = Home() + "/nothing";
    ::mkdir(empty.c_str(), 0755);
    // Copied into a string before PATH is changed, because the pointer from getenv may no longer
    // be valid after setenv.
    const std::string withOpener = std::getenv("PATH");
    ::setenv("PATH", empty.c_str(), 1);
    yoreltest::RecordingLogger logger;
    const YDKPtr<YOSDebug> kept = g_oDebug;
    // The logger is a local object behind a global pointer, so the old pointer must be back before
    // the test returns. Up to that point the checks are EXPECT: a failed ASSERT would leave at
    // once and skip both the pointer and PATH.
    g_oDebug = YDKPtr<YOSDebug>(&logger);
    const std::wstring line = L"Failed to open default app for mulimedia clip \"" + YDKFromUTF8(m_wav.c_str()) + L"\"";
    player->OnMouseDown(1, 10, 10);
    EXPECT_EQ(logger.Count(line), 1u);
    EXPECT_EQ(player->Play(), 0);
    EXPECT_EQ(logger.Count(line), 2u) << "one record a press";
    g_oDebug = kept;
    ::setenv("PATH", withOpener.c_str(), 1);
    EXPECT_EQ(player->GetState(), YMS_PLAYER_STOPPED);
    // The shorter text also counts 2, so no further record with these words was written beside the
    // two full lines.
    EXPECT_EQ(logger.Count(L"Failed to open default app"), 2u);
    EXPECT_FALSE(m_opener->Ran());

    // With the opener back the same player plays.
    player->Play();
    EXPECT_EQ(Opened(), m_wav + "\n");
    // The first event of the whole test: the two failed attempts before it posted none.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return states.count == 1; }));
    EXPECT_EQ(player->GetState(), YMS_PLAYER_PLAYING);
    host->RemoveSource(source, listener);
}

TEST_F(DefaultPlayerTest, DrawPaintsTheLoudspeakerUnderThePlaySymbol)
{
    YDKPtr<YMSMultimediaClip> clip = Make(m_wav, nullptr, L"wav");
    ASSERT_FALSE(clip.IsNull());
    YDKPtr<YMSMultimediaPlayer> player;
    ASSERT_TRUE(Service<YMSMultimediaFactory>()->CreatePlayer(&player));
    ASSERT_EQ(player->Open(clip, nullptr), YMS_OPEN_OK);
    float width = 0, height = 0;
    player->GetSize(&width, &height);
    EXPECT_EQ(width, 100.0f);
    // Each call draws into a new bitmap, so nothing carries over from one size to the next. The
    // image belongs to the graphics, and its pixels are read just when GetImage has succeeded.
    const auto pixels = [&](float w, float h) {
        YDKPtr<YGSGraphics> graphics;
        EXPECT_TRUE(g_oGraphicsFactory->CreateBitmapGraphics(100, 100, &graphics));
        player->SetSize(w, h);
        player->Draw(graphics);
        YGSBitmapImage* image = nullptr;
        std::vector<uint32_t> data(100 * 100);
        EXPECT_TRUE(graphics->GetImage(&image) && image->GetPixelData(data.data()));
        return data;
    };
    const std::vector<uint32_t> drawn = pixels(100, 100);
    const auto channel = [](uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); };
    EXPECT_EQ(drawn[2 * 100 + 2] & 0xFFFFFFu, 0xF2F2F2u) << "the loudspeaker's background";
    // Pixels are stored row by row, so this is the point (30, 30), on the disc but off its
    // triangle. A shift of 0 takes blue and 16 takes red, and the disc must be clearly bluer than
    // red.
    const uint32_t disc = drawn[30 * 100 + 30];
    EXPECT_GT(channel(disc, 0), channel(disc, 16) + 60) << std::hex << disc;
    const uint32_t triangle = drawn[50 * 100 + 44];
    EXPECT_GT(channel(triangle, 16), 180) << std::hex << triangle;
    EXPECT_GT(channel(triangle, 0), 180) << std::hex << triangle;
    // The point (20, 50) lies left of the disc, where the dark cone of the loudspeaker shows
    // through unchanged.
    const uint32_t cone = drawn[50 * 100 + 20];
    EXPECT_LT(channel(cone, 8), 0x90) << std::hex << cone;

    // A width this close to zero counts as no size, so Draw must leave each pixel fully
    // transparent, as the new bitmap had it.
    for (uint32_t pixel : pixels(0.00005f, 200))
        ASSERT_EQ(pixel >> 24, 0u) << "nothing drawn";
}
} // namespace cliptest
