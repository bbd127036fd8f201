// Files into objects of the document model and back, the vote kind of
// multimedia objects, and the names items take from files and objects.
#include "YSAGalleryDocuments.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YDKWalk.h"
#include "YSAGalleryManager.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMObjectModel.h"

namespace
{
// Image manager modes: readable, and the other reading kind.
constexpr int32_t kImageRead = YGS_SERIALIZER_LOAD;
// IsImageFile accepts a type when either of the two modes has a serializer.
constexpr int32_t kImageReadOther = YGS_SERIALIZER_LOAD_ALTERNATE;

// Returns the bound service, or asks the root for the interface that belongs to T. The bound
// pointer is not updated, so while it stays null each call asks again. The result may be null and
// callers have to check it.
template <class T> YDKPtr<T> FromRoot(const YDKPtr<T>& bound)
{
    YDKPtr<T> service = bound;
    if (service.IsNull() && !g_oRoot.IsNull())
        g_oRoot->GetInterface(YOSIdOf<T>(), service.Receive());
    return service;
}

// For services without a bound global: it starts from a null pointer, so the root is asked each
// time.
template <class T> YDKPtr<T> FromRoot()
{
    return FromRoot(YDKPtr<T>());
}

// Null when there is no object factory or it makes no list; callers treat that as a failed load or
// save.
YDKPtr<YOSList> NewList()
{
    YDKPtr<YOSList> list;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&list);
    return list;
}

// The limits of a size code: the largest picture kept as it is, and the box
// a larger one is fitted into.
struct SizeLimit
{
    // Matched against bits 8 to 15 of the flags given to CreateImageObject.
    uint32_t code;
    // Two separate boxes: under code 1 a picture of 650 by 490 is kept although it exceeds 640 by
    // 480, because it is within 670 by 510. Only beyond the keep box is the fit box used.
    double keepWidth, keepHeight;
    double fitWidth, fitHeight;
};
const SizeLimit kSizeLimits[] = {{1, 670, 510, 640, 480}, {2, 1054, 798, 1024, 768}};

// The object needs both a clip and its preview image; if either fails, the result is null.
// GetPreviewImage reports success with 0, unlike the calls around it.
YDKPtr<YOMObject> MultimediaObject(const wchar_t* path, const std::wstring& extension)
{
    YDKPtr<YOMObject> object;
    YDKPtr<YMSMultimediaFactory> media = YSAGetMultimediaFactory();
    YDKPtr<YOMObjectFactory> objects = YSAGetObjectFactory();
    YDKPtr<YMSMultimediaClip> clip;
    YGSImage* preview = nullptr; // kept by the clip
    if (media.IsNull() || objects.IsNull() || !media->CreateClip(path, nullptr, extension.c_str(), 0, &clip) ||
        clip.IsNull() || clip->GetPreviewImage(&preview, nullptr) != 0 || preview == nullptr)
        return object;
    // Makes sure that a failed creation answers null, whatever was left in the pointer.
    if (!objects->CreateMultimediaObject(0, 0, clip, preview, 255, &object))
        object.Release();
    return object;
}

// The vote kind a property of that name marks; 0 for others.
int32_t VoteKindOfName(const std::wstring& name)
{
    if (name == L"YM_VOTE_QUESTION")
        return YSA_VOTE_QUESTION;
    if (name == L"YM_VOTE_QUESTION_RESULT")
        return YSA_VOTE_QUESTION_RESULT;
    if (name == L"YM_VOTE_SESSION_RESULT")
        return YSA_VOTE_SESSION_RESULT;
    return 0;
}

// Refuses the control characters below 0x20 and from 0x7F to 0x9F, surrogates, 0xFFFE, 0xFFFF and
// values above 0x10FFFF. The cast to unsigned matters where wchar_t is signed: a negative value
// becomes a huge one and fails the upper bound.
bool IsCharacterForName(wchar_t c)
{
    const uint32_t code = static_cast<uint32_t>(c);
    return code >= 0x20 && !(code >= 0x7F && code < 0xA0) && !(code >= 0xD800 && code < 0xE000) && code != 0xFFFE &&
           code != 0xFFFF && code <= 0x10FFFF;
}
} // namespace

// Copies the elements into a vector before the caller sees them, so the loops over it do not hold
// an enumeration open. Null elements are not filtered out, so callers test each one. A null
// collection gives an empty vector.
std::vector<YDKPtr<YOSInterface>> YSAElementsOf(YOSCollection* collection)
{
    std::vector<YDKPtr<YOSInterface>> elements;
    YDKPtr<YOSEnumeration> items;
    if (collection == nullptr || !collection->CreateEnumeration(&items) || items.IsNull())
        return elements;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        elements.emplace_back(item);
    }
    return elements;
}

