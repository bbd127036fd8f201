// The remembered folder of the open and save dialogs, the kinds of file an
// extension names, and the dialogs' filters, with a window factory and a
// multimedia manager of the test's own and the graphics plug-in's images.
#include <sys/stat.h>

#include <map>
#include <set>

#include "DocumentTestSupport.h"
#include "YDKFacilities.h"
#include "YDKRegistryKey.h"
#include "YOMFileDialogs.h"
#include "ScriptedFileDialog.h"
#include "YorelCounted.h"
#include "yms/YMSMultimedia.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
using doctest::GraphicsTest;

// Only the two file-dialog calls do anything: both go through Dialog, which records them. The
// other creation calls return 0 and leave their out pointers untouched, so code that needs one of
// those windows gets a failure here.
class FakeWindowFactory final : public yoreldouble::Counted<YWSWindowFactory>
{
public:
    YOSBOOL CreateWindow(const wchar_t*, float, float, float, float, uint32_t, uint32_t, YWSWindow*,
                         YWSWindow**) override
    {
        return 0;
    }
    YOSBOOL CreateMessageBox(const wchar_t*, const wchar_t*, uint32_t, YWSMessageBox**) override { return 0; }
    uint32_t RegisterDataFormat(const YOSGUID&) override { return 0; }
    YOSBOOL CreateDataObject(uint32_t, YWSDataObject**) override { return 0; }
    YOSBOOL CreateFileDialog(const wchar_t* folder, YWSWindow*, YWSFileDialog** out) override
    {
        return Dialog(L"open", folder, out);
    }
    YOSBOOL CreateSaveFileDialog(const wchar_t* folder, YWSWindow*, YWSFileDialog** out) override
    {
        return Dialog(L"save", folder, out);
    }
    YOSBOOL CreateColorDialog(uint32_t, YWSColorDialog**) override { return 0; }
    YOSBOOL CreatePrintDialog(uint32_t, uint32_t, uint32_t, YWSPrintDialog**) override { return 0; }
    YOSBOOL CreateScrollWindow(const wchar_t*, float, float, float, float, uint32_t, uint32_t, YWSWindow*,
                               YWSScrollWindow**) override
    {
        return 0;
    }
    YOSBOOL CreateVirtualScrollWindow(const wchar_t*, float, float, float, float, uint32_t, uint32_t, YWSWindow*,
                                      YWSVirtualScrollWindow**) override
    {
        return 0;
    }
    YOSBOOL CreateDockWindow(const wchar_t*, uint32_t, float, float, float, float, uint32_t, uint32_t, YWSWindow*,
                             YWSWindow**) override
    {
        return 0;
    }
    YOSBOOL CreateStatusBar(const wchar_t*, uint32_t, YWSWindow*, YWSWindow**) override { return 0; }
    YOSBOOL CreateButtonWindow(const wchar_t*, float, float, float, float, uint32_t, uint32_t, YWSWindow*, uint16_t,
                               const wchar_t*, YWSWindow**) override
    {
        return 0;
    }
    YOSBOOL CreateRichEdit(const wchar_t*, float, float, float, float, uint32_t, uint32_t, YWSWindow*, const wchar_t*,
                           YOSTransform*, YWSRichEditWindow**) override
    {
        return 0;
    }
    YOSBOOL CreateSlider(const wchar_t*, float, float, float, float, uint32_t, YWSWindow*, int32_t, int32_t, int32_t,
                         YWSSliderWindow**) override
    {
        return 0;
    }
    YOSBOOL CreateFontDialog(const wchar_t*, uint32_t, uint32_t, uint32_t, uint32_t, YWSFontDialog**) override
    {
        return 0;
    }
    YOSBOOL CreateToolbar(const wchar_t*, uint32_t, float, float, YWSWindow*, YWSWindow**) override { return 0; }
    YOSBOOL CreateTreeWindow(const wchar_t*, float, float, float, float, uint32_t, uint32_t, YWSWindow*,
                             YWSTreeWindow**) override
    {
        return 0;
    }

    // "open <folder>" or "save (none)" for each dialog made.
    std::vector<std::wstring> made;
    // Replaced for each dialog made. A test sets its folder and result after the dialog is created
    // and before it is run, as the constructor takes no script.
    YDKPtr<ScriptedFileDialog> last;

private:
    YOSBOOL Dialog(const wchar_t* kind, const wchar_t* folder, YWSFileDialog** out)
    {
        // A null folder gets a text of its own because appending a null pointer to a wide string
        // is undefined, and so the tests can tell "no folder given" from a path.
        made.push_back(std::wstring(kind) + L" " + (folder != nullptr ? folder : L"(none)"));
        last.Attach(new ScriptedFileDialog());
        // Attach adopts the new object for last; this second reference belongs to the caller,
        // whose pointer releases it. Without it the two owners would share a single reference.
        last->Retain();
        *out = last.Get();
        return 1;
    }
};

