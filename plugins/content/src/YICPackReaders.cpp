// Reading a content pack's documents and elements into records. Nothing here
// writes rows or files.
#include <cwchar>

#include "YDKObject.h"
#include "YICDatabase.h"
#include "YICPackImportExport.h"
#include "YICPackSupport.h"

using namespace YICContentPackDTO;
using yicpack::Elements;

namespace
{
// In the functions below these names serve log messages; the entry that gets opened is named by
// the caller of CreateXMLDocument.
const wchar_t* const kVersionFile = L"0.xml";
const wchar_t* const kAssetsFile = L"assets.xml";
const wchar_t* const kFactsFile = L"facts.xml";

// An age bound: a whole number 0..99 written as digits only.
bool YICReadAge(const YDKString& text, int32_t& age)
{
    // Nine digits at most keeps the sum below inside int32_t: 999999999 still fits, while ten
    // digits could overflow before the range check. Leading zeros pass, so "007" reads as 7. An
    // empty text fails here, since the loop would otherwise leave it as age 0.
    const uint32_t length = text.GetLength();
    if (length == 0 || length > 9)
        return false;
    int32_t value = 0;
    for (uint32_t i = 0; i < length; ++i)
    {
        const wchar_t c = text.GetAt(i);
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + (c - L'0');
    }
    if (value > YIC_AGE_MAX)
        return false;
    // The output is written on success alone; after a false return the caller's age is unchanged.
    age = value;
    return true;
}

bool YICIsLocaleLetter(wchar_t c)
{
    return c >= L'a' && c <= L'z';
}
} // namespace

// Reads one to four dot-separated numbers from the left and leaves the rest zero: "1.2" gives 1,
// 2, 0, 0. Signs, spaces and empty parts fail. A false return can leave the parts read before the
// fault in the array, so "1.x" gives 1, 0, 0, 0 and false.
bool YICParseVersion(const wchar_t* text, uint32_t (&parts)[4])
{
    for (uint32_t& part : parts)
        part = 0;
    if (text == nullptr || *text == L'\0')
        return false;
    int count = 0;
    const wchar_t* at = text;
    for (;;)
    {
        // Reached with four parts stored only when a dot followed the fourth, so "1.2.3.4.5" and
        // "1.2.3.4." both fail here, before a fifth write could run past the array.
        if (count == 4)
            return false;
        int digits = 0;
        uint32_t value = 0;
        while (*at >= L'0' && *at <= L'9')
        {
            // A part has at most nine digits, so its value stays within uint32_t. Leading zeros
            // count towards the nine.
            if (++digits > 9)
                return false;
            value = value * 10 + static_cast<uint32_t>(*at - L'0');
            ++at;
        }
        // No digit at this place means an empty part or a foreign character, as in "1..2", ".5" or
        // the end of "1.".
        if (digits == 0)
            return false;
        parts[count++] = value;
        if (*at == L'\0')
            return true;
        if (*at != L'.')
            return false;
        ++at;
    }
}

// Yields the locale id held in a translation entry's name: "strings[en_us].xml" gives "en_us". The
// match is exact and lower case, so "strings[en_US].xml" returns false. After a false return the
// locale is empty.
bool YICPackImportExport::GetTranslationLocale(const wchar_t* entry, YDKString& locale)
{
    locale.Clear();
    // "strings[" ll "_" cc "].xml"
    if (entry == nullptr || std::wcslen(entry) != 18 || std::wcsncmp(entry, L"strings[", 8) != 0 ||
        std::wcscmp(entry + 13, L"].xml") != 0)
        return false;
    // The length of 18 is 8 for the prefix, 5 for the id and 5 for the suffix, so the id fills
    // indexes 8 to 12 and the suffix starts at 13. Because the length was checked first, the fixed
    // offsets stay inside the string.
    const wchar_t* id = entry + 8;
    if (!YICIsLocaleLetter(id[0]) || !YICIsLocaleLetter(id[1]) || id[2] != L'_' || !YICIsLocaleLetter(id[3]) ||
        !YICIsLocaleLetter(id[4]))
        return false;
    // The id is followed by the bracket and not by a terminator, so its five characters are copied
    // out before they are used as a string.
    locale = std::wstring(id, 5).c_str();
    return true;
}

