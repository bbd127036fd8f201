// The gallery's file dialogs, filters, message boxes and printing on an X
// server: real dialogs answered from the main loop as a user answers them,
// "Last Path" read back from the user registry, the filters of the insert
// dialog with and without a multimedia service, a page printed on a
// recording printer and on GTK's "Print to File" printer, read back by
// pdfinfo; the packs the export commands write, listed by unzip.
// Screenshots and the printed page stay in the build folder.
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtk/gtkunixprint.h>

#include <functional>
#include <sstream>

#include "GalleryContentTestSupport.h"
#include "YDKRegistryKey.h"
#include "YSAGalleryDialogs.h"
#include "YorelCounted.h"
#include "yws/YWSDataTransfer.h"

namespace
{
using gallerytest::Narrow;
using yoreltest::PumpUntil;

// Runs while the file's globals are initialised, because g_environment calls it, and so before the
// environment has set anything up. It must do no more than fill in the structure.
yoreltest::WindowSystemServices DialogServices()
{
    // No multimedia plug-in: its filters stay without patterns.
    yoreltest::WindowSystemServices services;
    services.services = {IID_YOMSerializerManager, IID_YOMObjectFactory, IID_YOMSerializer, IID_YGSGraphicsFactory};
    services.runFlags = YOS_CORE_RUN_SERVICES;
    return services;
}

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new gallerytest::GalleryEnvironment(true, DialogServices()));

// Runs the step from the main loop every 20 ms, inside the dialog's own
// loop, until it answers true; after 30 s it cancels the dialog shown.
class Answer
{
public:
    // The timer starts here, so an Answer is made before the call that runs the dialog, and that
    // dialog's main loop then fires it. The source holds the object's address: the object must
    // stay alive until the dialog has returned.
    explicit Answer(std::function<bool(GtkWidget*)> step) : m_step(std::move(step))
    {
        m_start = std::chrono::steady_clock::now();
        m_source = g_timeout_add(20, &Answer::Tick, this);
    }
    // GLib removes a timeout itself once its callback returns FALSE, and m_bDone says that this
    // has happened. Removing the id a second time would make GLib complain; not removing a live
    // one would leave it calling a destroyed object.
    ~Answer()
    {
        if (!m_bDone)
            g_source_remove(m_source);
    }
    // A copy would share the source id, and the source would still point at the first object.
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;

private:
    static gboolean Tick(gpointer data)
    {
        Answer* self = static_cast<Answer*>(data);
        GtkWidget* shown = Shown();
        // The step runs again every 20 ms until it answers true, so it must bear being repeated
        // and must not wait inside itself.
        if (shown != nullptr && self->m_step(shown))
        {
            self->m_bDone = true;
            return FALSE;
        }
        // The time counts from the constructor, so it also runs while no dialog has appeared yet.
        if (std::chrono::steady_clock::now() - self->m_start < std::chrono::seconds(30))
            return TRUE;
        ADD_FAILURE() << "the dialog was not answered";
        // Ends the dialog's own loop, so that the call under test returns and the test fails
        // instead of hanging.
        if (shown != nullptr)
            gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_CANCEL);
        self->m_bDone = true;
        return FALSE;
    }
    // Looks for a file chooser that is mapped, so a dialog that has been built but is not on
    // screen yet does not count. If several are mapped, the last in GTK's list is taken. The list
    // is freed here, the widgets in it are not.
    static GtkWidget* Shown()
    {
        GtkWidget* found = nullptr;
        GList* all = gtk_window_list_toplevels();
        for (GList* item = all; item != nullptr; item = item->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
                found = GTK_WIDGET(item->data);
        g_list_free(all);
        return found;
    }

    std::function<bool(GtkWidget*)> m_step;
    std::chrono::steady_clock::time_point m_start;
    guint m_source = 0;
    bool m_bDone = false;
};

// The order matters: the sync lets the server catch up, the loop handles the events that came of
// it, and the last call draws what is still due. A picture taken earlier could show a half-drawn
// dialog. When a step calls this, the loop cannot enter Tick again, as GLib does not dispatch a
// running source recursively by default.
void Shoot(GtkWidget* dialog, const std::string& name)
{
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending())
        gtk_main_iteration();
    gdk_window_process_all_updates();
    int x = 0, y = 0;
    // SaveScreen takes a place on the screen, hence the origin in root window coordinates rather
    // than the widget's own position.
    gdk_window_get_origin(dialog->window, &x, &y);
    yoreltest::SaveScreen(name, x, y, dialog->allocation.width, dialog->allocation.height);
}

// Gives an empty string when the chooser has no folder, which several steps take as "not ready,
// ask again at the next tick". GTK hands over the string it returns, so it is copied and freed.
std::string CurrentFolder(GtkWidget* dialog)
{
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
    const std::string text = folder != nullptr ? folder : "";
    g_free(folder);
    return text;
}

