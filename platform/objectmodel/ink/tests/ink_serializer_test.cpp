// The lesson serializer: round trips, the result codes of damaged, foreign
// and newer files, progress and cancelling, the atomic replacement of the
// old file, the locale, and other tools reading what it writes.
#include <locale.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "InkTestFiles.h"
#include "InkTestFixtures.h"
#include "YOMNode.h"

namespace
{
using inktest::Entries;

// Each test gets a fresh serializer and a folder from NewFolder. Save and Load cover the usual
// case of one object to or from one path, while tests that need several objects, or none, call
// m_serializer themselves.
class InkSerializerTest : public yomtest::ModelTest
{
protected:
    InkSerializerTest()
    {
        m_serializer.Attach(new YOMInkSerializer(&m_codec));
        m_dir = inktest::NewFolder("ink");
    }

    uint32_t Save(YOMObject* object, const std::string& path, YOMProgressReceiver* progress = nullptr)
    {
        return m_serializer->Save(inktest::ListOf({object}), YDKFromUTF8(path.c_str()).c_str(), 0, 0, nullptr,
                                  progress, 1);
    }
    // Besides returning the code, each call checks what the serializer hands out: exactly one
    // object on YOM_SERIALIZER_OK, an empty list on any other code. Tests of damaged or cancelled
    // files thus check this too. A null out still runs these checks.
    uint32_t Load(const std::string& path, YOMDocument** out = nullptr, YOMProgressReceiver* progress = nullptr)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        const uint32_t code = m_serializer->Load(list, YDKFromUTF8(path.c_str()).c_str(), nullptr, progress, 1);
        if (code == YOM_SERIALIZER_OK)
        {
            EXPECT_EQ(1u, list->GetCount());
            if (out != nullptr)
            {
                YOSInterface* head = nullptr; // borrowed
                list->GetHead(&head);
                // The list goes away when this method returns, so the caller needs the reference
                // that QueryInterface gives it; the borrowed head alone would not keep the
                // document alive.
                head->QueryInterface(IID_YOMDocument, reinterpret_cast<void**>(out));
            }
        }
        else
        {
            EXPECT_TRUE(list->IsEmpty()) << "nothing is handed out on failure";
        }
        return code;
    }
    // Ids and id texts of the whole tree, in order.
    static std::vector<std::string> Identities(YOMObject* root)
    {
        // One line per node in walk order, such as "12 -" for a node with number 12 and no id
        // text. Comparing two such lists catches changed numbers, changed texts and a changed
        // order.
        std::vector<std::string> out;
        YOMNode::Of(root)->Walk([&out](YOMNode* node) {
            out.push_back(std::to_string(node->GetId()) + " " +
                          (node->IdText() != nullptr ? YDKToUTF8(node->IdText()->c_str()) : std::string("-")));
        });
        return out;
    }
    // What a save keeps of a document: all but its model-only metadata.
    static YDKPtr<YOMDocument> Saved(YOMDocument* document)
    {
        // The metadata is stripped from a clone, so the caller's document keeps its own and can be
        // saved or compared again. A loaded document must be compared with this copy when the
        // original carries MODEL_ONLY entries, because the file does not hold them.
        YDKPtr<YOSObject> clone;
        YDKPtr<YOMDocument> copy;
        document->Clone(&clone);
        clone->QueryInterface(IID_YOMDocument, copy.Receive());
        YOMNode::Of(copy)->Walk([](YOMNode* node) { node->SetMetadata(L"MODEL_ONLY", nullptr, 0); });
        return copy;
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // Declared before m_serializer and so destroyed after it: the serializer is given this
    // member's address, and members are destroyed in reverse order.
    inktest::PngCodec m_codec;
    YDKPtr<YOMSerializer> m_serializer;
    std::string m_dir;
};

TEST_F(InkSerializerTest, ALessonComesBackEqualWithItsIdsAndSavesAgainByteForByte)
{
    // These two outlive the inner block. The lesson dies at the block's end, and what it was must
    // be at hand to compare with the loaded one.
    std::vector<std::string> identities;
    YDKPtr<YOMDocument> copy;
    {
        YDKPtr<YOMDocument> lesson = inktest::RichLesson(Factory());
        // Some id texts are made on demand before the save.
        YDKPtr<YOMPage> page;
        lesson->GetPage(1, &page);
        EXPECT_FALSE(IdText(page).empty());
        ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, Path("a.ink")));
        // Must be taken while the lesson lives, and after the save, so the list shows the ids and
        // id texts as they stand once the file is written.
        identities = Identities(lesson);
        copy = Saved(lesson);
    }
    // The original is gone, so its numbers are free again.
    YDKPtr<YOMDocument> loaded;
    ASSERT_EQ(YOM_SERIALIZER_OK, Load(Path("a.ink"), &loaded));
    EXPECT_EQ(0, copy->Compare(loaded));
    // A second comparison by another route: unlike the bare number from Compare, two differing
    // dumps show in the failure message where the documents part.
    EXPECT_EQ(YOMStructuralDump(copy), YOMStructuralDump(loaded));
    EXPECT_EQ(identities, Identities(loaded));
    EXPECT_EQ(2, loaded->GetCurrentPageIndex());
    // Loading must not count as editing: a document just opened has nothing to save and nothing to
    // undo.
    EXPECT_FALSE(loaded->IsModified());
    EXPECT_FALSE(loaded->CanUndo());
    YDKPtr<YOSObject> scratch;
    YDKPtr<YOMObject> layer;
    YDKPtr<YOMPage> first;
    loaded->GetPage(0, &first);
    first->GetChild(0, &layer);
    EXPECT_FALSE(layer->GetMetadata(L"MODEL_ONLY", &scratch)) << "model-only metadata is never saved";
    EXPECT_TRUE(layer->GetMetadata(L"YM_VOTE_QUESTION", &scratch));

    ASSERT_EQ(YOM_SERIALIZER_OK, Save(loaded, Path("b.ink")));
    // The second save is compared entry by entry, name and contents in order, since the entries
    // also carry the time of their save and whole files may differ there.
    const Entries a = inktest::ReadEntries(Path("a.ink"));
    const Entries b = inktest::ReadEntries(Path("b.ink"));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].first, b[i].first);
        EXPECT_TRUE(a[i].second == b[i].second) << a[i].first;
    }
    // One image entry for the image shared by two pages and the backgrounds.
    size_t images = 0;
    for (const auto& entry : a)
        images += entry.first.compare(0, 7, "images/") == 0 ? 1 : 0;
    EXPECT_EQ(4u, images);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ("mimetype", a[0].first);
    // The cast is there because Find takes its entries as non-const; the result is only tested for
    // null.
    EXPECT_NE(nullptr, inktest::Find(const_cast<Entries&>(a), "document.bin"));
}

