// The module in the test process: what it registers and how it takes it
// down (also after a failed start), the supported types, the serializer
// registry, system sounds and the module's small services.
#include <sys/stat.h>

#include <set>

#include "LogRingReader.h"
#include "MediaTestSupport.h"
#include "YDKObject.h"
#include "YOSFileSystem.h"
#include "YMSMultimediaFactoryImpl.h"
#include "YMSMultimediaManagerImpl.h"
#include "YorelCounted.h"
#include "YorelTestSupport.h"

namespace
{
using mediatest::MediaModuleTest;
using mediatest::RecordingSerializer;

// In alphabetical order, which is also the order the lists must come in, since the tests compare
// whole vectors.
const std::vector<std::wstring> kAudio = {L"aac", L"aif", L"aiff", L"au",  L"caf", L"m4a",
                                          L"mp2", L"mp3", L"mpa",  L"snd", L"wav", L"wma"};

// Copies the strings of a list for comparison. A null list and one that gives no enumeration both
// come back empty, so a caller that cares about the difference checks the list itself. Items that
// are not strings are skipped.
std::vector<std::wstring> Texts(YOSList* list)
{
    std::vector<std::wstring> texts;
    YDKPtr<YOSEnumeration> items;
    if (list == nullptr || !list->CreateEnumeration(&items))
        return texts;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        YDKPtr<YOSString> text;
        if (item != nullptr && item->QueryInterface(IID_YOSString, text.Receive()))
            texts.emplace_back(text->GetBuffer(), text->GetLength());
    }
    return texts;
}

// Turns a list of interface ids into readable names. An id outside the table becomes "?" and an
// item of another size is dropped, so either one makes the comparison with the expected names
// fail.
std::vector<std::wstring> Ids(YOSList* list)
{
    std::vector<std::wstring> ids;
    YDKPtr<YOSEnumeration> items;
    if (list == nullptr || !list->CreateEnumeration(&items))
        return ids;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        YDKPtr<YOSData> data;
        if (item != nullptr && item->QueryInterface(IID_YOSData, data.Receive()) && data->GetSize() == sizeof(YOSIID))
        {
            YOSIID id;
            // Copied out as bytes, because the data's buffer need not be aligned for an id.
            std::memcpy(&id, data->GetData(), sizeof(id));
            const std::pair<YOSIID, const wchar_t*> known[] = {
                {IID_YOSResourcePropertyManager, L"YOSResourcePropertyManager"},
                {IID_YNSNetworkIOFactory, L"YNSNetworkIOFactory"},
                {IID_YMSMultimediaFactory, L"YMSMultimediaFactory"},
                {IID_YMSMultimediaSystem, L"YMSMultimediaSystem"},
                {IID_YMSAudioManager, L"YMSAudioManager"}};
            const wchar_t* name = L"?";
            for (const auto& entry : known)
                if (YOSIsEqualId(entry.first, id))
                    name = entry.second;
            ids.push_back(name);
        }
    }
    return ids;
}

// A null string reads as "(none)", so it cannot pass for an empty one.
std::wstring Text(YOSString* string)
{
    return string != nullptr ? std::wstring(string->GetBuffer(), string->GetLength()) : std::wstring(L"(none)");
}

