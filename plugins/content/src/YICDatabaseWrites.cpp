// Writing a content pack: the inserts, each with the look-up that answers
// the identifier its row received (or already had).
#include "YICDatabase.h"

#include "YICDatabaseStatements.h"

using YICContentPackDTO::YICAssetDataDTO;
using YICContentPackDTO::YICAssetTagDTO;
using YICContentPackDTO::YICEAVDTO;
using YICContentPackDTO::YICFactDTO;

// Binds name, version and pack date at positions 0 to 2. The new identifier is not handed back, so
// a caller that needs it for the map rows asks GetContentPackID next, as ImportPack does.
bool YICDatabase::AddContentPack(const YICPackRecord& pack)
{
    return _Write(Statement::AddContentPack, pack.Name, pack.Version, pack.Date);
}

// The identifier is set to 0 before the statement runs, so a failed look-up does not leave an
// older number in it. The other look-ups built on _LookUp behave the same way.
bool YICDatabase::GetContentPackID(const wchar_t* name, int32_t& id)
{
    return _LookUp(Statement::GetContentPackID, id, name);
}

// The name in the record is the key and the other fields are the answer. Three outcomes matter:
// false when the statement cannot run or a column cannot be read, true with the ID untouched when
// there is no row, and true with all fields filled. A caller must therefore pass a record whose ID
// is 0.
bool YICDatabase::GetContentPack(YICPackRecord& pack)
{
    Scope query(*this, Statement::GetContentPack);
    if (!query.BindAndRun(pack.Name))
        return false;
    // No such pack: the caller learns it from the ID it left in the record.
    if (!query->Step())
        return true;
    YOSDatabaseQuery* row = query.Get();
    return yicdb::ReadInt(row, 0, pack.ID) && yicdb::ReadText(row, 1, pack.Version) &&
           yicdb::ReadText(row, 2, pack.Date) && yicdb::ReadText(row, 3, pack.DateInstalled);
}

bool YICDatabase::AddSubject(const YICSubjectRecord& subject)
{
    return _Write(Statement::AddSubject, subject.Name, subject.IDMajor, subject.IDMinor);
}

bool YICDatabase::AddSubjectLanguage(const YICSubjectRecord& subject)
{
    return _Write(Statement::AddSubjectLanguage, subject.IDMajor, subject.IDMinor, subject.LocaleID);
}

bool YICDatabase::AddLanguage(const YICLanguageRecord& language)
{
    return _Write(Statement::AddLanguage, language.LocaleID);
}

bool YICDatabase::GetLanguageID(const wchar_t* locale, YICLanguageRecord& language)
{
    return _LookUp(Statement::GetLanguageID, language.ID, locale);
}

bool YICDatabase::AddLanguagePackMap(const YICPackMapRecord& map)
{
    return _Write(Statement::AddLanguagePackMap, map.ID, map.IDPack);
}

// Tells whether the given pack already holds the locale set in the record. Both are bound, pack
// first, so a language known through another pack does not count.
bool YICDatabase::GetPackLanguageID(int32_t packID, YICLanguageRecord& language)
{
    Scope query(*this, Statement::GetPackLanguageID);
    return query.IsPrepared() && yicdb::BindValues(query.Get(), packID, language.LocaleID) &&
           QueryID(query.Get(), language.ID);
}

bool YICDatabase::AddText(const YICTranslationRecord& translation)
{
    return _Write(Statement::AddText, translation.DefaultText);
}

bool YICDatabase::GetTextID(const wchar_t* text, int32_t& id)
{
    return _LookUp(Statement::GetTextID, id, text);
}

// An empty plural is stored as NULL, while an empty translated text is bound as empty text.
bool YICDatabase::AddTranslation(const YICTranslationRecord& translation)
{
    return _Write(Statement::AddTranslation, translation.IDLanguage, translation.IDText, translation.TranslatedText,
                  yicdb::TextOrNull{translation.TranslatedTextPlural});
}

bool YICDatabase::GetTranslationID(int32_t languageID, int32_t textID, int32_t& id)
{
    return _LookUp(Statement::GetTranslationID, id, languageID, textID);
}

bool YICDatabase::AddTranslationPackMap(const YICPackMapRecord& map)
{
    return _Write(Statement::AddTranslationPackMap, map.ID, map.IDPack);
}

