// A gallery item's descriptor document, its index-file record and its
// entries in a content pack.
#include <cstdio>
#include <cwchar>
#include <utility>

#include "YDKGlobals.h"
#include "YDKLog.h"
#include "YDKWalk.h"
#include "YDKXMLUtils.h"
#include "YSAGalleryItem.h"
#include "YSAGalleryManager.h"

namespace
{
// Ties an item type to its element name. The one table serves both directions, DescriptorTagOf for
// writing and the loop in ReadDescriptor for reading, so a new type added here is known to both.
struct DescriptorTag
{
    int32_t type;
    const wchar_t* tag;
};
// The unknown type has no entry on purpose of the lookup: an item that was never given a type
// finds no tag and cannot be written. The names are part of the file format, so changing one makes
// existing descriptors unreadable.
const DescriptorTag kDescriptorTypes[] = {
    {YSA_ITEM_FOLDER, L"FOLDER"},
    {YSA_ITEM_IMAGE, L"IMAGE"},
    {YSA_ITEM_BACKGROUND, L"BACKGROUND"},
    {YSA_ITEM_MULTIMEDIA, L"MULTIMEDIA"},
    {YSA_ITEM_VOTE, L"VOTE"},
    {YSA_ITEM_LESSON, L"LESSON"},
    {YSA_ITEM_MARKUP, L"MARKUP"},
    {YSA_ITEM_GROUP_WORK, L"GROUP_WORK"},
};

const wchar_t* DescriptorTagOf(int32_t type)
{
    for (const DescriptorTag& entry : kDescriptorTypes)
    {
        if (entry.type == type)
            return entry.tag;
    }
    return nullptr;
}

// The five top folders' placeholders, in the order a writer tries them.
struct Placeholder
{
    const wchar_t* text;
    // A member function and not a stored path, so the folder is asked for at each use and the
    // table can be built before the manager exists.
    std::wstring (YSAGalleryManager::*path)() const;
};
const Placeholder kPlaceholders[] = {
    {L"[GALLERY]", &YSAGalleryManager::GetGalleryFolderPath},
    {L"[VOTE]", &YSAGalleryManager::GetVoteFolderPath},
    {L"[IMPORTS]", &YSAGalleryManager::GetImportsFolderPath},
    {L"[MARKUPS]", &YSAGalleryManager::GetMarkupsFolderPath},
    {L"[GROUP_WORK]", &YSAGalleryManager::GetGroupWorkFolderPath},
};

// Makes a path independent of what the top folders are called here: with a gallery folder
// "Gallery", the path "Gallery\Maths" becomes "[GALLERY]\Maths". The first entry that matches
// wins, and a path under no top folder, or any path while there is no manager, is written as it
// is.
std::wstring WithPlaceholder(const std::wstring& path)
{
    if (g_pGalleryManager == nullptr)
        return path;
    for (const Placeholder& placeholder : kPlaceholders)
    {
        const std::wstring top = (g_pGalleryManager->*placeholder.path)();
        if (path.compare(0, top.size(), top) == 0)
            return placeholder.text + path.substr(top.size());
    }
    return path;
}

// The reverse of WithPlaceholder, except that a pack folder takes the place of whichever
// placeholder is found: "[VOTE]\Polls" read for the pack folder "Gallery\Pack" becomes
// "Gallery\Pack\Polls". Text without a placeholder stays as it is, with a pack folder too.
std::wstring WithoutPlaceholder(const std::wstring& text, const wchar_t* packFolder)
{
    for (const Placeholder& placeholder : kPlaceholders)
    {
        const size_t length = std::wcslen(placeholder.text);
        if (text.compare(0, length, placeholder.text) != 0)
            continue;
        if (packFolder != nullptr)
            return packFolder + text.substr(length);
        if (g_pGalleryManager == nullptr)
            return text;
        return (g_pGalleryManager->*placeholder.path)() + text.substr(length);
    }
    return text;
}

// Padded to eight digits, so 26 gives "0x0000001a"; with the end mark that is 11 characters,
// within the buffer. A category of -1 passes through as "0xffffffff" and becomes -1 again when
// ReadDescriptor casts it back.
std::wstring HexWord(uint32_t value)
{
    wchar_t text[16];
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L"0x%08x", value);
    return text;
}