// Follows the module through one whole life: what it declares, what can be found while it runs,
// and what is left after Shutdown. The order matters, as the later checks rely on the services
// fetched first having been released.
TEST_F(MediaModuleTest, RegistersItsServicesAndTheAudioTableAndTakesThemDown)
{
    YDKPtr<YOSString> name, description;
    m_module->GetName(&name);
    m_module->GetDescription(&description);
    EXPECT_EQ(Text(name), L"Multimedia");
    EXPECT_EQ(Text(description), L"This module provides MP3 and WAV playback and saving support.");
    YDKPtr<YOSList> required, provided;
    m_module->GetRequiredInterfaces(&required, 1);
    m_module->GetProvidedInterfaces(&provided, 1);
    EXPECT_EQ(Ids(required), (std::vector<std::wstring>{L"YOSResourcePropertyManager", L"YNSNetworkIOFactory"}));
    // The manager is registered but not provided: asking for it alone
    // loads no multimedia.
    EXPECT_EQ(Ids(provided),
              (std::vector<std::wstring>{L"YMSMultimediaFactory", L"YMSMultimediaSystem", L"YMSAudioManager"}));

    YDKPtr<YMSMultimediaSystem> system = Service<YMSMultimediaSystem>();
    YDKPtr<YMSMultimediaFactory> factory = Service<YMSMultimediaFactory>();
    YDKPtr<YMSAudioManager> audio = Service<YMSAudioManager>();
    YDKPtr<YMSMultimediaManager> manager = Service<YMSMultimediaManager>();
    // Stops here if a service is missing, because the code below calls through these pointers.
    ASSERT_FALSE(system.IsNull() || factory.IsNull() || audio.IsNull() || manager.IsNull());
    // One object behind the first three.
    YDKPtr<YOSInterface> same;
    ASSERT_TRUE(factory->QueryInterface(IID_YMSMultimediaSystem, same.Receive()));
    // Both pointers are of the same interface, so equal addresses mean one object. Pointers to
    // different interfaces of one object may differ.
    EXPECT_EQ(static_cast<void*>(same.Get()), static_cast<void*>(system.Get()));
    yoreltest::ExpectInterfaceContract(
        system, {IID_YMSMultimediaSystem, IID_YMSMultimediaFactory, IID_YMSAudioManager, IID_YOSResourcePropertyFactory});
    yoreltest::ExpectInterfaceContract(manager, {IID_YMSMultimediaManager});
    YDKPtr<YMSAudioPlayer> player;
    ASSERT_TRUE(system->GetAudioPlayer(&player));
    yoreltest::ExpectInterfaceContract(player, {IID_YMSAudioPlayer});
    // Asking again for the same event type gives the number the module already holds.
    EXPECT_EQ(YMSModuleState().eventType, g_oEventFactory->RegisterEventType(&YMS_EVENT_TYPE_PLAYER));
    // No media devices; no clip of a missing file or an unknown id.
    YDKPtr<YMSDeviceEnumeration> devices;
    EXPECT_FALSE(manager->EnumerateDevices(YMS_DEVICE_KIND_1, &devices, 1));
    EXPECT_TRUE(devices.IsNull());
    YDKPtr<YMSMultimediaClip> clip;
    EXPECT_FALSE(factory->CreateClip(L"/tmp/a.wav", nullptr, L"wav", YMS_CLIP_COPY, &clip));
    EXPECT_FALSE(factory->FindClip(YOSGUID{}, &clip));
    EXPECT_TRUE(clip.IsNull());
    YOSGUID id{};
    EXPECT_FALSE(manager->GetClipId(nullptr, &id));
    // A null clip yields four zeros, not a failure.
    const YMS_CLIP_SOURCE_NUMBERS numbers = manager->GetClipSourceNumbers(nullptr);
    EXPECT_EQ(std::vector<int32_t>(numbers.numbers, numbers.numbers + 4), std::vector<int32_t>(4, 0));
    EXPECT_FALSE(manager->StoreClip(YOSGUID{}, 1, 2, 3, 4, nullptr));

    // An archive opened now builds its audio table through the factory.
    const std::wstring archive = Archive("cues.yrf", yoreltest::ResourceIndex("<AUDIOTABLE/>"), {});
    YDKPtr<YMSAudioClipTable> table = OpenTable(archive);
    ASSERT_FALSE(table.IsNull());
    YDKPtr<YOSString> tableName;
    table->GetPropertyName(&tableName);
    EXPECT_EQ(Text(tableName), L"AUDIOTABLE");
    table.Release();

    // The test gives up its own references first, so none of them is still held when the module is
    // taken down.
    system.Release();
    factory.Release();
    audio.Release();
    manager.Release();
    player.Release();
    m_module->Shutdown();
    EXPECT_TRUE(Service<YMSMultimediaSystem>().IsNull());
    EXPECT_TRUE(Service<YMSMultimediaFactory>().IsNull());
    EXPECT_TRUE(Service<YMSMultimediaManager>().IsNull());
    EXPECT_TRUE(Service<YMSAudioManager>().IsNull());
    // Besides leaving the registry, Shutdown empties the module's own state, including the table
    // of types.
    EXPECT_TRUE(YMSModuleState().factory.IsNull() && YMSModuleState().manager.IsNull() &&
                YMSModuleState().audioPlayer.IsNull() && YMSModuleState().types.empty());
}