// Opens the entry, loads the document from the archive and closes the entry again before
// returning, so the archive can open another entry afterwards, as _ReadThumbnail does. When
// loading or closing fails, the document pointer may already be set; go by the return value.
bool YICPackImportExport::CreateXMLDocument(const wchar_t* entry, YOSZipFileIO* archive,
                                            YDKPtr<YOSXMLDocument>& document)
{
    document.Release();
    if (archive == nullptr || !archive->OpenEntry(entry))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to open entry %ls in file %ls\n", entry, m_pack.Path.GetBuffer());
        return false;
    }
    // The steps run left to right and stop at the first failure. In the statement after this one
    // CloseEntry stands left of the &&, so the entry is closed even when loading failed; swapping
    // the operands would leave it open in that case.
    bool loaded = !g_oXMLFactory.IsNull() && g_oXMLFactory->CreateDocument(&document) && document->Load(archive);
    // Closing checks the entry's checksum once it was read whole.
    loaded = archive->CloseEntry() && loaded;
    if (!loaded)
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to load Pack XML document from %ls\n", m_pack.Path.GetBuffer());
    return loaded;
}

// Shared check behind the Validate methods: the document must have a root element and its tag must
// match the expected one. The file name is used for the log only. On a tag mismatch the root stays
// set although the result is false.
bool YICPackImportExport::_RootOf(YOSXMLDocument* document, const wchar_t* file, const wchar_t* expected,
                                  YDKPtr<YOSXMLElement>& root)
{
    root.Release();
    if (document == nullptr || !document->GetDocumentElement(&root) || root.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Missing root node in content pack file (%ls:%ls)\n", m_pack.Path.GetBuffer(),
                file);
        return false;
    }
    YDKString tag;
    if (!root->GetTagName(tag.Reset()))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Error getting tag name in content pack file (%ls:%ls)\n",
                m_pack.Path.GetBuffer(), file);
        return false;
    }
    if (tag != expected)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Invalid root element tag name %ls in content pack file (%ls:%ls)\n",
                tag.GetBuffer(), m_pack.Path.GetBuffer(), file);
        return false;
    }
    return true;
}

// Besides checking the document, this fills the pack's own name, date and version, which makes it
// more than a pure test.
bool YICPackImportExport::ValidateVersionXML(YOSXMLDocument* document, YDKPtr<YOSXMLElement>& contentPack)
{
    YDKPtr<YOSXMLElement> root;
    contentPack.Release();
    if (!_RootOf(document, kVersionFile, L"GALLERY", root))
        return false;
    contentPack.Attach(YDKGetChildElement(root, L"CONTENTPACK"));
    if (contentPack.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Missing required element (%ls) in content pack file (%ls:%ls)\n", L"CONTENTPACK",
                m_pack.Path.GetBuffer(), kVersionFile);
        return false;
    }
    // The table binds references to the fields of m_pack, so the loop below writes straight into
    // them. If a later attribute is missing, the fields before it have already been handed to
    // GetAttribute.
    const struct
    {
        const wchar_t* name;
        YDKString& value;
    } attributes[] = {{L"NAME", m_pack.Name}, {L"DATE", m_pack.Date}, {L"VERSION", m_pack.Version}};
    for (const auto& attribute : attributes)
        if (!yicpack::GetAttribute(contentPack, attribute.name, attribute.value))
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Missing required attribute (%ls:%ls) in content pack file (%ls:%ls)\n",
                    L"CONTENTPACK", attribute.name, m_pack.Path.GetBuffer(), kVersionFile);
            return false;
        }
    return true;
}

bool YICPackImportExport::ValidateSubjectsXML(YOSXMLDocument* document, YDKPtr<YOSXMLElement>& root)
{
    return _RootOf(document, L"subjects.xml", L"SUBJECTS", root);
}

bool YICPackImportExport::ValidateFactsXML(YOSXMLDocument* document, YDKPtr<YOSXMLElement>& root)
{
    return _RootOf(document, kFactsFile, L"FACTS", root);
}

bool YICPackImportExport::ValidateTranslationXML(YOSXMLDocument* document, const wchar_t* entry,
                                                 YDKPtr<YOSXMLElement>& root)
{
    return _RootOf(document, entry, L"STRINGS", root);
}

