// The knowledge-base and asset-base queries of the local repository: one
// statement of the content database each, its rows turned into items made by
// the item factory and named in the caller's locale.
#include <vector>

#include <cstring>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YICLocalRepositoryImpl.h"

using YICContentPackDTO::YICAssetDataDTO;
using YICContentPackDTO::YICAssetTagDTO;
using YICContentPackDTO::YICEAVDTO;
using YICContentPackDTO::YICFactDTO;

namespace
{
constexpr uint32_t kMaxThumbnailBytes = 1u << 20;
constexpr uint32_t kMaxThumbnailSide = 1024;
constexpr size_t kMaxCachedThumbnails = 4096;
// Turns a null text into an empty one, so that the queries and the %ls of the log lines get a real
// string.
const wchar_t* Text(const wchar_t* text)
{
    return text != nullptr ? text : L"";
}

// Collects the non-null elements of a query's array; a null array gives an empty vector. The cast
// is unchecked, so Row must be the class the query stored: YICEAVDTO for attributes, values and
// entities, YICFactDTO for facts, YICAssetDataDTO for assets.
template <class Row> std::vector<Row*> RowsOf(YOSArray* rows)
{
    std::vector<Row*> out;
    const uint32_t count = rows != nullptr ? rows->GetCount() : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        YOSInterface* element = nullptr;
        if (rows->GetAt(i, &element) && element != nullptr)
            out.push_back(static_cast<Row*>(element));
    }
    return out;
}

uint32_t CountOf(YOSArray* rows)
{
    return rows != nullptr ? rows->GetCount() : 0;
}

} // namespace

// Makes the result list and hands it to the caller before the query has run, so a later failure
// still leaves the caller with a list, empty or part filled. With a null out the list stays in
// held and dies with it, and the query runs as usual. Null means that no list could be made.
YOSList* YICLocalRepositoryImpl::StartResult(YOSList** out, YDKPtr<YOSList>& held)
{
    if (!CreateList(held))
        return nullptr;
    // Read before Detach, which empties held; the returned pointer does not own the list.
    YOSList* result = held.Get();
    if (out != nullptr)
        *out = held.Detach();
    return result;
}

// A null item fails like one of the wrong type, so callers may use the item's ID after a true
// result. The message stands where other calls pass a format string, so it must hold no percent
// sign.
bool YICLocalRepositoryImpl::IsItemOfType(YICItem* item, int32_t type, const wchar_t* message)
{
    if (item != nullptr && item->GetType() == type)
        return true;
    YDK_LOG(YOS_LOG_ERROR, this, message);
    return false;
}

// Replaces the locale by one that the repository stores: itself, else the first stored locale of
// the same language, else the same two attempts for en_us. With en_gb and en_us stored, "en_au"
// becomes "en_gb", the first in sorted order; "fr_ca" without any French becomes "en_us". On false
// the text has been changed to "en_us".
bool YICLocalRepositoryImpl::ResolveLocale(YDKString& locale)
{
    for (;;)
    {
        YICLanguageRecord language;
        if (m_database.GetLanguageID(locale.GetBuffer(), language))
            return true;
        YDKPtr<YOSArray> matching;
        YOSInterface* first = nullptr;
        if (m_database.GetMatchingLocales(locale.GetBuffer(), matching) && !matching.IsNull() &&
            matching->GetAt(0, &first) && first != nullptr)
        {
            locale = YDKString(static_cast<YOSString*>(first));
            return true;
        }
        // Ends the loop: the second pass always runs with en_us, so there are at most two.
        if (locale == L"en_us")
            return false;
        locale = YDKString(L"en_us");
    }
}