bool YICDatabase::AddAsset(const YICAssetDataDTO& asset)
{
    // The asset read stops at an empty thumbnail, so an asset stored without
    // one would lose its later fields on every read.
    YOSData* thumbnail = asset.Thumbnail.Get();
    if (thumbnail == nullptr || thumbnail->GetSize() == 0)
        return false;
    // The two parts are joined with nothing between them. The importer builds the target path from
    // the same pair, so the stored name and the file on disk agree.
    const YDKString dataFileName = asset.DataFolder + asset.DataFile;
    // Twelve values at positions 0 to 11, with the thumbnail at 4. The type is bound as three
    // names at 9 to 11, not as the numbers the Asset table stores.
    return _Write(Statement::AddAsset, asset.Signature, asset.Name, asset.Owner, dataFileName,
                  yicdb::Blob{thumbnail->GetData(), thumbnail->GetSize()}, asset.NameOverride, asset.LocaleOverride,
                  asset.AccessControl, asset.Source, asset.Type.NamePrimary, asset.Type.NameSecondary,
                  asset.Type.NameTertiary);
}

bool YICDatabase::GetAssetID(const wchar_t* signature, int32_t& id)
{
    return _LookUp(Statement::GetAssetID, id, signature);
}

bool YICDatabase::AddAssetPackMap(const YICPackMapRecord& map)
{
    return _Write(Statement::AddAssetPackMap, map.ID, map.IDPack);
}

bool YICDatabase::AddAssetTag(int32_t assetID, const YICAssetTagDTO& tag)
{
    return _Write(Statement::AddAssetTag, assetID, tag.Value, tag.UserDefined, tag.DefaultAsset);
}

bool YICDatabase::AddAssetGroup(const YICAssetGroupRecord& group)
{
    return _Write(Statement::AddAssetGroup, group.IDParent, group.Name, group.UserDefined, group.NameOverride);
}

bool YICDatabase::GetAssetGroupID(int32_t parentID, const wchar_t* name, YICAssetGroupRecord& group)
{
    return _LookUp(Statement::GetAssetGroupID, group.ID, parentID, name);
}

bool YICDatabase::AddGroupPackMap(const YICPackMapRecord& map)
{
    return _Write(Statement::AddGroupPackMap, map.ID, map.IDPack);
}

bool YICDatabase::AddGroupAssetMap(const YICGroupAssetRecord& member)
{
    // Group first, then asset, although the table declares them the other way round. Both are
    // plain integers, so a swap would compile unnoticed.
    return _Write(Statement::AddGroupAssetMap, member.IDGroup, member.IDAsset);
}

bool YICDatabase::AddGroupTag(int32_t groupID, const YICAssetTagDTO& tag)
{
    // DefaultAsset of the tag is left out: the GroupTag table has no column for it.
    return _Write(Statement::AddGroupTag, groupID, tag.Value, tag.UserDefined);
}

bool YICDatabase::AddEntity(const YICEAVDTO& entity)
{
    return _Write(Statement::AddEntity, entity.Name);
}

bool YICDatabase::AddAttribute(const YICEAVDTO& attribute)
{
    return _Write(Statement::AddAttribute, attribute.Name);
}

bool YICDatabase::AddValue(const YICEAVDTO& value)
{
    return _Write(Statement::AddValue, value.Name);
}

bool YICDatabase::AddFact(const YICFactDTO& fact)
{
    // The fact is described by names, while the Fact table stores identifiers, so the subject,
    // entity, attribute and value must be in their tables first.
    return _Write(Statement::AddFact, fact.AgeMin, fact.AgeMax, fact.Negate, fact.Subject, fact.Entity.Name,
                  fact.Attribute.Name, fact.Value.Name);
}

bool YICDatabase::GetFactID(const wchar_t* subject, const wchar_t* entity, const wchar_t* attribute,
                            const wchar_t* value, int32_t ageMin, int32_t ageMax, int32_t negate, int32_t& id)
{
    // The subject is bound twice, at 0 and 1, because the table identifies it by a major and a
    // minor number. Together the arguments cover the columns of the UNIQUE constraint on Fact, so
    // they point to one fact.
    return _LookUp(Statement::GetFactID, id, subject, subject, entity, attribute, value, ageMin, ageMax, negate);
}

bool YICDatabase::AddFactPackMap(const YICPackMapRecord& map)
{
    return _Write(Statement::AddFactPackMap, map.ID, map.IDPack);
}