bool YICPackImportExport::ValidateAssetsXML(YOSXMLDocument* document, YDKPtr<YOSXMLElement>& data,
                                            YDKPtr<YOSXMLElement>& groups)
{
    YDKPtr<YOSXMLElement> root;
    data.Release();
    groups.Release();
    if (!_RootOf(document, kAssetsFile, L"ASSETS", root))
        return false;
    // Children may come in any order, and if a tag is repeated the last one wins. An unknown tag
    // is logged and skipped without failing the pack.
    for (const YDKPtr<YOSXMLElement>& child : yicpack::ChildElements(root, nullptr))
    {
        const YDKString tag = yicpack::GetTagName(child);
        if (tag == L"DATA")
            data = child;
        else if (tag == L"GROUPS")
            groups = child;
        else
            YDK_LOG(YOS_LOG_ERROR, this, L"Unknown element tag (%ls:%ls) in content pack file (%ls:%ls)\n", L"ASSETS",
                    tag.GetBuffer(), m_pack.Path.GetBuffer(), kAssetsFile);
    }
    // DATA is required, GROUPS is not: after a true return groups can still be null, and the
    // caller has to allow for that.
    if (data.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Missing required element (%ls) in content pack file (%ls:%ls)\n", L"DATA",
                m_pack.Path.GetBuffer(), kAssetsFile);
        return false;
    }
    return true;
}

// Collects the names that start with "strings" and end in ".xml". This is looser than
// GetTranslationLocale: "strings.xml" is listed here but has no locale there, so a listed name
// still needs that check.
bool YICPackImportExport::GetTranslationEntries(YOSZipFileIO* archive, std::vector<YDKString>& entries)
{
    entries.clear();
    std::vector<YDKString> names;
    if (!yicpack::GetEntryNames(archive, names))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to create array\n");
        return false;
    }
    for (const YDKString& text : names)
    {
        // The length is made signed because it is compared with a search position. For
        // "strings[en_us].xml" it is 18, and the last ".xml" must start at 14.
        const int32_t length = static_cast<int32_t>(text.GetLength());
        if (text.Find(L"strings") == 0 && length >= 4 && text.ReverseFind(L".xml") == length - 4)
            entries.push_back(text);
    }
    return true;
}

// Reads the named entry whole into memory and stores it as the asset's thumbnail. The field is set
// only after the full size was read, the entry closed without error and the data object created.
// It needs the archive to have no use for another open entry meanwhile.
bool YICPackImportExport::_ReadThumbnail(YICAssetDataDTO& asset, const YDKString& entry, YOSZipFileIO* archive)
{
    if (!archive->OpenEntry(entry.GetBuffer()))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failure to open entry (%ls) in content pack file (%ls)\n", entry.GetBuffer(),
                m_pack.Path.GetBuffer());
        return false;
    }
    uint32_t size = 0;
    bool read = archive->GetSize(&size) != 0;
    // The stated size is checked before the buffer is allocated, so an oversized entry costs no
    // memory.
    if (read && size > YIC_PACK_MAX_THUMBNAIL)
    {
        YDK_LOG(YOS_LOG_ERROR, this,
                L"Thumbnail entry (%ls) of %u bytes is larger than %u bytes in content pack file (%ls)\n",
                entry.GetBuffer(), size, YIC_PACK_MAX_THUMBNAIL, m_pack.Path.GetBuffer());
        archive->CloseEntry();
        return false;
    }
    // An empty entry skips this block and returns true with the thumbnail left as it was.
    if (read && size != 0)
    {
        std::vector<uint8_t> bytes(size);
        uint32_t done = 0;
        // One Read may deliver less than was asked for, so the loop goes on from where the last
        // one stopped: 10000 bytes might arrive as 4096, 4096 and 1808. A read of zero bytes ends
        // the loop, which would otherwise spin forever on a short entry.
        while (done < size)
        {
            uint32_t count = 0;
            if (!archive->Read(bytes.data() + done, 1, size - done, &count) || count == 0)
                break;
            done += count;
        }
        // The whole entry, and its checksum checked on closing.
        read = done == size && archive->CloseEntry();
        YDKPtr<YOSData> data;
        if (read && !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateData(bytes.data(), size, 0, &data))
            asset.Thumbnail = data;
        else
            read = false;
        if (!read)
            YDK_LOG(YOS_LOG_ERROR, this, L"Failed to read entry (%ls) in content pack file (%ls)\n", entry.GetBuffer(),
                    m_pack.Path.GetBuffer());
        return read;
    }
    archive->CloseEntry();
    return read;
}

