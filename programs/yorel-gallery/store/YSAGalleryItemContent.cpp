// A gallery item's content side: its content file written from an object of
// the document model and read back, its preview drawn and read, its files
// made again, and a new item made from an object.
#include <cmath>
#include <vector>

#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YSAGalleryDocuments.h"
#include "YSAGalleryItem.h"
#include "YSAGalleryManager.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMObjectModel.h"

namespace
{
// Turns a null parent or a failed lookup into a null pointer, so a caller can test or pass on the
// result alone; PageHoldsContent, for one, takes that null as an empty page.
YDKPtr<YOMObject> Child(YOMObject* parent, uint32_t index)
{
    YDKPtr<YOMObject> child;
    if (parent == nullptr || !parent->GetChild(index, &child))
        child.Release();
    return child;
}

// Clone hands back the general YOSObject interface, so the copy is asked for its YOMObject side
// before it is returned. A null object or a failed clone gives null, which Detached passes on and
// ImportObject treats as failure.
YDKPtr<YOMObject> CloneOf(YOMObject* object)
{
    YDKPtr<YOSObject> copy;
    YDKPtr<YOMObject> clone;
    if (object != nullptr && object->Clone(&copy) && !copy.IsNull())
        copy->QueryInterface(IID_YOMObject, clone.Receive());
    return clone;
}

// The object itself when it stands alone, else a copy: a content file never
// takes an object out of the caller's document.
YDKPtr<YOMObject> Detached(YOMObject* object)
{
    YDKPtr<YOMObject> parent;
    // A failed parent lookup counts as standing alone, and then the caller's own object comes
    // back, not a copy: what WriteContentFile does to it, such as moving it, the caller sees too.
    if (object != nullptr && object->GetParent(&parent) && !parent.IsNull())
        return CloneOf(object);
    return YDKPtr<YOMObject>(object);
}

// Whether a page shows anything: an object on one of its layers or a
// background picture.
bool PageHoldsContent(YOMObject* page)
{
    YDKPtr<YOMPage> asPage;
    YDKPtr<YOMObject> background;
    // The background is tested first because it is no child of a layer: a page with a picture
    // behind it and nothing drawn on it still counts as holding content.
    if (page != nullptr && page->QueryInterface(IID_YOMPage, asPage.Receive()) && asPage->GetBackground(&background) &&
        !background.IsNull())
        return true;
    // The layers themselves do not count, only what lies on them: a page with three layers and no
    // object on any of them is empty.
    const uint32_t layers = page != nullptr ? page->GetChildCount() : 0;
    for (uint32_t i = 0; i < layers; ++i)
    {
        YDKPtr<YOMObject> layer = Child(page, i);
        if (!layer.IsNull() && layer->GetChildCount() != 0)
            return true;
    }
    return false;
}

// Stops at the first page that holds something, so a document whose third page alone is drawn on
// passes. The document must not be null here, unlike the page in PageHoldsContent; ImportObject
// calls this only with a copy it has checked.
bool DocumentHoldsContent(YOMObject* document)
{
    const uint32_t pages = document->GetChildCount();
    for (uint32_t i = 0; i < pages; ++i)
    {
        if (PageHoldsContent(Child(document, i)))
            return true;
    }
    return false;
}

// The default name's string key of a new item of the type (and vote kind).
const wchar_t* DefaultNameKey(int32_t type, int32_t voteKind)
{
    switch (type)
    {
    case YSA_ITEM_BACKGROUND:
    case YSA_ITEM_MARKUP: return L"STR_NEW_BACKGROUND";
    case YSA_ITEM_LESSON: return L"STR_NEW_LESSON";
    case YSA_ITEM_GROUP_WORK: return L"STR_NEW_GROUP_WORK";
    // The vote kind matters for this type only. Whatever is neither a question result nor a
    // session result, 0 included, takes the plain question's name.
    case YSA_ITEM_VOTE:
        return voteKind == YSA_VOTE_QUESTION_RESULT  ? L"STR_NEW_VOTE_QUESTION_RESULT"
               : voteKind == YSA_VOTE_SESSION_RESULT ? L"STR_NEW_VOTE_SESSION_RESULT"
                                                     : L"STR_NEW_VOTE_QUESTION";
    default: return L"STR_NEW_OBJECT";
    }
}

// The file name of a "SOURCE_FILE" without its folder and extension; empty
// unless it has both a separator and a dot after it.
std::wstring SourceFileTitle(const std::wstring& path)
{
    const wchar_t separator = g_oSystem.IsNull() ? L'/' : g_oSystem->GetPathSeparator();
    const size_t slash = path.rfind(separator);
    const size_t dot = path.rfind(L'.');
    // The last dot must follow the last separator, or it belongs to a folder: "/a/trip.old.png"
    // gives "trip.old", while "/a.b/trip" gives an empty title. A name such as "/a/.png" also
    // comes out empty, as nothing stands between the two; ImportObject then uses the default name.
    if (slash == std::wstring::npos || dot == std::wstring::npos || dot < slash)
        return std::wstring();
    return path.substr(slash + 1, dot - slash - 1);
}

} // namespace

