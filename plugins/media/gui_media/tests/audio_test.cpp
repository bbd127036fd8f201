// Audio tables of archives and the module's audio player: clips by name
// through a serializer of the test's own, and the player's queueing,
// threading and stopping with system sounds and counting IO clips. Nothing
// reaches a sound device.
#include <chrono>
#include <functional>

#include "LogRingReader.h"
#include "MediaTestSupport.h"
#include "YorelTestSupport.h"
#include "audio/YMSAudioClipTableImpl.h"
#include "audio/YMSAudioPlayerImpl.h"

namespace
{
using mediatest::ClipCounts;
using mediatest::CountingClip;
using mediatest::MediaModuleTest;
using mediatest::RecordingSerializer;
using Clock = std::chrono::steady_clock;

// Registration is left to each test because some of them first ask a table for clips while no
// serializer exists. m_registered tells TearDown whether there is anything to undo.
class AudioTableTest : public MediaModuleTest
{
protected:
    void SetUp() override
    {
        MediaModuleTest::SetUp();
        m_audio = Service<YMSAudioManager>();
    }
    // The serializer and the manager's reference go before the base class shuts the module down.
    // m_wav is a member, so it is still alive when it is unregistered.
    void TearDown() override
    {
        if (m_registered)
            m_audio->UnregisterSerializer(L"wav");
        m_audio.Release();
        MediaModuleTest::TearDown();
    }
    // A failed ASSERT returns from this helper alone, not from the test. The flag then stays false
    // and TearDown does not unregister.
    void RegisterWav()
    {
        ASSERT_TRUE(m_audio->RegisterSerializer(&m_wav));
        m_registered = true;
    }