// Fills the record from one ASSET element. ID and NAME are required; the children are optional,
// and for a missing one the field keeps what Reset gave it. On a false return the asset may be
// partly filled.
bool YICPackImportExport::GetAssetFromXML(YICAssetDataDTO& asset, YOSXMLElement* element, YOSZipFileIO* archive)
{
    asset.Reset();
    if (!yicpack::GetAttribute(element, L"ID", asset.Signature) || !yicpack::GetAttribute(element, L"NAME", asset.Name))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Missing required attribute(s) in element (%ls) in content pack file (%ls:%ls)\n",
                L"ASSET", m_pack.Path.GetBuffer(), kAssetsFile);
        return false;
    }
    bool result = true;
    for (const YDKPtr<YOSXMLElement>& child : yicpack::ChildElements(element, nullptr))
    {
        if (!result)
            break;
        const YDKString tag = yicpack::GetTagName(child);
        // Declared inside the loop so that text from one child cannot carry over to the next. The
        // result of GetText is not checked here, since tags such as TYPE and OVERRIDE carry their
        // values in attributes.
        YDKString text;
        yicpack::GetText(child, text);
        if (tag == L"TYPE")
        {
            yicpack::GetAttribute(child, L"PRIMARY", asset.Type.NamePrimary);
            yicpack::GetAttribute(child, L"SECONDARY", asset.Type.NameSecondary);
            yicpack::GetAttribute(child, L"TERTIARY", asset.Type.NameTertiary);
        }
        else if (tag == L"DATA_FILE")
        {
            asset.DataFileName = text;
        }
        else if (tag == L"THUMBNAIL_FILE")
        {
            // The text names an entry in the same archive, which is opened during this call. The
            // document must therefore be loaded already and its own entry closed.
            result = _ReadThumbnail(asset, text, archive);
        }
        else if (tag == L"ACCESS_CONTROL")
        {
            if (text == L"READONLY")
                asset.AccessControl = YIC_ACCESS_READ_ONLY;
            else if (text == L"COPYONWRITE")
                asset.AccessControl = YIC_ACCESS_COPY_ON_WRITE;
            else if (text == L"WRITABLE")
                asset.AccessControl = YIC_ACCESS_WRITABLE;
            else
            {
                YDK_LOG(YOS_LOG_ERROR, this, L"Invalid attribute value (%ls=%ls) in content pack file (%ls:%ls)\n",
                        L"ACCESS_CONTROL", text.GetBuffer(), m_pack.Path.GetBuffer(), kAssetsFile);
                result = false;
            }
        }
        else if (tag == L"OWNER")
        {
            asset.Owner = text;
        }
        else if (tag == L"SOURCE")
        {
            asset.Source = text;
        }
        else if (tag == L"TAGS")
        {
            result = _GetTagsFromXML(child, asset.Tags);
        }
        else if (tag == L"OVERRIDE")
        {
            yicpack::GetAttribute(child, L"NAME", asset.NameOverride);
            yicpack::GetAttribute(child, L"LOCALE_ID", asset.LocaleOverride);
        }
        else
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Unknown element tag (%ls:%ls) in content pack file (%ls:%ls)\n", L"ASSET",
                    tag.GetBuffer(), m_pack.Path.GetBuffer(), kAssetsFile);
        }
    }
    // Runs after the loop, when the children have been read, and also when one of them failed; the
    // result still reports the failure.
    asset.BuildDataLocation();
    return result;
}

bool YICPackImportExport::GetAssetTagFromXML(YDKPtr<YICAssetTagDTO>& tag, YOSXMLElement* element)
{
    // A new object is made before the text is checked, so the tag is set even when the result is
    // false.
    tag.Attach(new YICAssetTagDTO());
    tag->UserDefined = yicpack::GetFlag(element, L"USER_DEFINED");
    tag->DefaultAsset = yicpack::GetFlag(element, L"DEFAULT");
    if (!yicpack::GetText(element, tag->Value))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Missing element text for element (%ls) in content pack file (%ls:%ls)\n", L"TAG",
                m_pack.Path.GetBuffer(), kAssetsFile);
        return false;
    }
    return true;
}

bool YICPackImportExport::_GetTagsFromXML(YOSXMLElement* tags, YDKPtr<YOSArray>& out)
{
    const Elements elements = yicpack::ChildElements(tags, L"TAG");
    // TAGS without a TAG leave the tags there are.
    if (elements.empty())
        return true;
    // The list is replaced, not extended: if an ASSET holds two TAGS elements with TAG children,
    // the tags of the later one remain. If a tag fails midway, the list keeps those added before
    // it.
    out.Release();
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(&out))
        return false;
    for (const YDKPtr<YOSXMLElement>& element : elements)
    {
        YDKPtr<YICAssetTagDTO> tag;
        if (!GetAssetTagFromXML(tag, element))
            return false;
        out->Add(tag.Get());
    }
    return true;
}