// Gives the item its key and its display name. The name is looked up in the caller's locale, then
// in the resolved one, then in the neutral one, and the first text found wins. It is stored under
// the caller's locale even when it came from another: asked for "en_au", an item may carry the
// en_gb text under "en_au". False means no text was found; the item then has only its key, and
// callers leave it out.
bool YICLocalRepositoryImpl::SetNames(YICItem* item, const wchar_t* locale, const YDKString& name)
{
    item->SetProperty(YIC_PROPERTY_KEY, name.GetBuffer());
    item->SetExtendedProperty(YIC_PROPERTY_KEY, name.GetBuffer());
    YDKString translated;
    YDKString plural;
    // The return value does not tell whether a translation exists, since a missing one also
    // succeeds; the text staying empty is the test.
    m_database.GetTranslation(locale, name.GetBuffer(), translated, plural);
    if (translated.IsEmpty())
    {
        YDKString resolved(locale);
        bool found = ResolveLocale(resolved);
        // A locale that resolved to itself has just been asked, so the same look-up is not run
        // twice.
        if (found && !(resolved == locale))
            m_database.GetTranslation(resolved.GetBuffer(), name.GetBuffer(), translated, plural);
        // Asked only when a language was resolved; with neither the caller's language nor en_us
        // stored, the name goes straight to the error below.
        if (found && translated.IsEmpty())
            m_database.GetTranslation(YIC_NEUTRAL_LOCALE, name.GetBuffer(), translated, plural);
        if (translated.IsEmpty())
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Translation not available for \"%ls\" in locale [%ls]\n", name.GetBuffer(),
                    locale);
            return false;
        }
    }
    item->SetProperty(locale, translated.GetBuffer());
    // The extended property carries the plural; a translation without one repeats the singular
    // there, so readers find a text in both places.
    item->SetExtendedProperty(locale, plural.IsEmpty() ? translated.GetBuffer() : plural.GetBuffer());
    return true;
}

// Turns ID and name rows into items appended to out, in row order. A row whose item cannot be
// created is skipped and does not affect the result; a row without a name is skipped and makes it
// false. The named items stay in the list either way, so false means incomplete, not empty.
template <class Create>
bool YICLocalRepositoryImpl::AddNamedItems(YOSArray* rows, const wchar_t* locale, Create create, YOSList* out)
{
    bool all = true;
    for (YICEAVDTO* row : RowsOf<YICEAVDTO>(rows))
    {
        YDKPtr<YICItem> item;
        if (!create(row->ID, &item) || item.IsNull())
            continue;
        if (SetNames(item.Get(), locale, row->Name))
            out->AddTail(item.Get());
        else
            all = false;
    }
    return all;
}

// Keeps the subjects offered in the locale. A subject without any stored locale counts as offered
// everywhere; otherwise the locale must match exactly, with no fallback through ResolveLocale. A
// subject stored for en_gb and en_us is therefore left out for "en_au". After a failure, out keeps
// the subjects accepted so far.
bool YICLocalRepositoryImpl::FilterSubjectsByLocale(const wchar_t* locale, YOSList* subjects, YDKPtr<YOSList>& out)
{
    YDKPtr<YOSList> locales;
    if (!CreateList(out) || !CreateList(locales))
        return false;
    YDKPtr<YOSEnumeration> walk;
    if (!subjects->CreateEnumeration(&walk))
        return false;
    while (walk->HasMore())
    {
        YOSInterface* element = nullptr;
        walk->GetNext(&element);
        YOSString* subject = static_cast<YOSString*>(element);
        // One list serves the whole walk and the query appends to it; without clearing, the
        // locales of earlier subjects would count for this one.
        locales->RemoveAll();
        if (!m_database.GetSubjectLocales(subject->GetBuffer(), locales.Get()))
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Failed to get languages for subject [%ls]\n", subject->GetBuffer());
            return false;
        }
        bool listed = locales->IsEmpty() != 0;
        YDKPtr<YOSEnumeration> each;
        if (!listed && locales->CreateEnumeration(&each))
            while (!listed && each->HasMore())
            {
                YOSInterface* found = nullptr;
                each->GetNext(&found);
                listed = static_cast<YOSString*>(found)->IsEqual(locale) != 0;
            }
        if (listed)
            out->AddTail(subject);
        else
            YDK_LOG(YOS_LOG_STATUS, this, L"Subject [%ls] not supported in locale [%ls]\n", subject->GetBuffer(),
                    locale);
    }
    return true;
}