    YDKPtr<YMSAudioManager> m_audio;
    RecordingSerializer m_wav{L"wav", YMS_SERIALIZER_PLAYBACK | YMS_SERIALIZER_FILE};
    bool m_registered = false;
};

TEST_F(AudioTableTest, TheObjectViewsCuesPlayNothingAsShippedAndTheirTonesWithASerializer)
{
    YDKPtr<YMSAudioClipTable> table = OpenTable(L"obj_canvasview.yrf");
    ASSERT_FALSE(table.IsNull());
    const std::vector<std::wstring> cues = {L"AUDIO_DEVICE_DISCONNECTED", L"AUDIO_NEW_PAGE", L"AUDIO_PRINT_PAGE"};
    // The cast reaches GetNames, which is called on the implementation class here and not through
    // the interface.
    EXPECT_EQ(static_cast<YMSAudioClipTableImpl*>(table.Get())->GetNames(), cues);
    for (const std::wstring& cue : cues)
    {
        YDKPtr<YMSAudioClip> clip;
        EXPECT_FALSE(table->GetClip(cue.c_str(), &clip)) << "no serializer is registered";
        EXPECT_TRUE(clip.IsNull());
    }
    // The tones the build made are WAV files.
    YDKPtr<YMSAudioClipTable> again = OpenTable(L"obj_canvasview.yrf");
    RegisterWav();
    for (const std::wstring& cue : cues)
    {
        YDKPtr<YMSAudioClip> clip;
        ASSERT_TRUE(again->GetClip(cue.c_str(), &clip));
        const std::string bytes = mediatest::ClipBytes(clip);
        // A WAV file starts with "RIFF" in bytes 0 to 3, a four-byte size, and "WAVE" in bytes 8
        // to 11; the size is skipped because it depends on the tone.
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    }
}

TEST_F(AudioTableTest, ClipsComeByNameThroughTheSerializerOfTheirFilesType)
{
    // The two tones differ in length as well as pitch: at 22050 samples a second, 50 ms gives 1102
    // samples and 30 ms gives 661. Comparing bytes therefore tells which entry a clip came from.
    const std::string wav = mediatest::PythonWav(50, 440);
    const std::string other = mediatest::PythonWav(30, 880);
    const std::wstring archive = Archive(
        "table.yrf",
        yoreltest::ResourceIndex("<AUDIOTABLE>"
                                 "<AUDIO NAME=\"AUDIO_X\" FILE=\"sounds/x.wav\"/>"
                                 "<AUDIO NAME=\"AUDIO_UPPER\" FILE=\"sounds/X.WAV\"/>"
                                 "<AUDIO NAME=\"AUDIO_TWICE\" FILE=\"sounds/x.wav\"/>"
                                 "<AUDIO NAME=\"AUDIO_TWICE\" FILE=\"sounds/other.wav\"/>"
                                 "<AUDIO NAME=\"AUDIO_NO_FILE\"/>"
                                 "<AUDIO FILE=\"sounds/other.wav\"/>"
                                 "<AUDIO NAME=\"AUDIO_NO_TYPE\" FILE=\"sounds/x\"/>"
                                 "<AUDIO NAME=\"AUDIO_DOTTED_FOLDER\" FILE=\"sounds.d/x\"/>"
                                 "<AUDIO NAME=\"AUDIO_GONE\" FILE=\"sounds/gone.wav\"/>"
                                 "<AUDIO NAME=\"AUDIO_OGG\" FILE=\"sounds/x.ogg\"/>"
                                 "</AUDIOTABLE>"),
        {{L"sounds/x.wav", wav}, {L"sounds/X.WAV", other}, {L"sounds/other.wav", other}, {L"sounds/x", wav},
         {L"sounds.d/x", wav}, {L"sounds/x.ogg", wav}});
    // Reads away what set-up has logged, so the check below sees the lines that opening this table
    // wrote.
    yoreltest::ReadLogRing(100000);
    YDKPtr<YMSAudioClipTable> table = OpenTable(archive);
    ASSERT_FALSE(table.IsNull());
    // The second AUDIO of a name is dropped, with one line.
    EXPECT_EQ(yoreltest::TextsFrom(yoreltest::ReadLogRing(100000), "ParseAudioClips"),
              (std::vector<std::string>{"Duplicate image AUDIO_TWICE"}));
    // Ten AUDIO elements leave seven names: the second AUDIO_TWICE, the one without FILE and the
    // one without NAME are dropped. AUDIO_GONE stays, since a missing entry shows when its clip is
    // asked for. The names come sorted, not in the order of the index.
    EXPECT_EQ(static_cast<YMSAudioClipTableImpl*>(table.Get())->GetNames(),
              (std::vector<std::wstring>{L"AUDIO_DOTTED_FOLDER", L"AUDIO_GONE", L"AUDIO_NO_TYPE", L"AUDIO_OGG",
                                         L"AUDIO_TWICE", L"AUDIO_UPPER", L"AUDIO_X"}));
    YDKPtr<YMSAudioClip> clip;
    // The same table answers this name once the serializer is registered, so the serializer is
    // looked up at each request and an earlier failure is not remembered.
    EXPECT_FALSE(table->GetClip(L"AUDIO_X", &clip)) << "without a serializer";

    RegisterWav();
    // AUDIO_UPPER must give the other tone, which a lookup that ignored case could get wrong.
    // AUDIO_TWICE gives the first file listed. In "sounds.d/x" the dot belongs to the folder, so
    // the file has no type, and "x.ogg" has a type that no serializer here takes.
    const struct
    {
        const wchar_t* name;
        bool made;
        std::string bytes;
    } cases[] = {
        {L"AUDIO_X", true, wav},          {L"AUDIO_UPPER", true, other},      {L"AUDIO_TWICE", true, wav},
        {L"AUDIO_NO_FILE", false, ""},    {L"AUDIO_NO_TYPE", false, ""},      {L"AUDIO_DOTTED_FOLDER", false, ""},
        {L"AUDIO_GONE", false, ""},       {L"AUDIO_OGG", false, ""},          {L"AUDIO_NONE", false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        YDKPtr<YMSAudioClip> made;
        EXPECT_EQ(table->GetClip(c.name, &made) != 0, c.made);
        EXPECT_EQ(made.IsNull(), !c.made);
        if (!c.made)
            continue;
        // The clip has to be an IO clip before its type can be read; ASSERT leaves the test here
        // and avoids a null dereference on the next line.
        YMSIOAudioClipImpl* io = YMSAsIOClip(made);
        ASSERT_NE(io, nullptr);
        EXPECT_EQ(io->GetType(), L"wav");
        EXPECT_EQ(mediatest::ClipBytes(made), c.bytes);
        yoreltest::ExpectInterfaceContract(made, {IID_YMSAudioClip, IID_YOSObject});
    }
    // One stream each for AUDIO_X, AUDIO_UPPER and AUDIO_TWICE. The failing names, AUDIO_GONE
    // included, never got as far as the serializer.
    EXPECT_EQ(m_wav.streams, 3);
    YDKPtr<YMSAudioClip> none;
    EXPECT_FALSE(table->GetClip(nullptr, &none));
    // The table keeps its archive open for as long as it is held.
    yoreltest::ExpectInterfaceContract(table, {IID_YMSAudioClipTable, IID_YOSResourceProperty});
}

// The table has to be a direct child of RESOURCE: one that is itself the root, or one nested
// inside another table, is not found.
TEST_F(AudioTableTest, AnIndexWithoutResourceOrAudioTableMakesNoTable)
{
    const struct
    {
        const char* what;
        std::string index;
    } cases[] = {
        {"no AUDIOTABLE", yoreltest::ResourceIndex("<STRINGTABLE/>")},
        {"no RESOURCE", "<?xml version=\"1.0\"?><AUDIOTABLE><AUDIO NAME=\"A\" FILE=\"a.wav\"/></AUDIOTABLE>"},
        {"an AUDIOTABLE deeper down", yoreltest::ResourceIndex("<STRINGTABLE><AUDIOTABLE/></STRINGTABLE>")},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The counter gives each case a file name of its own, none1.yrf to none3.yrf, so no case
        // opens an archive written for another.
        EXPECT_TRUE(OpenTable(Archive("none" + std::to_string(++n) + ".yrf", c.index, {})).IsNull());
    }
    // An empty table is a table.
    EXPECT_FALSE(OpenTable(Archive("empty.yrf", yoreltest::ResourceIndex("<AUDIOTABLE/>"), {})).IsNull());
}

TEST_F(AudioTableTest, AnIOClipReadsAFileAnArchiveEntryOrItsCopyAndComparesBySource)
{
    const std::string wav = mediatest::PythonWav(20, 660);
    const std::string file = m_installation.Dir() + "/clip.wav";
    yoreltest::WriteFile(file, wav);
    const std::wstring archive = Archive("clips.yrf", yoreltest::ResourceIndex(""), {{L"in/clip.wav", wav}});
    YDKPtr<YMSIOAudioClipImpl> fromFile, fromEntry, sameEntry, missing;
    // A null entry makes the path a plain file; with an entry the path is an archive. Attach takes
    // over the reference from new without adding one.
    fromFile.Attach(new YMSIOAudioClipImpl(yoreltest::Wide(file).c_str(), nullptr, L"wav"));
    fromEntry.Attach(new YMSIOAudioClipImpl(archive.c_str(), L"in/clip.wav", L"wav"));
    sameEntry.Attach(new YMSIOAudioClipImpl(archive.c_str(), L"in/clip.wav", L"wav"));
    // A clip of an entry that does not exist can still be made. It fails when read: ClipBytes then
    // answers an empty string.
    missing.Attach(new YMSIOAudioClipImpl(archive.c_str(), L"in/none.wav", L"wav"));
    EXPECT_EQ(mediatest::ClipBytes(fromFile), wav);
    EXPECT_EQ(mediatest::ClipBytes(fromEntry), wav);
    EXPECT_TRUE(mediatest::ClipBytes(missing).empty());
    YDKPtr<YOSIO> stream;
    // OpenStream hands its reference to the caller, so the result is attached, not assigned.
    stream.Attach(fromFile->OpenStream());
    YDKPtr<YMSIOAudioClipImpl> copy;
    copy.Attach(YMSIOAudioClipImpl::FromStream(stream, L"wav"));
    ASSERT_FALSE(copy.IsNull());
    // The copy is read again and again from its start.
    EXPECT_EQ(mediatest::ClipBytes(copy), wav);
    // A copy that shared one read position between its streams would come back empty the second
    // time.
    EXPECT_EQ(mediatest::ClipBytes(copy), wav);
    EXPECT_EQ(YMSIOAudioClipImpl::FromStream(nullptr, L"wav"), nullptr);

    // Two separate objects with the same archive and entry compare equal, so identity plays no
    // part.
    EXPECT_EQ(fromEntry->Compare(sameEntry), 0);
    EXPECT_EQ(fromEntry->Compare(fromEntry), 0);
    EXPECT_NE(fromEntry->Compare(missing), 0);
    EXPECT_NE(fromEntry->Compare(fromFile), 0);
    // Swapping the two sides flips the sign, which a consistent ordering of clips needs.
    EXPECT_EQ(fromEntry->Compare(missing), -missing->Compare(fromEntry));
    // The copy holds the same bytes as the file and still differs from it, since the contents are
    // not what is compared.
    EXPECT_NE(copy->Compare(fromFile), 0);
}

// ---- the audio player

// A core thread (one with a queue of its own) that runs calls it is given.
class CoreThread final : public YOSThreadCallback
{
public:
    // The thread is created once and started again for each piece of work. That lets a later Do
    // find the queue an earlier Start left behind, because the player keeps queues by thread.
    CoreThread() { g_oThreadFactory->CreateThread(this, L"Audio Test Thread", 0, 0, &m_thread); }
    void Run() override { m_run(); }
    // m_run is replaced without a lock, so an earlier run must have been joined before the next
    // Start.
    void Start(std::function<void()> run)
    {
        m_run = std::move(run);
        m_thread->Start();
    }
    // The tests read variables written by the work right after this call and without a lock, so
    // they rely on Stop coming back after Run has ended.
    void Join() { m_thread->Stop(); }
    void Do(std::function<void()> run)
    {
        Start(std::move(run));
        Join();
    }

private:
    std::function<void()> m_run;
    YDKPtr<YOSThread> m_thread;
};

// Works on the module's own player, not on a new one. m_question is a system sound and so adds
// nothing to any ClipCounts.
class AudioPlayerTest : public MediaModuleTest
{
protected:
    void SetUp() override
    {
        MediaModuleTest::SetUp();
        m_player = YMSModuleState().audioPlayer;
        Service<YMSMultimediaSystem>()->CreateSystemSound(L"SND_SYSTEM_QUESTION", &m_question);
    }
    // Both references are dropped before the module that made the objects is shut down.
    void TearDown() override
    {
        m_player.Release();
        m_question.Release();
        MediaModuleTest::TearDown();
    }
    // The clip writes to its counts until its destructor has run, and it waits on its gate, so
    // tests declare both before the clip that uses them.
    YDKPtr<YMSAudioClip> Clip(const wchar_t* type, ClipCounts* counts, CountingClip::Gate* gate = nullptr)
    {
        YDKPtr<YMSAudioClip> clip;
        clip.Attach(CountingClip::Make(type, counts, gate));
        return clip;
    }
    // Needed after a play without YMS_PLAY_WAIT, which returns while the player's thread may still
    // be busy.
    bool WaitIdle()
    {
        return yoreltest::WaitFor([&] { return m_player->GetState() == YMSAudioPlayerImpl::kIdle; });
    }

    YDKPtr<YMSAudioPlayerImpl> m_player;
    YDKPtr<YMSAudioClip> m_question;
};

// The answer starts as 1; a system sound leaves or sets it at 1, and a wav or mp3 clip turns it to
// 0. Nothing is heard from those clips, but they still go through the whole play.
TEST_F(AudioPlayerTest, ASystemSoundCountsAsPlayedAndAWavOrMp3ClipAsNot)
{
    ClipCounts counts;
    const struct
    {
        const char* what;
        YDKPtr<YMSAudioClip> clip;
        YOSBOOL answer;
    } cases[] = {
        {"system sound", m_question, 1},
        {"wav clip", Clip(L"wav", &counts), 0},
        {"mp3 clip", Clip(L"mp3", &counts), 0},
        // Neither: the answer stays as it started.
        {"other clip", Clip(L"ogg", &counts), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_player->Play(c.clip, YMS_PLAY_WAIT), c.answer);
        // With YMS_PLAY_WAIT the list has ended when Play returns, so the state is checked without
        // polling.
        EXPECT_EQ(m_player->GetState(), YMSAudioPlayerImpl::kIdle) << "idle at once";
    }
    // Each of the three counting clips was cloned once; the system sound is not counted.
    EXPECT_EQ(counts.clones, 3);
    EXPECT_FALSE(m_player->Play(nullptr, YMS_PLAY_WAIT));
    EXPECT_FALSE(m_player->Play(nullptr, 0));
    EXPECT_TRUE(m_player->Stop()) << "nothing plays";
    EXPECT_TRUE(m_player->CanQueue());
    EXPECT_FALSE(m_player->IsMuted());
    EXPECT_FALSE(m_player->Suspend());
    EXPECT_FALSE(m_player->Resume());
}

TEST_F(AudioPlayerTest, WithoutWaitingThePlayersThreadPlaysAndThePlayerIsPlayingUntilItEnds)
{
    ClipCounts counts;
    CountingClip::Gate gate;
    YDKPtr<YMSAudioClip> held = Clip(L"wav", &counts, &gate);
    // Without waiting, the answer tells that the thread started and says nothing of the clip: the
    // same wav clip played with YMS_PLAY_WAIT would give 0.
    EXPECT_TRUE(m_player->Play(held, 0)) << "the thread's start";
    // The loop is held at the clip: playing.
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        // The player's thread changes waiting under this lock inside GetTypeId, so it is read
        // under it too.
        std::lock_guard<std::mutex> guard(gate.lock);
        return gate.waiting > 0;
    }));
    EXPECT_EQ(m_player->GetState(), YMSAudioPlayerImpl::kPlaying);
    // The gate stays open from here on, so later questions for the class id pass straight through.
    gate.Open();
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(counts.clones, 1);
    // The next play starts the thread again, also right after the last one.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(m_player->Play(m_question, 0)) << i;
    EXPECT_TRUE(WaitIdle());
    // This drops the test's reference; the clip can be destroyed once the player holds none
    // either. The check polls because the player's thread may let go slightly after it reports
    // idle.
    held.Release();
    EXPECT_TRUE(yoreltest::WaitFor([&] { return counts.destroyed == 1; })) << "the player let go of the clip";
}