// Each set of kinds is asked for twice, as types and as file patterns, and both must give the same
// list in the same order.
TEST_F(MediaModuleTest, SupportsTheTwelveAudioTypesAndNoFlashOrVideo)
{
    YDKPtr<YMSMultimediaManager> manager = Service<YMSMultimediaManager>();
    // Kinds combine as bits. Flash and video add nothing to the audio types here, and on their own
    // they give an empty list.
    const struct
    {
        uint32_t kinds;
        std::vector<std::wstring> types;
    } lists[] = {
        {YMS_MEDIA_AUDIO, kAudio},
        {YMS_MEDIA_AUDIO | YMS_MEDIA_FLASH, kAudio},
        {YMS_MEDIA_FLASH, {}},
        {YMS_MEDIA_VIDEO, {}},
        {YMS_MEDIA_AUDIO | YMS_MEDIA_VIDEO | YMS_MEDIA_FLASH, kAudio},
        {0, {}},
    };
    for (const auto& c : lists)
    {
        SCOPED_TRACE(c.kinds);
        YDKPtr<YOSList> types, patterns;
        // The call succeeds even when the list is empty, as for kinds of 0. No types is an answer,
        // not an error.
        ASSERT_TRUE(manager->GetSupportedTypes(c.kinds, &types));
        EXPECT_EQ(Texts(types), c.types);
        // The file dialogs' patterns are the same extensions.
        ASSERT_TRUE(manager->GetFilePatterns(c.kinds, &patterns, 1));
        EXPECT_EQ(Texts(patterns), c.types);
    }
    // The comparison is exact: "wav" is known and "WAV" is not, so a caller lowers the case first.
    // An empty or null name is simply not supported.
    const std::pair<const wchar_t*, bool> supported[] = {
        {L"wav", true}, {L"caf", true}, {L"WAV", false}, {L"swf", false}, {L"mp4", false}, {L"", false}, {nullptr, false}};
    for (const auto& c : supported)
    {
        // The answer is compared with 0 first, because any other value means yes and need not
        // equal true.
        EXPECT_EQ(manager->IsSupportedType(c.first) != 0, c.second) << (c.first != nullptr ? c.first : L"(null)");
        EXPECT_EQ(manager->IsSupportedExtension(c.first) != 0, c.second);
    }
    EXPECT_FALSE(YMSModuleState().flashAvailable);
    EXPECT_FALSE(YMSModuleState().conversionAvailable);
    EXPECT_FALSE(YMSIsSlaveModePlayerEnabled());
}

// A file where the Flash plug-in would lie changes nothing: the probe loads
// no library.
class MediaModuleWithFlashFileTest : public MediaModuleTest
{
protected:
    // Puts a real folder in place of the installation's system entry. The unlink takes away a link
    // or a file of that name, so the file written below cannot land in a folder the link pointed
    // to. The folders are made from the outside in, because mkdir makes one level at a time.
    void PrepareInstallation() override
    {
        const std::string system = m_installation.Dir() + "/system";
        ::unlink(system.c_str());
        for (const std::string& folder : {system, system + "/gui_media", system + "/gui_media/flash"})
            ::mkdir(folder.c_str(), 0755);
        yoreltest::WriteFile(system + "/gui_media/flash/libflashplayer.so", "not a library");
    }
};

TEST_F(MediaModuleWithFlashFileTest, FlashStaysUnavailable)
{
    EXPECT_FALSE(YMSModuleState().flashAvailable);
    EXPECT_EQ(YMSModuleState().types.count(L"swf"), 0u);
}