// The two ages only appear in the log lines; they do not narrow the subjects.
YOSBOOL YICLocalRepositoryImpl::GetSubjects(const wchar_t* locale, int32_t minAge, int32_t maxAge, YOSList** out)
{
    // The database object takes no lock of its own, so this one is held from opening to closing.
    // Being recursive, it lets a thread that already holds it come in again.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    locale = Text(locale);
    YDKPtr<YOSList> all;
    if (!CreateList(all) || !OpenForQuery())
        return 0;
    bool result = false;
    YDKPtr<YOSList> subjects;
    if (!m_database.GetSubjects(all.Get()))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to get subjects [locale=%ls] [minage=%ld] [maxage=%ld]\n", locale,
                long(minAge), long(maxAge));
    }
    else
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"Found %d subjects [locale=%ls] [minage=%ld] [maxage=%ld]\n",
                int(all->GetCount()), locale, long(minAge), long(maxAge));
        result = FilterSubjectsByLocale(locale, all.Get(), subjects);
    }
    // Pairs with the successful OpenForQuery above, whether the query worked or not; a return
    // placed between the two would skip it.
    CloseAfterQuery();
    // A list goes out even when the filter stopped half way, together with result 0. When the
    // subjects could not be read there is no list, and the caller's pointer stays untouched.
    if (out != nullptr && !subjects.IsNull())
        *out = subjects.Detach();
    return result ? 1 : 0;
}

YOSBOOL YICLocalRepositoryImpl::GetAges(const wchar_t* subject, YOSArray** out)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    subject = Text(subject);
    if (!OpenForQuery())
        return 0;
    YDKPtr<YOSArray> ages;
    const bool result = m_database.GetAges(subject, ages);
    if (result)
    {
        // The database makes the array on the first age, so a subject without ages leaves it null;
        // an empty array is put in its place for the caller.
        if (ages.IsNull() && !g_oObjectFactory.IsNull())
            g_oObjectFactory->CreateArray(&ages);
        YDK_LOG(YOS_LOG_STATUS, this, L"Found %d ages [subject=%ls]\n", int(CountOf(ages.Get())), subject);
    }
    else
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to get ages [subject=%ls]\n", subject);
    }
    CloseAfterQuery();
    // Written after a failure too: the pointer then becomes null, or an array with the ages read
    // before the failing row.
    if (out != nullptr)
        *out = ages.Detach();
    return result ? 1 : 0;
}

// Answers a status instead of a yes or no, so that a caller can tell an empty result from a failed
// query and from missing names. A missing item factory gives the same status as a missing list.
// Unlike the other item queries, this one resolves the locale before it asks the database.
int32_t YICLocalRepositoryImpl::GetAttributes(const wchar_t* locale, const wchar_t* subject, int32_t minAge,
                                              int32_t maxAge, int32_t minValues, YOSList** out)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    locale = Text(locale);
    subject = Text(subject);
    YDKPtr<YOSList> held;
    YDKPtr<YICItemFactory> factory;
    YOSList* result = StartResult(out, held);
    if (result == nullptr)
        return YIC_ATTRIBUTES_NO_LIST;
    if (!GetItemFactory(factory))
        return YIC_ATTRIBUTES_NO_LIST;
    if (!OpenForQuery())
        return YIC_ATTRIBUTES_DATABASE_ERROR;
    // The query counts values named in a stored locale, so it gets the resolved one. With the raw
    // "en_au" and only en_gb stored, values named in en_gb would not reach minValues. The items
    // are still named under the caller's locale.
    YDKString resolved(locale);
    int32_t status;
    YDKPtr<YOSArray> rows;
    if (!ResolveLocale(resolved))
    {
        status = YIC_ATTRIBUTES_UNNAMED;
    }
    else if (!m_database.GetAttributes(resolved.GetBuffer(), subject, minAge, maxAge, minValues, rows))
    {
        YDK_LOG(YOS_LOG_ERROR, this,
                L"Failed to get attributes [locale=%ls] [subject=%ls] [minage=%ld] [maxage=%ld] [minvalues=%ld]\n",
                locale, subject, long(minAge), long(maxAge), long(minValues));
        status = YIC_ATTRIBUTES_DATABASE_ERROR;
    }
    else
    {
        YDK_LOG(YOS_LOG_STATUS, this,
                L"Found %ld attributes [locale=%ls] [subject=%ls] [minage=%ld] [maxage=%ld] [minvalues=%ld]\n",
                long(CountOf(rows.Get())), locale, subject, long(minAge), long(maxAge), long(minValues));
        if (CountOf(rows.Get()) == 0)
        {
            YDK_LOG(YOS_LOG_ERROR, this,
                    L"No attributes available [locale=%ls] [subject=%ls] [minage=%ld] [maxage=%ld] [minvalues=%ld]\n",
                    locale, subject, long(minAge), long(maxAge), long(minValues));
            status = YIC_ATTRIBUTES_NONE;
        }
        else
        {
            auto create = [&](int32_t id, YICItem** item) { return factory->CreateAttribute(id, Owner(), item); };
            // One attribute without a name is enough for the unnamed status, though the others are
            // in the list.
            status = AddNamedItems(rows.Get(), locale, create, result) ? YIC_ATTRIBUTES_FOUND : YIC_ATTRIBUTES_UNNAMED;
        }
    }
    CloseAfterQuery();
    return status;
}

