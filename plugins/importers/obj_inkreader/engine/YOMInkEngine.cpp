/*
 * Locates and loads the engine library, keeps its addresses in g_oEngine and wraps the calls that
 * need buffers or streams. BindRecognitionEngine takes the path from GetRecognitionEnginePath,
 * then fills the table by walking two parallel lists, slots and names. A failure on the way goes
 * through UnbindRecognitionEngine, so the table ends up either complete or empty. Loading and
 * releasing objects check their table entry first and do nothing while the engine is not bound.
 */
#include "YOMInkEngine.h"

#include <vector>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YOSFileSystem.h"
#include "YOSIO.h"
#include "YOSResource.h"
#include "YOSObject.h"
#include "YOSSystem.h"

YOM_ENGINE_TABLE g_oEngine = {};

namespace
{
// The entry points in the order they are looked up.
void** const* EntrySlots()
{
    // Slot i receives the address of kEntryNames[i], so both lists must keep the same order; a
    // swap would compile and put an address behind the wrong function type. The casts let one loop
    // fill fields of different types.
    static void** const slots[] = {
        reinterpret_cast<void**>(&g_oEngine.voCreateEngine),    reinterpret_cast<void**>(&g_oEngine.voDestroyEngine),
        reinterpret_cast<void**>(&g_oEngine.voGetError),        reinterpret_cast<void**>(&g_oEngine.voSetError),
        reinterpret_cast<void**>(&g_oEngine.voGetInterface),    reinterpret_cast<void**>(&g_oEngine.voImplements),
        reinterpret_cast<void**>(&g_oEngine.voIsCompatible),    reinterpret_cast<void**>(&g_oEngine.voGetTypeProperty),
        reinterpret_cast<void**>(&g_oEngine.voSetTypeProperty), reinterpret_cast<void**>(&g_oEngine.voCreateObject),
        reinterpret_cast<void**>(&g_oEngine.voCreateObjectEx),  reinterpret_cast<void**>(&g_oEngine.voLoadObject),
        reinterpret_cast<void**>(&g_oEngine.voMakeObject),      reinterpret_cast<void**>(&g_oEngine.voStoreObject),
        reinterpret_cast<void**>(&g_oEngine.voAcquireObject),   reinterpret_cast<void**>(&g_oEngine.voReleaseObject),
        reinterpret_cast<void**>(&g_oEngine.voIsSame),          reinterpret_cast<void**>(&g_oEngine.voGetType),
        reinterpret_cast<void**>(&g_oEngine.voGetProperty),     reinterpret_cast<void**>(&g_oEngine.voSetProperty)};
    return slots;
}

// The assertion below counts this list alone, so a new entry point needs a name here, a slot at
// the same position above and a new count.
const char* const kEntryNames[] = {"voCreateEngine",    "voDestroyEngine",   "voGetError",      "voSetError",
                                   "voGetInterface",    "voImplements",      "voIsCompatible",  "voGetTypeProperty",
                                   "voSetTypeProperty", "voCreateObject",    "voCreateObjectEx", "voLoadObject",
                                   "voMakeObject",      "voStoreObject",     "voAcquireObject", "voReleaseObject",
                                   "voIsSame",          "voGetType",         "voGetProperty",   "voSetProperty"};
constexpr size_t kEntryCount = sizeof(kEntryNames) / sizeof(kEntryNames[0]);
static_assert(kEntryCount == 20, "the engine has 20 entry points");
} // namespace

std::wstring GetRecognitionEnginePath()
{
    // A file-system object of its own keeps its current folder to itself:
    // the process's working folder does not move.
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> folder;
    // The order matters: first the system folder, then the engine's folder relative to it. Any
    // step that fails gives an empty path.
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_SYSTEM) || !files->SetCurrentDirectory(kEngineFolderName) ||
        !files->GetCurrentDirectory(&folder) || folder.IsNull() || folder->GetBuffer() == nullptr)
        return std::wstring();
    std::wstring path = folder->GetBuffer();
    // Only an absolute path is accepted, so the result never depends on the process's working
    // folder.
    if (path.empty() || path[0] != L'/')
        return std::wstring();
    const wchar_t separator = g_oSystem->GetPathSeparator();
    if (path.back() != separator)
        path += separator;
    return path + kEngineLibraryName;
}