TEST_F(InkSerializerTest, IdsTakenByLiveObjectsAreRenumberedAndPagesAndObjectsSaveAsDocuments)
{
    // The lesson stays alive through the load, unlike in the test above, so its numbers are taken
    // and the loaded objects need others. Compare still answers 0, which shows that it does not
    // count ids as a difference.
    YDKPtr<YOMDocument> lesson = inktest::SmallLesson(Factory(), 3);
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, Path("live.ink")));
    YDKPtr<YOMDocument> loaded;
    ASSERT_EQ(YOM_SERIALIZER_OK, Load(Path("live.ink"), &loaded));
    EXPECT_EQ(0, lesson->Compare(loaded));
    EXPECT_NE(lesson->GetId(), loaded->GetId());

    // Pages: a document of their copies.
    YDKPtr<YOMPage> page;
    lesson->GetPage(0, &page);
    // The same page is listed twice on purpose: each mention becomes a page of its own, so the
    // loaded document has two.
    ASSERT_EQ(0u, m_serializer->Save(inktest::ListOf({page.Get(), page.Get()}), YDKFromUTF8(Path("pages.ink").c_str()).c_str(),
                                     0, 0, nullptr, nullptr, 1));
    ASSERT_EQ(YOM_SERIALIZER_OK, Load(Path("pages.ink"), &loaded));
    EXPECT_EQ(2u, loaded->GetPageCount());
    // Other objects: one page of the size asked, or 1024 x 768.
    YDKPtr<YOMObject> stroke = inktest::MakeStroke(Factory(), 5, 1, true);
    YDKPtr<YOMObject> rect = Rect();
    ASSERT_EQ(0u, m_serializer->Save(inktest::ListOf({stroke.Get(), rect.Get()}),
                                     YDKFromUTF8(Path("objects.ink").c_str()).c_str(), 0, 0, nullptr, nullptr, 1));
    ASSERT_EQ(YOM_SERIALIZER_OK, Load(Path("objects.ink"), &loaded));
    loaded->GetPage(0, &page);
    YOSPOINT a{}, b{};
    page->GetGeometry(&a, &b, nullptr);
    EXPECT_EQ(1024.0f, b.x);
    EXPECT_EQ(768.0f, b.y);
    // Both loose objects end up as children of the page's one first child, not of the page itself.
    EXPECT_EQ(2u, Child(page, 0)->GetChildCount());
    // Two documents at once: not this writer's.
    YDKPtr<YOMDocument> other = inktest::SmallLesson(Factory(), 1);
    EXPECT_EQ(YOM_SERIALIZER_NOT_SUPPORTED,
              m_serializer->Save(inktest::ListOf({lesson.Get(), other.Get()}),
                                 YDKFromUTF8(Path("two.ink").c_str()).c_str(), 0, 0, nullptr, nullptr, 1));
    EXPECT_EQ(YOM_SERIALIZER_FAILED, m_serializer->Save(nullptr, L"/x.ink", 0, 0, nullptr, nullptr, 1));
    EXPECT_EQ(YOM_SERIALIZER_FAILED, m_serializer->Load(nullptr, L"/x.ink", nullptr, nullptr, 1));
    EXPECT_STREQ(L"ink", m_serializer->GetExtension());
    EXPECT_STREQ(L"Lesson", m_serializer->GetDescription());
    EXPECT_EQ(3u, m_serializer->GetCapabilities());
    EXPECT_EQ(0xC00u, m_serializer->GetFlags(1));
    EXPECT_EQ(0xC00u, m_serializer->GetFlags(2));
}

