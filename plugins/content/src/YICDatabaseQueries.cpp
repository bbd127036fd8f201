// The questions the local repository asks: subjects, ages, attributes worth
// asking about, values, entities, facts, tagged assets, translations and the
// locales of a language.
#include "YICDatabase.h"

#include <cwchar>

#include "YDKObject.h"
#include "YICDatabaseStatements.h"

using YICContentPackDTO::YICAssetDataDTO;
using YICContentPackDTO::YICAssetTagDTO;
using YICContentPackDTO::YICEAVDTO;
using YICContentPackDTO::YICFactDTO;

namespace
{
// One new element per row, appended to the collection; false when the row
// cannot be read.
bool YICReadEAV(YOSDatabaseQuery* row, YOSArray* out)
{
    // Serves attributes, values and entities alike, because their statements all select the ID as
    // column 0 and the name as column 1. A row that fails to read adds nothing.
    YDKPtr<YICEAVDTO> item;
    item.Attach(new YICEAVDTO());
    if (!yicdb::ReadInt(row, 0, item->ID) || !yicdb::ReadText(row, 1, item->Name))
        return false;
    out->Add(item);
    return true;
}

bool YICReadFact(YOSDatabaseQuery* row, YOSArray* out)
{
    // The column numbers follow the select list of GetFacts. Subject and attribute are not among
    // the columns, as the caller named both in the query, so these fields keep their initial
    // values.
    YDKPtr<YICFactDTO> fact;
    fact.Attach(new YICFactDTO());
    if (!yicdb::ReadInt(row, 0, fact->ID) || !yicdb::ReadInt(row, 1, fact->Entity.ID) ||
        !yicdb::ReadInt(row, 2, fact->Value.ID) || !yicdb::ReadText(row, 3, fact->Entity.Name) ||
        !yicdb::ReadText(row, 4, fact->Value.Name) || !yicdb::ReadInt(row, 5, fact->AgeMin) ||
        !yicdb::ReadInt(row, 6, fact->AgeMax) || !yicdb::ReadInt(row, 7, fact->Negate))
        return false;
    out->Add(fact);
    return true;
}

// The asset's columns up to the first one without a value; the fields after
// it keep their initial values.
void YICReadAssetColumns(YOSDatabaseQuery* row, YICAssetDataDTO& asset)
{
    // Column 0 is read by the caller, and 13 and 14 belong to the tag. The && chains read in
    // column order and stop at the first failure: if column 8 fails, columns 1 to 7 are already
    // stored, but the thumbnail and columns 9 to 12 are not.
    YDKPtr<YOSData> thumbnail;
    const bool throughData = yicdb::ReadText(row, 1, asset.Signature) && yicdb::ReadText(row, 2, asset.Name) &&
                             yicdb::ReadInt(row, 3, asset.Type.IDPrimary) &&
                             yicdb::ReadInt(row, 4, asset.Type.IDSecondary) &&
                             yicdb::ReadInt(row, 5, asset.Type.IDTertiary) && yicdb::ReadText(row, 6, asset.Owner) &&
                             yicdb::ReadText(row, 7, asset.DataFileName) && row->GetData(8, &thumbnail);
    if (!throughData)
        return;
    asset.Thumbnail = thumbnail;
    if (yicdb::ReadText(row, 9, asset.NameOverride) && yicdb::ReadText(row, 10, asset.LocaleOverride) &&
        yicdb::ReadInt(row, 11, asset.AccessControl))
        yicdb::ReadText(row, 12, asset.Source);
}
} // namespace

template <class Read, class... Values>
bool YICDatabase::_ReadRows(Statement statement, Read read, const Values&... values)
{
    // The base of the array and string readers. The values are bound in the order given, which
    // must be that of the question marks in the statement. The callback returns false to stop
    // early and fail the whole read; otherwise Finish decides the result after the last row.
    Scope query(*this, statement);
    if (!query.BindAndRun(values...))
        return false;
    while (query->Step())
        if (!read(query.Get()))
            return false;
    return query.Finish();
}

template <class Read, class... Values>
bool YICDatabase::_ReadArray(Statement statement, YDKPtr<YOSArray>& out, Read read, const Values&... values)
{
    // The array is made before the query runs, so no rows means an empty array and true. After a
    // failure it may hold the rows read so far; callers must go by the result.
    if (!CreateArray(out))
        return false;
    YOSArray* array = out.Get();
    return _ReadRows(
        statement, [&](YOSDatabaseQuery* row) { return read(row, array); }, values...);
}