bool BindRecognitionEngine()
{
    // Drops an earlier binding first, so binding twice does not lose the old library handle. It
    // also means that each early return below leaves a cleared table.
    UnbindRecognitionEngine();
    const std::wstring path = GetRecognitionEnginePath();
    if (path.empty())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"No folder %ls for the recognition engine", kEngineFolderName);
        return false;
    }
    void* library = YDKLoadLibrary(path.c_str());
    if (library == nullptr)
        return false;
    // Stored before the lookups, because UnbindRecognitionEngine takes the handle from the table
    // when a name is missing.
    g_oEngine.library = library;
    void** const* slots = EntrySlots();
    for (size_t i = 0; i < kEntryCount; ++i)
    {
        void* address = YDKGetAddress(library, kEntryNames[i]);
        if (address == nullptr)
        {
            UnbindRecognitionEngine();
            return false;
        }
        *slots[i] = address;
    }
    return true;
}

void UnbindRecognitionEngine()
{
    // The handle is copied out before the table is cleared, and the table is cleared before the
    // library is freed, so it never holds addresses of an unloaded library. A second call does no
    // harm, as the handle is then null.
    void* library = g_oEngine.library;
    g_oEngine = YOM_ENGINE_TABLE{};
    if (library != nullptr)
        YDKFreeLibrary(library);
}

bool IsRecognitionEngineBound()
{
    // voSetProperty is the last slot filled, so a non-null value means the loop in
    // BindRecognitionEngine reached its end.
    return g_oEngine.library != nullptr && g_oEngine.voSetProperty != nullptr;
}

size_t ReadEngineStream(void* buffer, size_t size, void* stream)
{
    if (buffer == nullptr || stream == nullptr || size == 0)
        return 0;
    // Read takes a 32-bit count. A plain cast would turn a request of 0x100000000 bytes into 0;
    // the cap makes it a shorter read of 0x7FFFFFFF.
    const uint32_t wanted = size > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<uint32_t>(size);
    uint32_t read = 0;
    if (!static_cast<YOSIO*>(stream)->Read(buffer, 1, wanted, &read))
        return 0;
    // A count larger than the request is not passed on to the engine, which would take it as bytes
    // present in its buffer.
    return read <= wanted ? read : 0;
}

voReference LoadEngineObject(YOSResource* archive, voEngine engine, const wchar_t* entry)
{
    if (archive == nullptr || engine == nullptr || entry == nullptr || g_oEngine.voLoadObject == nullptr)
        return nullptr;
    YDKPtr<YOSIO> stream;
    if (!archive->OpenStream(entry, &stream) || stream.IsNull())
        return nullptr;
    // The stream travels as an untyped pointer and comes back as the third argument of
    // ReadEngineStream, which casts it to YOSIO, so nothing else may be passed here. It is closed
    // as soon as the call returns. The object is left to the caller, to be given to
    // ReleaseEngineObject.
    voReference object = g_oEngine.voLoadObject(engine, &ReadEngineStream, stream.Get());
    stream->Close();
    return object;
}

voReference LoadEngineObject(voEngine engine, const wchar_t* entry)
{
    return LoadEngineObject(g_oResource.Get(), engine, entry);
}

void ReleaseEngineObject(voEngine engine, voReference object)
{
    if (object != nullptr && engine != nullptr && g_oEngine.voReleaseObject != nullptr)
        g_oEngine.voReleaseObject(engine, object);
}

bool ReadEngineText(voEngine engine, voLabelFn label, voReference object, voReference charset, std::string* out)
{
    // Cleared first, so every false return leaves an empty text.
    out->clear();
    if (label == nullptr)
        return false;
    // With null bytes and a count of 0 the first call only asks for the length. For an answer of
    // 5, the buffer gets 6 bytes, the second call must report 5 again, and 5 bytes are copied out.
    voString text{nullptr, 0};
    if (!EngineTrue(label(engine, object, charset, &text)) || text.byteCount == 0 ||
        text.byteCount > kMaxEngineText)
        return false;
    // Kept apart because the second call may overwrite byteCount, which is then compared with this
    // value.
    const size_t length = text.byteCount;
    std::vector<char> bytes(length + 1, 0);
    text.bytes = bytes.data();
    if (!EngineTrue(label(engine, object, charset, &text)) || text.byteCount != length)
        return false;
    bytes[length] = 0;
    // Copying by length keeps zero bytes inside the text and leaves out the extra one at the end.
    out->assign(bytes.data(), length);
    return true;
}
