// Document files: paths taken apart, loading through the serializer of the
// extension with file links made absolute, saving with them written
// relative while the document stays as it was, also to other threads, and
// working folders with random names.
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <regex>
#include <set>
#include <thread>

#include "DocumentTestSupport.h"
#include "YDKServices.h"
#include "YOMDocumentFiles.h"
#include "YOMHyperlinks.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "YorelCounted.h"

namespace
{
using doctest::DocumentTest;
using DocumentPaths = DocumentTest;

// A serializer of an extension that reads (0x800 when `documents`) or only
// writes, answering `code` and running `onSave` inside Save.
class FakeSerializer final : public yoreldouble::Counted<YOMSerializer>
{
public:
    // The same code answers both Load and Save. The tests pass 0 for success and
    // YOM_SERIALIZER_FAILED for a save that has to fail.
    FakeSerializer(const wchar_t* extension, uint32_t readFlags, uint32_t code)
        : m_extension(extension), m_nReadFlags(readFlags), m_nCode(code)
    {
    }
    const wchar_t* GetExtension() override { return m_extension.c_str(); }
    const wchar_t* GetDescription() override { return L"fake"; }
    uint32_t GetCapabilities() override { return YOM_SERIALIZER_READ | YOM_SERIALIZER_WRITE; }
    // The write side reports YOM_OBJECT_DOCUMENT whatever the constructor was given. The read side
    // varies, so a test can register an extension whose serializer does not load documents.
    uint32_t GetFlags(uint32_t direction) override
    {
        return direction == YOM_SERIALIZER_READ ? m_nReadFlags : YOM_OBJECT_DOCUMENT;
    }
    // Leaves the list as it was, so with code 0 it plays a load that succeeds without yielding an
    // object. The call is counted whatever the code is.
    uint32_t Load(YOSList*, const wchar_t*, YOSInterface*, YOMProgressReceiver*, uint32_t) override
    {
        ++loads;
        return m_nCode;
    }
    // Writes no file. The callback runs before the code is returned, so it sees the objects in the
    // state they have in the middle of SaveDocumentToPath.
    uint32_t Save(YOSList* objects, const wchar_t*, float, float, YOSInterface*, YOMProgressReceiver*,
                  uint32_t) override
    {
        // Calling an empty std::function throws, and a test may leave the callback unset.
        if (onSave)
            onSave(objects);
        return m_nCode;
    }