template <class Add, class... Values>
bool YICDatabase::_ReadStrings(Statement statement, Add add, const Values&... values)
{
    return _ReadRows(
        statement,
        [&](YOSDatabaseQuery* row) {
            // This pointer lets go of the string when the row is done, so the add callback has to
            // put it into a container that keeps it.
            YDKPtr<YOSString> text;
            if (!row->GetString(0, &text))
                return false;
            add(text.Get());
            return true;
        },
        values...);
}

// Appends to the caller's list without clearing it first. The statement joins with Fact, so a
// subject without facts is not reported.
bool YICDatabase::GetSubjects(YOSList* subjects)
{
    return subjects != nullptr &&
           _ReadStrings(Statement::GetSubjects, [subjects](YOSString* name) { subjects->AddTail(name); });
}

bool YICDatabase::GetSubjectLocales(const wchar_t* subject, YOSList* locales)
{
    return locales != nullptr &&
           _ReadStrings(
               Statement::GetSubjectLocales, [locales](YOSString* locale) { locales->AddTail(locale); }, subject);
}

// Returns true with a null array when no valid range exists; callers must check the pointer as
// well as the result.
bool YICDatabase::GetAges(const wchar_t* subject, YDKPtr<YOSArray>& ages)
{
    ages.Release();
    Scope query(*this, Statement::GetAges);
    if (!query.BindAndRun(subject))
        return false;
    // Every age from 1 that some range covers, once: the rows come by
    // ascending lower bound, so only the part above what is covered is new.
    int32_t covered = 0;
    while (query->Step())
    {
        int32_t from = 0;
        int32_t to = 0;
        if (!yicdb::ReadInt(query.Get(), 0, from) || !yicdb::ReadInt(query.Get(), 1, to))
            return false;
        // The import takes no other ranges; one planted in the file must not
        // make billions of ages.
        if (from < YIC_AGE_MIN || to > YIC_AGE_MAX || from > to)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Skipped the age range %d to %d of subject '%ls'", from, to,
                    subject != nullptr ? subject : L"");
            continue;
        }
        // The ranges 3-5, 4-7 and 9-10 give 3, 4, 5, then 6, 7, then 9, 10: the second starts at
        // covered + 1 = 6, the third at its own lower bound because 7 is below 9.
        for (int32_t age = covered < from ? from : covered + 1; age <= to; ++age)
        {
            if (ages.IsNull() && !CreateArray(ages))
                return false;
            YDKPtr<YDKObject<unsigned int>> box;
            box.Attach(new YDKObject<unsigned int>(static_cast<unsigned int>(age)));
            ages->Add(box);
        }
        // A range inside an earlier one, such as 4-5 after 3-8, must not lower the mark, or ages
        // would come out twice.
        if (to > covered)
            covered = to;
    }
    return query.Finish();
}

// The upper age is bound before the lower one, because the statement tests for overlap: maxAge >=
// AgeMin and minAge <= AgeMax. Asking for 4 to 6 finds a fact for 6 to 8 but not one for 7 to 9.
// The other age queries here bind the pair in the same order.
bool YICDatabase::GetAttributes(const wchar_t* locale, const wchar_t* subject, int32_t minAge, int32_t maxAge,
                                int32_t minCount, YDKPtr<YOSArray>& attributes)
{
    return _ReadArray(Statement::GetAttributes, attributes, YICReadEAV, subject, maxAge, minAge, locale, minCount);
}

bool YICDatabase::GetAttributeValues(const wchar_t* subject, int32_t minAge, int32_t maxAge, int32_t attributeID,
                                     YDKPtr<YOSArray>& values)
{
    return _ReadArray(Statement::GetAttributeValues, values, YICReadEAV, subject, maxAge, minAge, attributeID);
}

// Attribute and value come first here, unlike in the neighbouring queries, since the statement has
// their question marks ahead of the subject.
bool YICDatabase::GetEntities(const wchar_t* subject, int32_t minAge, int32_t maxAge, int32_t attributeID,
                              int32_t valueID, YDKPtr<YOSArray>& entities)
{
    return _ReadArray(Statement::GetEntities, entities, YICReadEAV, attributeID, valueID, subject, maxAge, minAge);
}

bool YICDatabase::GetFacts(const wchar_t* subject, int32_t minAge, int32_t maxAge, int32_t attributeID,
                           YDKPtr<YOSArray>& facts)
{
    return _ReadArray(Statement::GetFacts, facts, YICReadFact, subject, maxAge, minAge, attributeID);
}