YDKPtr<YOMObjectFactory> YSAGetObjectFactory()
{
    return FromRoot<YOMObjectFactory>();
}

YDKPtr<YOMSerializerManager> YSAGetSerializerManager()
{
    return FromRoot<YOMSerializerManager>();
}

YDKPtr<YGSGraphicsFactory> YSAGetGraphicsFactory()
{
    return FromRoot(g_oGraphicsFactory);
}

YDKPtr<YMSMultimediaFactory> YSAGetMultimediaFactory()
{
    return FromRoot(g_oMultimediaFactory);
}

YDKPtr<YMSMultimediaManager> YSAGetMultimediaManager()
{
    return FromRoot(g_oMultimediaDevices);
}

// Returns the lower-case text after the last dot, without the dot: "/a/Pic.PNG" gives "png" and
// "x.tar.gz" gives "gz". Both slash and backslash count as separators.
std::wstring YSAFileExtension(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"/\\");
    const size_t dot = path.rfind(L'.');
    // A dot before the last separator belongs to a folder: "/a.b/file" has no extension.
    if (dot == std::wstring::npos || (separator != std::wstring::npos && dot < separator))
        return std::wstring();
    return ToLowerCopy(path.substr(dot + 1));
}

// Expects the extension without its dot. An extension with no known MIME type is not a picture,
// even if its content is one.
bool IsImageFile(const wchar_t* extension)
{
    if (extension == nullptr || *extension == 0)
        return false;
    YDKPtr<YGSImageManager> manager = FromRoot<YGSImageManager>();
    const YDKString type = YDKGetImageMimeType(extension);
    if (manager.IsNull() || type.IsEmpty())
        return false;
    return manager->HasSerializer(type.GetBuffer(), kImageRead) ||
           manager->HasSerializer(type.GetBuffer(), kImageReadOther);
}

// The flags carry two things: the low byte, which must be YSA_IMAGE_INSERTED for any fitting to
// happen, and a size code in bits 8 to 15. Only bitmaps larger than the code's keep box are
// fitted. An image with a zero width or height is refused, which also keeps the divisions below
// from dividing by zero.
bool CreateImageObject(YGSImage* image, uint32_t flags, YOMObject** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YOMObjectFactory> objects = YSAGetObjectFactory();
    if (image == nullptr || objects.IsNull() || image->GetWidth() == 0 || image->GetHeight() == 0)
        return false;
    const bool bitmap = image->GetTypeId() != nullptr && YOSIsEqualId(*image->GetTypeId(), IID_YGSBitmapImage);
    const uint32_t code = (flags >> 8) & 0xFF;
    const SizeLimit* limit = nullptr;
    for (const SizeLimit& candidate : kSizeLimits)
    {
        if (candidate.code == code)
            limit = &candidate;
    }
    const double width = image->GetWidth();
    const double height = image->GetHeight();
    // Every other size code makes the picture at its own size.
    if (!bitmap || (flags & (YSA_IMAGE_NO_RESIZE | YSA_IMAGE_KEEP_SIZE)) != 0 ||
        (flags & 0xFF) != YSA_IMAGE_INSERTED || limit == nullptr ||
        (width <= limit->keepWidth && height <= limit->keepHeight))
        return objects->CreateImageObject(nullptr, 0, 0, image, out) && *out != nullptr;
    // The smaller factor keeps the proportions. Under code 1 a 1000 by 501 bitmap gets min(0.64,
    // 0.958) = 0.64, so the object is 640 by 321 after rounding up. The image itself is passed on
    // whole; only the object's size is reduced.
    const double scale = std::min(limit->fitWidth / width, limit->fitHeight / height);
    return objects->CreateSizedImageObject(nullptr, 0, 0, static_cast<float>(std::ceil(width * scale)),
                                           static_cast<float>(std::ceil(height * scale)), image, out) &&
           *out != nullptr;
}

