/*
 * Parses hyperlink texts and resolves, rewrites and displays them, and looks up and merges the
 * attachment lists of objects. ParseHyperlink is the centre: it splits a link into a kind and an
 * argument, and the page, file and attachment functions branch on that kind. Page links are
 * resolved to a zero-based index against a document, and links by name or number can be rewritten
 * to page ids. File links are converted against a folder, with forward slashes inside the link and
 * system separators in paths and displayed text. The tree functions apply these conversions to the
 * metadata of whole object trees.
 */
#include "YOMHyperlinks.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <string>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YDKServices.h"
#include "YOSSystem.h"
#include "yom/YOMObjectModel.h"

namespace
{
const wchar_t kPage[] = L"page://";
const wchar_t kFile[] = L"file://";
const wchar_t kAttach[] = L"attach://";
constexpr size_t kSchemeFile = 7;

std::wstring Text(const wchar_t* text)
{
    return text != nullptr ? std::wstring(text) : std::wstring();
}

wchar_t Separator()
{
    return !g_oSystem.IsNull() ? g_oSystem->GetPathSeparator() : L'/';
}

// Case matters. A text shorter than the prefix compares unequal, so no length check is needed.
bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

void Store(YDKString* out, const std::wstring& text)
{
    if (out != nullptr)
        *out = YDKString(text.c_str());
}

YDKPtr<YOSString> StringObject(const std::wstring& text)
{
    YDKPtr<YOSString> string;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateString(text.c_str(), &string);
    return string;
}

// The output is left untouched on failure. A value that exists but is not a string counts as
// missing.
bool GetStringMetadata(YOMObject* object, const wchar_t* key, std::wstring* out)
{
    YDKPtr<YOSObject> value;
    YDKPtr<YOSString> string;
    if (object == nullptr || !object->GetMetadata(key, &value) || value.IsNull() ||
        !value->QueryInterface(IID_YOSString, string.Receive()) || string.IsNull())
        return false;
    *out = std::wstring(string->GetBuffer(), string->GetLength());
    return true;
}

YDKPtr<YOSList> GetListMetadata(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    YDKPtr<YOSList> list;
    if (object != nullptr && object->GetMetadata(key, &value) && !value.IsNull())
        value->QueryInterface(IID_YOSList, list.Receive());
    return list;
}

// The parent must not be null. The result is null when there is no such child, so callers test it
// or pass it to functions that accept null.
YDKPtr<YOMObject> ChildAt(YOMObject* parent, uint32_t index)
{
    YDKPtr<YOMObject> child;
    parent->GetChild(index, &child);
    return child;
}

bool IsContainer(YOMObject* object)
{
    YDKPtr<YOSInterface> container;
    return object->QueryInterface(IID_YOMObjectContainer, container.Receive()) && !container.IsNull();
}

// What swscanf "0x%X" reads after "page://", refused when it does not fit
// in 32 bits.
bool ReadPageId(const std::wstring& argument, uint32_t* id)
{
    // The prefix must be a lower-case "0x", the same test by which ParseHyperlink picks the id
    // kind.
    if (!StartsWith(argument, L"0x"))
        return false;
    uint64_t value = 0;
    size_t digits = 0;
    for (size_t i = 2; i < argument.size() && std::iswxdigit(argument[i]); ++i, ++digits)
    {
        const wchar_t ch = argument[i];
        const uint32_t digit = ch <= L'9' ? ch - L'0' : (std::towlower(ch) - L'a' + 10);
        // "0x1F" gives 1, then 1 * 16 + 15 = 31. The range is checked after each digit, so the
        // 64-bit value cannot overflow however long the text is. Reading stops at the first
        // character that is not a hex digit: "0x12 " gives 18.
        value = value * 16 + digit;
        if (value > UINT32_MAX)
            return false;
    }
    if (digits == 0)
        return false;
    *id = static_cast<uint32_t>(value);
    return true;
}

// What swscanf "%d" reads, refused when it does not fit an int.
bool ReadPageNumber(const std::wstring& argument, int32_t* number)
{
    size_t i = 0;
    while (i < argument.size() && std::iswspace(argument[i]))
        ++i;
    bool negative = false;
    if (i < argument.size() && (argument[i] == L'+' || argument[i] == L'-'))
        negative = argument[i++] == L'-';
    int64_t value = 0;
    size_t digits = 0;
    for (; i < argument.size() && argument[i] >= L'0' && argument[i] <= L'9'; ++i, ++digits)
    {
        value = value * 10 + (argument[i] - L'0');
        // One more than INT_MAX is let through here because the sign is applied later:
        // "-2147483648" is a valid int, while "2147483648" is refused by the check after the loop.
        if (value > int64_t(INT_MAX) + 1)
            return false;
    }
    if (digits == 0)
        return false;
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    *number = static_cast<int32_t>(value);
    return true;
}

// Takes the quotes off: "Intro" in quotes gives Intro. A single quote character also counts as a
// quoted name in ParseHyperlink, since it is both first and last; the size check turns it into an
// empty name.
std::wstring PageName(const std::wstring& argument)
{
    return argument.size() >= 2 ? argument.substr(1, argument.size() - 2) : std::wstring();
}

// The key's text with its first "%d" (and then "%ls") replaced; resource
// texts are never used as printf formats.
std::wstring ModuleText(const wchar_t* key, const int32_t* number, const std::wstring* name)
{
    const wchar_t* found = YDKGetModuleString(key);
    std::wstring text = found != nullptr ? found : key;
    if (number != nullptr)
    {
        const size_t at = text.find(L"%d");
        if (at != std::wstring::npos)
            text.replace(at, 2, std::to_wstring(*number));
    }
    // The name goes in after the number, so a page name that itself contains "%d" is shown as it
    // is.
    if (name != nullptr)
    {
        const size_t at = text.find(L"%ls");
        if (at != std::wstring::npos)
            text.replace(at, 3, *name);
    }
    return text;
}

std::wstring ReplaceChar(std::wstring text, wchar_t from, wchar_t to)
{
    for (wchar_t& ch : text)
        if (ch == from)
            ch = to;
    return text;
}
} // namespace