// A lesson's entries with one change made.
struct Damage
{
    const char* name;
    // The code Load must answer, as a plain number: in the table below 0 is a file that still
    // loads, 4 one refused as damaged and 5 one that asks for a newer reader.
    uint32_t code;
    // A plain function pointer, so the lambdas in the table may capture nothing; each gets the
    // entries to change by reference.
    void (*change)(Entries&);
};

// Checks that the entry and the text exist before replacing. Without this, a change in the
// writer's output would turn an edit into nothing, and the row would test an undamaged file. A
// failed ASSERT leaves only this function; the caller goes on with the entries unedited.
void EditEntry(Entries& entries, const std::string& name, const std::string& from, const std::string& to)
{
    std::string* text = inktest::Find(entries, name);
    ASSERT_NE(nullptr, text) << name;
    ASSERT_NE(std::string::npos, text->find(from)) << from;
    inktest::ReplaceText(*text, from, to);
}

TEST_F(InkSerializerTest, DamagedForeignAndNewerFilesAnswerTheirCodes)
{
    YDKPtr<YOMDocument> lesson = inktest::SmallLesson(Factory(), 4);
    // The picture gives the archive an image entry, which the "missing image" row below takes
    // away.
    YDKPtr<YOMObject> image = Image(7);
    YDKPtr<YOMPage> page;
    lesson->GetPage(0, &page);
    Child(page, 0)->AppendChild(image);
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, Path("good.ink")));
    const std::string good = yoreltest::ReadFile(Path("good.ink"));
    const Entries entries = inktest::ReadEntries(Path("good.ink"));

    EXPECT_EQ(YOM_SERIALIZER_NOT_FOUND, Load(Path("missing.ink")));
    EXPECT_EQ(YOM_SERIALIZER_NOT_FOUND, Load(Path("nofolder/missing.ink")));
    // A folder exists but cannot be read as a lesson, so the answer is FAILED and not NOT_FOUND.
    EXPECT_EQ(YOM_SERIALIZER_FAILED, Load(m_dir));
    // Whole files instead of edited entries. A zip keeps its directory at the end, so every cut,
    // even the one that keeps 99 of 100 bytes, loses at least part of it.
    const std::pair<const char*, std::string> raw[] = {
        {"empty", ""},
        {"text", "just some text\n"},
        {"cut25", good.substr(0, good.size() / 4)},
        {"cut50", good.substr(0, good.size() / 2)},
        {"cut99", good.substr(0, good.size() * 99 / 100)},
    };
    for (const auto& file : raw)
    {
        yoreltest::WriteFile(Path(file.first), file.second);
        EXPECT_EQ(YOM_SERIALIZER_INVALID_FORMAT, Load(Path(file.first))) << file.first;
    }
    // A real PNG under the lesson's name.
    std::string png;
    // The picture is intact, yet it must be refused: the contents decide, not the file's
    // extension.
    ASSERT_TRUE(m_codec.Encode(Bitmap(3), png));
    yoreltest::WriteFile(Path("picture.ink"), png);
    EXPECT_EQ(YOM_SERIALIZER_INVALID_FORMAT, Load(Path("picture.ink")));

    // Each row makes one change and names the code expected. Rows that erase by position count on
    // the writer's order: mimetype first, the document second, an image last. The two rows on
    // versions belong together: raising MIN_READER to 3 is refused with 5, while VERSION 7 with
    // MIN_READER left alone still loads, so MIN_READER decides and not VERSION.
    const Damage damages[] = {
        {"no document", 4, [](Entries& e) { e.erase(e.begin() + 1); }},
        {"garbled", 4, [](Entries& e) { *inktest::Find(e, "document.xml") = "<INKDOC VERSION=\"1\" <<>>"; }},
        {"newer", 5, [](Entries& e) { EditEntry(e, "document.xml", "MIN_READER=\"1\"", "MIN_READER=\"3\""); }},
        {"newer version readable", 0,
         [](Entries& e) { EditEntry(e, "document.xml", "VERSION=\"2\" ", "VERSION=\"7\" "); }},
        {"unknown element", 4, [](Entries& e) { EditEntry(e, "pages/p0001.xml", "<LAYER", "<FUTURE/><LAYER"); }},
        {"root never closed", 4, [](Entries& e) { EditEntry(e, "pages/p0001.xml", "</PAGE>", ""); }},
        {"not finite", 4, [](Entries& e) { EditEntry(e, "pages/p0001.xml", "W=\"800\"", "W=\"nan\""); }},
        {"not a number", 4, [](Entries& e) { EditEntry(e, "pages/p0001.xml", "W=\"800\"", "W=\"8,5\""); }},
        {"slice outside", 4, [](Entries& e) { EditEntry(e, "pages/p0001.xml", "PTS=\"0 16\"", "PTS=\"0 99999\""); }},
        {"short points", 4, [](Entries& e) { inktest::Find(e, "pages/p0001.bin")->resize(100); }},
        {"points shared", 4,
         [](Entries& e) {
             // Copies the first stroke right behind itself; the 6 is the length of "</OBJ>", so
             // the end tag is copied too. The XML stays well formed, but two strokes now name the
             // same PTS slice of the point entry.
             std::string& page = *inktest::Find(e, "pages/p0001.xml");
             const size_t at = page.find("<OBJ T=\"stroke\"");
             const size_t end = page.find("</OBJ>", at) + 6;
             page.insert(end, page.substr(at, end - at));
         }},
        {"points no number", 4,
         [](Entries& e) {
             // Overwrites bytes 12 to 15 of the point entry with a float that is not a number.
             // Sizes and slices still fit, so only a check of the values themselves can refuse the
             // file.
             const float nan = std::nanf("");
             std::memcpy(&(*inktest::Find(e, "pages/p0001.bin"))[12], &nan, sizeof(nan));
         }},
        {"no points entry", 4,
         [](Entries& e) {
             e.erase(std::find_if(e.begin(), e.end(), [](const auto& x) { return x.first == "pages/p0001.bin"; }));
         }},
        {"too many points", 4,
         [](Entries& e) { EditEntry(e, "pages/p0001.xml", "PTS=\"0 16\"", "PTS=\"0 16777217\""); }},
        {"missing image", 4, [](Entries& e) { e.pop_back(); }},
        {"parent name", 4, [](Entries& e) { e.push_back({"../evil", "x"}); }},
        {"backslash", 4, [](Entries& e) { e.push_back({"pages\\p", "x"}); }},
        {"absolute", 4, [](Entries& e) { e.push_back({"/etc/evil", "x"}); }},
        {"page outside", 4,
         [](Entries& e) { EditEntry(e, "document.xml", "pages/p0001.xml", "../pages/p0001.xml"); }},
        {"wrong mimetype", 4, [](Entries& e) { *inktest::Find(e, "mimetype") = "text/plain"; }},
        {"no mimetype", 4, [](Entries& e) { e.erase(e.begin()); }},
        {"deep", 4,
         [](Entries& e) {
             // Seventy groups inside one another, opened and closed in balance, with ids from "90"
             // to "969" that differ from one another. The XML is well formed, so the depth is what
             // the reader has to refuse.
             std::string nest;
             for (int i = 0; i < 70; ++i)
                 nest += "<OBJ T=\"group\" ID=\"9" + std::to_string(i) + "\">";
             for (int i = 0; i < 70; ++i)
                 nest += "</OBJ>";
             EditEntry(e, "pages/p0001.xml", "</LAYER>", nest + "</LAYER>");
         }},
    };
    for (const Damage& damage : damages)
    {
        // A fresh copy for each row, so that changes do not pile up and a refusal belongs to this
        // row's change.
        Entries changed = entries;
        damage.change(changed);
        const std::string path = Path("damaged.ink");
        ASSERT_TRUE(inktest::WriteEntries(path, changed)) << damage.name;
        EXPECT_EQ(damage.code, Load(path)) << damage.name;
    }
}

