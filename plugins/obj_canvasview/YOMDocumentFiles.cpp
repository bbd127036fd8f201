/*
 * Loads and saves document files through a serializer picked by file extension, converting file
 * links on the way: absolute in memory, relative to the target folder on disk. A load can also run
 * ahead on its own thread: one shared slot holds the latest such read under a mutex, a caller
 * takes it by path, then finishes it, which joins the thread and checks that the file is
 * unchanged. Saving rewrites a lone document in place under its lock and restores it afterwards,
 * or falls back to a rewritten copy. Working folders get random names and become the file system's
 * current folder.
 */
#include "YOMDocumentFiles.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMHyperlinks.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "yom/YOMObjectModel.h"

namespace
{
const wchar_t kNativeExtension[] = L"ink";
// Also the answer for a null path or out pointer, or when no object list can be created, so it
// does not always mean that the extension was unknown.
constexpr uint32_t kNoSerializer = 1;
constexpr int kSubfolderAttempts = 100;

wchar_t PathSeparator()
{
    return !g_oSystem.IsNull() ? g_oSystem->GetPathSeparator() : L'/';
}
} // namespace

std::wstring YOMFileExtension(const wchar_t* path)
{
    YDKPtr<YOSFileSystem> fileSystem;
    YDKPtr<YOSString> extension;
    // Any failing step gives an empty string, so callers can compare the result without a check of
    // their own; a null path simply matches no extension.
    if (path == nullptr || g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&fileSystem) || fileSystem.IsNull() ||
        !fileSystem->SplitPath(path, &extension) || extension.IsNull())
        return std::wstring();
    return std::wstring(extension->GetBuffer(), extension->GetLength());
}

namespace
{
YDKString Split(const wchar_t* path, bool folder)
{
    const std::wstring text = path != nullptr ? path : L"";
    // With '/' as separator, "/data/a.ink" is cut at index 5: the folder is "/data", without its
    // trailing separator, and the file name is "a.ink".
    const size_t cut = text.rfind(PathSeparator());
    if (cut == std::wstring::npos)
        return YDKString(L"");
    return YDKString((folder ? text.substr(0, cut) : text.substr(cut + 1)).c_str());
}

// Holds a document's lock and quiets the restoring of its links.
class DocumentHold
{
public:
    explicit DocumentHold(YOMDocument* document) : m_pDocument(document)
    {
        if (m_pDocument != nullptr)
            m_pDocument->Lock();
    }
    ~DocumentHold()
    {
        if (m_pDocument != nullptr)
            m_pDocument->Unlock();
    }
    // A copy would unlock the same document a second time when destroyed.
    DocumentHold(const DocumentHold&) = delete;
    DocumentHold& operator=(const DocumentHold&) = delete;

private:
    YOMDocument* m_pDocument;
};

// Puts back what each rewritten link held, with its own flags, outside the
// history: the document reads as before the save.
void RestoreLinks(YOMDocument* document, std::vector<YOMLinkChange>& changes)
{
    // Undoes the list backwards, so if an object was rewritten more than once, its oldest value is
    // written last and stays. One failed restore is logged and the rest still run, so
    // EndRemoteChange is reached in either case.
    if (changes.empty())
        return;
    document->BeginRemoteChange();
    for (auto change = changes.rbegin(); change != changes.rend(); ++change)
        if (!change->object->SetMetadata(YOM_KEY_HYPERLINK, change->value, change->flags))
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"A hyperlink of object %u could not be restored after the save",
                    change->object->GetId());
    document->EndRemoteChange();
}
} // namespace

YDKPtr<YOMSerializerManager> YOMFindSerializerManager()
{
    if (!YOMGlobals().serializerManager.IsNull())
        return YOMGlobals().serializerManager;
    YDKPtr<YOMSerializerManager> fromRoot;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YOMSerializerManager, fromRoot.Receive());
    return fromRoot;
}

YDKString GetFolderOfPath(const wchar_t* path)
{
    return Split(path, true);
}

YDKString GetFileNameOfPath(const wchar_t* path)
{
    return Split(path, false);
}