// A failed start runs Shutdown, which takes down only what exists and
// leaves other modules' registrations alone.
class MediaModuleFailureTest : public MediaModuleTest
{
protected:
    // Leaves the start to the test, which can set up an obstacle first and then look at what
    // Initialize returns.
    bool InitializeInSetUp() override { return false; }
};

// Stands for another module's factory. It only has to occupy the id, so its one method here
// refuses every clip.
class Placeholder final : public yoreldouble::Counted<YMSMultimediaFactory>
{
public:
    YOSBOOL CreateClip(const wchar_t*, const wchar_t*, const wchar_t*, uint32_t, YMSMultimediaClip** out) override
    {
        return ymsdefault::Refuse(out);
    }
};

TEST_F(MediaModuleFailureTest, AFactoryIdTakenFailsTheStartAndKeepsTheOtherRegistration)
{
    YDKPtr<YMSMultimediaFactory> other;
    other.Attach(new Placeholder());
    // Registered before the start, so the module finds the id in use when it comes to its own
    // factory.
    ASSERT_TRUE(m_core->Root()->RegisterInterface(IID_YMSMultimediaFactory, other));
    EXPECT_FALSE(m_module->Initialize());
    // The id still leads to the other object: undoing the failed start must not remove a
    // registration the module did not make.
    EXPECT_EQ(Service<YMSMultimediaFactory>().Get(), other.Get());
    EXPECT_TRUE(Service<YMSMultimediaSystem>().IsNull()) << "the module's own first registration is undone";
    EXPECT_TRUE(Service<YMSMultimediaManager>().IsNull());
    EXPECT_TRUE(YMSModuleState().factory.IsNull() && YMSModuleState().audioPlayer.IsNull());
    // Frees the id for the second start, which shows that a failed one leaves nothing behind that
    // blocks the module.
    m_core->Root()->UnregisterInterface(IID_YMSMultimediaFactory);
    // A second start succeeds.
    EXPECT_TRUE(m_module->Initialize());
    EXPECT_FALSE(Service<YMSMultimediaFactory>().IsNull());
}

class MediaModuleWithoutArchiveTest : public MediaModuleFailureTest
{
protected:
    // Removes the archive before the module starts. The base class keeps the start out of the
    // setup, so the failure is the test's to see.
    void PrepareInstallation() override { ::unlink((m_installation.ResourcesDir() + "/gui_media.yrf").c_str()); }
};

TEST_F(MediaModuleWithoutArchiveTest, WithoutItsArchiveNothingIsMadeOrRegistered)
{
    EXPECT_FALSE(m_module->Initialize());
    EXPECT_TRUE(YMSModuleState().factory.IsNull());
    EXPECT_TRUE(Service<YMSMultimediaFactory>().IsNull());
    // Shutdown succeeds even though the start failed and there is nothing to take down.
    EXPECT_TRUE(m_module->Shutdown());
}