TEST_F(InkSerializerTest, ADeclaredSizeOtherThanTheBytesIsRefused)
{
    YDKPtr<YOMDocument> lesson = inktest::SmallLesson(Factory(), 2);
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, Path("sized.ink")));
    // The file's raw bytes are patched here, not its entries, because the size and checksum fields
    // lie in the zip headers and not in an entry's contents.
    std::string bytes = yoreltest::ReadFile(Path("sized.ink"));
    // The uncompressed size (central offset 24, local 22) and the checksum
    // (central 16, local 14) of the stored point entry.
    for (const auto& field : {std::pair<size_t, size_t>{24, 22}, std::pair<size_t, size_t>{16, 14}})
    {
        std::string changed = bytes;
        // Flips one bit, so the field always changes: a byte 0x10 becomes 0x14, and 0x14 becomes
        // 0x10. Central and local header are given the same change, so they still agree with each
        // other and only the entry's data contradicts them.
        ASSERT_TRUE(yoreltest::XorZipEntryField(&changed, "pages/p0001.bin", field.first, field.second, 0x04));
        yoreltest::WriteFile(Path("resized.ink"), changed);
        EXPECT_EQ(YOM_SERIALIZER_INVALID_FORMAT, Load(Path("resized.ink"))) << field.first;
    }
}

