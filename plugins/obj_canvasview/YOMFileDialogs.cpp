/*
 * Starts the open and save dialogs in the remembered folder, sorts extensions into pictures, media
 * and documents, and fills the dialogs' type filters. A caller creates a dialog, adds filters to
 * it and then runs it; running it stores the folder that the next dialog starts in. The filter
 * functions gather pattern lists from the image manager, the multimedia manager and the document
 * serializers and pass them all through AddFileFilter. A service that is not available yields a
 * null or empty list, which adds no patterns and is not treated as an error.
 */
#include "YOMFileDialogs.h"

#include <cwctype>
#include <string>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKObject.h"
#include "YDKPtr.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YDKWalk.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDocumentFiles.h"
#include "YOMPageObjects.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
const wchar_t kLastPathFolder[] = L"Diviveve";
const wchar_t kLastPath[] = L"Last Path";
// Image manager capabilities: readable, and the other reading kind.
constexpr int32_t kImageRead = 1;
// The two values are separate bits: GetImageFilePatterns joins them into one request, while
// IsPictureFileType asks for one after the other and accepts either.
constexpr int32_t kImageReadOther = 4;

YDKPtr<YGSImageManager> ImageManager()
{
    YDKPtr<YGSImageManager> manager;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YGSImageManager, manager.Receive());
    return manager;
}

YDKPtr<YOSList> NewList()
{
    YDKPtr<YOSList> list;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&list);
    return list;
}

// Adds the items of one list to the end of another and leaves the first unchanged. Duplicates are
// kept, and a null list on either side makes this a no-op.
void Append(YOSList* to, YOSList* from)
{
    YDKPtr<YOSEnumeration> items;
    if (to == nullptr || from == nullptr || !from->CreateEnumeration(&items) || items.IsNull())
        return;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        to->AddTail(item);
    }
}

// Null without a manager; AddFileFilter takes a null list as one without patterns, so callers need
// no check of their own.
YDKPtr<YOSList> MediaPatterns(YMSMultimediaManager* manager, uint32_t kind)
{
    YDKPtr<YOSList> patterns;
    if (manager != nullptr)
        manager->GetFilePatterns(kind, &patterns, 1);
    return patterns;
}


std::wstring LowerText(const std::wstring& text)
{
    std::wstring lower = text;
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return lower;
}

} // namespace

void SetLastPath(const wchar_t* folder)
{
    YDKRememberFolder(kLastPathFolder, kLastPath, folder);
}

bool GetLastPath(YDKString* out)
{
    if (out == nullptr)
        return false;
    // The output is written even when nothing is remembered; it is then empty and the result is
    // false, so callers must go by the result.
    const std::wstring folder = YDKRememberedFolder(kLastPathFolder, kLastPath);
    *out = YDKString(folder.c_str());
    return !folder.empty();
}

// Without a remembered folder the factory gets null rather than an empty string. The order of the
// tests matters: the factory and the output pointer are checked before the call, and the created
// dialog is looked at after the call has succeeded.
bool CreateFileDialogAtLastPath(YWSWindow* parent, YWSFileDialog** out)
{
    YDKPtr<YWSWindowFactory> factory = YOMBoundService(g_oWindowFactory);
    YDKString folder;
    const bool remembered = GetLastPath(&folder);
    return !factory.IsNull() && out != nullptr &&
           factory->CreateFileDialog(remembered ? folder.GetBuffer() : nullptr, parent, out) && *out != nullptr;
}

bool CreateSaveDialogAtLastPath(YWSWindow* parent, YWSFileDialog** out)
{
    YDKPtr<YWSWindowFactory> factory = YOMBoundService(g_oWindowFactory);
    YDKString folder;
    const bool remembered = GetLastPath(&folder);
    return !factory.IsNull() && out != nullptr &&
           factory->CreateSaveFileDialog(remembered ? folder.GetBuffer() : nullptr, parent, out) && *out != nullptr;
}

uint32_t RunFileDialogAndRememberPath(YWSFileDialog* dialog, YWSWindow* parent)
{
    if (dialog == nullptr)
        return 0;
    const uint32_t result = dialog->DoModal(parent);
    // Only OK confirms; the window system answers 2 for a cancelled dialog.
    if (result == 0 || result == 2)
        return result;
    // The folder is read after the dialog has closed with a confirming result, so cancelling keeps
    // the earlier folder. A dialog that reports no folder passes null on, which removes the stored
    // value.
    YDKPtr<YOSString> folder;
    dialog->GetFolder(&folder);
    SetLastPath(folder.IsNull() ? nullptr : folder->GetBuffer());
    return result;
}