    // The tests set lambdas here that capture their locals by reference, so Save must not run once
    // those locals are gone.
    std::function<void(YOSList*)> onSave;
    int loads = 0;

private:
    std::wstring m_extension;
    uint32_t m_nReadFlags;
    uint32_t m_nCode;
};

TEST_F(DocumentPaths, PathsSplitIntoFolderAndFileName)
{
    // The split happens at the last slash. Without any slash both parts come back empty, so
    // "doc.ink" alone yields no file name either, while "/doc.ink" yields the name with an empty
    // folder.
    const struct
    {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
    } cases[] = {
        {L"/home/u/doc.ink", L"/home/u", L"doc.ink"},
        {L"doc.ink", L"", L""},
        {L"/doc.ink", L"", L"doc.ink"},
        {L"/home/u/", L"/home/u", L""},
        {L"", L"", L""},
    };
    for (const auto& c : cases)
    {
        // Names the path in a failure message, since all cases share the two expectations below.
        SCOPED_TRACE(YDKToUTF8(c.path));
        EXPECT_EQ(std::wstring(c.folder), std::wstring(GetFolderOfPath(c.path).GetBuffer()));
        EXPECT_EQ(std::wstring(c.name), std::wstring(GetFileNameOfPath(c.path).GetBuffer()));
    }
}

// Adds a folder to save into and a document whose links lie at different distances from it, so
// that one save exercises the relative, the parent and the untouched form.
class DocumentFiles : public DocumentTest
{
protected:
    // The installation belongs to the base class and therefore exists before m_folder is built
    // from its directory.
    DocumentFiles() : m_folder(YDKFromUTF8(m_installation.Dir().c_str()) + L"/lessons")
    {
        ::mkdir(YDKToUTF8(m_folder.c_str()).c_str(), 0755);
    }
    // A document with a link near the folder, one far from it, one in a
    // group and a page link.
    YDKPtr<YOMDocument> Linked()
    {
        near = Rect((L"file://" + m_folder + L"/media/a.png").c_str());
        far = Rect(L"file:///etc/b.png");
        YDKPtr<YOMObject> inGroup = Rect((L"file://" + Top() + L"/pics/c.png").c_str());
        YDKPtr<YOMObject> page = Rect(L"page://1");
        return Document({Page({near.Get(), far.Get(), Group({inGroup.Get()}).Get(), page.Get()}).Get(), Page().Get()});
    }
    std::wstring Top() { return YDKFromUTF8(m_installation.Dir().c_str()); }
    // Looks the serializer up anew on each call, so it depends on "ink" still being registered.
    YDKPtr<YOMSerializer> Native()
    {
        YDKPtr<YOMSerializer> ink;
        YOMGlobals().serializerManager->FindSerializer(L"ink", &ink);
        return ink;
    }
    // Every hyperlink of the document's first page, in tree order.
    static std::vector<std::wstring> Links(YOMObject* object)
    {
        std::vector<std::wstring> links;
        YDKString link;
        // An object's own link goes in before those of its children, which gives the fixed order
        // that the expected lists rely on.
        if (YOMGetHyperlink(object, &link))
            links.push_back(link.GetBuffer());
        for (uint32_t i = 0; i < object->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            object->GetChild(i, &child);
            for (const std::wstring& inner : Links(child))
                links.push_back(inner);
        }
        return links;
    }

    // The links of Linked() as the native file at `path` holds them.
    void ExpectRelativeLinksIn(const std::wstring& path)
    {
        // Reads through the serializer itself, because LoadDocumentFile would make the links
        // absolute and hide what the file holds.
        YDKPtr<YOSList> read = List({});
        ASSERT_EQ(0u, Native()->Load(read, path.c_str(), nullptr, nullptr, 1));
        YOSInterface* head = nullptr;
        read->GetHead(&head);
        YDKPtr<YOMObject> written;
        ASSERT_TRUE(head->QueryInterface(IID_YOMObject, written.Receive()));
        EXPECT_EQ((std::vector<std::wstring>{L"file://./media/a.png", L"file:///etc/b.png", L"file://../pics/c.png",
                                             L"page://1"}),
                  Links(written));
    }