YSA_PREVIEW_PLACEMENT YSAPreviewPlacement(float left, float top, float right, float bottom)
{
    // Fits the longer side and centres the other. Bounds of 0, 0, 500, 250 give scale 0.5 and
    // margin 4, so dx is (250 - 252) / 2 = -1 and dy is (250 - 127) / 2 = 61.5. Only width and
    // height enter the result; left and top serve just the test for the untransformed case.
    const double size = YSA_PREVIEW_DRAW_SIZE;
    const double w = double(right) - double(left);
    const double h = double(bottom) - double(top);
    YSA_PREVIEW_PLACEMENT placement{false, 1.0, 0.0, 0.0};
    if (std::fabs(left) < 0.0001 && std::fabs(top) < 0.0001 && w > size - 0.0001 && w < size + 0.0001 &&
        h > size - 0.0001 && h < size + 0.0001)
        return placement;
    // One side of zero still scales, since its quotient is infinite and the other side's wins:
    // width 0 and height 100 give 2.5. Only when both are zero does the infinity reach the check
    // below, and a reversed side makes the scale negative.
    const double scale = std::min(size / w, size / h);
    // An object without extent, or with its corners reversed, is drawn as
    // it lies.
    if (!std::isfinite(scale) || scale <= 0)
        return placement;
    // About two picture pixels expressed in the object's own units, cut to a whole number: 4 at
    // scale 0.5, 0 at scale 2.5. It enters the centring only, not the scale.
    const double margin = std::trunc(2.0 / scale);
    placement.transformed = true;
    placement.scale = scale;
    placement.dx = (size - std::floor(scale * (w + margin))) * 0.5;
    placement.dy = (size - std::floor(scale * (h + margin))) * 0.5;
    return placement;
}

// Reads the content file back into what WriteContentFile was given: page items get the whole
// document, object items the object unpacked from the first page. The output is cleared before
// anything can fail, so a false result leaves null there.
bool YSAGalleryItem::LoadContent(YOMObject** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YOMObject> document;
    if (m_nType == YSA_ITEM_FOLDER || m_strContentFile.empty() ||
        !CreateObjectFromFile(GetContentPath().c_str(), 0, &document) || document.IsNull() ||
        document->GetType() != YOM_OBJECT_DOCUMENT)
        return false;
    // Past this test only the three object types remain; their document is just a wrapping for the
    // object on its first page.
    if (m_nType != YSA_ITEM_IMAGE && m_nType != YSA_ITEM_MULTIMEDIA && m_nType != YSA_ITEM_VOTE)
        return YDKHandOut(document.Get(), out) != 0;
    YDKPtr<YOMPage> page;
    YDKPtr<YOMObject> container;
    YDKPtr<YOMObject> first = Child(document, 0);
    if (first.IsNull() || !first->QueryInterface(IID_YOMPage, page.Receive()) ||
        !page->GetObjectContainer(&container) || container.IsNull())
        return false;
    // One object is taken as it is. Several are listed in child order and grouped inside the
    // container, which makes the group the one object to take out. An empty container is a
    // failure, not an empty object.
    const uint32_t count = container->GetChildCount();
    YDKPtr<YOMObject> content;
    YDKPtr<YOSList> objects;
    if (count == 1)
        content = Child(container, 0);
    else if (count == 0 || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&objects))
        return false;
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            objects->AddTail(Child(container, i));
        if (!container->GroupObjects(objects, 1, &content))
            content.Release();
    }
    // Handed out on its own, as a new object is.
    if (content.IsNull() || !container->RemoveChild(content))
        return false;
    return YDKHandOut(content.Get(), out) != 0;
}