uint32_t LoadDocumentFile(const wchar_t* path, const wchar_t* password, YOMProgressReceiver* listener,
                          YOMObject** out)
{
    // Cleared before any check, so every failing return leaves the caller with null rather than an
    // old pointer.
    if (out != nullptr)
        *out = nullptr;
    YDKPtr<YOMSerializerManager> manager = YOMFindSerializerManager();
    if (manager.IsNull() || path == nullptr || out == nullptr)
        return kNoSerializer;
    YDKPtr<YOMSerializer> serializer;
    const std::wstring extension = YOMFileExtension(path);
    if (!manager->FindSerializer(extension.c_str(), &serializer) || serializer.IsNull() ||
        (serializer->GetFlags(YOM_SERIALIZER_READ) & YOM_OBJECT_DOCUMENT) == 0)
    {
        // What was found, if anything, cannot read documents; it is let go before the same pointer
        // receives the native serializer.
        serializer.Release();
        manager->FindSerializer(kNativeExtension, &serializer);
    }
    if (serializer.IsNull())
        return kNoSerializer;
    YDKPtr<YOSList> objects;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&objects) || objects.IsNull())
        return kNoSerializer;
    // A reader of protected files takes the password as the load's value.
    YDKPtr<YOSString> secret;
    if (password != nullptr && *password != 0)
        g_oObjectFactory->CreateString(password, &secret);
    const uint32_t code = serializer->Load(objects, path, secret.Get(), listener, 1);
    YOSInterface* head = nullptr;
    YDKPtr<YOMObject> document;
    // An empty list or a head that is no YOMObject leaves the document null, yet the serializer's
    // code is still returned. Callers therefore have to look at both, as LoadNativeDocument does.
    if (!objects->IsEmpty() && objects->GetHead(&head) && head != nullptr)
        head->QueryInterface(IID_YOMObject, document.Receive());
    if (!document.IsNull())
        MakeFileLinksAbsolute(document, GetFolderOfPath(path).GetBuffer());
    *out = document.Detach();
    return code;
}

struct YOMLoadAhead
{
    std::wstring path;
    // The file as it was before the read; the answer is used only if the
    // file is the same when the open takes it.
    struct stat before = {};
    bool existed = false;
    uint32_t code = 0;
    YDKPtr<YOMObject> document;
    std::thread thread;

    // The thread writes into this object through a plain pointer, so it must end before the
    // members are destroyed. Letting go of the last reference can thus block for the rest of a
    // read.
    ~YOMLoadAhead()
    {
        if (thread.joinable())
            thread.join();
    }
};

namespace
{
// Guards the slot below, not the fields of the read in it: code and document are written by the
// thread without a lock and may be read only after the join.
std::mutex s_aheadLock;
std::shared_ptr<YOMLoadAhead> s_ahead;

bool StatOf(const std::wstring& path, struct stat* info)
{
    return ::stat(YDKToUTF8(path.c_str()).c_str(), info) == 0;
}

// Device and inode notice a file replaced under the same name, size and times one edited in place.
// The change time also catches an edit whose modification time was set back.
bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}
} // namespace

void YOMStartLoadAhead(const wchar_t* path)
{
    if (path == nullptr || *path == 0)
        return;
    auto ahead = std::make_shared<YOMLoadAhead>();
    ahead->path = path;
    // Taken before the thread starts, so a write during the read shows up as a difference later.
    ahead->existed = StatOf(ahead->path, &ahead->before);
    YOMLoadAhead* state = ahead.get();
    try
    {
        // Captures a plain pointer, not the shared one: a thread owning its own state could be the
        // last to release it and would then try to join itself. If the thread cannot start, the
        // new state is dropped and an earlier read keeps its place.
        ahead->thread = std::thread([state] {
            state->code = LoadDocumentFile(state->path.c_str(), nullptr, nullptr, &state->document);
        });
    }
    catch (const std::system_error&)
    {
        return;
    }
    // An earlier read is joined once the lock is let go.
    std::shared_ptr<YOMLoadAhead> previous;
    {
        std::lock_guard<std::mutex> guard(s_aheadLock);
        previous = std::move(s_ahead);
        s_ahead = std::move(ahead);
    }
}

std::shared_ptr<YOMLoadAhead> YOMTakeLoadAhead(const std::wstring& path)
{
    std::lock_guard<std::mutex> guard(s_aheadLock);
    // Paths are compared as text, so another spelling of the same file does not match, and the
    // waiting read stays in the slot.
    if (s_ahead == nullptr || s_ahead->path != path)
        return nullptr;
    // Moving empties the slot, so a second take of the same path gets null.
    return std::move(s_ahead);
}

bool YOMFinishLoadAhead(YOMLoadAhead& ahead, uint32_t* code, YOMObject** out)
{
    // The join comes first: it makes the thread's results visible here, and the file is then
    // examined after the whole read, not in the middle of it.
    if (ahead.thread.joinable())
        ahead.thread.join();
    struct stat now = {};
    const bool exists = StatOf(ahead.path, &now);
    // A file missing both before and after counts as unchanged, and the read's code is passed on.
    // On false, code and out are left untouched and the document stays with the read.
    if (exists != ahead.existed || (exists && !SameFile(ahead.before, now)))
        return false;
    *code = ahead.code;
    *out = ahead.document.Detach();
    return true;
}

void YOMDropLoadAhead()
{
    // Declared before the guard, so it is destroyed after the mutex is released; the wait for the
    // thread then does not block other users of the slot.
    std::shared_ptr<YOMLoadAhead> dropped;
    std::lock_guard<std::mutex> guard(s_aheadLock);
    dropped = std::move(s_ahead);
}