TEST_F(AudioPlayerTest, ARepeatingPlayOnTheCallersThreadEndsOnlyWithAStopFromAnother)
{
    ClipCounts counts;
    YDKPtr<YMSAudioClip> repeated = Clip(L"ogg", &counts);
    std::atomic<bool> returned{false};
    std::atomic<bool> stopAsked{false};
    Clock::time_point returnedAt;
    YOSBOOL answer = 0;
    // A plain std::thread is enough for Play, which needs no core thread here. answer and
    // returnedAt are not atomic, so they are read after the join.
    std::thread caller([&] {
        answer = m_player->Play(repeated, YMS_PLAY_WAIT | YMS_PLAY_REPEAT);
        returnedAt = Clock::now();
        EXPECT_TRUE(stopAsked) << "returned before the stop";
        returned = true;
    });
    // It keeps going round its list.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return counts.releases > 5; }));
    EXPECT_FALSE(returned);
    EXPECT_EQ(m_player->GetState(), YMSAudioPlayerImpl::kPlaying);
    // Set before Stop is called, so the caller's check that a stop was asked for cannot fail
    // merely because Play returned quickly.
    stopAsked = true;
    const Clock::time_point stoppedAt = Clock::now();
    EXPECT_TRUE(m_player->Stop());
    caller.join();
    EXPECT_TRUE(answer) << "an unclassified clip leaves the answer as it started";
    // returnedAt is taken inside the caller's thread, so the join is not measured. The 100 ms
    // bound covers the time from just before Stop until Play has returned.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - stoppedAt).count(), 100);
    EXPECT_EQ(m_player->GetState(), YMSAudioPlayerImpl::kIdle);
}

