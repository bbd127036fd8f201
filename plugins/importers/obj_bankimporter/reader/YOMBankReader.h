// The reading half of the question-bank import: a package (zip archive with
// an IMS manifest and a pool file) read into question records, and question
// texts (HTML held in XML) turned into text items. No object model here: the
// pages are built from these records by the serializer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class YOSXMLNode;

// One run of plain text (never empty, no leading or trailing blanks) or an
// embedded image, named by its source as the manifest lists it.
struct YOMBankItem
{
    bool image = false;
    std::wstring text;

    bool operator==(const YOMBankItem& other) const { return image == other.image && text == other.text; }
};
using YOMBankItems = std::vector<YOMBankItem>;

// The sources of the package's images that decoded.
using YOMBankImageTable = std::set<std::wstring>;

// The character tables texts are resolved with: references ("&amp;",
// "&#97;") to the one character they stand for.
using YOMBankCharacterTable = std::map<std::wstring, std::wstring>;
const YOMBankCharacterTable& YOMBankEntityTable(); // 563 entries
const YOMBankCharacterTable& YOMBankSymbolTable(); // 165 entries, text in the Symbol font

// The text of a pool element: text and CDATA in order, comments left out,
// "br" and "p" children a line feed (none before any text) followed by their
// own text; below 64 levels of elements only the text is kept.
std::wstring YOMBankElementText(YOSXMLNode* element);

// References resolved in place: the table's, then any decimal or hexadecimal
// reference to a valid code point. Outside the Symbol font an unknown
// reference stays as written; inside it a named one the table lacks is
// removed.
std::wstring YOMBankReplaceEntities(const std::wstring& text, bool symbolFont);

// The HTML text as items: runs between tags, resolved and trimmed; img tags
// whose source is in the image table. True when at least one item came out.
bool YOMBankConvertHtml(const std::wstring& text, const YOMBankImageTable& images, YOMBankItems* items);

// The items as one text, blank-separated; each image stands as the format
// (one integer) filled with the counter, which then counts up.
std::wstring YOMBankItemsToPlainText(const YOMBankItems& items, int* counter, const std::wstring& imageFormat);

// Question kinds.
constexpr int32_t YOM_BANK_TRUE_FALSE = 1;
constexpr int32_t YOM_BANK_MULTIPLE_CHOICE = 2;

struct YOMBankAnswer
{
    YOMBankItems items;
    bool correct = false;
};

struct YOMBankQuestion
{
    std::wstring id;
    int32_t kind = 0;
    int32_t points = 1;
    YOMBankItems items;
    std::vector<YOMBankAnswer> answers; // in the pool's order, 2 to 5
};

// Results of a read (the serializer's result codes).
constexpr int32_t YOM_BANK_OK = 0;
constexpr int32_t YOM_BANK_NOT_ZIP = 3;
constexpr int32_t YOM_BANK_NOTHING_TO_IMPORT = 4;

struct YOMBankPool
{
    int32_t result = YOM_BANK_OK;
    // In page order: numeric ids by their trailing number, then the rest.
    std::vector<YOMBankQuestion> questions;
    // Why a package imports nothing, for the log.
    std::wstring failure;
    // Questions left out, by reason ("class QUESTION_ESSAY", "no answers" ...).
    std::map<std::wstring, int> leftOut;
};

// What the reader takes at most of an entry.
constexpr uint64_t kBankMaxPool = 256ull << 20;
constexpr uint64_t kBankMaxImage = 64ull << 20;

// Called with each embedded file's source, its lower-case extension and its
// bytes; true when it decoded as an image (the caller keeps the picture).
using YOMBankImageLoader =
    std::function<bool(const std::wstring& source, const std::wstring& extension, const std::string& bytes)>;

// Reads the package at the path. Nothing is written anywhere.
YOMBankPool YOMBankReadPackage(const wchar_t* path, const YOMBankImageLoader& loadImage);