// "Last Path" as the registry holds it: its bytes, or none.
bool LastPathBytes(std::string* bytes)
{
    YDKRegistryKey key(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Gallery", false);
    YDKPtr<YOSData> data;
    // A missing key, a missing value and an empty pointer all count as "none", and *bytes is then
    // left as it was. The key has to be checked first, since it is used for the read.
    if (key.IsNull() || !key.GetData(L"Last Path", &data) || data.IsNull())
        return false;
    bytes->assign(reinterpret_cast<const char*>(data->GetData()), data->GetSize());
    return true;
}

class GalleryDialogsTest : public gallerytest::GalleryCase
{
};

// Three dialogs follow one another: the first is accepted and stores its folder, the second starts
// there and is cancelled, the third is made after the folder has been deleted.
TEST_F(GalleryDialogsTest, TheFolderOfAConfirmedDialogIsRememberedUntilItIsGone)
{
    // The case's own folder first: a chooser without one lists recent files.
    SetLastPath(YDKFromUTF8(std::getenv("HOME")).c_str());
    // A space and accented letters, given as UTF-8 bytes, so that a path damaged on its way to
    // wide characters and back would show.
    const std::string folder = TempFile("Bilder \xc3\xa9t\xc3\xa9");
    ASSERT_EQ(g_mkdir(folder.c_str(), 0700), 0);
    const std::string chosen = folder + "/tree.png";
    gallerytest::Media({"png", chosen, "30", "20"});

    YDKPtr<YWSFileDialog> dialog;
    ASSERT_TRUE(CreateFileDialogAtLastPath(nullptr, &dialog));
    GetPictureFileFilter(dialog);
    // Lives outside the step, which is called anew on each tick, so that the count carries over
    // from one call to the next.
    int tries = 0;
    Answer pick([&](GtkWidget* shown) {
        if (!yoreltest::FileChosen(shown, chosen, &tries))
            return false;
        Shoot(shown, "gallery_file_dialog.png");
        gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_ACCEPT);
        return true;
    });
    EXPECT_EQ(RunFileDialogAndRememberPath(dialog, nullptr), YWS_RESULT_OK);
    // The stored path ends in a slash, while the folder the chooser reports, compared further
    // down, does not.
    EXPECT_EQ(Narrow(GetLastPath()), folder + "/");
    // Wide characters with their terminator, four bytes each.
    const std::wstring wide = YDKFromUTF8((folder + "/").c_str());
    std::string bytes;
    ASSERT_TRUE(LastPathBytes(&bytes));
    // Counted on the wide string, because an accented letter is two bytes in UTF-8 but a single
    // wide character. A path of 10 characters would take (10 + 1) * 4 = 44 bytes.
    ASSERT_EQ(bytes.size(), (wide.size() + 1) * 4);
    EXPECT_EQ(std::memcmp(bytes.data(), wide.c_str(), bytes.size()), 0);

    // The next dialog starts there; a cancel keeps it.
    std::string started;
    dialog.Release();
    ASSERT_TRUE(CreateFileDialogAtLastPath(nullptr, &dialog));
    Answer cancel([&](GtkWidget* shown) {
        started = CurrentFolder(shown);
        // The chooser may not have settled on a folder yet; answering false leaves it open for the
        // next tick.
        if (started.empty())
            return false;
        gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_CANCEL);
        return true;
    });
    EXPECT_EQ(RunFileDialogAndRememberPath(dialog, nullptr), YWS_RESULT_CANCEL);
    EXPECT_EQ(started, folder);
    EXPECT_EQ(Narrow(GetLastPath()), folder + "/");

    // Once the folder is gone the next dialog forgets it.
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    dialog.Release();
    ASSERT_TRUE(CreateSaveDialogAtLastPath(L"Animals.ycf", &dialog));
    // Checked before the dialog is run: making it is what drops the stored path, not closing it.
    EXPECT_FALSE(LastPathBytes(&bytes));
    // Without a folder a save dialog may show none at all.
    Answer forget([&](GtkWidget* shown) {
        started = CurrentFolder(shown);
        Shoot(shown, "gallery_save_dialog.png");
        gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_CANCEL);
        return true;
    });
    EXPECT_EQ(RunFileDialogAndRememberPath(dialog, nullptr), YWS_RESULT_CANCEL);
    EXPECT_NE(started, folder);
    // The cancelled dialog had a folder of its own or none, and neither may be stored.
    EXPECT_EQ(GetLastPath(), L"");
}

// The filters a dialog was given, in order.
class FilterRecorder final : public yoreldouble::Counted<YWSFileDialog>
{
public:
    // Recorded dialogs are never shown; the cancel keeps a caller from going on to ask for a file.
    uint32_t DoModal(YWSWindow*) override { return YWS_RESULT_CANCEL; }
    // The index returned is the filter's position, 0 for the first, and AddFilterPattern expects
    // it back.
    uint32_t AddFilter(uint32_t, const wchar_t* title) override
    {
        filters.push_back({Narrow(title), {}});
        return static_cast<uint32_t>(filters.size() - 1);
    }
    YOSBOOL AddFilterPattern(uint32_t index, const wchar_t* pattern) override
    {
        // An index that no filter has is refused, so a pattern can't end up outside the list.
        if (index >= filters.size())
            return 0;
        filters[index].second.push_back(Narrow(pattern));
        return 1;
    }
    YOSBOOL SetDefaultFilter(uint32_t) override { return 1; }
    YOSBOOL SetFileName(const wchar_t*) override { return 1; }
    YOSBOOL GetFolder(YOSString** out) override { return g_oObjectFactory->CreateString(L"", out); }
    YOSBOOL GetFileName(YOSString** out) override { return g_oObjectFactory->CreateString(L"", out); }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& filter : filters)
            names.push_back(filter.first);
        return names;
    }
    // Returns a reference, hence the static empty list for a name that is not there. A missing
    // filter and one without patterns look the same here, so a test also has to check Names(). A
    // reference into `filters` holds until more is added.
    const std::vector<std::string>& Patterns(const std::string& name) const
    {
        static const std::vector<std::string> none;
        for (const auto& filter : filters)
        {
            if (filter.first == name)
                return filter.second;
        }
        return none;
    }

    // Title and patterns of each filter; the position in the list is the index AddFilter gave out.
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;
};