// Goes from the extension to its MIME type and then asks the image manager for a serializer that
// reads that type. An extension without a known MIME type is no picture.
bool IsPictureFileType(const wchar_t* extension)
{
    if (extension == nullptr || *extension == 0)
        return false;
    YDKPtr<YGSImageManager> manager = ImageManager();
    const YDKString type = YDKGetImageMimeType(extension);
    if (manager.IsNull() || type.IsEmpty())
        return false;
    return manager->HasSerializer(type.GetBuffer(), kImageRead) ||
           manager->HasSerializer(type.GetBuffer(), kImageReadOther);
}

bool IsMediaFileType(const wchar_t* extension)
{
    YDKPtr<YMSMultimediaManager> manager = YOMBoundService(g_oMultimediaDevices);
    return !manager.IsNull() && extension != nullptr && manager->IsSupportedExtension(extension);
}

bool IsDocumentFileType(const wchar_t* extension)
{
    YDKPtr<YOMSerializerManager> manager = YOMFindSerializerManager();
    YDKPtr<YOMSerializer> serializer;
    return !manager.IsNull() && extension != nullptr &&
           manager->FindSerializerFor(extension, YOM_SERIALIZER_READ, YOM_OBJECT_DOCUMENT, &serializer) &&
           !serializer.IsNull();
}

bool IsSupportedMultimediaExtension(const wchar_t* extension, uint32_t kind)
{
    if (extension == nullptr || *extension == 0)
        return false;
    YDKPtr<YMSMultimediaManager> manager = YOMBoundService(g_oMultimediaDevices);
    // Both sides are lowered before comparing, so "WAV" finds "*.wav". A leading dot is not
    // removed here: ".wav" as the extension matches nothing.
    const std::wstring wanted = LowerText(extension);
    for (const YDKPtr<YOSInterface>& item : YOMItemsOf(MediaPatterns(manager, kind)))
    {
        std::wstring pattern;
        if (!ydkwalk::TextOf(item, &pattern))
            continue;
        pattern = LowerText(pattern);
        // "*.wav", ".wav" or "wav".
        const size_t dot = pattern.rfind(L'.');
        // Compares what follows the last dot: "*.wav" has it at index 1, which leaves "wav". A
        // pattern without a dot is compared whole.
        if ((dot != std::wstring::npos ? pattern.substr(dot + 1) : pattern) == wanted)
            return true;
    }
    return false;
}

int32_t AddFileFilter(YWSFileDialog* dialog, uint32_t flags, const wchar_t* title, YOSList* patterns,
                      int32_t index)
{
    if (dialog == nullptr)
        return index;
    // An index of -1 creates the filter. With another index the title and flags are ignored, so
    // several lists can be gathered under one filter by passing the returned index back in.
    if (index == -1)
        index = static_cast<int32_t>(dialog->AddFilter(flags, title != nullptr ? title : L""));
    YDKPtr<YOSEnumeration> items;
    if (patterns == nullptr || !patterns->CreateEnumeration(&items) || items.IsNull())
        return index;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        std::wstring pattern;
        // Items that have no text are skipped, and the remaining patterns are still added.
        if (ydkwalk::TextOf(item, &pattern))
            dialog->AddFilterPattern(static_cast<uint32_t>(index), pattern.c_str());
    }
    return index;
}

bool GetImageFilePatterns(YOSList** out)
{
    if (out == nullptr)
        return false;
    YDKPtr<YOSList> patterns = NewList();
    YDKPtr<YGSImageManager> manager = ImageManager();
    YDKPtr<YOSList> types;
    YDKPtr<YOSEnumeration> items;
    if (!manager.IsNull() && manager->GetMimeTypes(kImageRead | kImageReadOther, &types) && !types.IsNull() &&
        types->CreateEnumeration(&items) && !items.IsNull())
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            std::wstring type;
            YDKPtr<YOSList> extensions;
            // Extensions are gathered type by type, so one that belongs to two types appears twice
            // in the list.
            if (ydkwalk::TextOf(item, &type) && manager->GetExtensions(type.c_str(), &extensions))
                Append(patterns, extensions);
        }
    *out = patterns.Detach();
    // Detach has given the list's reference to the caller. True means that a list exists, not that
    // it holds patterns: without an image manager it is empty.
    return *out != nullptr;
}