bool YSAGalleryItem::WriteContentFile(YOMObject* object)
{
    // A null object is refused before the file is touched. Regenerate relies on this: when its
    // content did not load, the content file on disk stays as it was.
    YDKPtr<YOMObjectFactory> objects = YSAGetObjectFactory();
    if (object == nullptr || objects.IsNull() || m_strContentFile.empty())
        return false;
    const uint32_t type = object->GetType();
    if (type == YOM_OBJECT_DOCUMENT)
        return SaveObjectToFile(object, GetContentPath().c_str());
    // Appending puts the object under a new parent, so from here on only the detached one is used.
    // A document, saved above without being appended anywhere, needs no copy.
    YDKPtr<YOMObject> own = Detached(object);
    YDKPtr<YOMDocument> document;
    if (own.IsNull() || !objects->CreateDocument(nullptr, nullptr, &document) || document.IsNull())
        return false;
    if (type == YOM_OBJECT_PAGE)
        return document->AppendChild(own) && SaveObjectToFile(document, GetContentPath().c_str());
    float left = 0, top = 0, right = 0, bottom = 0;
    if (!own->GetBounds(&left, &top, &right, &bottom, nullptr))
        return false;
    // The corners may come in either order, so the smaller of each pair is brought to zero. Bounds
    // from (30, 40) to (10, 40) move the object by (-10, -40) and give a page 20 wide and, by the
    // minimum below, 1 high.
    own->Move(-std::min(left, right), -std::min(top, bottom));
    // A page has some extent, also for a line along one axis.
    const float width = std::max(1.0f, std::fabs(right - left));
    const float height = std::max(1.0f, std::fabs(bottom - top));
    YDKPtr<YOMObject> layer;
    YDKPtr<YOMPage> page;
    YDKPtr<YOSList> layers;
    if (!objects->CreatePageData(nullptr, nullptr, &layer) || layer.IsNull() || !layer->AppendChild(own) ||
        g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&layers))
        return false;
    layers->AddTail(layer);
    // The chain stops at the first step that fails, so the file is written only once the page,
    // with the object on its layer, stands in the document.
    return objects->CreatePage(nullptr, width, height, 0xFFFFFFFFu, layers, &page) && !page.IsNull() &&
           page->SetPageData(layer) && document->AppendChild(page) &&
           SaveObjectToFile(document, GetContentPath().c_str());
}