// A multimedia manager of audio, video and Flash patterns.
class PatternManager final : public yoreldouble::Counted<YMSMultimediaManager>
{
public:
    // Reports no devices and clears the result, as the tests here need nothing but the file
    // patterns.
    YOSBOOL EnumerateDevices(uint32_t, YMSDeviceEnumeration** out, uint32_t) override
    {
        *out = nullptr;
        return 0;
    }
    // Makes a new list for the caller. Audio has two patterns so that their order can be checked;
    // a kind that is neither audio nor video gets the Flash pattern.
    YOSBOOL GetFilePatterns(uint32_t kind, YOSList** out, uint32_t) override
    {
        g_oObjectFactory->CreateList(out);
        const std::vector<const wchar_t*> patterns =
            kind == YMS_MEDIA_AUDIO   ? std::vector<const wchar_t*>{L"*.wav", L"*.mp3"}
            : kind == YMS_MEDIA_VIDEO ? std::vector<const wchar_t*>{L"*.mp4"}
                                      : std::vector<const wchar_t*>{L"*.swf"};
        for (const wchar_t* pattern : patterns)
        {
            YDKPtr<YOSString> text;
            g_oObjectFactory->CreateString(pattern, &text);
            (*out)->AddTail(text);
        }
        return 1;
    }
};

// Fills a recorder twice, first without and then with a multimedia service, and compares both with
// lists put together here. A real dialog then has to show the same names.
TEST_F(GalleryDialogsTest, TheInsertFiltersListLessonsFirstThenDocumentsPicturesAndMedia)
{
    const std::vector<std::wstring> pictures = CollectImageExtensions();
    // The picture patterns are compared with what this same function returns, which would also
    // agree if it returned nothing. Asking for png rules that out.
    ASSERT_NE(std::find(pictures.begin(), pictures.end(), L"png"), pictures.end());
    std::vector<std::string> pictureTexts;
    for (const std::wstring& extension : pictures)
        pictureTexts.push_back(Narrow(extension));

    // Without a multimedia service its filters are there, without patterns.
    YDKPtr<FilterRecorder> missing;
    missing.Attach(new FilterRecorder());
    GetInsertFileFilters(missing);
    const std::vector<std::string> names = missing->Names();
    // Two names at the front and four at the end are fixed. The indexing and the `end() - 4` below
    // need at least these six, so a shorter list stops the test.
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(names.front(), "All Supported Files");
    EXPECT_EQ(names[1], "Lessons");
    const std::vector<std::string> tail(names.end() - 4, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Pictures", "Videos", "Sounds", "Flash Movies"}));
    // Between them one filter per other document type the model reads.
    std::vector<std::string> documents;
    // Written as `i + 4 < size`, which cannot wrap round with unsigned numbers. With nine names
    // the document filters are those at 2, 3 and 4.
    for (size_t i = 2; i + 4 < names.size(); ++i)
    {
        ASSERT_EQ(missing->Patterns(names[i]).size(), 1u) << names[i];
        documents.push_back(missing->Patterns(names[i]).front());
    }
    EXPECT_FALSE(documents.empty()) << "the model reads more than lessons";
    // "ink" has its own filter, Lessons, and must not come a second time among the documents.
    EXPECT_EQ(std::find(documents.begin(), documents.end(), "ink"), documents.end());
    // The expected order of the combined filter is lessons, documents, pictures. Whole lists are
    // compared, so a repeated or misplaced pattern fails too.
    std::vector<std::string> all = {"ink"};
    all.insert(all.end(), documents.begin(), documents.end());
    all.insert(all.end(), pictureTexts.begin(), pictureTexts.end());
    EXPECT_EQ(missing->Patterns("All Supported Files"), all);
    EXPECT_EQ(missing->Patterns("Lessons"), (std::vector<std::string>{"ink"}));
    EXPECT_EQ(missing->Patterns("Pictures"), pictureTexts);
    for (const char* media : {"Videos", "Sounds", "Flash Movies"})
        EXPECT_TRUE(missing->Patterns(media).empty()) << media;

    // With one: video, audio, Flash, in that order at the end of all files.
    YDKPtr<PatternManager> media;
    media.Attach(new PatternManager());
    // The service is a global that other tests share. It is set for this one call and released
    // before anything is checked.
    g_oMultimediaDevices.Assign(media.Get());
    YDKPtr<FilterRecorder> present;
    present.Attach(new FilterRecorder());
    GetInsertFileFilters(present);
    g_oMultimediaDevices.Release();
    EXPECT_EQ(present->Names(), names);
    std::vector<std::string> withMedia = all;
    // Media patterns arrive as the service spells them, with "*.", while lessons, documents and
    // pictures are listed as bare extensions. Sounds give two entries, in the service's order.
    for (const char* pattern : {"*.mp4", "*.wav", "*.mp3", "*.swf"})
        withMedia.push_back(pattern);
    EXPECT_EQ(present->Patterns("All Supported Files"), withMedia);
    EXPECT_EQ(present->Patterns("Sounds"), (std::vector<std::string>{"*.wav", "*.mp3"}));

    // The real dialog shows them by these names.
    YDKPtr<YWSFileDialog> dialog;
    ASSERT_TRUE(CreateFileDialogAtLastPath(nullptr, &dialog));
    GetInsertFileFilters(dialog);
    std::vector<std::string> shownNames;
    Answer look([&](GtkWidget* shown) {
        // The caller owns the list but not the filters in it. The names are copied because they
        // are compared after the dialog has closed.
        GSList* list = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(shown));
        for (GSList* item = list; item != nullptr; item = item->next)
            shownNames.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(item->data)));
        g_slist_free(list);
        Shoot(shown, "gallery_insert_filters.png");
        gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_CANCEL);
        return true;
    });
    // Runs the dialog directly and not through RunFileDialogAndRememberPath, so the stored path
    // plays no part here.
    EXPECT_EQ(dialog->DoModal(nullptr), YWS_RESULT_CANCEL);
    EXPECT_EQ(shownNames, names);
}