// The schemes are searched for anywhere in the text, and whatever stands before one is dropped. An
// attachment scheme overrides a page scheme, and a file scheme counts when neither of those is
// present. The argument may be null when just the kind is wanted.
uint32_t ParseHyperlink(const wchar_t* text, YDKString* argument)
{
    const std::wstring link = Text(text);
    uint32_t kind = YOM_LINK_OTHER;
    std::wstring rest;
    size_t at = link.find(kPage);
    if (at != std::wstring::npos)
    {
        rest = link.substr(at + std::wcslen(kPage));
        // The keywords must match exactly: "First" falls through to the number kind, which later
        // fails to resolve. The empty test has to come before the quote test, because front() and
        // back() need at least one character.
        if (rest == L"first")
            kind = YOM_LINK_PAGE_FIRST;
        else if (rest == L"last")
            kind = YOM_LINK_PAGE_LAST;
        else if (rest == L"prev")
            kind = YOM_LINK_PAGE_PREV;
        else if (rest == L"next")
            kind = YOM_LINK_PAGE_NEXT;
        else if (rest.empty())
            kind = YOM_LINK_PAGE_EMPTY;
        else if (rest.front() == L'"' && rest.back() == L'"')
            kind = YOM_LINK_PAGE_NAME;
        else if (StartsWith(rest, L"0x"))
            kind = YOM_LINK_PAGE_ID;
        else
            kind = YOM_LINK_PAGE_NUMBER;
    }
    at = link.find(kAttach);
    if (at != std::wstring::npos)
    {
        rest = link.substr(at + std::wcslen(kAttach));
        kind = YOM_LINK_ATTACHMENT;
    }
    if (kind == YOM_LINK_OTHER)
    {
        at = link.find(kFile);
        if (at != std::wstring::npos)
        {
            rest = link.substr(at + std::wcslen(kFile));
            if (rest.empty())
                kind = YOM_LINK_FILE_EMPTY;
            else if (StartsWith(rest, L"./") || StartsWith(rest, L"../"))
                kind = YOM_LINK_FILE_RELATIVE;
            else
                kind = YOM_LINK_FILE_ABSOLUTE;
        }
        else
            rest = link;
    }
    // For a link of no known kind the argument is the whole text.
    Store(argument, rest);
    return kind;
}