// Goes through the registry from registration to lookup, use and removal. The serializers are
// local objects that record their calls, so the test can see which requests reached them.
TEST_F(MediaModuleTest, SerializersAreFoundByTypeAndFlags)
{
    YDKPtr<YMSAudioManager> audio = Service<YMSAudioManager>();
    YDKPtr<YMSMultimediaFactory> factory = Service<YMSMultimediaFactory>();
    // The number holds flags: bit 1 is playback, and 3 adds bit 2. Registration needs a type and
    // at least one flag, so the last two are refused below, as is a null pointer.
    RecordingSerializer both(L"wav", 3), playback(L"mp3", 1), none(L"ogg", 0), noType(L"", 3);
    EXPECT_FALSE(audio->RegisterSerializer(nullptr));
    EXPECT_FALSE(audio->RegisterSerializer(&none));
    EXPECT_FALSE(audio->RegisterSerializer(&noType));
    ASSERT_TRUE(audio->RegisterSerializer(&both));
    ASSERT_TRUE(audio->RegisterSerializer(&playback));
    // A type matches only if it has every flag asked for. With flags of 1, "mp3" answers yes to 1
    // but no to 2 and to 3. Asking for 0 is always answered no, and so is a type in upper case.
    const struct
    {
        const wchar_t* type;
        uint32_t flags;
        bool answer;
    } asked[] = {
        {L"wav", 1, true}, {L"wav", 2, true}, {L"wav", 3, true}, {L"wav", 0, false}, {L"mp3", 1, true},
        {L"mp3", 2, false}, {L"mp3", 3, false}, {L"ogg", 1, false}, {nullptr, 3, false}, {L"WAV", 1, false},
    };
    for (const auto& c : asked)
        EXPECT_EQ(audio->IsSerializerType(c.type, c.flags) != 0, c.answer)
            << (c.type != nullptr ? c.type : L"(null)") << " " << c.flags;
    // The list works differently: one shared flag is enough. Asked for 3, it includes "mp3", which
    // has only 1, although the question above says no for that pair. The names come sorted, not in
    // the order they were registered.
    const struct
    {
        uint32_t flags;
        std::vector<std::wstring> types;
    } lists[] = {{3, {L"mp3", L"wav"}}, {1, {L"mp3", L"wav"}}, {2, {L"wav"}}};
    for (const auto& c : lists)
    {
        YDKPtr<YOSList> types;
        ASSERT_TRUE(audio->GetSerializerTypes(c.flags, &types));
        EXPECT_EQ(Texts(types), c.types) << c.flags;
    }
    YDKPtr<YOSList> types;
    // No serializer has flag 4. Unlike the module's list of supported types, this call then fails
    // and gives no list.
    EXPECT_FALSE(audio->GetSerializerTypes(4, &types));
    EXPECT_TRUE(types.IsNull());

    // The type of a file comes from its name, in lower case; a name without
    // "." names none.
    YDKPtr<YMSAudioClip> clip;
    EXPECT_TRUE(factory->CreateClipFromFile(L"/tmp/A.WAV", nullptr, nullptr, &clip));
    // With an inner name the type comes from that name: "sounds/B.Wav" gives "wav", and "zip" is
    // not looked at.
    EXPECT_TRUE(factory->CreateClipFromFile(L"/tmp/pack.zip", L"sounds/B.Wav", nullptr, &clip));
    EXPECT_FALSE(factory->CreateClipFromFile(L"/tmp/noextension", nullptr, nullptr, &clip));
    // The clip held an object from the call before, so this shows that a failure clears it.
    EXPECT_TRUE(clip.IsNull());
    EXPECT_FALSE(factory->CreateClipFromFile(L"/tmp/a.mp3", nullptr, nullptr, &clip)) << "playback only";
    // Only the last part of the path counts; the "." in the folder's name gives no type.
    EXPECT_FALSE(factory->CreateClipFromFile(L"/tmp/a.dir/noextension", nullptr, nullptr, &clip));
    // A type passed in replaces the one from the name, so a file without an extension can be
    // opened.
    EXPECT_TRUE(factory->CreateClipFromFile(L"/tmp/other", nullptr, L"wav", &clip));
    // The three calls that succeeded, each as path and inner name. The names keep their capitals,
    // as only the type is put in lower case. The refused calls never reached this serializer.
    EXPECT_EQ(both.files, (std::vector<std::wstring>{L"/tmp/A.WAV|", L"/tmp/pack.zip|sounds/B.Wav", L"/tmp/other|"}));
    EXPECT_FALSE(factory->CreateClipFromStream(nullptr, L"wav", &clip));
    EXPECT_FALSE(factory->CreateClipFromStream(nullptr, nullptr, &clip));

    // An IO clip saves through the serializer of its own type only.
    YDKPtr<YOSIO> target;
    g_oIOFactory->CreateMemoryIO(&target);
    // A memory target needs no file. It is opened for writing before the clip is saved into it.
    target->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE);
    ASSERT_TRUE(factory->CreateClipFromFile(L"/tmp/c.wav", nullptr, nullptr, &clip));
    EXPECT_TRUE(clip->Save(target, L"wav"));
    EXPECT_FALSE(clip->Save(target, L"mp3"));
    EXPECT_FALSE(clip->Save(target, nullptr));
    // One save was recorded: the two refused ones did not get as far as the serializer.
    EXPECT_EQ(both.saves, 1);

    // Shutdown takes the "wav" and "mp3" serializers off the registry it
    // leaves; a serializer of another type stays.
    RecordingSerializer other(L"ogg", 1);
    ASSERT_TRUE(audio->RegisterSerializer(&other));
    audio.Release();
    factory.Release();
    clip.Release();
    // Holds the factory beyond Shutdown, which clears the module's own pointer, so that its
    // registry can still be asked.
    YDKPtr<YMSMultimediaFactoryImpl> kept = YMSModuleState().factory;
    m_module->Shutdown();
    EXPECT_FALSE(kept->IsSerializerType(L"wav", 1));
    EXPECT_FALSE(kept->IsSerializerType(L"mp3", 1));
    EXPECT_TRUE(kept->IsSerializerType(L"ogg", 1));
    // The registry still refers to a local object of this test, so it is taken off before that
    // object goes out of scope.
    kept->UnregisterSerializer(L"ogg");
}