// The job posts its error from the worker, and the box comes up while the test pumps the main
// loop. Code 0 brings up a box as well, one with an empty text.
TEST_F(GalleryDialogsTest, AnErrorOfTheWorkerShowsItsMessageBoxOverTheMainWindow)
{
    gallerytest::MessageWindowEvents events;
    gallerytest::RecordingViews views;
    Store()->SetViews(views.Views(events.Manager()));
    for (const auto& kind : {std::make_pair(2u, std::string("The gallery cannot read this file.")),
                             std::make_pair(0u, std::string())})
    {
        SCOPED_TRACE(kind.first);
        // Made before the worker starts, so that it is waiting when the box appears.
        yoreltest::MessageBoxAnswer answer;
        Store()->_SetWork(
            [&](void*) {
                // The error goes out before the end of the job. The job uses `kind` by reference,
                // which holds because the round waits for the store to stop working.
                Store()->_PostError(kind.first);
                Store()->PostJobEnd(false);
                return 1u;
            },
            nullptr);
        ASSERT_TRUE(Store()->_StartWorker(L"Importing"));
        // Both conditions are needed: the text is there once the box has been answered, and the
        // next round can only start its worker when the store is idle.
        ASSERT_TRUE(PumpUntil([&] { return answer.answered && !Store()->IsWorking(); }));
        EXPECT_EQ(answer.text, kind.second);
    }
    // The views and the events are locals of this test, so the store must let go of them before
    // they are destroyed.
    Store()->SetViews(YSA_GALLERY_VIEWS());
}

// A printer that writes down what is drawn on its 600 x 800 page (the
// page's own rectangle among it, before the frame); texts
// measure 20 (the title), 10 (the footer) and 12 (the number) high.
class RecordingPrinter final : public yoreldouble::Counted<YGSPrinterGraphics>
{
public:
    // The coordinates expected in the printing test are worked out from this page of 600 x 800.
    uint32_t GetWidth() override { return 600; }
    uint32_t GetHeight() override { return 800; }
    void GetPageSize(float* width, float* height) override
    {
        *width = 600;
        *height = 800;
    }
    void BeginPrintJob(const wchar_t*) override {}
    void EndPrintJob() override {}
    void StartPage() override { Add("start page"); }
    void EndPage() override { Add("end page"); }
    void DrawImageRect(YGSImage*, float, float, float, float, float, float, float, float) override {}
    YOSBOOL GetImage(YGSBitmapImage**) override { return 0; }
    // Writes the call down as one line of text that can be compared. The colour comes last because
    // std::hex would also change whole numbers written after it, such as the alignment.
    void DrawText(const wchar_t* text, float x0, float y0, float x1, float y1, const wchar_t*, float size, uint32_t,
                  uint32_t, uint32_t alignment, YGSCOLOR color) override
    {
        std::ostringstream line;
        line << "text " << Narrow(text) << " " << x0 << "," << y0 << "," << x1 << "," << y1 << " size " << size
             << " align " << alignment << " colour " << std::hex << color;
        Add(line.str());
    }
    // The height depends on the text alone, so each band has a different and known height; the
    // width is 10 for each character, 70 for "Animals". The font size is ignored.
    void MeasureText(const wchar_t* text, const wchar_t*, float, uint32_t, uint32_t, float* width,
                     float* height) override
    {
        const std::wstring measured(text);
        *width = 10.0f * measured.size();
        *height = measured == L"Animals" ? 20.0f : measured == L"Printed from the gallery" ? 10.0f : 12.0f;
    }
    void DrawRichText(const wchar_t*, float, float, float, float) override {}
    void MeasureRichText(const wchar_t*, float*, float*) override {}
    float GetRichTextHeight(const wchar_t*, float) override { return 0; }
    void DrawLines(const YOSPOINT* points, uint32_t count, YGSCOLOR, float, uint32_t, uint32_t, uint32_t,
                   uint32_t) override
    {
        std::ostringstream line;
        line << "line";
        for (uint32_t i = 0; i < count; ++i)
            line << " " << points[i].x << "," << points[i].y;
        Add(line.str());
    }
    void DrawPolygon(YOSShape*, YGSCOLOR, float, uint32_t, uint32_t) override {}
    void DrawRectangle(float x0, float y0, float x1, float y1, YGSCOLOR, float, uint32_t, uint32_t) override
    {
        std::ostringstream line;
        line << "rectangle " << x0 << "," << y0 << "," << x1 << "," << y1;
        Add(line.str());
    }
    void DrawEllipse(float, float, float, float, YGSCOLOR, float, uint32_t, uint32_t) override {}
    void DrawShape(const YOSPOINT*, uint32_t, YGSCOLOR, float, uint32_t, uint32_t) override {}
    void FillPolygon(YOSShape*, YGSCOLOR) override {}
    // Fills are counted and not listed: the test wants to know that the page drew something, not
    // how.
    void FillRectangle(float, float, float, float, YGSCOLOR) override { ++fills; }
    void FillEllipse(float, float, float, float, YGSCOLOR) override {}
    void FillShape(const YOSPOINT*, uint32_t, YGSCOLOR) override { ++fills; }
    void SetAntialias(YOSBOOL) override {}
    YOSBOOL GetAntialias() override { return 1; }
    // Just the removal of a clip is recorded. Setting one leaves no line, so the expected lists
    // don't mention it.
    void SetClipPath(YOSShape* shape, uint32_t mode) override
    {
        if (shape == nullptr)
            Add("clip reset " + std::to_string(mode));
    }
    void SetClip(YOSShape*, float, uint32_t) override {}
    // Records the two scales and the offset, or the reset for a null pointer. The transform is
    // kept as well, because GetTransform has to answer with what was set last.
    void SetTransform(YOSTransform* transform) override
    {
        if (transform == nullptr)
        {
            Add("transform reset");
            m_transform.Release();
            return;
        }
        std::ostringstream line;
        line << "transform " << transform->GetM11() << " " << transform->GetM22() << " " << transform->GetDX() << ","
             << transform->GetDY();
        Add(line.str());
        m_transform.Assign(transform);
    }
    // Gives out a new object, so a caller that changes it does not change the one recorded. With
    // no transform set, a scaling by 1 stands for it.
    YOSBOOL GetTransform(YOSTransform** out) override
    {
        YOSMATRIX matrix{};
        if (m_transform.IsNull())
            return g_oGeometryFactory->CreateScaling(1, 1, out);
        m_transform->GetMatrix(matrix);
        return g_oGeometryFactory->CreateFromMatrix(matrix, out);
    }
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    void SetOpacity(uint8_t) override {}
    uint8_t GetOpacity() override { return 255; }
    void SaveState() override {}
    void RestoreState() override {}