uint32_t GetHyperlinkType(const wchar_t* text)
{
    return ParseHyperlink(text, nullptr);
}

int32_t GetHyperlinkPageIndex(const wchar_t* text, YOMObject* document, bool clamp)
{
    if (document == nullptr)
        return -1;
    YDKString parsed;
    const uint32_t kind = ParseHyperlink(text, &parsed);
    const std::wstring argument = parsed.GetBuffer();
    // Index and count are held in 64 bits, so the steps to the previous and next page cannot wrap
    // around: from page 0 the previous page is -1, which is refused below.
    const int64_t count = document->GetChildCount();
    int64_t index = -1;
    switch (kind)
    {
    case YOM_LINK_PAGE_ID: {
        uint32_t id = 0;
        if (ReadPageId(argument, &id))
            for (uint32_t i = 0; i < count && index < 0; ++i)
            {
                YDKPtr<YOMObject> page = ChildAt(document, i);
                if (!page.IsNull() && page->GetId() == id)
                    index = i;
            }
        break;
    }
    // The first page with the name wins when several share it. Pages without a name are passed
    // over.
    case YOM_LINK_PAGE_NAME: {
        const std::wstring name = PageName(argument);
        for (uint32_t i = 0; i < count && index < 0; ++i)
        {
            std::wstring pageName;
            if (GetStringMetadata(ChildAt(document, i), YOM_KEY_NAME, &pageName) && pageName == name)
                index = i;
        }
        break;
    }
    case YOM_LINK_PAGE_NUMBER: {
        int32_t number = -1;
        if (ReadPageNumber(argument, &number))
            index = number;
        break;
    }
    case YOM_LINK_PAGE_FIRST:
        index = 0;
        break;
    // An empty document gives -1 here, which the check below refuses even without clamping.
    case YOM_LINK_PAGE_LAST:
        index = count - 1;
        break;
    case YOM_LINK_PAGE_PREV:
        index = int64_t(document->GetActiveChildIndex()) - 1;
        break;
    case YOM_LINK_PAGE_NEXT:
        index = int64_t(document->GetActiveChildIndex()) + 1;
        break;
    default:
        break;
    }
    // Clamping refuses an index past the end; it does not pull it back to the last page. With
    // three pages and the last one active, the next page is index 3: -1 with clamp, 3 without.
    if (index < 0 || (clamp && index >= count))
        return -1;
    return static_cast<int32_t>(index);
}

bool YOMGetHyperlink(YOMObject* object, YDKString* out)
{
    std::wstring link;
    if (!GetStringMetadata(object, YOM_KEY_HYPERLINK, &link))
        return false;
    Store(out, link);
    return true;
}

void ConvertPageLinkToId(YOMObject* object, YOMObject* document)
{
    std::wstring link;
    if (document == nullptr || !GetStringMetadata(object, YOM_KEY_HYPERLINK, &link))
        return;
    const uint32_t kind = GetHyperlinkType(link.c_str());
    // Id links are already in their final form, and first, last, previous and next depend on the
    // position, so these all stay as they are.
    if (kind != YOM_LINK_PAGE_NAME && kind != YOM_LINK_PAGE_NUMBER)
        return;
    // Clamped, so that a number past the last page finds no page and the link keeps its text.
    const int32_t index = GetHyperlinkPageIndex(link.c_str(), document, true);
    YDKPtr<YOMObject> page = index >= 0 ? ChildAt(document, static_cast<uint32_t>(index)) : YDKPtr<YOMObject>();
    if (page.IsNull())
        return;
    YDKString id;
    id.Format(L"page://0x%X", page->GetId());
    object->SetMetadata(YOM_KEY_HYPERLINK, StringObject(id.GetBuffer()), YOM_LINK_REWRITE_FLAGS);
}

void ConvertPageLinksToIdsInTree(YOMObject* object, YOMObject* document, int32_t pageIndex)
{
    if (object == nullptr)
        return;
    ConvertPageLinkToId(object, document);
    const uint32_t count = object->GetChildCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOMObject> child = ChildAt(object, i);
        if (child.IsNull())
            continue;
        // A container is entered, and the call converts its own link first. Other children have
        // just their own link converted and are not searched further.
        if (IsContainer(child))
            ConvertPageLinksToIdsInTree(child, document, pageIndex);
        else
            ConvertPageLinkToId(child, document);
    }
}