// Answers the serializer's code, and hands out only the first object loaded. A null out pointer is
// allowed and just skips handing out. The code can be OK while the object is null, when the list
// is empty or its head is no YOMObject, so callers that need the object must check both.
uint32_t LoadDocumentObject(const wchar_t* path, uint32_t flags, YOMObject** out)
{
    if (out != nullptr)
        *out = nullptr;
    YDKPtr<YOMSerializerManager> serializers = YSAGetSerializerManager();
    YDKPtr<YOMSerializer> serializer;
    const std::wstring extension = YSAFileExtension(path != nullptr ? path : L"");
    if (path == nullptr || serializers.IsNull() || extension.empty() ||
        !serializers->FindSerializer(extension.c_str(), &serializer) || serializer.IsNull())
        return YOM_SERIALIZER_FAILED;
    YDKPtr<YOSList> objects = NewList();
    if (objects.IsNull())
        return YOM_SERIALIZER_FAILED;
    const uint32_t code = serializer->Load(objects, path, nullptr, nullptr, flags);
    YOSInterface* first = nullptr;
    if (code == YOM_SERIALIZER_OK && out != nullptr && objects->GetHead(&first) && first != nullptr)
        first->QueryInterface(IID_YOMObject, reinterpret_cast<void**>(out));
    return code;
}

// The extension alone decides how the file is read: first as a document, then as a picture, then
// as multimedia. The first kind that claims it is final; if that reader fails, the others are not
// tried and the result is false.
bool CreateObjectFromFile(const wchar_t* path, uint32_t flags, YOMObject** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    const std::wstring extension = YSAFileExtension(path != nullptr ? path : L"");
    // Folders, pipes and devices are no content; a pipe would block the read.
    if (extension.empty() || !YSAIsRegularFile(path))
        return false;
    YDKPtr<YOMObject> object;
    YDKPtr<YOMSerializerManager> serializers = YSAGetSerializerManager();
    YDKPtr<YOMSerializer> reader;
    YDKPtr<YMSMultimediaManager> media = YSAGetMultimediaManager();
    if (!serializers.IsNull() &&
        serializers->FindSerializerFor(extension.c_str(), YOM_SERIALIZER_READ, YOM_OBJECT_DOCUMENT, &reader) &&
        !reader.IsNull())
    {
        // An object handed out together with an error code is dropped, so that a failed load is
        // not reported as success.
        if (LoadDocumentObject(path, 0, &object) != YOM_SERIALIZER_OK)
            object.Release();
    }
    else if (IsImageFile(extension.c_str()))
    {
        YDKPtr<YGSBitmapImage> picture;
        // Only the size code is taken from the caller's flags. The low byte is set to
        // YSA_IMAGE_INSERTED, without which CreateImageObject would not fit the picture.
        if (YDKLoadImageFromFile(path, extension.c_str(), &picture))
            CreateImageObject(picture, (flags & 0xFF00u) | YSA_IMAGE_INSERTED, &object);
    }
    else if (!media.IsNull() && media->IsSupportedType(extension.c_str()))
        object = MultimediaObject(path, extension);
    *out = object.Detach();
    // Detach has passed the reference to the caller, who now has to release it.
    return *out != nullptr;
}

// Uses the ink serializer whatever extension the path has. The serializer takes a list, so the
// single object is wrapped in one.
uint32_t SaveObjectAsInk(const wchar_t* path, uint32_t flags, YOMObject* object)
{
    YDKPtr<YOMSerializerManager> serializers = YSAGetSerializerManager();
    YDKPtr<YOMSerializer> ink;
    if (serializers.IsNull() || !serializers->FindSerializer(L"ink", &ink) || ink.IsNull())
        return YOM_SERIALIZER_FAILED;
    YDKPtr<YOSList> objects = NewList();
    if (objects.IsNull() || object == nullptr || path == nullptr)
        return YOM_SERIALIZER_FAILED;
    objects->AddTail(object);
    return ink->Save(objects, path, 0, 0, nullptr, nullptr, flags);
}

// The target's extension selects the format. Ink goes to SaveObjectAsInk without a check of the
// object's type; a picture extension needs an image object, and other extensions are refused.
bool SaveObjectToFile(YOMObject* object, const wchar_t* path)
{
    if (object == nullptr || path == nullptr)
        return false;
    const std::wstring extension = YSAFileExtension(path);
    if (extension == L"ink")
        return SaveObjectAsInk(path, 0, object) == YOM_SERIALIZER_OK;
    YDKPtr<YGSImage> image;
    if (!IsImageFile(extension.c_str()) || object->GetType() != YOM_OBJECT_IMAGE || !object->GetImage(&image) ||
        image.IsNull())
        return false;
    YDKPtr<YOSIO> file = YSAOpenFile(path, YOS_IO_WRITE | YOS_IO_CREATE);
    if (file.IsNull())
        return false;
    // Success of the write is kept aside because the file still has to be closed.
    const bool saved = image->Save(file, YDKGetImageMimeType(extension.c_str()).GetBuffer()) != 0;
    // Close stands first in the condition so that it runs even when saving failed; swapped, &&
    // would skip it. A failing close also counts as a failed save.
    return file->Close() && saved;
}