    // What was done but the page's own drawing.
    std::vector<std::string> calls;
    int fills = 0;

private:
    void Add(const std::string& call) { calls.push_back(call); }
    YDKPtr<YOSTransform> m_transform;
};

// Runs PrintPage on the recorder and compares the whole list of calls, so the order of drawing is
// fixed as well as the coordinates.
TEST_F(GalleryDialogsTest, APageIsPrintedInsideItsMarginsTitleAndFooterBandsScaledAndCentred)
{
    YDKPtr<YOMPage> page = Page(400, 300, {Rectangle(20, 20, 380, 280)});
    // The margins are 30 at the sides and 40 above and below. That leaves 600 - 60 = 540 across
    // for a page 400 wide, a scale of 540 / 400 = 1.35; the height would allow 720 / 300 = 2.4, so
    // the width decides. The page is then 300 * 1.35 = 405 high and, printed alone, starts at 40 +
    // (720 - 405) / 2 = 197.5.
    const struct
    {
        const char* label;
        uint32_t flags;
        // Bands move the page's middle. The number takes 24 at the bottom, twice its height of 12,
        // which leaves 40 to 736 and a start at 40 + (696 - 405) / 2 = 185.5. A title 20 high
        // takes 40 at the top as well, leaving 80 to 736 and a start at 80 + (656 - 405) / 2 =
        // 205.5. Footer and number share one band, as high as the taller text.
        std::vector<std::string> calls;
    } cases[] = {
        {"everything",
         YSA_PRINT_FRAME | YSA_PRINT_TITLE | YSA_PRINT_FOOTER | YSA_PRINT_PAGE_NUMBER,
         {"start page", "text Animals 30,40,570,60 size 12 align 9 colour ff000000", "line 30,60 570,60",
          "text Printed from the gallery 30,748,570,760 size 12 align 12 colour ff000000",
          "text 7 30,748,570,760 size 12 align 33 colour ff000000", "line 30,748 570,748",
          "transform 1.35 1.35 30,205.5", "rectangle 20,20,380,280", "rectangle 0,0,400,300", "clip reset 0",
          "transform reset", "end page"}},
        {"the page alone",
         0,
         {"start page", "transform 1.35 1.35 30,197.5", "rectangle 20,20,380,280", "clip reset 0", "transform reset",
          "end page"}},
        {"the number alone",
         YSA_PRINT_PAGE_NUMBER,
         {"start page", "text 7 30,748,570,760 size 12 align 33 colour ff000000", "line 30,748 570,748",
          "transform 1.35 1.35 30,185.5", "rectangle 20,20,380,280", "clip reset 0", "transform reset",
          "end page"}},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.label);
        YDKPtr<RecordingPrinter> printer;
        // A new recorder for each row, so that the calls of one do not run into the next.
        printer.Attach(new RecordingPrinter());
        EXPECT_TRUE(PrintPage(printer, page, entry.flags, L"Animals", L"Printed from the gallery", 7));
        // The frame is given as 0,0,400,300, in the page's own units, because the transform is
        // still set when it is drawn. Clip and transform have to be reset before the page ends.
        EXPECT_EQ(printer->calls, entry.calls);
        EXPECT_GT(printer->fills, 0) << "the page drew itself";
    }

    // A page without extent prints nothing, and the page still ends.
    YDKPtr<YOMPage> flat = Page(0, 300, {});
    YDKPtr<RecordingPrinter> printer;
    printer.Attach(new RecordingPrinter());
    EXPECT_FALSE(PrintPage(printer, flat, 0, nullptr, nullptr, 1));
    EXPECT_EQ(printer->calls.back(), "end page");
    EXPECT_FALSE(PrintPage(nullptr, page, 0, nullptr, nullptr, 1));
}