void ConvertPageLinksToIds(YOMObject* document)
{
    if (document == nullptr)
        return;
    // Rewriting links changes neither names nor order of the pages, so links on later pages
    // resolve the same whatever was converted before them.
    const uint32_t count = document->GetChildCount();
    for (uint32_t i = 0; i < count; ++i)
        ConvertPageLinksToIdsInTree(ChildAt(document, i), document, static_cast<int32_t>(i));
}

int32_t FindHyperlinkAttachment(const wchar_t* text, YOMObject* object, YDKString* fullPath)
{
    YDKString parsed;
    if (ParseHyperlink(text, &parsed) != YOM_LINK_ATTACHMENT)
        return -1;
    const std::wstring name = parsed.GetBuffer();
    YDKPtr<YOSList> list = GetListMetadata(object, YOM_KEY_ATTACHMENT);
    YDKPtr<YOSEnumeration> entries;
    if (list.IsNull() || !list->CreateEnumeration(&entries) || entries.IsNull())
        return -1;
    const wchar_t separator = Separator();
    // The index also advances over entries that are not strings, so it is the position in the
    // stored list and not a count of usable entries.
    for (int32_t index = 0; entries->HasMore(); ++index)
    {
        YOSInterface* item = nullptr;
        entries->GetNext(&item);
        YDKPtr<YOSString> entry;
        if (item == nullptr || !item->QueryInterface(IID_YOSString, entry.Receive()) || entry.IsNull())
            continue;
        const std::wstring path(entry->GetBuffer(), entry->GetLength());
        const size_t cut = path.rfind(separator);
        // With '/' as separator, "/tmp/a.txt" gives "a.txt". An entry without a separator gives an
        // empty file name.
        const std::wstring fileName = cut == std::wstring::npos ? std::wstring() : path.substr(cut + 1);
        if (fileName == name)
        {
            Store(fullPath, path);
            return index;
        }
    }
    return -1;
}

void MergeAttachments(YOMObject* target, YOMObject* source)
{
    if (target == nullptr || source == nullptr)
        return;
    YDKPtr<YOSList> from = GetListMetadata(source, YOM_KEY_ATTACHMENT);
    if (from.IsNull() || from->IsEmpty())
        return;
    YDKPtr<YOSList> to = GetListMetadata(target, YOM_KEY_ATTACHMENT);
    if (to.IsNull() || to->IsEmpty())
    {
        target->SetMetadata(YOM_KEY_ATTACHMENT, from, 0);
        return;
    }
    YOSInterface* entry = nullptr;
    // PopHead hands over a reference, which is released once the entry is in the target list. The
    // pointer is cleared so that the next round starts from null. Entries keep their order and
    // duplicates are not merged.
    while (from->PopHead(&entry))
    {
        to->AddTail(entry);
        if (entry != nullptr)
            entry->Release();
        entry = nullptr;
    }
    target->SetMetadata(YOM_KEY_ATTACHMENT, to, 0);
    // The model keeps copies: the emptied list is stored back.
    source->SetMetadata(YOM_KEY_ATTACHMENT, from, 0);
}

bool ToForwardSlashes(const wchar_t* path, YDKString* out)
{
    if (path == nullptr || out == nullptr)
        return false;
    Store(out, ReplaceChar(path, Separator(), L'/'));
    return true;
}

bool ToSystemSeparators(const wchar_t* path, YDKString* out)
{
    if (path == nullptr || out == nullptr)
        return false;
    Store(out, ReplaceChar(path, L'/', Separator()));
    return true;
}