// Opens the clip in a temporary player, reads its YM_PROPERTIES text and looks through that XML
// for a vote property. The kind is written only when one is found, so callers set their own
// default.
bool GetVoteObjectKind(YMSMultimediaClip* clip, int32_t* kind)
{
    YDKPtr<YMSMultimediaFactory> media = YSAGetMultimediaFactory();
    YDKPtr<YMSMultimediaPlayer> player;
    if (clip == nullptr || kind == nullptr || media.IsNull() || !media->CreatePlayer(&player) || player.IsNull())
        return false;
    YDKPtr<YOSString> properties;
    const bool opened = player->Open(clip, nullptr) == YMS_OPEN_OK;
    const bool read = opened && player->GetProperty(L"YM_PROPERTIES", &properties) && !properties.IsNull();
    // The properties are read before this, while the player is open, and Close runs whether or not
    // that read succeeded.
    if (opened)
        player->Close();
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> root;
    if (!read || g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateDocument(&document) || document.IsNull() ||
        !document->Parse(properties->GetBuffer()) || !document->GetDocumentElement(&root) || root.IsNull() ||
        ydkwalk::TagOf(root) != L"PROPERTIES")
        return false;
    // The first PROPERTY element whose NAME is a known vote name decides; other elements and
    // unknown names are passed over.
    for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(root))
    {
        std::wstring name;
        const YDKPtr<YOSXMLElement> element = ydkwalk::AsElement(child);
        if (element.IsNull() || ydkwalk::TagOf(child) != L"PROPERTY" || !ydkwalk::AttributeOf(element, L"NAME", &name))
            continue;
        if (const int32_t found = VoteKindOfName(name))
        {
            *kind = found;
            return true;
        }
    }
    return false;
}

// Answers 0 for a null object, one that is not multimedia, or one without a vote mark. The
// object's own metadata is asked first, and only without it is the clip opened in a player.
int32_t YSAVoteKindOf(YOMObject* object)
{
    YDKPtr<YOMMultimediaObject> media;
    if (object == nullptr || !object->QueryInterface(IID_YOMMultimediaObject, media.Receive()) || media.IsNull())
        return 0;
    // The vote plug-ins keep a question or a result on the object itself.
    for (const wchar_t* key : {L"YM_VOTE_QUESTION", L"YM_VOTE_QUESTION_RESULT", L"YM_VOTE_SESSION_RESULT"})
    {
        YDKPtr<YOSObject> value;
        // The presence of the key is enough; its value is not looked at. If several keys are set,
        // the first in the list wins, so a question comes before its result.
        if (object->GetMetadata(key, &value))
            return VoteKindOfName(key);
    }
    YDKPtr<YMSMultimediaClip> clip;
    int32_t kind = 0;
    if (media->GetClip(&clip) && !clip.IsNull() && GetVoteObjectKind(clip, &kind))
        return kind;
    return 0;
}

// Gives an empty string both for a missing key and for a value that is not a string, so callers
// cannot tell these from a stored empty text.
std::wstring YSAGetMetadataText(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    YDKPtr<YOSString> text;
    if (object == nullptr || !object->GetMetadata(key, &value) || value.IsNull() ||
        !value->QueryInterface(IID_YOSString, text.Receive()) || text.IsNull())
        return std::wstring();
    // The length is passed explicitly, so text after an embedded null character is kept.
    return std::wstring(text->GetBuffer(), text->GetLength());
}

bool YSASetMetadataText(YOMObject* object, const wchar_t* key, const std::wstring& text)
{
    YDKPtr<YOSString> value;
    // Passes the text as a null-terminated string, so it ends at the first null character in it.
    return object != nullptr && !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), &value) &&
           object->SetMetadata(key, value, 0);
}

// Puts out one character for each one read, so length and positions are preserved up to the limit.
// Nothing is trimmed, and empty text gives an empty name.
std::wstring YSAMakeItemName(const std::wstring& text)
{
    std::wstring name;
    for (const wchar_t c : text)
    {
        // The limit counts wchar_t units and is tested before adding, so a name reaches exactly
        // YSA_MAX_ITEM_NAME and the rest of the text is dropped.
        if (name.size() == YSA_MAX_ITEM_NAME)
            break;
        if (IsCharacterForName(c))
        {
            name += c;
            continue;
        }
        // Line feed, carriage return and tab have the store's own; the
        // other control characters take the same.
        wchar_t replacement = L'_';
        // The answer is not checked: the underscore set beforehand stands unless the call writes
        // another character.
        YSAGalleryManager::GetFileNameReplacement(c, &replacement);
        name += replacement;
    }
    return name;
}