bool LoadNativeDocument(const wchar_t* path, YOMObject** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (YOMFileExtension(path) != kNativeExtension)
        return false;
    YDKPtr<YOMObject> document;
    if (LoadDocumentFile(path, nullptr, nullptr, &document) != 0 || document.IsNull())
        return false;
    *out = document.Detach();
    return true;
}

uint32_t SaveDocumentToPath(YOMSerializer* serializer, YOSList* objects, const wchar_t* path, float option1,
                            float option2, YOSInterface* option3, YOMProgressReceiver* listener)
{
    if (serializer == nullptr)
        return YOM_SERIALIZER_FAILED;
    YOSInterface* head = nullptr;
    YDKPtr<YOMObject> first;
    if (objects != nullptr && objects->GetCount() == 1 && objects->GetHead(&head) && head != nullptr)
        head->QueryInterface(IID_YOMObject, first.Receive());
    YDKPtr<YOMDocument> document;
    // Several objects, an empty list or a single object of another type are saved as they are,
    // without link changes.
    if (first.IsNull() || first->GetType() != YOM_OBJECT_DOCUMENT ||
        !first->QueryInterface(IID_YOMDocument, document.Receive()) || document.IsNull())
        return serializer->Save(objects, path, option1, option2, option3, listener, 1);

    // Other threads must never see the relative form: the lock stays held
    // from the first rewrite until every link is back.
    const YDKString folder = GetFolderOfPath(path);
    {
        DocumentHold hold(document);
        std::vector<YOMLinkChange> changes;
        const bool rewritten = ConvertFileLinksInTree(document, folder.GetBuffer(), true, &changes);
        if (rewritten)
        {
            const uint32_t result = serializer->Save(objects, path, option1, option2, option3, listener, 1);
            RestoreLinks(document, changes);
            return result;
        }
        // A failed conversion may have changed some links before it stopped; these are put back
        // before the lock is released and the copy is tried.
        RestoreLinks(document, changes);
    }
    // A read-only snapshot (what the background saves hand over): its links
    // are rewritten in a changeable copy with the same ids, so page links by
    // id still name their pages in the file.
    YDKPtr<YOMDocument> copy;
    YDKPtr<YOSList> copies;
    bool copied = document->CopyForSave(&copy) && !copy.IsNull() && !g_oObjectFactory.IsNull() &&
                  g_oObjectFactory->CreateList(&copies) && !copies.IsNull();
    if (copied)
    {
        copy->BeginRemoteChange();
        // No change list is asked for: the copy is discarded after the save, so nothing has to be
        // restored.
        copied = ConvertFileLinksInTree(copy, folder.GetBuffer(), true);
        copy->EndRemoteChange();
    }
    if (!copied)
    {
        // Absolute links still lead to their files; better than no file.
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The document's links could not be made relative; saved as they are");
        return serializer->Save(objects, path, option1, option2, option3, listener, 1);
    }
    copies->AddTail(static_cast<YOMObject*>(copy.Get()));
    return serializer->Save(copies, path, option1, option2, option3, listener, 1);
}

bool CreateUniqueSubfolder(YOSFileSystem* fileSystem, YDKString* out)
{
    static const wchar_t kDigits[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (fileSystem == nullptr || out == nullptr)
        return false;
    for (int attempt = 0; attempt < kSubfolderAttempts; ++attempt)
    {
        uint8_t bytes[8];
        if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
            return false;
        std::wstring name;
        // 252 is the largest multiple of 36 below 256; larger bytes would
        // favour the first characters, so they are drawn again.
        for (uint8_t& byte : bytes)
        {
            // For example, byte 251 gives 251 % 36 = 35, the letter Z, while 252 would give 0
            // again and is redrawn. Each name has 8 such characters.
            while (byte >= 252)
                if (getrandom(&byte, 1, 0) != 1)
                    return false;
            name += kDigits[byte % 36];
        }
        YDKPtr<YOSString> full;
        if (!fileSystem->GetFullPath(name.c_str(), &full) || full.IsNull())
            return false;
        // mkdir refuses a name that exists; the service's CreateDirectory
        // would take it as made.
        if (::mkdir(YDKToUTF8(full->GetBuffer()).c_str(), 0755) != 0)
        {
            // Only a name already taken leads to another attempt; any other error would likely
            // meet the next name too, so it ends the search.
            if (errno == EEXIST)
                continue;
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"A working folder could not be made in %ls (%d)", full->GetBuffer(),
                    errno);
            return false;
        }
        // Entered by its bare name, relative to the folder that was current until now. The caller
        // also receives just this name, not the full path.
        if (!fileSystem->SetCurrentDirectory(name.c_str()))
            return false;
        *out = YDKString(name.c_str());
        return true;
    }
    return false;
}