bool ConvertFileHyperlink(const wchar_t* text, const wchar_t* folder, YDKString* out, bool toRelative)
{
    // The output is emptied before the text is read, so the text must not point into the output's
    // own buffer. After a failure the output is empty.
    if (out != nullptr)
        *out = YDKString();
    if (folder == nullptr || *folder == 0)
        return false;
    // The folder gets forward slashes and exactly one added at the end if it has none, because
    // both directions below cut it at slashes.
    std::wstring base = ReplaceChar(folder, Separator(), L'/');
    if (base.back() != L'/')
        base += L'/';
    YDKString parsed;
    const uint32_t kind = ParseHyperlink(text, &parsed);
    const std::wstring argument(parsed.GetBuffer(), parsed.GetLength());
    std::wstring result;
    if (!toRelative && kind == YOM_LINK_FILE_RELATIVE)
    {
        std::wstring rest = argument;
        for (;;)
        {
            if (StartsWith(rest, L"./"))
                rest.erase(0, 2);
            else if (StartsWith(rest, L"../"))
            {
                rest.erase(0, 3);
                // The search starts before the closing slash: in "/home/docs/" it finds the one at
                // index 5, and "/home/" remains. For "docs/" there is no earlier slash, so the
                // conversion fails, while "/" stays as it is.
                const size_t cut = base.size() >= 2 ? base.rfind(L'/', base.size() - 2) : std::wstring::npos;
                if (cut != std::wstring::npos)
                    base.erase(cut + 1);
                else if (base != L"/")
                    return false; // above the top of a relative folder text
                // An absolute folder stays at the root.
            }
            else
                break;
        }
        result = kFile + base + rest;
    }
    else if (toRelative && kind == YOM_LINK_FILE_ABSOLUTE)
    {
        const size_t shorter = std::min(base.size(), argument.size());
        size_t common = 0;
        while (common < shorter && base[common] == argument[common])
            ++common;
        // The common part is cut back to its last slash so that half a folder name does not count
        // as shared: "/home/docs/" and "/home/dog/x" agree up to "/home/do" but share "/home/".
        // Sharing nothing more than the leading slash counts as no common folder.
        const size_t e = common > 0 ? base.rfind(L'/', common - 1) : std::wstring::npos;
        if (e == std::wstring::npos || e == 0)
            return false;
        const std::wstring restFolder = base.substr(e + 1);
        const size_t climbs = std::count(restFolder.begin(), restFolder.end(), L'/');
        std::wstring up;
        for (size_t i = 0; i < climbs; ++i)
            up += L"../";
        // A file inside the folder gets "./" in front, because ParseHyperlink recognises a
        // relative link by "./" or "../".
        result = kFile + (climbs == 0 ? std::wstring(L"./") : up) + argument.substr(e + 1);
    }
    else
        return false;
    Store(out, result);
    return true;
}

bool MakeFileHyperlinkRelative(const wchar_t* text, const wchar_t* folder, YDKString* out)
{
    return ConvertFileHyperlink(text, folder, out, true);
}

bool GetHyperlinkFilePath(const wchar_t* text, const wchar_t* folder, YDKString* out)
{
    if (out == nullptr)
        return false;
    YDKString absolute;
    std::wstring link;
    // A failed conversion is normal here: an absolute link has nothing to convert and is used as
    // it stands.
    if (ConvertFileHyperlink(text, folder, &absolute, false))
        link.assign(absolute.GetBuffer(), absolute.GetLength());
    else
        link = Text(text);
    // The cut goes by length and does not look at the scheme, so the text has to be a file link
    // that starts with it. A link with nothing after the scheme gives an empty path, and the
    // result is still true.
    const std::wstring path = link.size() > kSchemeFile ? link.substr(kSchemeFile) : std::wstring();
    return ToSystemSeparators(path.c_str(), out);
}

bool ConvertFileLinksInTree(YOMObject* object, const wchar_t* folder, bool toRelative,
                            std::vector<YOMLinkChange>* changes)
{
    if (object == nullptr)
        return true;
    // Pages and documents hold their children without the container
    // interface; every child is visited.
    const uint32_t count = object->GetChildCount();
    // Children are converted before the object itself. A refusal in any of them is passed straight
    // up, so links converted up to then stay converted and are listed in the changes.
    for (uint32_t i = 0; i < count; ++i)
        if (!ConvertFileLinksInTree(ChildAt(object, i), folder, toRelative, changes))
            return false;
    std::wstring link;
    YDKString converted;
    // Having no link, or one that needs no conversion, is a success, so that the walk goes on.
    if (!GetStringMetadata(object, YOM_KEY_HYPERLINK, &link) ||
        !ConvertFileHyperlink(link.c_str(), folder, &converted, toRelative))
        return true;
    // The old value and flags have to be fetched before the new link is stored over them. The
    // entry joins the list after storing has succeeded, so the list names just the objects that
    // were really rewritten.
    YOMLinkChange change{YDKPtr<YOMObject>(object), YDKPtr<YOSObject>(), 0};
    if (changes != nullptr)
    {
        object->GetMetadata(YOM_KEY_HYPERLINK, &change.value);
        object->GetMetadataFlags(YOM_KEY_HYPERLINK, &change.flags);
    }
    // A snapshot refuses: the first refusal ends the walk.
    if (!object->SetMetadata(YOM_KEY_HYPERLINK, StringObject(converted.GetBuffer()), YOM_LINK_REWRITE_FLAGS))
        return false;
    if (changes != nullptr)
        changes->push_back(change);
    return true;
}