// Counts progress events and cancels at a page when asked.
class Progress final : public yoreldouble::Counted<YOMProgressReceiver>
{
public:
    void OnEvent(YOSEvent* event) override
    {
        YOM_PROGRESS_RECORD* record = reinterpret_cast<YOM_PROGRESS_RECORD*>(event->GetData());
        // The size is checked before the other fields are read; a shorter record ends the handler
        // here.
        ASSERT_GE(record->header.size, sizeof(YOM_PROGRESS_RECORD));
        ids.push_back(record->header.id);
        // Reads as kind, page/pages, percentage: "2 3/5 40" is kind 2, page 3 of 5, at 40 percent.
        // In the test below a save reports kind 2 and a load kind 1.
        steps.push_back(std::to_string(record->kind) + " " + std::to_string(record->current) + "/" +
                        std::to_string(record->total) + " " + std::to_string(record->percentage));
        if (record->current == cancelAt)
            record->cancel = 1;
    }
    std::vector<YOS_EVENT_ID> ids;
    std::vector<std::string> steps;
    // Pages are counted from 1, so the default 0 matches none and nothing is cancelled.
    uint32_t cancelAt = 0;
};

TEST_F(InkSerializerTest, ProgressComesPerPageAndACancelledSaveKeepsTheOldFile)
{
    YDKPtr<YOMDocument> lesson = inktest::RichLesson(Factory());
    YDKPtr<Progress> progress;
    progress.Attach(new Progress());
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, Path("p.ink"), progress));
    // The percentage counts the pages finished before the current one: page 3 of 5 gives 2 * 100 /
    // 5 = 40. The last event therefore says 80, not 100.
    EXPECT_EQ((std::vector<std::string>{"2 1/5 0", "2 2/5 20", "2 3/5 40", "2 4/5 60", "2 5/5 80"}), progress->steps);
    const uint32_t type = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_DOCUMENT);
    for (YOS_EVENT_ID id : progress->ids)
        EXPECT_EQ(YOSMakeEventId(type, 8, 0), id);
    // The receiver gathers across calls, so the save's steps must go before the load's are
    // counted.
    progress->steps.clear();
    ASSERT_EQ(YOM_SERIALIZER_OK, Load(Path("p.ink"), nullptr, progress));
    EXPECT_EQ(5u, progress->steps.size());
    EXPECT_EQ("1 5/5 80", progress->steps.back());

    const std::string old = yoreltest::ReadFile(Path("p.ink"));
    YDKPtr<YOMDocument> other = inktest::SmallLesson(Factory(), 2);
    YDKPtr<YOMObject> more;
    // Cancels in the middle, at page 3 of 5, when earlier pages have already been reported. The
    // setting stays in force for the load at the end, which must answer the same code.
    progress->cancelAt = 3;
    EXPECT_EQ(YOM_SERIALIZER_CANCELLED, Save(lesson, Path("p.ink"), progress));
    EXPECT_EQ(old, yoreltest::ReadFile(Path("p.ink")));
    EXPECT_TRUE(inktest::Temporaries(m_dir).empty());
    EXPECT_EQ(YOM_SERIALIZER_CANCELLED, Load(Path("p.ink"), nullptr, progress));
}