// "0x%x" as the descriptor writes it; false for any other text.
bool ParseHexWord(const std::wstring& text, uint32_t& value)
{
    // Parsed into a variable of its own so that the caller's value changes only on success.
    unsigned int parsed = 0;
    if (std::swscanf(text.c_str(), L"0x%x", &parsed) != 1)
        return false;
    value = parsed;
    return true;
}

std::wstring Attribute(YOSXMLElement* element, const wchar_t* name)
{
    std::wstring value;
    ydkwalk::AttributeOf(element, name, &value);
    return value;
}

// The character data of each child element of the tag, passing over those
// whose first child holds none.
std::vector<std::wstring> ChildTexts(YOSXMLElement* element, const wchar_t* listTag, const wchar_t* itemTag)
{
    std::vector<std::wstring> texts;
    YDKPtr<YOSXMLElement> list;
    list.Attach(YDKGetChildElement(element, listTag));
    // A missing list and an empty one look the same to the caller; ReadDescriptor accepts that for
    // keywords and refuses it for folders.
    if (list.IsNull())
        return texts;
    for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(list))
    {
        // Passes over the line breaks and indentation between elements, which the parser may
        // deliver as text nodes, and over elements of another name.
        if (child->GetNodeType() != YOS_XML_ELEMENT_NODE || ydkwalk::TagOf(child) != itemTag)
            continue;
        YDKPtr<YOSXMLNode> first;
        YDKPtr<YOSXMLCharacterData> data;
        YDKPtr<YOSString> text;
        // Both node kinds are accepted: AppendTextList writes CDATA sections, but a descriptor
        // with ordinary text reads just as well. Only the first child is looked at, so an empty
        // element adds nothing.
        if (!child->GetFirstChild(&first) || first.IsNull() ||
            (first->GetNodeType() != YOS_XML_TEXT_NODE && first->GetNodeType() != YOS_XML_CDATA_SECTION_NODE) ||
            !first->QueryInterface(IID_YOSXMLCharacterData, data.Receive()) || !data->GetData(&text) || text.IsNull())
            continue;
        texts.emplace_back(text->GetBuffer(), text->GetLength());
    }
    return texts;
}

// Writes what ChildTexts reads. The list element is added even for no texts, so an item without
// keywords still gets an empty KEYWORDS element. The XML factory must exist, which WriteDescriptor
// checks beforehand. On failure the list may be left half filled; the caller then gives up the
// document unsaved.
bool AppendTextList(YOSXMLElement* parent, const wchar_t* listTag, const wchar_t* itemTag,
                    const std::vector<std::wstring>& texts)
{
    YDKPtr<YOSXMLElement> list;
    if (!g_oXMLFactory->CreateElement(listTag, &list) || list.IsNull() || !parent->AppendChild(list))
        return false;
    for (const std::wstring& text : texts)
    {
        YDKPtr<YOSXMLElement> item;
        YDKPtr<YOSXMLCharacterData> section;
        // A CDATA section lets a folder name or keyword hold characters such as "&" and "<"
        // without escaping.
        if (!g_oXMLFactory->CreateElement(itemTag, &item) || item.IsNull() ||
            !g_oXMLFactory->CreateCDATASection(text.c_str(), &section) || section.IsNull() ||
            !item->AppendChild(section) || !list->AppendChild(item))
            return false;
    }
    return true;
}
} // namespace

