/*
 * Loads an ink lesson from a zip file into an object list and saves a list of objects back to one.
 * Load checks the path with the file system before it opens the zip, lets ReadLesson build a
 * document, and appends that to the caller's list. Save first turns the list into nodes held by a
 * SaveList, so that WriteLesson works on a snapshot or copies instead of the live objects. Both
 * directions pass pictures through an ImageCodec and report through a Progress.
 */
#include "YOMInkSerializer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YDKServices.h"
#include "YOMInkFiles.h"
#include "YOMInkFormat.h"
#include "YOMNode.h"
#include "YOMObjectImpl.h"
#include "ygs/YGSGraphics.h"

namespace yomink
{
namespace
{
class GraphicsImageCodec final : public ImageCodec
{
public:
    bool Encode(YGSImage* image, std::string& png) override
    {
        // Emptied first, so that the check at the end proves this call wrote something; old bytes
        // would otherwise pass for a result.
        png.clear();
        YDKPtr<YOSIO> stream;
        stream.Attach(new StringIO(&png, true));
        return image != nullptr && image->Save(stream, L"image/png") && !png.empty();
    }
    bool Decode(const std::string& png, YGSImage** out) override
    {
        *out = nullptr;
        YDKPtr<YGSGraphicsFactory> graphics;
        if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&graphics) || graphics.IsNull())
            return false;
        std::string bytes = png;
        YDKPtr<YOSIO> stream;
        stream.Attach(new StringIO(&bytes, false));
        YGSBitmapImage* bitmap = nullptr;
        // Decoded when first drawn: a long lesson opens without decoding
        // the pictures of pages nobody has looked at yet.
        if (!graphics->LoadImageOnDemand(stream, L"image/png", &bitmap) || bitmap == nullptr)
            return false;
        *out = bitmap;
        return true;
    }
};
} // namespace

ImageCodec& DefaultImageCodec()
{
    // Built on the first call and then shared by every serializer that was given no codec. Sharing
    // works because the codec has no fields.
    static GraphicsImageCodec codec;
    return codec;
}

bool Progress::Step(uint32_t current, uint32_t total)
{
    // Without an event factory no event id can be made, so nothing is posted and the step returns
    // true.
    if (g_oEventFactory.IsNull())
        return true;
    // PostProgress takes the total before the current step, the reverse of Step's own parameters.
    return PostProgress(m_pReceiver, YOSMakeEventId(g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_DOCUMENT), 8, 0),
                        m_nKind, total, current);
}
} // namespace yomink

namespace
{
// What the list asks to save, held until the save ends: a snapshot of one
// document, copies of pages, or one page of copies of other objects.
class SaveList
{
public:
    ~SaveList()
    {
        for (YOMNode* node : m_held)
            node->ReleaseNode();
    }

    // Fills source from the list in two passes: all items are gathered and their types checked
    // before anything is copied, so a refused list costs no cloning. One item that is null or has
    // no node behind it fails the whole list, as does an empty list.
    uint32_t Take(YOSList* objects, float width, float height)
    {
        std::vector<YDKPtr<YOMObject>> items;
        YDKPtr<YOSEnumeration> enumeration;
        if (objects == nullptr || !objects->CreateEnumeration(&enumeration) || enumeration.IsNull())
            return YOM_SERIALIZER_FAILED;
        while (enumeration->HasMore())
        {
            YOSInterface* item = nullptr; // borrowed
            YDKPtr<YOMObject> object;
            enumeration->GetNext(&item);
            if (item == nullptr || !item->QueryInterface(IID_YOMObject, object.Receive()) ||
                YOMNode::Of(object) == nullptr)
                return YOM_SERIALIZER_FAILED;
            items.push_back(object);
        }
        if (items.empty())
            return YOM_SERIALIZER_FAILED;
        uint32_t documents = 0, pages = 0, others = 0;
        for (YDKPtr<YOMObject>& item : items)
        {
            const uint32_t kind = item->GetType();
            if (kind == YOM_OBJECT_DOCUMENT)
                ++documents;
            else if (kind == YOM_OBJECT_PAGE)
                ++pages;
            else if (kind <= YOM_OBJECT_GROUP)
                ++others;
            else
                return YOM_SERIALIZER_NOT_SUPPORTED;
        }
        // Accepted are one document alone, pages alone, or other objects alone. Three pages pass;
        // a document plus a page gives documents 1 and size 2 and is refused, as is a page plus a
        // loose object.
        if (documents > 1 || (documents == 1 && items.size() > 1) || (pages != 0 && others != 0))
            return YOM_SERIALIZER_NOT_SUPPORTED;
        if (documents == 1)
        {
            YDKPtr<YOMDocument> document, snapshot;
            if (!items[0]->QueryInterface(IID_YOMDocument, document.Receive()) || !document->Snapshot(&snapshot) ||
                snapshot.IsNull())
                return YOM_SERIALIZER_FAILED;
            YOMNode* node = YOMNode::Of(snapshot);
            // The snapshot pointer lets go when this block ends. This extra reference keeps the
            // node, and the pages listed in source, alive until the destructor releases it.
            node->RetainNode();
            m_held.push_back(node);
            source.document = node;
            source.pages = *node->Children();
            return YOM_SERIALIZER_OK;
        }
        if (pages != 0)
        {
            for (YDKPtr<YOMObject>& item : items)
                source.pages.push_back(_Copy(YOMNode::Of(item), true));
            return YOM_SERIALIZER_OK;
        }
        YOMNode* page = YOMNode::Create(YOM_OBJECT_PAGE);
        YOMNode* layer = YOMNode::Create(YOM_OBJECT_LAYER);
        m_held.push_back(page);
        // Width and height fall back separately: 0 by 600 gives the default width and a height of
        // 600.
        page->InitGeometry(0, 0, width > 0 ? width : YOM_DEFAULT_PAGE_WIDTH,
                           height > 0 ? height : YOM_DEFAULT_PAGE_HEIGHT, 0);
        page->InitStyle(1.0f, 0xFF000000u, 0, 0, 0xFFFFFFFFu, 255);
        page->InsertAt(layer, 0);
        // The page keeps the layer from here on, so the reference from Create is given up. The
        // page's own reference stays in m_held.
        layer->ReleaseNode();
        for (YDKPtr<YOMObject>& item : items)
        {
            YOMNode* copy = _Copy(YOMNode::Of(item), false);
            // Inserting at the current child count appends, so the copies keep the order of the
            // list.
            layer->InsertAt(copy, layer->GetChildCount());
        }
        page->SetActiveIndexQuietly(0);
        source.pages.push_back(page);
        return YOM_SERIALIZER_OK;
    }