TEST_F(InkSerializerTest, AFullDiskLeavesTheOldFileAndNoTemporaryFile)
{
    YDKPtr<YOMDocument> small = inktest::SmallLesson(Factory(), 1);
    // Must come out larger than the 64 KiB limit set below; a file that fitted would be saved and
    // the test would fail.
    YDKPtr<YOMDocument> big = inktest::SmallLesson(Factory(), 2000);
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(small, Path("full.ink")));
    const std::string old = yoreltest::ReadFile(Path("full.ink"));
    // A limit on file size plays the full disk: writes beyond it fail. The old limit is kept
    // because it holds for the whole process and has to be put back for the tests that follow.
    struct rlimit saved = {};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    // Passing the limit raises SIGXFSZ, which by default ends the process. It has to be ignored
    // before the limit is set, so that the write returns an error instead.
    void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered; with the hard limit untouched, the process may raise it
    // again without special rights.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
    // The code is kept and checked only after limit and signal are restored, so a failed check
    // cannot leave them changed.
    const uint32_t code = Save(big, Path("full.ink"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(YOM_SERIALIZER_FAILED, code);
    EXPECT_EQ(old, yoreltest::ReadFile(Path("full.ink")));
    EXPECT_TRUE(inktest::Temporaries(m_dir).empty());
}

TEST_F(InkSerializerTest, AReadOnlyFolderLeavesTheOldFile)
{
    YDKPtr<YOMDocument> lesson = inktest::SmallLesson(Factory(), 2);
    YDKPtr<YOMDocument> other = inktest::SmallLesson(Factory(), 5);
    const std::string folder = m_dir + "/locked";
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, folder + "/lesson.ink"));
    const std::string old = yoreltest::ReadFile(folder + "/lesson.ink");
    // Without write permission on the folder no file can be created or renamed in it, whatever the
    // mode of the lesson file itself.
    ASSERT_EQ(0, ::chmod(folder.c_str(), 0555));
    // The child may run as another user, who must be able to pass through this folder to reach the
    // locked one.
    ASSERT_EQ(0, ::chmod(m_dir.c_str(), 0755));
    // The superuser writes into any folder: a forked copy saves as nobody.
    const pid_t child = ::fork();
    // The child leaves through _exit in every case, so it neither runs the test framework's
    // remaining code nor the exit handlers and destructors that belong to the parent. The save's
    // code travels back as the exit status.
    if (child == 0)
    {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group. Status 100 marks a failed switch, so it is not taken for a result of the save.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        ::_exit(int(Save(other, folder + "/lesson.ink")));
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ::chmod(folder.c_str(), 0700);
    // The exit status has a meaning only if the child ended by itself; a crash in the save would
    // show here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(int(YOM_SERIALIZER_FAILED), WEXITSTATUS(status));
    EXPECT_TRUE(old == yoreltest::ReadFile(folder + "/lesson.ink"));
    EXPECT_TRUE(inktest::Temporaries(folder).empty());
}