// Audio "mp3", video "mp4", Flash "swf".
class FakeMediaManager final : public yoreldouble::Counted<YMSMultimediaManager>
{
public:
    YOSBOOL EnumerateDevices(uint32_t, YMSDeviceEnumeration** out, uint32_t) override
    {
        *out = nullptr;
        return 0;
    }
    // The match is exact: lower case and without a dot, so "MP3" or ".mp3" would be refused. The
    // extension must not be null, as it is turned into a string at once.
    YOSBOOL IsSupportedExtension(const wchar_t* extension) override
    {
        const std::wstring text = extension;
        return text == L"mp3" || text == L"mp4" || text == L"swf";
    }
    YOSBOOL GetFilePatterns(uint32_t kind, YOSList** out, uint32_t) override
    {
        // One pattern for each kind, all different, so a filter filled with the wrong kind shows
        // up in the test. A kind outside these three makes at() throw.
        const std::map<uint32_t, const wchar_t*> patterns = {
            {YMS_MEDIA_AUDIO, L"*.mp3"}, {YMS_MEDIA_VIDEO, L"*.mp4"}, {YMS_MEDIA_FLASH, L"*.swf"}};
        g_oObjectFactory->CreateList(out);
        YDKPtr<YOSString> pattern;
        g_oObjectFactory->CreateString(patterns.at(kind), &pattern);
        (*out)->AddTail(pattern);
        return 1;
    }
};

class FileDialogs : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        m_windows.Attach(new FakeWindowFactory());
        // The global holds a reference of its own to the interface, while m_windows keeps the
        // concrete type, through which the tests reach made and last.
        g_oWindowFactory = YDKPtr<YWSWindowFactory>(m_windows.Get());
    }
    void TearDown() override
    {
        // Both globals are emptied before the base class tears down, so the next test starts
        // without this one's fakes. The type test relies on that: its first media check expects no
        // multimedia manager.
        g_oWindowFactory.Release();
        g_oMultimediaDevices.Release();
        GraphicsTest::TearDown();
    }
    // Kept out of SetUp so that a test can first check what happens without a manager. The local
    // pointer ends with this method; the global's reference keeps the fake alive.
    void WithMedia()
    {
        YDKPtr<FakeMediaManager> media;
        media.Attach(new FakeMediaManager());
        g_oMultimediaDevices = YDKPtr<YMSMultimediaManager>(media.Get());
    }
    // Makes a real folder, since GetLastPath gives up a folder that no longer exists. The result
    // of mkdir is ignored, and the returned path has no slash at its end.
    std::wstring Temp(const char* name)
    {
        const std::string path = m_installation.Dir() + "/" + name;
        ::mkdir(path.c_str(), 0755);
        return YDKFromUTF8(path.c_str());
    }

    YDKPtr<FakeWindowFactory> m_windows;
};