// Called for one printer after another; TRUE ends the search. The extra reference keeps the
// printer alive after the enumeration, and the test that receives it has to release it.
gboolean NoteFilePrinter(GtkPrinter* printer, gpointer data)
{
    if (std::string(gtk_printer_get_name(printer)) != "Print to File")
        return FALSE;
    *static_cast<GtkPrinter**>(data) = GTK_PRINTER(g_object_ref(printer));
    return TRUE;
}

// The page count pdfinfo reads from the PDF once it is written (60 s at
// most); empty when it never reads, with pdfinfo's output in `output`.
std::string PdfPages(const std::string& pdf, std::string& output)
{
    // Printing goes on after the job has been handed over, so the file may be missing or
    // unfinished at first. pdfinfo is run again until it succeeds, with the main loop going in
    // between.
    if (!PumpUntil(
            [&] {
                // Each try starts empty, so a message from a failed one cannot mix with the output
                // that is read below.
                output.clear();
                return YDKRunProcess("pdfinfo", {"pdfinfo", pdf}, YDK_PROCESS_CAPTURE_OUTPUT, &output) == 0;
            },
            std::chrono::seconds(60)))
        return std::string();
    std::istringstream lines(output);
    std::string pages;
    // Takes what follows "Pages:", which is six characters long, from the first one that is not a
    // blank: "Pages:     3" gives "3". Without such a line the result is empty.
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 6, "Pages:") == 0)
            pages = line.substr(line.find_first_not_of(' ', 6));
    return pages;
}

// The same PrintPage as above, now on a real printer graphics object, with GTK's file backend
// writing the result.
TEST_F(GalleryDialogsTest, APrintedPageIsAOnePagePdf)
{
    GtkPrinter* filePrinter = nullptr;
    // The last argument makes the call wait until the enumeration is over, so filePrinter can be
    // checked straight after it.
    gtk_enumerate_printers(&NoteFilePrinter, &filePrinter, nullptr, TRUE);
    ASSERT_NE(filePrinter, nullptr) << "GTK's file print backend lists \"Print to File\"";
    const std::string pdf = TempFile("page.pdf");
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, ("file://" + pdf).c_str());
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    GtkPageSetup* setup = gtk_page_setup_new();
    YGS_GRAPHICS_INFO info{};
    info.size = sizeof(info);
    info.flags = YGS_GRAPHICS_FLAG_PRINTER;
    info.printer = filePrinter;
    info.pageSetup = setup;
    info.printSettings = settings;
    YDKPtr<YGSGraphics> graphics;
    ASSERT_TRUE(YSAGetGraphicsFactory()->CreatePrinterGraphics(&info, &graphics));
    // The test gives up its own references as soon as the graphics exist; the printer's is the one
    // NoteFilePrinter added.
    g_object_unref(settings);
    g_object_unref(setup);
    g_object_unref(filePrinter);
    YDKPtr<YGSPrinterGraphics> printer;
    ASSERT_TRUE(graphics.QueryInterface(printer));

    YDKPtr<YOMPage> page = Page(400, 300, {Rectangle(20, 20, 380, 280, 0xFF30A050u)});
    // The caller of PrintPage opens and closes the job. The PDF is looked for after EndPrintJob.
    printer->BeginPrintJob(L"Animals");
    EXPECT_TRUE(PrintPage(printer, page, YSA_PRINT_FRAME | YSA_PRINT_TITLE | YSA_PRINT_FOOTER | YSA_PRINT_PAGE_NUMBER,
                          L"Animals", L"Printed from the gallery", 1));
    printer->EndPrintJob();
    std::string output;
    const std::string pages = PdfPages(pdf, output);
    ASSERT_FALSE(pages.empty()) << "pdfinfo (package poppler-utils) reads " << pdf;
    EXPECT_EQ(pages, "1") << output;
    const std::string shot = std::string(YWS_SCREENSHOT_DIR) + "/gallery_printed_page";
    // pdftoppm adds the extension to the name it is given, which is why `shot` has none.
    EXPECT_EQ(YDKRunProcess("pdftoppm", {"pdftoppm", "-r", "50", "-png", "-singlefile", pdf, shot}, 0, nullptr), 0);
}
} // namespace