// The result tells whether the query ran, not whether the list is complete: values without a name
// are logged and left out, and the answer is still 1. The caller's locale goes in unresolved,
// because it is used for naming alone; SetNames does its own fallback.
YOSBOOL YICLocalRepositoryImpl::GetAttributeValues(const wchar_t* locale, const wchar_t* subject, int32_t minAge,
                                                   int32_t maxAge, YICItem* attribute, YOSList** out)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    locale = Text(locale);
    subject = Text(subject);
    YDKPtr<YOSList> held;
    YOSList* result = StartResult(out, held);
    if (result == nullptr)
        return 0;
    if (!IsItemOfType(attribute, YIC_ITEM_ATTRIBUTE, L"Invalid attribute\n"))
        return 0;
    YDKPtr<YICItemFactory> factory;
    if (!GetItemFactory(factory) || !OpenForQuery())
        return 0;
    YDKPtr<YOSArray> rows;
    const int32_t attributeID = attribute->GetID();
    const bool found = m_database.GetAttributeValues(subject, minAge, maxAge, attributeID, rows);
    if (found)
    {
        YDK_LOG(YOS_LOG_STATUS, this,
                L"Found %ld attribute values [locale=%ls] [subject=%ls] [minage=%ld] [maxage=%ld] [attrid=%ld]\n",
                long(CountOf(rows.Get())), locale, subject, long(minAge), long(maxAge), long(attributeID));
        auto create = [&](int32_t id, YICItem** item) { return factory->CreateValue(id, Owner(), item); };
        AddNamedItems(rows.Get(), locale, create, result);
    }
    else
    {
        YDK_LOG(YOS_LOG_ERROR, this,
                L"Failed to get attribute values [locale=%ls] [subject=%ls] [minage=%ld] [maxage=%ld] [attrid=%ld]\n",
                locale, subject, long(minAge), long(maxAge), long(attributeID));
    }
    CloseAfterQuery();
    return found ? 1 : 0;
}