// Builds the whole document in memory and touches the stream only in the last step, so a failure
// while building writes nothing to it.
bool YSAGalleryItem::WriteDescriptor(YOSIO* stream, const wchar_t* packFolder) const
{
    if (m_bFixed)
        return true;
    const wchar_t* tag = DescriptorTagOf(m_nType);
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> root;
    YDKPtr<YOSXMLElement> element;
    // Each condition needs the one before it, and the first that fails ends the chain; the root
    // and the type element are in place before anything is added to them.
    if (stream == nullptr || tag == nullptr || g_oXMLFactory.IsNull() || !CreateItemXMLDocument(&document) ||
        !g_oXMLFactory->CreateElement(L"GALLERY", &root) || root.IsNull() ||
        !root->SetAttribute(L"VERSION", L"3,00,0,0") || !document->AppendChild(root) ||
        !g_oXMLFactory->CreateElement(tag, &element) || element.IsNull() || !root->AppendChild(element))
        return false;
    if (!m_oFolders.empty())
    {
        std::vector<std::wstring> folders;
        for (const std::wstring& path : m_oFolders)
        {
            // Filtering uses the real path and the placeholder is put in afterwards. The test must
            // come first, since the pack folder is a real path as well and would not match a text
            // that begins with a placeholder.
            if (packFolder == nullptr || g_bGenerateGallery || YSAGalleryManager::IsInFolder(packFolder, path))
                folders.push_back(WithPlaceholder(path));
        }
        if (!AppendTextList(element, L"FOLDERS", L"FOLDER", folders))
            return false;
    }
    if (!AppendTextList(element, L"KEYWORDS", L"KEYWORD",
                        std::vector<std::wstring>(m_oKeywords.begin(), m_oKeywords.end())))
        return false;
    // A folder is described by its path alone. The file names go in without the storage folder, so
    // the descriptor holds no location on disk; during WriteToPack they are the names of the
    // pack's entries.
    if (m_nType != YSA_ITEM_FOLDER)
    {
        if (!element->SetAttribute(L"SIGNATURE", GetSignatureText().c_str()) ||
            !element->SetAttribute(L"NAME", m_strName.c_str()) ||
            !element->SetAttribute(L"FILE_NAME", m_strContentFile.c_str()) ||
            !element->SetAttribute(L"PREVIEW_FILE_NAME", m_strPreviewFile.c_str()))
            return false;
    }
    // Written for multimedia only; reading accepts it on any type and keeps the item's present
    // category when it is absent.
    if (m_nType == YSA_ITEM_MULTIMEDIA &&
        !element->SetAttribute(L"CATEGORY", HexWord(static_cast<uint32_t>(m_nCategory)).c_str()))
        return false;
    if (!element->SetAttribute(L"ATTRIBUTES", HexWord(m_nAttributes).c_str()))
        return false;
    return document->Save(stream) != 0;
}

// Works in three steps: collect the texts into locals, check them, then take them over. Nothing
// after the checks returns false, so a refused element leaves the item as it was.
bool YSAGalleryItem::ReadDescriptor(YOSXMLElement* element, const wchar_t* packFolder)
{
    if (element == nullptr)
        return false;
    const std::wstring tag = ydkwalk::TagOf(element);
    const std::wstring name = Attribute(element, L"NAME");
    const std::wstring contentFile = Attribute(element, L"FILE_NAME");
    const std::wstring previewFile = Attribute(element, L"PREVIEW_FILE_NAME");
    const std::wstring attributes = Attribute(element, L"ATTRIBUTES");
    const std::wstring category = Attribute(element, L"CATEGORY");
    const std::wstring signatureText = Attribute(element, L"SIGNATURE");

    // A tag missing from the table leaves the item's present type standing. For a new item that is
    // the unknown type, -1, which the range check below refuses.
    int32_t type = m_nType;
    for (const DescriptorTag& entry : kDescriptorTypes)
    {
        if (tag == entry.tag)
            type = entry.type;
    }
    if (type < YSA_ITEM_FOLDER || type > YSA_ITEM_GROUP_WORK)
        return false;

    // Being a set, it folds equal paths into one: read for a pack folder, "[GALLERY]\A" and
    // "[VOTE]\A" name the same folder and count once.
    YSAStringSet folders;
    for (const std::wstring& text : ChildTexts(element, L"FOLDERS", L"FOLDER"))
        folders.insert(WithoutPlaceholder(text, packFolder));
    YSAStringSet keywords;
    for (const std::wstring& text : ChildTexts(element, L"KEYWORDS", L"KEYWORD"))
        keywords.insert(text);

    // Checked whole before the item takes any of it. Reading moves no file:
    // the names follow the item's name at its next save.
    if (folders.empty() || (!m_strDescriptorFile.empty() && !IsPlainFileName(m_strDescriptorFile)))
        return false;
    // Starts as the item's own signature, because a folder's descriptor has none to parse and the
    // value is stored for both kinds below.
    YSA_ITEM_SIGNATURE signature = m_aSignature;
    if (type == YSA_ITEM_FOLDER)
    {
        // A descriptor never stands for a top folder: those are the store's own.
        if (g_pGalleryManager != nullptr && g_pGalleryManager->IsTopFolderPath(*folders.begin()))
            return false;
    }
    else if (name.empty() || !IsPlainFileName(contentFile) || (!previewFile.empty() && !IsPlainFileName(previewFile)) ||
             !YSAParseSignatureText(signatureText, signature))
    {
        return false;
    }

    m_nType = type;
    m_aSignature = signature;
    m_oFolders = std::move(folders);
    m_oKeywords = std::move(keywords);
    // An absent or unreadable number is no reason to refuse the item: the attributes and the
    // category then keep the values they had.
    uint32_t word = 0;
    if (!attributes.empty() && ParseHexWord(attributes, word))
        m_nAttributes = word;
    if (!category.empty() && ParseHexWord(category, word))
        m_nCategory = static_cast<int32_t>(word);
    if (m_nType != YSA_ITEM_FOLDER)
    {
        m_strContentFile = contentFile;
        m_strPreviewFile = previewFile;
        m_strName = name;
        // The lower-case name is a second form of the name and has to change with it. A folder
        // skips this, as its name comes from its path.
        m_strLowerName = ToLowerCopy(name);
    }
    // Comes after the type, name and folders are in place, so the key is built from the new
    // values.
    UpdateSortKey();
    return true;
}