TEST_F(AudioPlayerTest, APlayDuringARepeatingPlayEndsThatLoopFirst)
{
    ClipCounts counts;
    {
        // The inner scope gives up the test's reference, so from its end the player alone keeps
        // the clip alive and destroyed shows when it lets go.
        YDKPtr<YMSAudioClip> repeated = Clip(L"ogg", &counts);
        ASSERT_TRUE(m_player->Play(repeated, YMS_PLAY_REPEAT));
    }
    ASSERT_TRUE(yoreltest::WaitFor([&] { return counts.releases > 3; })) << "the loop goes round";
    EXPECT_EQ(counts.destroyed, 0);
    EXPECT_TRUE(m_player->Play(m_question, YMS_PLAY_WAIT));
    // Checked without polling: the old loop must have ended and released its clip before the new
    // play returned.
    EXPECT_EQ(counts.destroyed, 1) << "the repeating loop had ended and let go of its clip";
    EXPECT_EQ(m_player->GetState(), YMSAudioPlayerImpl::kIdle);
}

// The answers separate accepting from playing. The wav clip played with YMS_PLAY_WAIT answers 1
// while the player is disabled and 0 once it is enabled again.
TEST_F(AudioPlayerTest, ADisabledPlayerAcceptsPlaysAndPlaysNothing)
{
    ClipCounts counts;
    YDKPtr<YMSAudioClip> wav = Clip(L"wav", &counts);
    EXPECT_TRUE(m_player->IsEnabled());
    EXPECT_TRUE(m_player->SetEnabled(0));
    EXPECT_FALSE(m_player->IsEnabled());
    EXPECT_TRUE(m_player->Play(wav, YMS_PLAY_WAIT)) << "accepted";
    EXPECT_TRUE(m_player->Play(wav, 0));
    // This thread has queued nothing, which an enabled player would answer with 0; a disabled one
    // accepts the call anyway.
    EXPECT_TRUE(m_player->PlayQueued(YMS_PLAY_WAIT));
    // A disabled player turns a play away before it clones the clip.
    EXPECT_EQ(counts.clones, 0) << "nothing was played";
    EXPECT_TRUE(m_player->Stop());
    // Disabling a player that is already disabled also answers true.
    EXPECT_TRUE(m_player->SetEnabled(0));
    EXPECT_TRUE(m_player->SetEnabled(1));
    EXPECT_TRUE(m_player->IsEnabled());
    EXPECT_FALSE(m_player->Play(wav, YMS_PLAY_WAIT));
    // Disabling stops a repeating loop first.
    ASSERT_TRUE(m_player->Play(wav, YMS_PLAY_REPEAT));
    EXPECT_TRUE(m_player->SetEnabled(0));
    // The state is kDisabled, not kIdle, as soon as SetEnabled returns, so a WaitIdle at this
    // point would not succeed.
    EXPECT_EQ(m_player->GetState(), YMSAudioPlayerImpl::kDisabled);
    EXPECT_TRUE(m_player->SetEnabled(1));
}