TEST_F(FileDialogs, ConfirmedFoldersAreRememberedUntilTheyGo)
{
    YDKPtr<YWSFileDialog> dialog;
    ASSERT_TRUE(CreateFileDialogAtLastPath(nullptr, &dialog));
    const std::wstring folder = Temp("chosen") + L"/";
    // The script is set between creating and running the dialog. Its result is left alone and
    // comes back as 1, the value with which the folder is remembered.
    m_windows->last->folder = folder;
    EXPECT_EQ(1u, RunFileDialogAndRememberPath(dialog, nullptr));

    // Stored as wide characters with their terminator.
    YDKRegistryKey key(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Diviveve", false);
    YDKPtr<YOSData> bytes;
    ASSERT_TRUE(key.GetData(L"Last Path", &bytes));
    // A wide character takes four bytes on this platform, and the terminator counts: a folder of
    // 10 characters is stored as 44 bytes.
    EXPECT_EQ((folder.size() + 1) * 4, bytes->GetSize());
    YDKString remembered;
    ASSERT_TRUE(GetLastPath(&remembered));
    EXPECT_EQ(folder, std::wstring(remembered.GetBuffer()));

    // Both kinds of dialog start there; a cancelled one keeps it.
    ASSERT_TRUE(CreateSaveDialogAtLastPath(nullptr, &dialog));
    m_windows->last->result = 2;
    // This folder exists too, so only the result of 2 keeps it from being stored. Were it stored,
    // the third entry of made would end in "other".
    m_windows->last->folder = Temp("other");
    EXPECT_EQ(2u, RunFileDialogAndRememberPath(dialog, nullptr));
    ASSERT_TRUE(CreateFileDialogAtLastPath(nullptr, &dialog));
    EXPECT_EQ((std::vector<std::wstring>{L"open (none)", L"save " + folder, L"open " + folder}), m_windows->made);

    // A folder that is gone is forgotten.
    ::rmdir(YDKToUTF8(folder.c_str()).c_str());
    // This call both fails and erases the stored value, so it has to come before the registry is
    // read directly on the next line.
    EXPECT_FALSE(GetLastPath(&remembered));
    EXPECT_FALSE(key.GetData(L"Last Path", &bytes));
    ASSERT_TRUE(CreateFileDialogAtLastPath(nullptr, &dialog));
    EXPECT_EQ(L"open (none)", m_windows->made.back());
    // No dialog gives 0, which differs from the confirmed 1 and the cancelled 2 above.
    EXPECT_EQ(0u, RunFileDialogAndRememberPath(nullptr, nullptr));
}

TEST_F(FileDialogs, TypeTestsFollowTheServices)
{
    EXPECT_TRUE(IsPictureFileType(L"png"));
    EXPECT_TRUE(IsPictureFileType(L"jpeg"));
    EXPECT_FALSE(IsPictureFileType(L""));
    EXPECT_FALSE(IsPictureFileType(nullptr));
    EXPECT_FALSE(IsPictureFileType(L"ink"));
    // Must stay ahead of WithMedia: with no manager set, no extension counts as media, not even
    // one the fake would accept.
    EXPECT_FALSE(IsMediaFileType(L"mp3"));
    WithMedia();
    EXPECT_TRUE(IsMediaFileType(L"mp3"));
    EXPECT_TRUE(IsMediaFileType(L"swf"));
    EXPECT_FALSE(IsMediaFileType(L"png"));
    EXPECT_TRUE(IsDocumentFileType(L"ink"));
    // The document test ignores case, unlike the fake manager's comparison.
    EXPECT_TRUE(IsDocumentFileType(L"INK"));
    EXPECT_FALSE(IsDocumentFileType(L"png"));
    EXPECT_FALSE(IsDocumentFileType(nullptr));
}

TEST_F(FileDialogs, InsertDialogHasSixFiltersAllFilesFirst)
{
    YDKPtr<YOSList> pictures;
    ASSERT_TRUE(GetImageFilePatterns(&pictures));
    // The number of picture formats comes from the graphics plug-in and is not fixed here.
    // Requiring at least one keeps the later count comparison from passing as zero against zero.
    ASSERT_GT(pictures->GetCount(), 0u);

    // Without a multimedia manager the media filters hold only their titles.
    ScriptedFileDialog bare;
    // The dialog lives on the stack, so this extra reference, never released, keeps balanced
    // Retain and Release calls from trying to delete it.
    bare.Retain();
    AddInsertFileFilters(&bare);
    ASSERT_EQ(6u, bare.filters.size());
    EXPECT_EQ(std::vector<std::wstring>{}, bare.filters[3].second);
    EXPECT_EQ(std::vector<std::wstring>{}, bare.filters[5].second);

    WithMedia();
    // A second dialog is needed because filters add up: reusing the first would give twelve.
    ScriptedFileDialog dialog;
    dialog.Retain();
    AddInsertFileFilters(&dialog);
    ASSERT_EQ(6u, dialog.filters.size());
    const std::vector<std::wstring> titles = {L"All supported files", L"Lessons", L"Pictures", L"Video", L"Audio",
                                              L"Flash"};
    for (size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(titles[i], dialog.filters[i].first);
    // The lesson entry is a plain extension, while the media entries are passed on just as the
    // manager gives them, with "*." in front.
    EXPECT_EQ(std::vector<std::wstring>{L"ink"}, dialog.filters[1].second);
    EXPECT_EQ(pictures->GetCount(), dialog.filters[2].second.size());
    EXPECT_EQ(std::vector<std::wstring>{L"*.mp4"}, dialog.filters[3].second);
    EXPECT_EQ(std::vector<std::wstring>{L"*.mp3"}, dialog.filters[4].second);
    EXPECT_EQ(std::vector<std::wstring>{L"*.swf"}, dialog.filters[5].second);
    // All files: documents, pictures, video, audio, Flash.
    std::vector<std::wstring> all{L"ink"};
    // The first filter must equal the other filters joined in their own order, so a change to the
    // order of kinds has to be made in both places.
    all.insert(all.end(), dialog.filters[2].second.begin(), dialog.filters[2].second.end());
    all.insert(all.end(), {L"*.mp4", L"*.mp3", L"*.swf"});
    EXPECT_EQ(all, dialog.filters[0].second);

    ScriptedFileDialog single;
    single.Retain();
    GetPictureFileFilter(&single);
    GetAudioFileFilter(&single);
    ASSERT_EQ(2u, single.filters.size());
    EXPECT_EQ(L"Pictures", single.filters[0].first);
    EXPECT_EQ(std::vector<std::wstring>{L"*.mp3"}, single.filters[1].second);
    // In both calls the value returned equals the last argument: 1 for a filter with neither title
    // nor patterns, -1 when there is no dialog to add to.
    EXPECT_EQ(1, AddFileFilter(&single, 0, nullptr, nullptr, 1));
    EXPECT_EQ(-1, AddFileFilter(nullptr, 0, L"x", nullptr, -1));
}
} // namespace
