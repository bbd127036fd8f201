// The object data block: page objects as one byte block, the content of the
// object data format that every program exchanging page objects reads and
// writes the same way (host byte order, 32-bit words, UTF-32 strings with
// their terminating zero counted).
//
//   kinds, tag, count N, N object records
//
// An object record holds the common record, metadata as tagged values,
// animation steps and options, the body of its kind and region areas.
// Kind codes are the model's own (YOMObject::GetType); documents and
// selections are never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "YDKGlobals.h"
#include "YOSDebug.h"

class YOMObject;
class YOSInterface;
class YOSList;

// A level-2 line under the clipboard manager's name, whose format the block
// is, and the calling function's.
#define YOM_CLIPBOARD_LOG(...)                                                                               \
    do                                                                                                       \
    {                                                                                                        \
        if (YOSDebug* clipboardLogger_ = g_oDebug.Get())                                                     \
            clipboardLogger_->LogFormat("YOMClipboardManagerImpl", __LINE__, __FUNCTION__, YOS_LOG_ERROR,    \
                                        YOS_LOG_FLAG_SHARED, 0, nullptr, __VA_ARGS__);                       \
    } while (0)

// Nesting of child lists and tagged values a reader follows; deeper fails.
constexpr uint32_t YOM_BLOCK_MAX_DEPTH = 64;
// Images of more pixels than this travel encoded (PNG), fewer as raw pixels.
constexpr uint64_t YOM_BLOCK_RAW_IMAGE_PIXELS = 200000;
// What one pasted attachment may copy, and how many attachment folders a
// process tries in its clipboard folder.
constexpr uint64_t YOM_BLOCK_ATTACHMENT_MAX_BYTES = 512ull * 1024 * 1024;
constexpr uint64_t YOM_BLOCK_ATTACHMENT_MAX_FILES = 10000;
constexpr uint32_t YOM_BLOCK_ATTACHMENT_FOLDERS = 1000;
// A block of more objects than this is refused whole.
constexpr uint32_t YOM_BLOCK_MAX_OBJECTS = 100000;
// The page id a copied page-id link gets: one no page has.
constexpr const wchar_t* YOM_BLOCK_NO_PAGE_LINK = L"page://0xFFFFFFFF";

// Appends the block of the list's page objects (null: none).
void YOMWriteObjectBlock(uint32_t kinds, uint32_t tag, YOSList* objects, std::vector<uint8_t>* out);
// Appends one object record (nothing for documents and selections); false
// when nothing was written.
bool YOMWriteObjectRecord(YOMObject* object, std::vector<uint8_t>* out);
// Appends one tagged value; false (nothing written) for a type the block
// has no form for.
bool YOMWriteTaggedValue(YOSInterface* value, std::vector<uint8_t>* out);

// The header of a block: false for fewer than 8 bytes.
bool YOMReadObjectBlockHeader(const uint8_t* bytes, size_t size, uint32_t* kinds, uint32_t* tag);
// The whole block: kinds, tag and a new list of the objects (null when the
// block holds none). False, and nothing handed out, when any record fails.
bool YOMReadObjectBlock(const uint8_t* bytes, size_t size, uint32_t* kinds, uint32_t* tag, YOSList** objects);