// Answers one form of question: the facts of one attribute for a subject and age range. Entity and
// value exist as filters in the signature but must be null; anything else is refused before the
// database is opened, and the caller keeps the empty list.
YOSBOOL YICLocalRepositoryImpl::GetFacts(const wchar_t* locale, YICItem* entity, YICItem* attribute, YICItem* value,
                                         const wchar_t* subject, int32_t minAge, int32_t maxAge, YOSList** out)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    locale = Text(locale);
    subject = Text(subject);
    YDKPtr<YOSList> held;
    YOSList* result = StartResult(out, held);
    if (result == nullptr)
        return 0;
    if (entity != nullptr || value != nullptr || attribute == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unsupported command line arguments\n");
        return 0;
    }
    if (attribute->GetType() != YIC_ITEM_ATTRIBUTE)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Invalid attribute\n");
        return 0;
    }
    YDKPtr<YICItemFactory> factory;
    if (!GetItemFactory(factory) || !OpenForQuery())
        return 0;
    YDKPtr<YOSArray> rows;
    const int32_t attributeID = attribute->GetID();
    const bool found = m_database.GetFacts(subject, minAge, maxAge, attributeID, rows);
    if (!found)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to get fact [%ls, %ld, %ld, %ld]\n", subject, long(minAge), long(maxAge),
                long(attributeID));
    }
    else
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"Found %ld Facts [%ls, %ld, %ld, %ld]\n", long(CountOf(rows.Get())), subject,
                long(minAge), long(maxAge), long(attributeID));
        // Each fact gets an entity and a value item of its own, while the caller's attribute item
        // is shared by them. A fact whose entity or value has no name is left out, since it could
        // not be shown, and the remaining rows go on.
        for (YICFactDTO* row : RowsOf<YICFactDTO>(rows.Get()))
        {
            YDKPtr<YICItem> rowEntity;
            YDKPtr<YICItem> rowValue;
            if (!factory->CreateEntity(row->Entity.ID, Owner(), &rowEntity) ||
                !SetNames(rowEntity.Get(), locale, row->Entity.Name))
                continue;
            if (!factory->CreateValue(row->Value.ID, Owner(), &rowValue) ||
                !SetNames(rowValue.Get(), locale, row->Value.Name))
                continue;
            YDKPtr<YICFact> fact;
            // The fact carries its own age range, not the one asked for: a fact for ages 3 to 8
            // found by a query for 5 to 6 goes out with 3 and 8.
            if (factory->CreateFact(row->ID, rowEntity.Get(), attribute, rowValue.Get(), subject, row->AgeMin,
                                    row->AgeMax, row->Negate, Owner(), &fact) &&
                !fact.IsNull())
                result->AddTail(fact.Get());
        }
    }
    CloseAfterQuery();
    return found ? 1 : 0;
}

// Finds the entities that have the given value for the given attribute. Both items are checked
// before their IDs are read, so a null or a mixed-up pair ends here with 0 and an empty list.
YOSBOOL YICLocalRepositoryImpl::GetEntities(const wchar_t* locale, YICItem* attribute, YICItem* value,
                                            const wchar_t* subject, int32_t minAge, int32_t maxAge, YOSList** out)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    locale = Text(locale);
    subject = Text(subject);
    YDKPtr<YOSList> held;
    YOSList* result = StartResult(out, held);
    if (result == nullptr)
        return 0;
    if (!IsItemOfType(attribute, YIC_ITEM_ATTRIBUTE, L"Invalid attribute\n"))
        return 0;
    if (!IsItemOfType(value, YIC_ITEM_VALUE, L"Invalid value\n"))
        return 0;
    YDKPtr<YICItemFactory> factory;
    if (!GetItemFactory(factory) || !OpenForQuery())
        return 0;
    YDKPtr<YOSArray> rows;
    const int32_t attributeID = attribute->GetID();
    const int32_t valueID = value->GetID();
    const bool found = m_database.GetEntities(subject, minAge, maxAge, attributeID, valueID, rows);
    if (found)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"Found %ld entities [%ls, %ld, %ld, %ld, %ld]\n", long(CountOf(rows.Get())),
                subject, long(minAge), long(maxAge), long(attributeID), long(valueID));
        auto create = [&](int32_t id, YICItem** item) { return factory->CreateEntity(id, Owner(), item); };
        AddNamedItems(rows.Get(), locale, create, result);
    }
    else
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to get entities [%ls, %ld, %ld, %ld, %ld]\n", subject, long(minAge),
                long(maxAge), long(attributeID), long(valueID));
    }
    CloseAfterQuery();
    return found ? 1 : 0;
}