TEST_F(MediaModuleTest, OnlyTheFourSystemSoundNamesMakeSystemSounds)
{
    YDKPtr<YMSMultimediaSystem> system = Service<YMSMultimediaSystem>();
    // Each name asked for with the system sound it must give; a null second entry means the name
    // is refused. Case matters, so "snd_system_question" is refused too.
    const std::pair<const wchar_t*, const char*> sounds[] = {
        {L"SND_SYSTEM_INFORMATION", "Asterisk"}, {L"SND_SYSTEM_QUESTION", "Question"},
        {L"SND_SYSTEM_WARNING", "Exclamation"},  {L"SND_SYSTEM_ERROR", "Critical Stop"},
        {L"SND_SYSTEM_OTHER", nullptr},          {L"snd_system_question", nullptr},
        {L"", nullptr},                          {nullptr, nullptr}};
    for (const auto& c : sounds)
    {
        SCOPED_TRACE(c.first != nullptr ? c.first : L"(null)");
        // A failure clears what the out-parameter held.
        int stale = 0;
        // Any address that is not null will do. It is never followed; it only shows whether a
        // failed call sets the pointer to null.
        YMSAudioClip* raw = reinterpret_cast<YMSAudioClip*>(&stale);
        EXPECT_EQ(system->CreateSystemSound(c.first, &raw) != 0, c.second != nullptr);
        YDKPtr<YMSAudioClip> clip;
        clip.Attach(raw);
        YMSSysAudioClipImpl* sound = YMSAsSystemSound(clip);
        // The refused names end here. The checks below need a real sound.
        if (c.second == nullptr)
        {
            EXPECT_TRUE(clip.IsNull());
            continue;
        }
        ASSERT_NE(sound, nullptr);
        EXPECT_STREQ(sound->GetSystemSoundName(), c.second);
        yoreltest::ExpectInterfaceContract(clip, {IID_YMSAudioClip, IID_YOSObject});
        // Clone is the clip itself; clips compare by kind, then name.
        YDKPtr<YOSObject> clone;
        ASSERT_TRUE(clip->Clone(&clone));
        EXPECT_EQ(static_cast<void*>(clone.Get()), static_cast<void*>(clip.Get()));
        EXPECT_EQ(clip->Compare(clip), 0);
        // A clip comes after null, so the result is exactly 1.
        EXPECT_EQ(clip->Compare(nullptr), 1);
        EXPECT_FALSE(clip->Save(nullptr, L"wav"));
    }
    YDKPtr<YMSAudioClip> question, warning, again;
    system->CreateSystemSound(L"SND_SYSTEM_QUESTION", &question);
    system->CreateSystemSound(L"SND_SYSTEM_WARNING", &warning);
    system->CreateSystemSound(L"SND_SYSTEM_QUESTION", &again);
    // Two clips made by separate calls are equal if they stand for the same sound.
    EXPECT_EQ(question->Compare(again), 0);
    // The question comes before the warning, as their SND_SYSTEM names do. The names of the sounds
    // themselves would give the opposite order, since "Exclamation" comes before "Question".
    EXPECT_LT(question->Compare(warning), 0);
    EXPECT_GT(warning->Compare(question), 0);
}