// Reads a group and, by calling itself with depth + 1, the groups nested in it. The test is
// "greater than", so a group at exactly YIC_PACK_MAX_GROUP_DEPTH is still read and one level
// deeper fails. A failure at any level makes the groups above it fail too.
bool YICPackImportExport::GetAssetGroupFromXML(YICAssetGroupRecord& group, YOSXMLElement* element, int32_t depth)
{
    group.Reset();
    // Each level is a call of its own: a bounded depth keeps the stack bounded.
    if (depth > YIC_PACK_MAX_GROUP_DEPTH)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Missing required element (%ls) in content pack file (%ls:%ls)\n", L"GROUP",
                m_pack.Path.GetBuffer(), kAssetsFile);
        return false;
    }
    if (!yicpack::GetAttribute(element, L"NAME", group.Name))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Missing required attribute (%ls:%ls) in content pack file (%ls:%ls)\n", L"GROUP",
                L"NAME", m_pack.Path.GetBuffer(), kAssetsFile);
        return false;
    }
    group.UserDefined = yicpack::GetFlag(element, L"USER_DEFINED");
    bool result = true;
    const Elements children = yicpack::ChildElements(element, L"GROUP");
    // Sized once before the loop, so the records handed to the nested calls are not moved while
    // being filled. After a failure the remaining siblings stay in the list as unread records.
    group.Groups.resize(children.size());
    for (size_t i = 0; i < children.size() && result; ++i)
        result = GetAssetGroupFromXML(group.Groups[i], children[i], depth + 1);
    // A group refers to its assets by ID, the same attribute GetAssetFromXML stores as the
    // signature. An ASSET without an ID is left out silently and does not fail the group.
    for (const YDKPtr<YOSXMLElement>& asset : yicpack::ChildElements(element, L"ASSET"))
    {
        YDKString signature;
        if (!yicpack::GetAttribute(asset, L"ID", signature))
            continue;
        YDKPtr<YDKObject<YDKString>> boxed;
        boxed.Attach(new YDKObject<YDKString>(signature));
        group.Assets->AddTail(boxed.Get());
    }
    YDKPtr<YOSXMLElement> tags;
    tags.Attach(YDKGetChildElement(element, L"TAGS"));
    // Tags are read only if the nested groups succeeded.
    return result && _GetTagsFromXML(tags, group.Tags);
}

bool YICPackImportExport::GetFactFromXML(YICFactDTO& fact, YOSXMLElement* element)
{
    fact.Reset();
    if (!yicpack::GetAttribute(element, L"ENTITY", fact.Entity.Name) ||
        !yicpack::GetAttribute(element, L"ATTR", fact.Attribute.Name) ||
        !yicpack::GetAttribute(element, L"VALUE", fact.Value.Name) ||
        !yicpack::GetAttribute(element, L"SUBJECT", fact.Subject))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Missing required attribute(s) in element (%ls) in content pack file (%ls:%ls)\n",
                L"FACT", m_pack.Path.GetBuffer(), kFactsFile);
        return false;
    }
    fact.Negate = yicpack::GetFlag(element, L"NEGATE");
    YDKPtr<YOSXMLElement> age;
    age.Attach(YDKGetChildElement(element, L"AGE"));
    // Without an AGE element the fact is logged but accepted, with the age range Reset gave it. An
    // AGE element that is present but incomplete or invalid does fail the fact.
    if (age.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Missing required element (%ls) in content pack file (%ls:%ls)\n", L"AGE",
                m_pack.Path.GetBuffer(), kFactsFile);
        return true;
    }
    YDKString minText;
    YDKString maxText;
    if (!yicpack::GetAttribute(age, L"MIN", minText) || !yicpack::GetAttribute(age, L"MAX", maxText))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Missing required attribute(s) in element (%ls) in content pack file (%ls:%ls)\n",
                L"AGE", m_pack.Path.GetBuffer(), kFactsFile);
        return false;
    }
    // Ranges are expanded age by age by the queries: only 0..99, in order.
    if (!YICReadAge(minText, fact.AgeMin) || !YICReadAge(maxText, fact.AgeMax) || fact.AgeMax < fact.AgeMin)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Invalid age attribute values (%ls:%ls) in content pack file (%ls:%ls)\n",
                minText.GetBuffer(), maxText.GetBuffer(), m_pack.Path.GetBuffer(), kFactsFile);
        return false;
    }
    return true;
}