    std::wstring m_folder;
    YDKPtr<YOMObject> near, far;
};

TEST_F(DocumentFiles, SaveWritesRelativeLinksAndLoadMakesThemAbsolute)
{
    YDKPtr<YOMDocument> document = Linked();
    YDKPtr<YOSObject> before;
    // The clone is the reference for the state before the save; Compare answers 0 when nothing
    // differs.
    document->Clone(&before);
    const std::wstring path = m_folder + L"/doc.ink";

    ASSERT_EQ(0u, SaveDocumentToPath(Native(), List({document.Get()}), path.c_str(), 0, 0, nullptr, nullptr));
    EXPECT_EQ(0, before->Compare(document));
    // The links are changed and put back during the save, yet that must leave neither an undo step
    // nor a modified mark.
    EXPECT_FALSE(document->CanUndo());
    EXPECT_FALSE(document->IsModified());

    // The file holds the relative form.
    ExpectRelativeLinksIn(path);

    // Loading turns them absolute against the file's folder.
    YDKPtr<YOMObject> loaded;
    ASSERT_EQ(0u, LoadDocumentFile(path.c_str(), L"password", nullptr, &loaded));
    ASSERT_FALSE(loaded.IsNull());
    EXPECT_EQ((std::vector<std::wstring>{L"file://" + m_folder + L"/media/a.png", L"file:///etc/b.png",
                                         L"file://" + Top() + L"/pics/c.png", L"page://1"}),
              Links(loaded));
    YDKPtr<YOMObject> native;
    EXPECT_TRUE(LoadNativeDocument(path.c_str(), &native));
    EXPECT_FALSE(native.IsNull());
}

// The save takes the lock, makes the links relative and calls the serializer, which starts a
// reader and fails. The reader gets the lock once the save has restored the links, so it must find
// the absolute ones.
TEST_F(DocumentFiles, FailedSaveRestoresAndOtherThreadsNeverSeeRelativeLinks)
{
    YDKPtr<YOMDocument> document = Linked();
    YDKPtr<YOSObject> before;
    document->Clone(&before);
    // What the serializer sees, and what a second thread reads once it gets
    // the lock the save holds.
    std::vector<std::wstring> seenBySave;
    std::vector<std::wstring> seenByReader;
    // Atomic because the reader sets it while the saving thread polls it.
    std::atomic<bool> readerWaiting{false};
    // Declared outside the callback so that it outlives it. Joining inside the callback would
    // deadlock, as the reader waits for the lock that the save still holds.
    std::thread reader;
    YDKPtr<FakeSerializer> failing;
    failing.Attach(new FakeSerializer(L"ink", YOM_OBJECT_DOCUMENT, YOM_SERIALIZER_FAILED));
    failing->onSave = [&](YOSList*) {
        seenBySave = Links(document);
        reader = std::thread([&] {
            // Set before Lock, so it tells that the reader has started, not that it is already
            // blocked.
            readerWaiting = true;
            document->Lock();
            seenByReader = Links(document);
            document->Unlock();
        });
        ASSERT_TRUE(yoreltest::WaitFor([&] { return readerWaiting.load(); }));
        // Gives the reader a chance to run into the lock; it must wait.
        YDKSleep(100);
        // The reader fills this under the lock, so any entry here would mean that it got in during
        // the save.
        EXPECT_TRUE(seenByReader.empty());
    };
    EXPECT_EQ(YOM_SERIALIZER_FAILED, SaveDocumentToPath(failing, List({document.Get()}),
                                                         (m_folder + L"/x.ink").c_str(), 0, 0, nullptr, nullptr));
    // The join must come before seenByReader is read, and a thread still joinable when destroyed
    // would end the program.
    reader.join();
    EXPECT_EQ(L"file://./media/a.png", seenBySave[0]);
    EXPECT_EQ(Links(document), seenByReader);
    EXPECT_EQ(L"file://" + m_folder + L"/media/a.png", seenByReader[0]);
    EXPECT_EQ(0, before->Compare(document));
    EXPECT_FALSE(document->CanUndo());
    EXPECT_FALSE(document->IsModified());
}

TEST_F(DocumentFiles, ASnapshotIsSavedWithRelativeLinksThroughACopyWithItsIds)
{
    YDKPtr<YOMDocument> document = Linked();
    YDKPtr<YOMDocument> snapshot;
    ASSERT_TRUE(document->Snapshot(&snapshot));
    YDKPtr<YOSObject> before;
    snapshot->Clone(&before);
    // Taken before the save, as the value that both the snapshot and its source document must
    // still show afterwards.
    const std::vector<std::wstring> absolute = Links(snapshot);
    const std::wstring path = m_folder + L"/snap.ink";

    ASSERT_EQ(0u, SaveDocumentToPath(Native(), List({snapshot.Get()}), path.c_str(), 0, 0, nullptr, nullptr));
    ExpectRelativeLinksIn(path);
    EXPECT_EQ(0, before->Compare(snapshot));
    EXPECT_EQ(absolute, Links(snapshot));
    EXPECT_EQ(absolute, Links(document));

    // What the serializer gets: another document with the snapshot's ids,
    // so that page links by id keep naming their pages.
    const auto ids = [](YOMObject* object) {
        // Collects the object's own id and those of its direct children, so for a document its
        // pages; deeper objects are not compared.
        std::vector<uint32_t> found{object->GetId()};
        for (uint32_t i = 0; i < object->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            object->GetChild(i, &child);
            found.push_back(child->GetId());
        }
        return found;
    };
    std::vector<std::wstring> seen;
    std::vector<uint32_t> seenIds;
    // Starts as true so that the expectation below fails if the callback is not reached.
    bool sameObject = true;
    YDKPtr<FakeSerializer> failing;
    failing.Attach(new FakeSerializer(L"ink", YOM_OBJECT_DOCUMENT, YOM_SERIALIZER_FAILED));
    failing->onSave = [&](YOSList* objects) {
        YOSInterface* item = nullptr;
        ASSERT_EQ(objects->GetCount(), 1u);
        objects->GetHead(&item);
        YDKPtr<YOMObject> saved;
        ASSERT_TRUE(item->QueryInterface(IID_YOMObject, saved.Receive()));
        // Both sides are brought to YOMObject pointers, so the comparison is about identity and
        // not about content.
        sameObject = saved.Get() == static_cast<YOMObject*>(snapshot.Get());
        seen = Links(saved);
        seenIds = ids(saved);
    };
    EXPECT_EQ(YOM_SERIALIZER_FAILED, SaveDocumentToPath(failing, List({snapshot.Get()}),
                                                         (m_folder + L"/y.ink").c_str(), 0, 0, nullptr, nullptr));
    EXPECT_FALSE(sameObject);
    // With at(), an empty list throws instead of being read out of bounds.
    EXPECT_EQ(L"file://./media/a.png", seen.at(0));
    EXPECT_EQ(ids(snapshot), seenIds);
    EXPECT_EQ(ids(document), seenIds);
    EXPECT_EQ(0, before->Compare(snapshot));
}

TEST_F(DocumentFiles, ListsOfOtherShapesAreSavedAsTheyAre)
{
    YDKPtr<YOMDocument> first = Linked();
    // Built from the same paths as the first document, so its links can stand for what the first
    // one's were before the save.
    YDKPtr<YOMDocument> second = Linked();
    std::vector<std::wstring> seen;
    YDKPtr<FakeSerializer> writer;
    writer.Attach(new FakeSerializer(L"ink", YOM_OBJECT_DOCUMENT, 0));
    writer->onSave = [&](YOSList*) { seen = Links(first); };
    EXPECT_EQ(0u, SaveDocumentToPath(writer, List({first.Get(), second.Get()}), (m_folder + L"/two.ink").c_str(), 0,
                                     0, nullptr, nullptr));
    // With two documents in the list, the serializer sees the first one's links still absolute.
    EXPECT_EQ(Links(second), seen);
    YDKPtr<YOMPage> page = Page({Rect(L"file:///etc/z").Get()});
    // A single page is passed through as well, and the serializer's 0 comes back.
    EXPECT_EQ(0u, SaveDocumentToPath(writer, List({page.Get()}), L"/p.ink", 0, 0, nullptr, nullptr));
    EXPECT_EQ(YOM_SERIALIZER_FAILED, SaveDocumentToPath(nullptr, List({page.Get()}), L"/p.ink", 0, 0, nullptr, nullptr));
}

TEST_F(DocumentFiles, LoadFallsBackToTheNativeSerializerAndReportsItsCode)
{
    YDKPtr<FakeSerializer> pdf, empty;
    // Read flags of 0 mean that it does not load documents, so a .pdf path must go to the native
    // serializer although the extension is registered.
    pdf.Attach(new FakeSerializer(L"pdf", 0, 0));
    empty.Attach(new FakeSerializer(L"emp", YOM_OBJECT_DOCUMENT, 0));
    YOMGlobals().serializerManager->AddSerializer(pdf);
    YOMGlobals().serializerManager->AddSerializer(empty);
    const std::wstring missing = m_folder + L"/none.pdf";
    // Asks the native serializer directly for its code on a missing file, so the test compares
    // with that code instead of a fixed number.
    const uint32_t native = Native()->Load(List({}), missing.c_str(), nullptr, nullptr, 1);
    ASSERT_NE(0u, native);

    YDKPtr<YOMObject> document;
    EXPECT_EQ(native, LoadDocumentFile(missing.c_str(), nullptr, nullptr, &document));
    EXPECT_TRUE(document.IsNull());
    EXPECT_EQ(0, pdf->loads);
    // An unknown extension and a file without one fall back the same way.
    EXPECT_EQ(native, LoadDocumentFile((m_folder + L"/none.xyz").c_str(), nullptr, nullptr, &document));
    EXPECT_EQ(native, LoadDocumentFile((m_folder + L"/none").c_str(), nullptr, nullptr, &document));
    // Success without objects: code 0, no document.
    EXPECT_EQ(0u, LoadDocumentFile((m_folder + L"/a.b.EMP").c_str(), nullptr, nullptr, &document));
    EXPECT_EQ(1, empty->loads);
    EXPECT_TRUE(document.IsNull());
    // Only .ink files are native documents.
    EXPECT_FALSE(LoadNativeDocument((m_folder + L"/a.emp").c_str(), &document));
    // The count is still 1, so the path was refused without asking the serializer for that
    // extension.
    EXPECT_EQ(1, empty->loads);
    // With "ink" removed there is nothing to fall back to, and the load answers 1 even though
    // "pdf" is still registered.
    YOMGlobals().serializerManager->RemoveSerializer(L"ink");
    EXPECT_EQ(1u, LoadDocumentFile((m_folder + L"/none.pdf").c_str(), nullptr, nullptr, &document));
    YOMGlobals().serializerManager.Release();
    if (!g_oRoot.IsNull())
    {
        EXPECT_EQ(1u, LoadDocumentFile((m_folder + L"/a.ink").c_str(), nullptr, nullptr, &document));
    }
}

TEST_F(DocumentFiles, UniqueSubfoldersAreNewAndNamedWithDigitsAndCapitals)
{
    YDKPtr<YOSFileSystem> fileSystem;
    ASSERT_TRUE(g_oSystem->GetFileSystem(&fileSystem));
    std::set<std::wstring> names;
    // regex_match needs the whole name to fit, so this also fixes the length at eight characters.
    const std::wregex form(L"[0-9A-Z]{8}");
    for (int i = 0; i < 40; ++i)
    {
        // Creating a subfolder also makes it the current one. Without this reset each round would
        // nest in the previous folder and the path expected below would not match.
        ASSERT_TRUE(fileSystem->SetCurrentDirectory(m_folder.c_str()));
        YDKString name;
        ASSERT_TRUE(CreateUniqueSubfolder(fileSystem, &name));
        const std::wstring text = name.GetBuffer();
        EXPECT_TRUE(std::regex_match(text, form)) << YDKToUTF8(text.c_str());
        // The insert reports false for a name that was already there, so a repeat within the 40
        // rounds fails.
        EXPECT_TRUE(names.insert(text).second);
        YDKPtr<YOSString> current;
        fileSystem->GetCurrentDirectory(&current);
        EXPECT_EQ(m_folder + L"/" + text, std::wstring(current->GetBuffer()));
    }
    // A folder that cannot be written gives false, and out stays as it was.
    const std::string locked = m_installation.Dir() + "/locked";
    ::mkdir(locked.c_str(), 0555);
    ASSERT_TRUE(fileSystem->SetCurrentDirectory(YDKFromUTF8(locked.c_str()).c_str()));
    YDKString untouched(L"kept");
    // Root may write despite mode 0555, so the refusal can be checked for other users only.
    if (::geteuid() != 0)
    {
        EXPECT_FALSE(CreateUniqueSubfolder(fileSystem, &untouched));
        EXPECT_EQ(L"kept", std::wstring(untouched.GetBuffer()));
    }
}
} // namespace