// Queues belong to the thread that fills them. The first thread holds the system sound and then
// the wav clip, the second holds one wav clip, and the two are filled at the same time.
TEST_F(AudioPlayerTest, EachThreadPlaysItsOwnQueueInOrder)
{
    ClipCounts counts;
    YDKPtr<YMSAudioClip> wav = Clip(L"wav", &counts);
    std::vector<YOSBOOL> answers;
    bool hasQueue = false;
    CoreThread first, second;
    first.Start([&] {
        EXPECT_TRUE(m_player->Queue(m_question));
        EXPECT_TRUE(m_player->Queue(wav));
    });
    second.Start([&] { EXPECT_TRUE(m_player->Queue(wav)); });
    first.Join();
    second.Join();
    // The first thread's list ends in a wav clip: not played.
    first.Do([&] {
        answers.push_back(m_player->PlayQueued(YMS_PLAY_WAIT));
        answers.push_back(m_player->PlayQueued(YMS_PLAY_WAIT));
    });
    // The two zeros have different causes. In the first list the system sound leaves 1 and the wav
    // clip after it turns it to 0; the second call finds that playing has used the queue up.
    EXPECT_EQ(answers, (std::vector<YOSBOOL>{0, 0})) << "played, then no queue left";
    second.Do([&] { hasQueue = m_player->HasQueue(); });
    EXPECT_TRUE(hasQueue) << "the other thread's queue stays";
    // In the other order the system sound is the last one heard.
    answers.clear();
    // The answers in turn: the wav clip queued earlier gives 0; wav and then the system sound
    // gives 1, as the last clip decides; the cleared queue gives 0; queueing a null clip gives 0.
    second.Do([&] {
        answers.push_back(m_player->PlayQueued(YMS_PLAY_WAIT));
        m_player->Queue(wav);
        m_player->Queue(m_question);
        answers.push_back(m_player->PlayQueued(YMS_PLAY_WAIT));
        m_player->Queue(wav);
        EXPECT_TRUE(m_player->ClearQueue());
        answers.push_back(m_player->PlayQueued(YMS_PLAY_WAIT));
        answers.push_back(m_player->Queue(nullptr));
    });
    EXPECT_EQ(answers, (std::vector<YOSBOOL>{0, 1, 0, 0}));
    // The wav clip was queued four times, once by the first thread and three times by the second,
    // and the one cleared unplayed counts as well. The clone is therefore made when a clip is
    // queued, not when it is played.
    EXPECT_EQ(counts.clones, 4);
    EXPECT_FALSE(m_player->PlayQueued(YMS_PLAY_WAIT)) << "this thread has no queue";
}
} // namespace