// The record has no tags and no length, so the fields are known by their order alone: it must
// match ReadRecord step for step, or everything after the first difference is misread.
bool YSAGalleryItem::WriteRecord(YOSIO* stream) const
{
    if (m_bFixed || stream == nullptr)
        return false;
    uint32_t written = 0;
    // The signature goes out as raw bytes, and the count is checked as well as the result, since a
    // write may succeed in part. The category is cast to unsigned and back, which preserves -1.
    return WriteUInt32(stream, static_cast<uint32_t>(m_nType)) &&
           stream->Write(m_aSignature.bytes, 1, sizeof(m_aSignature.bytes), &written) &&
           written == sizeof(m_aSignature.bytes) && WriteUInt32(stream, static_cast<uint32_t>(m_nCategory)) &&
           WriteString(stream, m_strName) && WriteString(stream, m_strDescriptorFile) &&
           WriteString(stream, m_strPreviewFile) && WriteString(stream, m_strContentFile) &&
           WriteUInt32(stream, m_nAttributes) && WriteStringSet(stream, m_oFolders) &&
           WriteStringSet(stream, m_oKeywords);
}

// Reads straight into the members, so false may leave the item partly filled; use it on a new item
// that is thrown away on failure, as CreateFromRecord does.
bool YSAGalleryItem::ReadRecord(YOSIO* stream)
{
    uint32_t type = 0;
    uint32_t category = 0;
    uint32_t read = 0;
    if (!ReadUInt32(stream, type) || !stream->Read(m_aSignature.bytes, 1, sizeof(m_aSignature.bytes), &read) ||
        read != sizeof(m_aSignature.bytes) || !ReadUInt32(stream, category) || !ReadString(stream, m_strName))
        return false;
    m_nType = static_cast<int32_t>(type);
    m_nCategory = static_cast<int32_t>(category);
    // Neither the lower-case name nor the sort key is in the record; both are derived again here.
    m_strLowerName = ToLowerCopy(m_strName);
    UpdateSortKey();
    return ReadString(stream, m_strDescriptorFile) && ReadString(stream, m_strPreviewFile) &&
           ReadString(stream, m_strContentFile) && ReadUInt32(stream, m_nAttributes) &&
           ReadStringSet(stream, m_oFolders) && ReadStringSet(stream, m_oKeywords);
}