    // Holds plain node pointers that are valid only while this SaveList lives.
    yomink::SaveSource source;

private:
    // Under the lock of the document the node lives in.
    YOMNode* _Copy(YOMNode* node, bool snapshot)
    {
        // A node outside any document has no lock to take and is cloned directly.
        YOMDocumentImpl* document = node->FindDocument();
        if (document != nullptr)
            document->Lock();
        YOMNode* copy = node->CloneNode(snapshot);
        if (document != nullptr)
            document->Unlock();
        m_held.push_back(copy);
        return copy;
    }

    // Owns one reference per entry, which the destructor releases.
    std::vector<YOMNode*> m_held;
};
} // namespace

YOMInkSerializer::YOMInkSerializer(yomink::ImageCodec* codec)
    : m_codec(codec != nullptr ? *codec : yomink::DefaultImageCodec())
{
}

uint32_t YOMInkSerializer::Load(YOSList* objects, const wchar_t* path, YOSInterface*, YOMProgressReceiver* progress,
                                uint32_t)
{
    if (objects == nullptr || path == nullptr || *path == 0 || g_oIOFactory.IsNull())
        return YOM_SERIALIZER_FAILED;
    const std::string file = YDKToUTF8(path);
    struct stat info;
    // errno is read straight after stat, before another call can change it. A missing file or
    // folder in the path is told apart from other failures, such as denied access.
    if (::stat(file.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? YOM_SERIALIZER_NOT_FOUND : YOM_SERIALIZER_FAILED;
    // Folders, pipes and devices are no lessons; a pipe would block the open.
    if (!S_ISREG(info.st_mode) || ::access(file.c_str(), R_OK) != 0)
        return YOM_SERIALIZER_FAILED;
    // Checked before the zip is opened, so an oversized file is turned down without reading any of
    // it.
    if (uint64_t(info.st_size) > yomink::kMaxTotal)
        return YOM_SERIALIZER_INVALID_FORMAT;
    // A save of this lesson killed half way left its temporary file here.
    YDKRemoveStaleTemporaries(path);
    YDKPtr<YOSZipFileIO> zip;
    if (!g_oIOFactory->CreateZipFileIO(&zip) || zip.IsNull())
        return YOM_SERIALIZER_FAILED;
    if (!zip->Open(path, YOS_IO_READ))
        return YOM_SERIALIZER_INVALID_FORMAT;
    yomink::Progress steps(progress, YOM_PROGRESS_LOAD);
    YDKPtr<YOMDocument> document;
    const uint32_t code = yomink::ReadLesson(zip, m_codec, steps, &document);
    // Closed before the result is looked at, so a failed read closes the zip too. The caller's
    // list is touched only on success.
    zip->Close();
    if (code != YOM_SERIALIZER_OK)
        return code;
    objects->AddTail(document);
    return YOM_SERIALIZER_OK;
}

uint32_t YOMInkSerializer::Save(YOSList* objects, const wchar_t* path, float width, float height, YOSInterface*,
                                YOMProgressReceiver* progress, uint32_t)
{
    if (objects == nullptr || path == nullptr || *path == 0 || g_oIOFactory.IsNull())
        return YOM_SERIALIZER_FAILED;
    // Must outlive the write below, because the lambda reads list.source by reference and the
    // nodes are released with the list.
    SaveList list;
    const uint32_t taken = list.Take(objects, width, height);
    if (taken != YOM_SERIALIZER_OK)
        return taken;
    yomink::Progress steps(progress, YOM_PROGRESS_SAVE);
    return yomink::WriteZipReplacing(
        path, [&](YOSZipFileIO* zip) { return yomink::WriteLesson(zip, list.source, m_codec, steps); });
}