// A name override in the row wins over the translations, but only for exactly the caller's locale:
// one for en_gb has no effect on a query for en_us, which takes the usual path through SetNames.
// The override serves as singular and extended name alike.
bool YICLocalRepositoryImpl::SetAssetNames(YICItem* item, const wchar_t* locale, YICAssetDataDTO* row)
{
    if (!row->NameOverride.IsEmpty() && row->LocaleOverride == locale)
    {
        item->SetProperty(YIC_PROPERTY_KEY, row->Name.GetBuffer());
        item->SetProperty(locale, row->NameOverride.GetBuffer());
        item->SetExtendedProperty(locale, row->NameOverride.GetBuffer());
        return true;
    }
    return SetNames(item, locale, row->Name);
}

// Builds one asset item from its row: path and type first, then signature, source, names,
// thumbnail and tags. Any step that fails gives false and the asset is left out; item may already
// be set by then, so callers must go by the result and not by the pointer.
bool YICLocalRepositoryImpl::CreateAssetItem(YICAssetDataDTO* row, const wchar_t* locale, YICItemFactory* factory,
                                             YDKPtr<YICAssetData>& item)
{
    // The name came from the file, which another program may have written:
    // only a name of the asset folder's own form is joined to it.
    if (!YICIsDataFileName(row->DataFileName))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Refused the asset data file name '%ls'\n", row->DataFileName.GetBuffer());
        return false;
    }
    // The same layout that GetAssets takes as its type word: primary 2, secondary 5 and tertiary 1
    // give 0x00020501. Nothing is masked, so a number above 255 would run into the level above it.
    const uint32_t type = (uint32_t(row->Type.IDPrimary) << 16) | (uint32_t(row->Type.IDSecondary) << 8) |
                          uint32_t(row->Type.IDTertiary);
    YDKString path = m_sAssetFolder + L"/" + row->DataFileName;
    if (!factory->CreateAssetData(row->ID, type, path.GetBuffer(), Owner(), &item) || item.IsNull())
        return false;
    if (!item->SetSignature(row->Signature.GetBuffer()) || !item->SetSource(row->Source.GetBuffer()))
        return false;
    if (!SetAssetNames(item.Get(), locale, row))
        return false;
    // A row without thumbnail bytes goes out without a thumbnail; bytes that
    // do not load leave the asset out.
    if (!row->Thumbnail.IsNull() && row->Thumbnail->GetSize() != 0)
    {
        YDKPtr<YGSImage> thumbnail;
        if (!CachedThumbnail(row->ID, row->Thumbnail.Get(), thumbnail) || !item->SetThumbnail(thumbnail.Get()))
            return false;
    }
    for (YICAssetTagDTO* tag : RowsOf<YICAssetTagDTO>(row->Tags.Get()))
        if (!item->AddTag(tag->Value.GetBuffer()))
            return false;
    return true;
}

// Decodes stored PNG bytes into an image. The byte count, the header and the pixel size are
// checked in that order before the decoder sees anything, since a small file can declare a huge
// picture. The image is released at the start, so after false it is empty. The owner is used only
// for the log lines.
bool YICCreateThumbnailImage(YOSData* bytes, YDKPtr<YGSImage>& image, YOSInterface* owner)
{
    image.Release();
    if (bytes == nullptr)
        return false;
    const uint32_t size = bytes->GetSize();
    const uint8_t* data = static_cast<const uint8_t*>(bytes->GetData());
    if (size > kMaxThumbnailBytes)
    {
        YDK_LOG(YOS_LOG_ERROR, owner, L"Refused a thumbnail of %u bytes\n", size);
        return false;
    }
    // The picture's size is read from its header, before anything is decoded.
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // The compared bytes fill offsets 0 to 15, the width follows at 16 and the height at 20; 24
    // bytes are therefore the least that the reads below need.
    if (data == nullptr || size < 24 || std::memcmp(data, kPng, sizeof kPng) != 0)
        return false;
    // The bytes 0, 0, 4, 0 give 1024, which still passes the limit; 0, 0, 4, 1 give 1025 and are
    // refused.
    const auto BigEndian = [data](size_t at) {
        return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) | data[at + 3];
    };
    const uint32_t width = BigEndian(16);
    const uint32_t height = BigEndian(20);
    if (width > kMaxThumbnailSide || height > kMaxThumbnailSide)
    {
        YDK_LOG(YOS_LOG_ERROR, owner, L"Refused a thumbnail of %u x %u pixels\n", width, height);
        return false;
    }
    // The graphics service is bound on the first thumbnail; if that fails, the pointer is still
    // null and the next test ends the call.
    if (g_oGraphicsFactory.IsNull())
        YDKBindService(g_oGraphicsFactory);
    YDKPtr<YOSIO> stream;
    if (g_oGraphicsFactory.IsNull() || g_oIOFactory.IsNull() || !g_oIOFactory->CreateMemoryIO(&stream) ||
        stream.IsNull() || !stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE))
        return false;
    uint32_t written = 0;
    YDKPtr<YGSBitmapImage> bitmap;
    // Writing leaves the position at the end, so the stream is rewound before decoding. A short
    // write skips the decoder and leaves bitmap null, which is the one failure test after Close.
    if (stream->Write(data, 1, size, &written) && written == size && stream->SetPosition(0))
        g_oGraphicsFactory->LoadImage(stream.Get(), L"image/png", &bitmap);
    stream->Close();
    if (bitmap.IsNull())
        return false;
    // Moves the reference from the bitmap pointer to the image pointer, so it is neither added to
    // nor released.
    image.Attach(bitmap.Detach());
    return true;
}