bool MakeFileLinksAbsolute(YOMObject* object, const wchar_t* folder)
{
    return ConvertFileLinksInTree(object, folder, false);
}

bool MakeFileLinksRelative(YOMObject* object, const wchar_t* folder)
{
    return ConvertFileLinksInTree(object, folder, true);
}

bool FormatHyperlinkDisplayText(const wchar_t* text, YOMObject* document, YDKString* out)
{
    if (out == nullptr)
        return false;
    YDKString parsed;
    const uint32_t kind = ParseHyperlink(text, &parsed);
    const std::wstring argument(parsed.GetBuffer(), parsed.GetLength());
    std::wstring shown;
    switch (kind)
    {
    case YOM_LINK_OTHER:
        shown = Text(text);
        break;
    case YOM_LINK_PAGE_ID:
    case YOM_LINK_PAGE_NUMBER: {
        const int32_t index = GetHyperlinkPageIndex(text, document, false);
        const int32_t number = index + 1;
        shown = index != -1 ? ModuleText(L"STR_HYPERLINK_PAGE_NUMBER", &number, nullptr)
                            : ModuleText(L"STR_HYPERLINK_PAGE_EMPTY", nullptr, nullptr);
        break;
    }
    case YOM_LINK_PAGE_EMPTY:
        shown = ModuleText(L"STR_HYPERLINK_PAGE_EMPTY", nullptr, nullptr);
        break;
    case YOM_LINK_PAGE_NAME: {
        const std::wstring name = PageName(argument);
        const int32_t index = GetHyperlinkPageIndex(text, document, false);
        const int32_t number = index + 1;
        // An unknown page name is still shown, without a number; a found one is shown with its
        // one-based number.
        shown = index == -1 ? ModuleText(L"STR_HYPERLINK_PAGE_NAME", nullptr, &name)
                            : ModuleText(L"STR_HYPERLINK_PAGE_NUMBER_AND_NAME", &number, &name);
        break;
    }
    case YOM_LINK_PAGE_FIRST:
        shown = ModuleText(L"STR_HYPERLINK_PAGE_FIRST", nullptr, nullptr);
        break;
    case YOM_LINK_PAGE_LAST:
        shown = ModuleText(L"STR_HYPERLINK_PAGE_LAST", nullptr, nullptr);
        break;
    case YOM_LINK_PAGE_PREV:
        shown = ModuleText(L"STR_HYPERLINK_PAGE_PREV", nullptr, nullptr);
        break;
    case YOM_LINK_PAGE_NEXT:
        shown = ModuleText(L"STR_HYPERLINK_PAGE_NEXT", nullptr, nullptr);
        break;
    case YOM_LINK_FILE_EMPTY:
        shown = ModuleText(L"STR_HYPERLINK_FILE_EMPTY", nullptr, nullptr);
        break;
    case YOM_LINK_FILE_RELATIVE:
        // One leading "./" is dropped and "../" is kept. With a backslash as separator,
        // "./img/a.png" is shown as "img\a.png".
        shown = ReplaceChar(StartsWith(argument, L"./") ? argument.substr(2) : argument, L'/', Separator());
        break;
    case YOM_LINK_FILE_ABSOLUTE:
        shown = ReplaceChar(argument, L'/', Separator());
        break;
    // Attachment links end up here, and the output is left untouched.
    default:
        return false;
    }
    Store(out, shown);
    return true;
}
