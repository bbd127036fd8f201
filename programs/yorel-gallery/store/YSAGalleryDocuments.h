// The gallery's functions over the document object model: which files are
// pictures, files turned into objects and objects written back into files,
// the data kinds the gallery takes, the vote kind of a multimedia clip, the
// texts of object metadata and the names items take from outside. They keep
// no state and run on any thread; a multimedia player's calls wait for the
// GTK thread, so no caller holds a lock the GTK thread needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKPtr.h"

class YGSGraphicsFactory;
class YGSImage;
class YMSMultimediaClip;
class YMSMultimediaFactory;
class YMSMultimediaManager;
class YOMObject;
class YOMObjectFactory;
class YOMSerializerManager;
class YOSCollection;

// The services, from the kit's globals when bound, else from the root; null
// without them.
YDKPtr<YOMObjectFactory> YSAGetObjectFactory();
YDKPtr<YOMSerializerManager> YSAGetSerializerManager();
YDKPtr<YGSGraphicsFactory> YSAGetGraphicsFactory();
YDKPtr<YMSMultimediaFactory> YSAGetMultimediaFactory();
YDKPtr<YMSMultimediaManager> YSAGetMultimediaManager();

// The elements of a collection in its order, each held.
std::vector<YDKPtr<YOSInterface>> YSAElementsOf(YOSCollection* collection);

// Flags of CreateImageObject and CreateObjectFromFile: a low byte of
// YSA_IMAGE_INSERTED lets the size code (bits 8-15) fit a large picture
// into 640 x 480 (code 1) or 1024 x 768 (code 2); bits 10 and 16 keep its
// size.
constexpr uint32_t YSA_IMAGE_INSERTED = 2;
constexpr uint32_t YSA_IMAGE_SIZE_SMALL = 1u << 8;
constexpr uint32_t YSA_IMAGE_SIZE_LARGE = 2u << 8;
constexpr uint32_t YSA_IMAGE_NO_RESIZE = 1u << 10;
constexpr uint32_t YSA_IMAGE_KEEP_SIZE = 1u << 16;

// The text after the last "." of the path's last element, lower-cased;
// empty when it has none.
std::wstring YSAFileExtension(const std::wstring& path);

// Whether the image manager reads pictures of the extension.
bool IsImageFile(const wchar_t* extension);
// An image object of the picture, at its own size unless the flags fit it.
bool CreateImageObject(YGSImage* image, uint32_t flags, YOMObject** out);
// The first object the serializer of the file's extension reads from it;
// answers the serializer's code (0 success), 1 without such a serializer.
uint32_t LoadDocumentObject(const wchar_t* path, uint32_t flags, YOMObject** out);
// A lesson document, a picture or a multimedia clip of the file, by its
// extension; false for a file none of them takes, and for anything but a
// regular file.
bool CreateObjectFromFile(const wchar_t* path, uint32_t flags, YOMObject** out);
// The object as a lesson; the serializer's code (0 success), 1 without it.
uint32_t SaveObjectAsInk(const wchar_t* path, uint32_t flags, YOMObject* object);
// A lesson for ".ink", else the image of an image object in the picture
// type of the extension.
bool SaveObjectToFile(YOMObject* object, const wchar_t* path);
// The data kinds paste and drop take into the gallery.
constexpr uint32_t GetAcceptedDataKinds()
{
    return 15;
}

// Vote kinds: a question, a question's result, a session's result.
constexpr int32_t YSA_VOTE_QUESTION = 1;
constexpr int32_t YSA_VOTE_QUESTION_RESULT = 2;
constexpr int32_t YSA_VOTE_SESSION_RESULT = 3;
// The vote kind the clip's player lists first among its properties; false
// when it lists none (or opens nothing, or lists no XML).
bool GetVoteObjectKind(YMSMultimediaClip* clip, int32_t* kind);
// A multimedia object's vote kind: the question or result it carries as
// metadata, else its clip's; 0 for none.
int32_t YSAVoteKindOf(YOMObject* object);

// A metadata text of the object; empty when it has none or it is no text.
std::wstring YSAGetMetadataText(YOMObject* object, const wchar_t* key);
bool YSASetMetadataText(YOMObject* object, const wchar_t* key, const std::wstring& text);

// The longest item name taken from outside.
constexpr size_t YSA_MAX_ITEM_NAME = 128;
// A name from a file or an object as an item's name: the characters a
// descriptor cannot hold (control characters, code units that are no
// characters) become the store's "_", and it is cut to YSA_MAX_ITEM_NAME.
std::wstring YSAMakeItemName(const std::wstring& text);
