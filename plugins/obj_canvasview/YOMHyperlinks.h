// Object hyperlinks ("HYPERLINK" metadata) and attachments ("ATTACHMENT"):
// the link grammar, page links resolved to indices or rewritten to page
// ids, file links between absolute (in memory) and relative (in the file)
// form, and the text a link is shown as.
#pragma once

#include <cstdint>
#include <vector>

#include "YDKPtr.h"
#include "YDKString.h"
#include "yom/YOMObjectModel.h"

// Kinds of ParseHyperlink; the high half is the family (1 page, 2 file,
// 3 attachment), 0 anything else.
constexpr uint32_t YOM_LINK_OTHER = 0;
constexpr uint32_t YOM_LINK_PAGE_EMPTY = 0x10000;
constexpr uint32_t YOM_LINK_PAGE_ID = 0x10001;
constexpr uint32_t YOM_LINK_PAGE_NAME = 0x10002;
constexpr uint32_t YOM_LINK_PAGE_NUMBER = 0x10003;
constexpr uint32_t YOM_LINK_PAGE_FIRST = 0x10004;
constexpr uint32_t YOM_LINK_PAGE_LAST = 0x10005;
constexpr uint32_t YOM_LINK_PAGE_PREV = 0x10006;
constexpr uint32_t YOM_LINK_PAGE_NEXT = 0x10007;
constexpr uint32_t YOM_LINK_FILE_EMPTY = 0x20000;
constexpr uint32_t YOM_LINK_FILE_ABSOLUTE = 0x20001;
constexpr uint32_t YOM_LINK_FILE_RELATIVE = 0x20002;
constexpr uint32_t YOM_LINK_ATTACHMENT = 0x30000;

// Metadata keys and the flags link rewrites are stored with: out of the
// history and the modified state.
#define YOM_KEY_HYPERLINK L"HYPERLINK"
#define YOM_KEY_ATTACHMENT L"ATTACHMENT"
#define YOM_KEY_NAME L"NAME"
constexpr uint32_t YOM_LINK_REWRITE_FLAGS = 3;

uint32_t ParseHyperlink(const wchar_t* text, YDKString* argument);
uint32_t GetHyperlinkType(const wchar_t* text);
// The page index the link names in the document, or -1. Ids must fit in 32
// bits and numbers in an int; with `clamp` an index outside the pages is -1.
int32_t GetHyperlinkPageIndex(const wchar_t* text, YOMObject* document, bool clamp);

// Name and number links become "page://0x<id>" (stored quietly) so that they
// survive reordering and renaming of pages.
void ConvertPageLinkToId(YOMObject* object, YOMObject* document);
void ConvertPageLinksToIdsInTree(YOMObject* object, YOMObject* document, int32_t pageIndex);
void ConvertPageLinksToIds(YOMObject* document);

// The index in the object's attachment list of the entry whose file name the
// attachment link names, or -1; its full path in `fullPath` when given.
int32_t FindHyperlinkAttachment(const wchar_t* text, YOMObject* object, YDKString* fullPath);
// Moves the source's attachments to the target (the whole list when the
// target has none).
void MergeAttachments(YOMObject* target, YOMObject* source);

bool ToForwardSlashes(const wchar_t* path, YDKString* out);
bool ToSystemSeparators(const wchar_t* path, YDKString* out);

// A file link turned relative to (or absolute against) the folder; false
// when nothing was converted (other kinds, already in that form, no folder,
// no common folder, climbing above a relative folder text).
bool ConvertFileHyperlink(const wchar_t* text, const wchar_t* folder, YDKString* out, bool toRelative);
bool MakeFileHyperlinkRelative(const wchar_t* text, const wchar_t* folder, YDKString* out);
// The file path a file link names, with system separators.
bool GetHyperlinkFilePath(const wchar_t* text, const wchar_t* folder, YDKString* out);

// A link rewritten in place: the object and the value and flags it had.
struct YOMLinkChange
{
    YDKPtr<YOMObject> object;
    YDKPtr<YOSObject> value;
    uint32_t flags;
};

// Every file link of the tree converted in place (stored quietly); what
// each rewritten link held is added to `changes` when given. False, and the
// rest left as it was, at the first link the tree refuses to store (a
// read-only snapshot).
bool ConvertFileLinksInTree(YOMObject* object, const wchar_t* folder, bool toRelative,
                            std::vector<YOMLinkChange>* changes = nullptr);
bool MakeFileLinksAbsolute(YOMObject* object, const wchar_t* folder);
bool MakeFileLinksRelative(YOMObject* object, const wchar_t* folder);

// The text a link is shown as; false for attachment links.
bool FormatHyperlinkDisplayText(const wchar_t* text, YOMObject* document, YDKString* out);

// The object's "HYPERLINK" text; false when it has none that is a string.
bool YOMGetHyperlink(YOMObject* object, YDKString* out);