bool YSAGalleryItem::MakePreview(YOMObject* object, YGSImage** out)
{
    if (out != nullptr)
        *out = nullptr;
    YDKPtr<YGSGraphicsFactory> graphics = YSAGetGraphicsFactory();
    YDKPtr<YOMObject> drawn(object);
    // A document is measured and drawn through its first page. One without pages leaves a null
    // pointer here, which the check below turns into false.
    if (object != nullptr && object->GetType() == YOM_OBJECT_DOCUMENT)
        drawn = Child(object, 0);
    float left = 0, top = 0, right = 0, bottom = 0;
    YDKPtr<YGSGraphics> large;
    // Borrowed, not counted: it is valid only while the large graphics lives, so that pointer must
    // be held until the picture has been drawn into the small one.
    YGSBitmapImage* picture = nullptr; // the graphics'
    if (drawn.IsNull() || graphics.IsNull() || !drawn->GetBounds(&left, &top, &right, &bottom, nullptr) ||
        !graphics->CreateBitmapImage(YSA_PREVIEW_DRAW_SIZE, YSA_PREVIEW_DRAW_SIZE, &large) || large.IsNull())
        return false;
    // The placement does not take the object's left and top off, so an object is expected to lie
    // at the origin. WriteContentFile brings it there, which is why ImportObject and Regenerate
    // write the content before they draw the preview.
    const YSA_PREVIEW_PLACEMENT placement = YSAPreviewPlacement(left, top, right, bottom);
    if (placement.transformed)
    {
        YDKPtr<YOSTransform> transform;
        if (g_oGeometryFactory.IsNull() ||
            !g_oGeometryFactory->CreateScaling(placement.scale, placement.scale, &transform) || transform.IsNull())
            return false;
        // The offsets are already in picture pixels, computed from the scaled size, so they are
        // added to the scaling and not scaled themselves.
        transform->Translate(placement.dx, placement.dy);
        large->SetTransform(transform);
    }
    large->SetAntialias(1);
    drawn->Draw(large, 0);
    if (!large->GetImage(&picture) || picture == nullptr)
        return false;

    YDKPtr<YGSBitmapImage> preview;
    YDKPtr<YGSGraphics> small;
    YGSBitmapImage* flushed = nullptr;
    if (!graphics->CreateBitmapImageFromData(YSA_PREVIEW_SIZE, YSA_PREVIEW_SIZE, nullptr, &preview) ||
        preview.IsNull() || !graphics->CreateImageGraphics(preview, &small) || small.IsNull())
        return false;
    small->SetAntialias(1);
    const float from = static_cast<float>(YSA_PREVIEW_DRAW_SIZE);
    const float to = static_cast<float>(YSA_PREVIEW_SIZE);
    // Drawn large first and then reduced, so each preview pixel stands for a 5 x 5 block of the
    // big picture.
    small->DrawImageRect(picture, 0, 0, from, from, 0, 0, to, to);
    small->GetImage(&flushed);
    // The graphics is let go before the preview is encoded, so that nothing still draws on the
    // image being read. The image fetched just above is not used further.
    small.Release();

    // A preview that cannot be written, or is cut short, is made again when
    // it is next shown.
    if (!m_strPreviewFile.empty())
    {
        const std::wstring path = m_strStorageFolder + m_strPreviewFile;
        std::string bytes;
        if (YDKEncodeImage(preview, YDKGetImageMimeType(YSAFileExtension(path).c_str()).GetBuffer(), &bytes))
            YSAWriteBytes(path, bytes);
    }
    // Success means that the picture was made, not that its file was written: the caller gets the
    // image even when encoding or writing failed.
    if (out != nullptr)
        YDKHandOut(static_cast<YGSImage*>(preview.Get()), out);
    return true;
}

bool YSAGalleryItem::GetPreviewImage(YGSImage** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    // A folder has no preview file and shows the manager's shared folder picture, or none while
    // there is no manager. The test is on the file name, so a content item without a preview name
    // ends here too and nothing is drawn for it.
    if (m_strPreviewFile.empty())
    {
        YGSImage* folder = m_nType == YSA_ITEM_FOLDER && g_pGalleryManager != nullptr
                               ? g_pGalleryManager->GetFolderImage()
                               : nullptr;
        return YDKHandOut(folder, out) != 0;
    }
    const std::wstring extension = YSAFileExtension(m_strPreviewFile);
    // A preview name whose extension is no image type ends in false at once; the preview is not
    // made again under such a name.
    if (!IsImageFile(extension.c_str()))
        return false;
    YDKPtr<YGSGraphicsFactory> graphics = YSAGetGraphicsFactory();
    YDKPtr<YOSIO> file = YSAOpenFile((m_strStorageFolder + m_strPreviewFile).c_str(), YOS_IO_READ);
    if (!file.IsNull())
    {
        YDKPtr<YGSBitmapImage> image;
        const bool loaded = !graphics.IsNull() &&
                            graphics->LoadImage(file, YDKGetImageMimeType(extension.c_str()).GetBuffer(), &image) &&
                            !image.IsNull();
        // Closed whether or not the picture loaded, and before the fallback below, because
        // MakePreview writes to this same path.
        file->Close();
        if (loaded)
            return YDKHandOut(static_cast<YGSImage*>(image.Get()), out) != 0;
    }
    // Reached when the file is missing, unreadable or cut short. MakePreview also writes the file
    // again, so the next call can normally read it without loading the content.
    YDKPtr<YOMObject> content;
    return LoadContent(&content) && MakePreview(content, out) && *out != nullptr;
}

void YSAGalleryItem::Regenerate()
{
    if (m_nType == YSA_ITEM_FOLDER)
        return;
    YDKPtr<YOMObject> content;
    // The result is not tested: with null content the writing and drawing steps return false by
    // themselves, while the signature is still taken from the file on disk.
    LoadContent(&content);
    WriteContentFile(content);
    // Must follow the writing, since it hashes the file, and must come before the save, since the
    // descriptor carries the signature.
    ComputeSignature();
    UpdateSortKey();
    MakePreview(content, nullptr);
    Save();
}