TEST_F(InkSerializerTest, ALinkStaysALinkAndTheModeStays)
{
    YDKPtr<YOMDocument> lesson = inktest::SmallLesson(Factory(), 2);
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, Path("target.ink")));
    // The save goes through the link made next, and the mode set here must still be on the target
    // afterwards, though its contents are replaced.
    ASSERT_EQ(0, ::chmod(Path("target.ink").c_str(), 0640));
    ASSERT_EQ(0, ::symlink("target.ink", Path("link.ink").c_str()));
    YDKPtr<YOMDocument> other = inktest::SmallLesson(Factory(), 5);
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(other, Path("link.ink")));
    struct stat info = {};
    // lstat looks at the link itself, where stat would follow it and report the target. Renaming a
    // new file onto the link's own path would have left a regular file here.
    ASSERT_EQ(0, ::lstat(Path("link.ink").c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(0640u, yoreltest::ModeOf(Path("target.ink")));
    YDKPtr<YOMDocument> loaded;
    ASSERT_EQ(YOM_SERIALIZER_OK, Load(Path("target.ink"), &loaded));
    EXPECT_EQ(0, other->Compare(loaded));
    // A save into a file that is no regular file fails before writing.
    EXPECT_EQ(YOM_SERIALIZER_FAILED, Save(other, m_dir));
}

TEST_F(InkSerializerTest, StaleTemporaryFilesOfDeadProcessesAreRemoved)
{
    // Far above any process number of this system: no such process runs.
    const std::string stale = Path(".stale.ink.999999999.0123456789abcdef.tmp");
    // The parent process stands for a live owner: it is running during the test and is not the
    // process that saves.
    const std::string mine = Path(".stale.ink." + std::to_string(::getppid()) + ".0123456789abcdef.tmp");
    // Its process is as dead as that of the stale file, so only the lesson's name in front can
    // keep it from being removed.
    const std::string unrelated = Path(".other.ink.999999999.0123456789abcdef.tmp");
    for (const std::string& file : {stale, mine, unrelated})
        yoreltest::WriteFile(file, "x");
    YDKPtr<YOMDocument> lesson = inktest::SmallLesson(Factory(), 1);
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, Path("stale.ink")));
    // A non-zero answer from access means that the file is gone.
    EXPECT_NE(0, ::access(stale.c_str(), F_OK));
    EXPECT_EQ(0, ::access(mine.c_str(), F_OK)) << "a live process's file stays";
    EXPECT_EQ(0, ::access(unrelated.c_str(), F_OK)) << "another lesson's file stays";
}

TEST_F(InkSerializerTest, TheLocaleDoesNotChangeTheBytes)
{
    YDKPtr<YOMDocument> lesson = inktest::RichLesson(Factory());
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, Path("c.ink")));
    // The German locale is built in the test's own folder, since the system may not have it
    // installed. LOCPATH makes the C library look there, so it must be set before setlocale is
    // called.
    const std::string locales = m_dir + "/locales";
    const std::string command = "localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 >/dev/null 2>&1";
    ::mkdir(locales.c_str(), 0755);
    ASSERT_EQ(0, std::system(command.c_str()));
    ::setenv("LOCPATH", locales.c_str(), 1);
    // Copied into a string, because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string before = ::setlocale(LC_ALL, nullptr);
    ASSERT_NE(nullptr, ::setlocale(LC_ALL, "de_DE.UTF-8"));
    char number[16];
    // Proof that the locale really took hold: with a decimal comma 1.5 prints as "1,5". Without
    // it, the test could pass under the old locale and show nothing.
    std::snprintf(number, sizeof(number), "%g", 1.5);
    // Saving and loading both run under the German locale, and the file loaded was written before
    // the switch. The codes are checked after the old locale is back, so that a failed check does
    // not leave the process in German.
    const uint32_t saved = Save(lesson, Path("de.ink"));
    YDKPtr<YOMDocument> loaded;
    const uint32_t read = Load(Path("c.ink"), &loaded);
    ::setlocale(LC_ALL, before.c_str());
    ::unsetenv("LOCPATH");
    EXPECT_STREQ("1,5", number) << "the German locale is in force";
    ASSERT_EQ(YOM_SERIALIZER_OK, saved);
    ASSERT_EQ(YOM_SERIALIZER_OK, read);
    EXPECT_EQ(0, Saved(lesson)->Compare(loaded));
    // Entry by entry: each entry also carries the time of its save.
    EXPECT_TRUE(inktest::ReadEntries(Path("c.ink")) == inktest::ReadEntries(Path("de.ink")));
}