void GetPictureFileFilter(YWSFileDialog* dialog)
{
    YDKPtr<YOSList> patterns;
    GetImageFilePatterns(&patterns);
    AddFileFilter(dialog, 0, YOMModuleText(L"STR_PICTURE_FILES"), patterns, -1);
}

void GetAudioFileFilter(YWSFileDialog* dialog)
{
    YDKPtr<YMSMultimediaManager> manager = YOMBoundService(g_oMultimediaDevices);
    AddFileFilter(dialog, 0, YOMModuleText(L"STR_AUDIO_FILES"), MediaPatterns(manager, YMS_MEDIA_AUDIO), -1);
}

void AddInsertFileFilters(YWSFileDialog* dialog)
{
    if (dialog == nullptr)
        return;
    YDKPtr<YOSList> documents = NewList();
    YDKPtr<YOMSerializerManager> serializers = YOMFindSerializerManager();
    YDKPtr<YOSList> readers;
    YDKPtr<YOSEnumeration> items;
    if (!serializers.IsNull() &&
        serializers->GetSerializers(YOM_SERIALIZER_READ, 0, YOM_OBJECT_DOCUMENT, &readers, 1) && !readers.IsNull() &&
        readers->CreateEnumeration(&items) && !items.IsNull())
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            YDKPtr<YOMSerializer> serializer;
            YDKPtr<YOSString> extension;
            // A reader counts when it offers the serializer interface and its extension can be
            // made into a string object; others are passed over without ending the loop.
            if (item != nullptr && item->QueryInterface(IID_YOMSerializer, serializer.Receive()) &&
                !serializer.IsNull() && !g_oObjectFactory.IsNull() &&
                g_oObjectFactory->CreateString(serializer->GetExtension(), &extension))
                documents->AddTail(extension);
        }
    YDKPtr<YOSList> pictures;
    GetImageFilePatterns(&pictures);
    YDKPtr<YMSMultimediaManager> media = YOMBoundService(g_oMultimediaDevices);
    YDKPtr<YOSList> audio = MediaPatterns(media, YMS_MEDIA_AUDIO);
    YDKPtr<YOSList> video = MediaPatterns(media, YMS_MEDIA_VIDEO);
    YDKPtr<YOSList> flash = MediaPatterns(media, YMS_MEDIA_FLASH);

    // The first call creates the combined filter, and the next four add to it through its index;
    // their null title is never used. If the dialog numbers this filter 0, pictures, video, audio
    // and Flash all go to filter 0 as well. The calls with -1 after them then create a filter for
    // each kind.
    const int32_t all = AddFileFilter(dialog, 0, YOMModuleText(L"STR_ALL_FILES"), documents, -1);
    AddFileFilter(dialog, 0, nullptr, pictures, all);
    AddFileFilter(dialog, 0, nullptr, video, all);
    AddFileFilter(dialog, 0, nullptr, audio, all);
    AddFileFilter(dialog, 0, nullptr, flash, all);
    AddFileFilter(dialog, 0, YOMModuleText(L"STR_DOCUMENT_FILES"), documents, -1);
    AddFileFilter(dialog, 0, YOMModuleText(L"STR_PICTURE_FILES"), pictures, -1);
    AddFileFilter(dialog, 0, YOMModuleText(L"STR_VIDEO_FILES"), video, -1);
    AddFileFilter(dialog, 0, YOMModuleText(L"STR_AUDIO_FILES"), audio, -1);
    AddFileFilter(dialog, 0, YOMModuleText(L"STR_FLASH_FILES"), flash, -1);
}

// Falls back to the key pointer itself, so the result may live no longer than the key passed in.
const wchar_t* YOMModuleText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : key;
}

std::wstring YOMFormatModuleText(const wchar_t* key, const std::wstring& argument)
{
    std::wstring format = YOMModuleText(key);
    // Replaces the first marker found and returns at once, so a "%s" inside the argument is not
    // replaced in turn. "Open %ls?" with "a.txt" becomes "Open a.txt?"; a text without a marker
    // comes back unchanged and the argument is dropped.
    for (const wchar_t* marker : {L"%ls", L"%s"})
    {
        const size_t at = format.find(marker);
        if (at != std::wstring::npos)
            return format.replace(at, std::wstring(marker).size(), argument);
    }
    return format;
}