bool YSAGalleryItem::ImportObject(YOMObject* object, uint32_t flags, const std::wstring& folder)
{
    // The work is done on a copy because the steps below clear metadata and may move the object;
    // the caller's own stays as it is.
    YDKPtr<YOMObject> copy = CloneOf(object);
    if (copy.IsNull())
        return false;
    const uint32_t kind = copy->GetType();
    int32_t voteKind = 0;
    if (kind == YOM_OBJECT_PAGE)
        m_nType = (flags & YSA_IMPORT_MARKUP) != 0 ? YSA_ITEM_MARKUP : YSA_ITEM_BACKGROUND;
    else if (kind == YOM_OBJECT_DOCUMENT)
        m_nType = (flags & YSA_IMPORT_GROUP_WORK) != 0 ? YSA_ITEM_GROUP_WORK : YSA_ITEM_LESSON;
    else if (kind == YOM_OBJECT_MULTIMEDIA && (voteKind = YSAVoteKindOf(copy)) != 0)
        m_nType = YSA_ITEM_VOTE;
    else if (kind == YOM_OBJECT_MULTIMEDIA)
    {
        m_nType = YSA_ITEM_MULTIMEDIA;
        YDKPtr<YOMMultimediaObject> media;
        YDKPtr<YMSMultimediaClip> clip;
        // Without a clip the category keeps the constructor's -1 and the import still goes on.
        if (copy->QueryInterface(IID_YOMMultimediaObject, media.Receive()) && media->GetClip(&clip) &&
            !clip.IsNull())
            m_nCategory = clip->GetKind();
    }
    else
        m_nType = YSA_ITEM_IMAGE;
    // Nothing to keep: no item, and no file written.
    if ((kind == YOM_OBJECT_PAGE && !PageHoldsContent(copy)) ||
        (kind == YOM_OBJECT_DOCUMENT && !DocumentHoldsContent(copy)))
        return false;
    if (!folder.empty())
        m_oFolders = YSAStringSet{folder};

    const std::wstring defaultName = YSAModuleText(DefaultNameKey(m_nType, voteKind));
    // The name is looked for in three places: the object's own name, the title of its source file,
    // then the default. Only the default of an object without a source file is made unique; one
    // that replaces an unusable title is taken as it is.
    std::wstring name = YSAMakeItemName(YSAGetMetadataText(object, L"NAME"));
    if (name.empty())
    {
        const std::wstring source = YSAGetMetadataText(copy, L"SOURCE_FILE");
        if (!source.empty())
        {
            name = YSAMakeItemName(SourceFileTitle(source));
            // Cleared on the copy before the content file is written from it. An object with a
            // name of its own never gets here and keeps the entry.
            copy->SetMetadata(L"SOURCE_FILE", nullptr, 7);
            if (name.empty())
                name = defaultName;
        }
        else
            name = g_pGalleryManager != nullptr ? g_pGalleryManager->MakeUniqueName(defaultName) : defaultName;
    }
    // Has to come before the content is written: a new item has no file names until it is named,
    // and WriteContentFile refuses an empty one.
    SetName(name);

    bool done = WriteContentFile(copy) && ComputeSignature();
    if (done)
    {
        UpdateSortKey();
        done = MakePreview(copy, nullptr) && Save();
    }
    // The earlier returns happen before any file exists; from the naming on, each failure ends
    // here, so no partial set of files is left on purpose.
    if (!done)
        DeleteFiles();
    return done;
}

bool CreateItemFromObject(YOMObject* object, uint32_t flags, const std::wstring& folder, const wchar_t* storageFolder,
                          YSAGalleryItem** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YSAGalleryItem> item;
    // The pointer takes over the reference that new creates. On failure it releases the item, on
    // success Detach passes that same reference to the caller. The unknown type is only a start
    // value that ImportObject replaces.
    item.Attach(new YSAGalleryItem(YSA_ITEM_UNKNOWN, nullptr, storageFolder, false, false));
    if (object == nullptr || !item->ImportObject(object, flags, folder))
        return false;
    *out = item.Detach();
    return true;
}