bool YICDatabase::GetAssets(const wchar_t* tag, uint32_t typeWord, bool& hasDefault, YDKPtr<YOSArray>& assets)
{
    if (!CreateArray(assets))
        return false;
    hasDefault = false;
    // 0x00010203 gives the types 1, 2 and 3; the top byte is ignored. Zero means unrestricted from
    // that level down, so 0x00010003 searches by primary type 1 alone and its tertiary 3 has no
    // effect.
    const int32_t primary = static_cast<int32_t>((typeWord >> 16) & 0xFF);
    const int32_t secondary = static_cast<int32_t>((typeWord >> 8) & 0xFF);
    const int32_t tertiary = static_cast<int32_t>(typeWord & 0xFF);
    // Only tags that are not the user's own.
    const int32_t userDefined = 0;
    Statement statement = Statement::GetAssetsOfTertiaryType;
    if (primary == 0)
        statement = Statement::GetAssetsOfAnyType;
    else if (secondary == 0)
        statement = Statement::GetAssetsOfPrimaryType;
    else if (tertiary == 0)
        statement = Statement::GetAssetsOfSecondaryType;

    Scope query(*this, statement);
    bool bound = false;
    // Each case binds exactly as many values as its statement has question marks.
    switch (statement)
    {
    case Statement::GetAssetsOfAnyType:
        bound = query.BindAndRun(userDefined, tag);
        break;
    case Statement::GetAssetsOfPrimaryType:
        bound = query.BindAndRun(userDefined, tag, primary);
        break;
    case Statement::GetAssetsOfSecondaryType:
        bound = query.BindAndRun(userDefined, tag, primary, secondary);
        break;
    default:
        bound = query.BindAndRun(userDefined, tag, primary, secondary, tertiary);
        break;
    }
    if (!bound)
        return false;

    // Rows come by asset; an asset with several matching tags spans rows.
    YDKPtr<YICAssetDataDTO> asset;
    while (query->Step())
    {
        YOSDatabaseQuery* row = query.Get();
        int32_t id = 0;
        if (!yicdb::ReadInt(row, 0, id))
            return false;
        // Relies on the ORDER BY A.ID of the statements. Rows with the IDs 5, 5, 7 make asset 5
        // with two tags and then asset 7. An asset is added only when the next ID appears, so the
        // last one is added after the loop.
        if (asset.IsNull() || asset->ID != id)
        {
            if (!asset.IsNull())
                assets->Add(asset);
            asset.Attach(new YICAssetDataDTO());
            if (!CreateArray(asset->Tags))
                return false;
            asset->ID = id;
            YICReadAssetColumns(row, *asset);
        }
        YDKPtr<YICAssetTagDTO> assetTag;
        assetTag.Attach(new YICAssetTagDTO());
        if (!yicdb::ReadInt(row, 13, assetTag->ID) || !yicdb::ReadInt(row, 14, assetTag->DefaultAsset))
            return false;
        // One default tag is enough to mark the asset, and one such asset to set the flag for the
        // whole result.
        if (assetTag->DefaultAsset != 0)
        {
            asset->IsDefault = 1;
            hasDefault = true;
        }
        // Neither value is selected as a column; the WHERE clause already fixed both for every
        // row.
        assetTag->UserDefined = userDefined;
        assetTag->Value = tag;
        asset->Tags->Add(assetTag);
    }
    if (!query.Finish())
        return false;
    if (!asset.IsNull())
        assets->Add(asset);
    return true;
}

bool YICDatabase::GetTranslation(const wchar_t* locale, const wchar_t* text, YDKString& translated, YDKString& plural)
{
    Scope query(*this, Statement::GetTranslation);
    if (!query.BindAndRun(locale, text))
        return false;
    // No row: the texts stay as passed, and the caller sees them empty.
    if (!query->Step())
        return true;
    const bool read = yicdb::ReadText(query.Get(), 0, translated);
    // A plural that cannot be read is no failure; only the singular decides the result.
    yicdb::ReadText(query.Get(), 1, plural);
    return read;
}

bool YICDatabase::GetMatchingLocales(const wchar_t* locale, YDKPtr<YOSArray>& locales)
{
    if (!CreateArray(locales))
        return false;
    // Two characters and the terminator, matching the width of 2 in the scan format. The country
    // is parsed only to insist on the full form: "en" alone converts one field and is refused.
    wchar_t language[3] = {};
    wchar_t country[3] = {};
    if (locale == nullptr || std::swscanf(locale, L"%2ls_%2ls", language, country) != 2)
        return false;
    YDKString pattern;
    // "en_us" becomes "en_%". In LIKE the underscore stands for any one character and the percent
    // sign for any rest. Finding no locale at all makes the function return false.
    pattern.Format(L"%ls_%%", language);
    YOSArray* array = locales.Get();
    return _ReadStrings(
               Statement::GetMatchingLocales, [array](YOSString* found) { array->Add(found); }, pattern) &&
           array->GetCount() > 0;
}