// The selected pages go into a new lesson through the save dialog, the
// teacher typing a name without its extension; the lesson opens again with
// the first page of each selected item, in the selection's order.
TEST_F(GalleryDialogsTest, TheSelectedPagesAreSavedAsALessonThatOpensAgain)
{
    // Gives the chooser a folder to start in. The step below waits until it reports one.
    SetLastPath(YDKFromUTF8(std::getenv("HOME")).c_str());
    gallerytest::RecordingViews views;
    Store()->SetViews(views.Views(nullptr));
    const std::wstring gallery = Store()->GetGalleryFolderPath();
    YDKPtr<YSAGalleryItem> background, markup, lesson;
    // The four pages are 200, 300, 400 and 500 wide, so a width is enough to tell which page
    // arrived in the saved lesson.
    ASSERT_TRUE(CreateItemFromObject(Page(200, 100, {Rectangle(0, 0, 20, 20)}), 0, gallery,
                                     Store()->GetGalleryStorageFolder().c_str(), &background));
    ASSERT_TRUE(CreateItemFromObject(Page(300, 100, {Rectangle(0, 0, 30, 30)}), 1, gallery,
                                     Store()->GetGalleryStorageFolder().c_str(), &markup));
    ASSERT_TRUE(CreateItemFromObject(Document({Page(400, 100, {Rectangle(0, 0, 40, 40)}),
                                               Page(500, 100, {Rectangle(0, 0, 50, 50)})}),
                                     0, gallery, Store()->GetGalleryStorageFolder().c_str(), &lesson));
    // The order here is the order expected in the lesson. The last item is itself a lesson of two
    // pages and counts as a page selection too.
    views.selection = {background, markup, lesson};
    ASSERT_TRUE(Store()->IsPageSelection());

    const std::string target = TempFile("Selected pages");
    int tries = 0;
    Answer save([&](GtkWidget* shown) {
        // A name typed before the chooser has its folder could be lost or land elsewhere, so the
        // step asks again at the next tick.
        if (CurrentFolder(shown).empty())
            return false;
        if (tries++ == 0)
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(shown), "Selected pages");
        gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_ACCEPT);
        return true;
    });
    Store()->SaveSelectionAsLesson();
    // The name was typed without an extension; the save has to add ".ink".
    const std::string saved = target + ".ink";
    // The command may return before the file is written, so the main loop is pumped until it
    // exists.
    ASSERT_TRUE(PumpUntil([&] { return g_file_test(saved.c_str(), G_FILE_TEST_EXISTS) != FALSE; }))
        << saved << " written";
    YDKPtr<YOMObject> document;
    ASSERT_TRUE(CreateObjectFromFile(YDKFromUTF8(saved.c_str()).c_str(), 0, &document));
    // Three and not four: the second page of the selected lesson, 500 wide, stays out.
    ASSERT_EQ(document->GetChildCount(), 3u);
    const float widths[] = {200, 300, 400};
    for (uint32_t i = 0; i < 3; ++i)
    {
        YDKPtr<YOMObject> page;
        ASSERT_TRUE(document->GetChild(i, &page));
        float left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_TRUE(page->GetBounds(&left, &top, &right, &bottom, nullptr));
        EXPECT_EQ(right - left, widths[i]) << i;
    }
    // A picture among them: no lesson.
    YDKPtr<YSAGalleryItem> picture;
    ASSERT_TRUE(CreateItemFromObject(Rectangle(0, 0, 10, 10), 0, gallery, Store()->GetGalleryStorageFolder().c_str(),
                                     &picture));
    views.selection = {picture, markup};
    // One item that is no page is enough to refuse the selection, even with a markup beside it.
    EXPECT_FALSE(Store()->IsPageSelection());
    Store()->SetViews(YSA_GALLERY_VIEWS());
}

// Answers the print dialog on GTK's "Print to File" printer, writing a PDF.
struct PrintToFile
{
    std::string pdf;
    // Also tells the test whether the timeout has already removed itself.
    bool answered = false;
};