TEST_F(MediaModuleTest, CacheFilesFolderAndProgress)
{
    // Numbers 0 and 1 taken: the new file is number 2, empty, in a folder
    // only this user may enter.
    // GLib keeps the first case's temporary folder for the process, and
    // that case's folders are gone.
    g_mkdir_with_parents(g_get_tmp_dir(), 0700);
    YDKPtr<YOSFileSystem> files;
    g_oSystem->GetFileSystem(&files);
    // The folder is found by changing into it and reading the path back, so the test looks where
    // the module puts its files.
    ASSERT_TRUE(files->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE));
    YDKPtr<YOSString> temp;
    files->GetCurrentDirectory(&temp);
    const std::string folder = YDKToUTF8(temp->GetBuffer()) + "/multimedia";
    ::mkdir(folder.c_str(), 0700);
    // One file has content and the other is empty. Both numbers must count as taken, so it is the
    // file's existence that decides, not its size.
    yoreltest::WriteFile(folder + "/yorel_cache_0.wav", "taken");
    yoreltest::WriteFile(folder + "/yorel_cache_1.wav", "");
    const std::wstring made = MakeCacheFile(L"wav");
    EXPECT_EQ(made, yoreltest::Wide(folder + "/yorel_cache_2.wav"));
    EXPECT_EQ(yoreltest::ReadFile(folder + "/yorel_cache_2.wav"), "");
    EXPECT_EQ(yoreltest::ReadFile(folder + "/yorel_cache_0.wav"), "taken");
    struct stat info = {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The folder was there already with these rights, and making a cache file must not widen them.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Numbers are counted for each extension separately: the "mp3" files begin at 0 although three
    // "wav" files have been made.
    EXPECT_EQ(MakeCacheFile(L"mp3"), yoreltest::Wide(folder + "/yorel_cache_0.mp3"));
    RemoveCacheFile(made.c_str());
    EXPECT_NE(::access((folder + "/yorel_cache_2.wav").c_str(), F_OK), 0);
    // A type with a "/" in it could lead out of the folder, so it is refused like an empty or null
    // one, and the answer is an empty name. The cast gives all entries of the list one type, which
    // a bare nullptr would prevent.
    for (const wchar_t* bad : {L"../wav", L"a/b", L"", static_cast<const wchar_t*>(nullptr)})
        EXPECT_EQ(MakeCacheFile(bad), L"") << (bad != nullptr ? bad : L"(null)");

    EXPECT_EQ(GetModuleFolder(), yoreltest::Wide(m_installation.Dir() + "/system/gui_media"));
    // Only the path is compared, so the test passes whether or not the program is installed.
    EXPECT_EQ(GetPlayerProgram(), L"/usr/bin/mplayer");

    // Keeps the code and percentage of each event and checks that sender and data are null. The
    // cast relies on the data being a progress record, so this listener is only fit for
    // PostProgress.
    struct Heard final : public yoreldouble::Counted<YOSEventListener>
    {
        YOSBOOL IsSynchronized() override { return 0; }
        void OnEvent(YOSEvent* event) override
        {
            const auto* record = reinterpret_cast<const YMS_PROGRESS_EVENT_RECORD*>(event->GetData());
            ids.push_back(event->GetCode());
            percentages.push_back(record->percentage);
            EXPECT_EQ(YOSEventSender(&record->header), nullptr);
            EXPECT_EQ(YOSEventData(&record->header), nullptr);
        }
        std::vector<uint32_t> ids, percentages;
    };
    YDKPtr<Heard> heard;
    heard.Attach(new Heard());
    PostProgress(heard, 42);
    // A null listener is allowed and nothing is sent, so the vectors below hold one entry.
    PostProgress(nullptr, 1);
    // The vectors are read straight after the call with nothing run in between, so the event has
    // to arrive before PostProgress returns.
    EXPECT_EQ(heard->ids, (std::vector<uint32_t>{YOSMakeEventId(YMSModuleState().eventType, 3, 0)}));
    EXPECT_EQ(heard->percentages, (std::vector<uint32_t>{42}));
}
} // namespace