bool YICLocalRepositoryImpl::CreateThumbnailImage(YDKPtr<YGSImage>& image, YOSData* bytes)
{
    return YICCreateThumbnailImage(bytes, image, Owner());
}

// Keeps decoded thumbnails by asset ID, together with the bytes they came from. An entry counts
// only while those bytes equal the row's, so a picture replaced under the same ID is decoded
// again. Bytes that fail to decode are not remembered and are tried again on the next query.
bool YICLocalRepositoryImpl::CachedThumbnail(int32_t asset, YOSData* bytes, YDKPtr<YGSImage>& image)
{
    // Needs a non-null data object; CreateAssetItem calls this only for a thumbnail with at least
    // one byte.
    const std::string stored(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetSize());
    const auto found = m_thumbnails.find(asset);
    if (found != m_thumbnails.end() && found->second.bytes == stored)
    {
        image = found->second.image;
        return true;
    }
    if (!CreateThumbnailImage(image, bytes))
        return false;
    // A bound on what a repository of many packs keeps.
    if (m_thumbnails.size() >= kMaxCachedThumbnails)
        m_thumbnails.clear();
    // Overwrites an outdated entry of the same asset. At 4096 entries the whole map has just been
    // emptied, so the cache starts again from this picture.
    m_thumbnails[asset] = Thumbnail{stored, image};
    return true;
}

// Finds the assets that carry a tag and are of a type. The unnamed number is ignored. Assets that
// cannot be built are left out without changing the result, which tells only whether the query
// succeeded.
YOSBOOL YICLocalRepositoryImpl::GetAssets(const wchar_t* tag, uint32_t assetType, int32_t, const wchar_t* locale,
                                          YOSList** out)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    tag = Text(tag);
    locale = Text(locale);
    YDKPtr<YOSList> held;
    YOSList* result = StartResult(out, held);
    if (result == nullptr)
        return 0;
    YDKPtr<YICItemFactory> factory;
    if (!GetItemFactory(factory) || !OpenForQuery())
        return 0;
    bool hasDefault = false;
    YDKPtr<YOSArray> rows;
    const bool found = m_database.GetAssets(tag, assetType, hasDefault, rows);
    if (!found)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to get asset [%ls]\n", tag);
    }
    else
    {
        for (YICAssetDataDTO* row : RowsOf<YICAssetDataDTO>(rows.Get()))
        {
            // The rows sent out are those whose default flag agrees with what the database
            // reported: with hasDefault true, rows flagged 1, 0, 1 give the first and the third;
            // with false, only rows flagged 0 pass.
            if ((row->IsDefault != 0) != hasDefault)
                continue;
            YDKPtr<YICAssetData> item;
            if (CreateAssetItem(row, locale, factory.Get(), item) && !item.IsNull())
                result->AddTail(item.Get());
        }
    }
    CloseAfterQuery();
    return found ? 1 : 0;
}