bool YSAGalleryItem::WriteToPack(YOSZipFileIO* zip, const wchar_t* packFolder, int32_t number)
{
    if (m_bFixed)
        return true;
    if (zip == nullptr)
        return false;
    // Number 7 gives "7.xml", "7.png" and "7.ink". Even the longest 32-bit number with its sign
    // and extension fits into 32 characters.
    wchar_t names[3][32];
    std::swprintf(names[0], 32, L"%d.xml", number);
    std::swprintf(names[1], 32, L"%d.png", number);
    std::swprintf(names[2], 32, L"%d.ink", number);
    // WriteDescriptor takes the file names from the members, so they hold the entry names while it
    // runs and the real ones wait here. No return may be added between this line and the restoring
    // below, or the item would lose track of its files.
    std::wstring saved[3] = {m_strDescriptorFile, m_strPreviewFile, m_strContentFile};
    m_strDescriptorFile = names[0];
    m_strPreviewFile = names[1];
    m_strContentFile = names[2];
    bool result = zip->OpenEntry(m_strDescriptorFile.c_str()) != 0;
    if (result)
    {
        result = WriteDescriptor(zip, packFolder);
        // CloseEntry stands first so that the entry is closed even when writing the descriptor
        // failed.
        result = zip->CloseEntry() && result;
    }
    if (result && m_nType != YSA_ITEM_FOLDER)
    {
        // The source path uses the saved names, because the members hold the entry names at this
        // point. A folder has no such files and adds its descriptor only.
        result = AddFileToZip(zip, (m_strStorageFolder + saved[1]).c_str(), names[1]);
        if (result)
            result = AddFileToZip(zip, (m_strStorageFolder + saved[2]).c_str(), names[2]);
    }
    m_strDescriptorFile = std::move(saved[0]);
    m_strPreviewFile = std::move(saved[1]);
    m_strContentFile = std::move(saved[2]);
    return result;
}

bool CreateItemFromDescriptor(YOSXMLElement* element, const wchar_t* descriptorFile, const wchar_t* storageFolder,
                              const wchar_t* packFolder, YSAGalleryItem** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YSAGalleryItem> item;
    item.Attach(new YSAGalleryItem(YSA_ITEM_UNKNOWN, descriptorFile, storageFolder, false, false));
    // Marks the item's origin, which Merge consults when it decides whose name to keep.
    item->SetFromDescriptor(true);
    // The pointer still owns the item here, so a refused descriptor frees it, and a null element
    // is refused by ReadDescriptor itself.
    if (!item->ReadDescriptor(element, packFolder))
        return false;
    *out = item.Detach();
    return true;
}

bool LoadItemDescriptor(const wchar_t* descriptorFile, const wchar_t* storageFolder, YSAGalleryItem** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (descriptorFile == nullptr || g_oIOFactory.IsNull())
        return false;
    // A null storage folder leaves the descriptor name to stand as the path by itself.
    const std::wstring path = std::wstring(storageFolder != nullptr ? storageFolder : L"") + descriptorFile;
    YDKPtr<YOSIO> io;
    YDKPtr<YOSXMLDocument> document;
    if (!g_oIOFactory->CreateFileIO(&io) || io.IsNull() || !io->Open(path.c_str(), YOS_IO_READ))
        return false;
    const bool loaded = CreateItemXMLDocument(&document) && document->Load(io);
    // Closed as soon as the document is parsed, before either outcome is looked at, so no return
    // below leaves the file open.
    io->Close();
    YDKPtr<YOSXMLElement> root;
    if (!loaded || !document->GetDocumentElement(&root) || root.IsNull())
        return false;
    for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(root))
    {
        if (child->GetNodeType() != YOS_XML_ELEMENT_NODE)
            continue;
        // The first element under the root decides: the function returns with its result, good or
        // bad, and later elements are not tried. Without a pack folder the placeholders turn into
        // the store's own top folders.
        return CreateItemFromDescriptor(ydkwalk::AsElement(child), descriptorFile, storageFolder, nullptr, out);
    }
    return false;
}

bool CreateFromRecord(YOSIO* stream, YSAGalleryItem** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (stream == nullptr)
        return false;
    YDKPtr<YSAGalleryItem> item;
    // No file name is given because the record brings it.
    item.Attach(new YSAGalleryItem(YSA_ITEM_UNKNOWN, nullptr, nullptr, false, false));
    // A record that fails may leave the stream somewhere inside it. With no marks between records
    // there is no way to find the next one, so reading cannot go on from there.
    if (!item->ReadRecord(stream))
        return false;
    *out = item.Detach();
    return true;
}