// Works in two stages over several ticks. While another printer or none is selected, it sets
// "Print to File" with the output file and waits; once the dialog reports that printer as
// selected, it answers OK. Answering in the same tick could print elsewhere, because the dialog
// may still be listing its printers.
gboolean AnswerPrintDialog(gpointer data)
{
    PrintToFile& answer = *static_cast<PrintToFile*>(data);
    const std::string& pdf = answer.pdf;
    GtkWidget* shown = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
        if (GTK_IS_PRINT_UNIX_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            shown = GTK_WIDGET(item->data);
    g_list_free(all);
    if (shown == nullptr)
        return TRUE;
    GtkPrintUnixDialog* dialog = GTK_PRINT_UNIX_DIALOG(shown);
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
    if (printer == nullptr || std::string(gtk_printer_get_name(printer)) != "Print to File")
    {
        // The dialog hands out settings that the caller has to release. They are changed and given
        // back, so what else they hold is kept.
        GtkPrintSettings* current = gtk_print_unix_dialog_get_settings(dialog);
        gtk_print_settings_set_printer(current, "Print to File");
        gtk_print_settings_set(current, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        // Turns the path into a file URI with the escapes it needs, and the string is freed once
        // the settings have it.
        gchar* uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
        gtk_print_settings_set(current, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
        gtk_print_unix_dialog_set_settings(dialog, current);
        g_object_unref(current);
        return TRUE;
    }
    gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_OK);
    // Set together with the return of FALSE, which removes the timeout: the test must not remove
    // it again.
    answer.answered = true;
    return FALSE;
}

// Printing the selection: one page of the PDF for each selected item.
TEST_F(GalleryDialogsTest, PrintingTheSelectionGivesOnePagePerItem)
{
    gallerytest::RecordingViews views;
    Store()->SetViews(views.Views(nullptr));
    const std::wstring markups = Store()->GetMarkupsFolderPath();
    YSAGalleryItemList selection;
    // Two markups of different widths, then a lesson with two pages. The lesson gives its first
    // page alone, so three pages are expected and not four.
    for (float width : {300.0f, 320.0f})
    {
        YDKPtr<YSAGalleryItem> markup;
        ASSERT_TRUE(CreateItemFromObject(Page(width, 200, {Rectangle(10, 10, 90, 90)}), 1, markups,
                                         Store()->GetGalleryStorageFolder().c_str(), &markup));
        selection.push_back(markup);
    }
    YDKPtr<YSAGalleryItem> lesson;
    ASSERT_TRUE(CreateItemFromObject(Document({Page(400, 300, {Rectangle(0, 0, 40, 40)}),
                                               Page(400, 300, {Rectangle(0, 0, 50, 50)})}),
                                     0, Store()->GetGalleryFolderPath(), Store()->GetGalleryStorageFolder().c_str(),
                                     &lesson));
    selection.push_back(lesson);
    views.selection = selection;

    PrintToFile answer{TempFile("selection.pdf")};
    const std::string& pdf = answer.pdf;
    // Started before the command, which runs the print dialog's own loop; the timeout fires inside
    // it. The source points at the local `answer`.
    const guint source = g_timeout_add(50, &AnswerPrintDialog, &answer);
    Store()->PrintSelection();
    // Comes before the assertion, which may leave the test: a timeout still running would go on
    // writing to `answer` after it is gone.
    if (!answer.answered)
        g_source_remove(source);
    ASSERT_TRUE(answer.answered);
    std::string output;
    EXPECT_EQ(PdfPages(pdf, output), "3") << output;
    Store()->SetViews(YSA_GALLERY_VIEWS());
}

namespace
{
// The names a pack's archive lists (unzip -Z1), in order.
std::vector<std::string> PackEntries(const std::string& pack)
{
    std::vector<std::string> names;
    std::string output, line;
    YDKRunProcess("unzip", {"unzip", "-Z1", pack}, YDK_PROCESS_CAPTURE_OUTPUT, &output);
    std::istringstream listed(output);
    while (std::getline(listed, line))
        if (!line.empty())
            names.push_back(line);
    return names;
}

// Exports twice through the same steps, first the selected picture and then the folder on show,
// and compares the names in the archives.
TEST_F(GalleryDialogsTest, TheSelectionAndTheCurrentFolderExportThroughTheSaveDialogAsPacksUnzipLists)
{
    SetLastPath(YDKFromUTF8(std::getenv("HOME")).c_str());
    gallerytest::MessageWindowEvents events;
    gallerytest::RecordingViews views;
    Store()->SetViews(views.Views(events.Manager()));
    const std::wstring folder = Store()->GetGalleryFolderPath() + L"\\Exported";
    Store()->_EnsureFolderPath(folder);
    YDKPtr<YSAGalleryItem> picture, background;
    ASSERT_TRUE(CreateItemFromObject(Rectangle(0, 0, 30, 20), 0, folder, Store()->GetGalleryStorageFolder().c_str(),
                                     &picture));
    ASSERT_TRUE(CreateItemFromObject(Page(200, 100, {Rectangle(0, 0, 20, 20)}), 0, folder,
                                     Store()->GetGalleryStorageFolder().c_str(), &background));
    for (YSAGalleryItem* item : {picture.Get(), background.Get()})
    {
        ASSERT_TRUE(Store()->AddItem(item, true));
        item->Save();
    }
    // ExportCurrentFolder takes no argument and works on the folder shown, so this has to come
    // before it.
    Store()->ShowFolder(folder);
    ASSERT_EQ(Store()->GetCurrentPath(), folder);

    // The name typed as a person types it, without its extension.
    const auto exportAs = [&](const char* name, const std::function<void()>& command) {
        // Made before the command that opens the dialog, and alive until the pack is there.
        Answer save([&](GtkWidget* shown) {
            if (CurrentFolder(shown).empty())
                return false;
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(shown), name);
            gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_ACCEPT);
            return true;
        });
        command();
        const std::string pack = TempFile(std::string(name) + ".ycf");
        // The file may exist while the worker is still writing it, so the wait also asks for an
        // idle store before the archive is read.
        EXPECT_TRUE(PumpUntil([&] { return !Store()->IsWorking() && g_file_test(pack.c_str(), G_FILE_TEST_EXISTS); },
                              std::chrono::seconds(60)))
            << pack;
        return PackEntries(pack);
    };
    // The selection: the picture's descriptor, preview and content.
    views.selection = {picture};
    // A selection is numbered from 0. The folder's pack starts at 1 with the descriptor of the
    // folder itself, which has neither preview nor content, and the two items follow as 2 and 3
    // with three entries each.
    EXPECT_EQ(exportAs("selected", [] { Store()->ExportSelection(); }),
              (std::vector<std::string>{"0.xml", "0.png", "0.ink"}));
    // The current folder: its own descriptor, then both items.
    EXPECT_EQ(exportAs("folder", [] { Store()->ExportCurrentFolder(); }),
              (std::vector<std::string>{"1.xml", "2.xml", "2.png", "2.ink", "3.xml", "3.png", "3.ink"}));
    views.selection.clear();
    Store()->SetViews(YSA_GALLERY_VIEWS());
}
} // namespace