TEST_F(InkSerializerTest, OtherToolsReadTheLessonAndItsRezippedCopyLoads)
{
    YDKPtr<YOMDocument> lesson = inktest::RichLesson(Factory());
    ASSERT_EQ(YOM_SERIALIZER_OK, Save(lesson, Path("tools.ink")));
    EXPECT_EQ(0, std::system(("unzip -tq " + Path("tools.ink") + " >/dev/null").c_str()));
    const std::string script = m_dir + "/check.py";
    // The script first checks what a foreign reader sees, then writes the entries again in reverse
    // order and all deflated. The copy thus has mimetype last and its points and images
    // compressed, and the loader must accept it all the same. A failed assert ends Python with a
    // non-zero status, which the call below notices.
    yoreltest::WriteFile(script, R"(import datetime, sys, zipfile, xml.etree.ElementTree as ET
source, target = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(source) as z:
    infos = z.infolist()
    for i in infos:
        # A real date, the local time of the save (DOS times count in 2 s steps).
        stamp = datetime.datetime(*i.date_time)
        assert abs((stamp - datetime.datetime.now()).total_seconds()) < 60, (i.filename, i.date_time)
    assert infos[0].filename == "mimetype", infos[0].filename
    assert infos[0].compress_type == zipfile.ZIP_STORED
    assert z.read("mimetype") == b"application/x-yorel-ink"
    entries = [(i.filename, z.read(i.filename)) for i in infos]
for name, data in entries:
    if name.endswith(".xml"):
        ET.fromstring(data)
    if name.endswith(".bin") or name.endswith(".png"):
        assert z.getinfo(name).compress_type == zipfile.ZIP_STORED, name
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as out:
    for name, data in reversed(entries):
        out.writestr(name, data)
print("ok")
)");
    EXPECT_EQ(0, std::system(("python3 " + script + " " + Path("tools.ink") + " " + Path("python.ink")).c_str()));
    YDKPtr<YOMDocument> loaded;
    ASSERT_EQ(YOM_SERIALIZER_OK, Load(Path("python.ink"), &loaded));
    EXPECT_EQ(0, Saved(lesson)->Compare(loaded));
}
} // namespace

namespace
{
// The fuzz target's seeds, written by Python's zipfile by hand.
TEST_F(InkSerializerTest, LessonsWrittenByOtherToolsLoadOrAnswerTheirCodes)
{
    // The codes are those of the damage table above: 0 loads, 4 is refused as damaged, 5 asks for
    // a newer reader.
    const std::pair<const char*, uint32_t> seeds[] = {
        {"lesson.ink", 0}, {"docmeta.ink", 0}, {"newer.ink", 5}, {"unknown.ink", 4}, {"slice.ink", 4},
        {"cut.ink", 4},    {"image.ink", 4},   {"text.ink", 4},   {"facets.ink", 0},
    };
    for (const auto& seed : seeds)
        EXPECT_EQ(seed.second, Load(std::string(INK_CORPUS_DIR) + "/" + seed.first)) << seed.first;
    YDKPtr<YOMDocument> loaded;
    ASSERT_EQ(YOM_SERIALIZER_OK, Load(std::string(INK_CORPUS_DIR) + "/lesson.ink", &loaded));
    YDKPtr<YOMPage> page;
    ASSERT_TRUE(loaded->GetPage(0, &page));
    YDKPtr<YOMObject> layer = Child(page, 0);
    // From here on the expected values repeat what the seed lesson.ink holds, so seed and test
    // have to change together.
    ASSERT_EQ(3u, layer->GetChildCount());
    YDKPtr<YOMObject> stroke = Child(layer, 0);
    ASSERT_EQ(3u, stroke->GetPointCount());
    EXPECT_EQ(5.5f, stroke->GetPoints()[2].x);
    // Checked before use, since a null pointer here would crash the test at the next line instead
    // of failing it.
    ASSERT_NE(nullptr, stroke->GetTimes());
    EXPECT_EQ(30u, stroke->GetTimes()[2]);
    YDKPtr<YOSList> keys;
    ASSERT_TRUE(Child(layer, 1)->GetMetadataKeys(&keys));
    EXPECT_EQ(5u, keys->GetCount());
    YDKPtr<YOSString> text;
    ASSERT_TRUE(Child(Child(layer, 2), 0)->GetText(&text));
    // The text comes back as its RTF source, with a single backslash, and not as the plain words.
    EXPECT_STREQ(L"{\\rtf1 hi}", text->GetBuffer());
}
} // namespace
