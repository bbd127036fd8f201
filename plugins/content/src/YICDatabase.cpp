/*
 * Owns the connection to the content database and a cache of prepared statements, one slot for
 * each value of the Statement enumeration. Open makes the connection; after that, statements are
 * created from the text table when first asked for and shared by later calls. Opening, closing or
 * releasing the statements empties the cache and forgets the schema version that was read. Code
 * that changes content asks _IsWritable, which reads that version once and remembers the verdict.
 * Transactions and other one-off commands go through Execute and bypass the cache.
 */
#include "YICDatabase.h"

#include "YDKDatabase.h"
#include "YICDatabaseStatements.h"

namespace
{
const wchar_t* const kYICDatabaseType = L"SQLITE";

// The texts of the cached statements, by slot.
const wchar_t* const kYICStatementTexts[] = {
    // SystemVersion
    L"SELECT Version FROM SystemInfo WHERE ID = 1",
    // AddContentPack
    L"INSERT INTO ContentPack ( Name, Version, Date ) VALUES( ?, ?, ? )",
    // GetContentPackID
    L"SELECT ID FROM ContentPack WHERE Name = ?",
    // GetContentPack
    L"SELECT ID, Version, Date, DateInstalled from ContentPack WHERE Name = ?",
    // AddSubject
    L"INSERT OR IGNORE INTO Subject (Name, IDMajor, IDMinor) VALUES (?, ?, ?)",
    // AddSubjectLanguage
    L"INSERT OR IGNORE INTO SubjectLanguage (IDSubjectMajor, IDSubjectMinor, LocaleID) VALUES (?, ?, ?)",
    // AddLanguage
    L"INSERT OR IGNORE INTO Language (LocaleID) VALUES (?)",
    // GetLanguageID
    L"SELECT ID FROM Language WHERE LocaleID = ?",
    // AddLanguagePackMap
    L"INSERT INTO LanguagePackMap (IDLanguage, IDPack) VALUES (?, ?)",
    // GetPackLanguageID
    L"SELECT LanguagePackMap.IDLanguage FROM LanguagePackMap, Language WHERE LanguagePackMap.IDPack=? AND "
    L"LanguagePackMap.IDLanguage=Language.ID AND Language.LocaleID = ?",
    // AddText
    L"INSERT OR IGNORE INTO Text (DefaultText) VALUES (?)",
    // GetTextID
    L"SELECT ID FROM Text WHERE DefaultText = ?",
    // AddTranslation
    L"INSERT OR IGNORE INTO Translation (IDLanguage, IDText, TranslatedText, TranslatedTextPlural) VALUES (?, ?, "
    L"?, ?)",
    // GetTranslationID
    L"SELECT ID FROM Translation WHERE IDLanguage = ? AND IDText = ?",
    // AddTranslationPackMap
    L"INSERT INTO TranslationPackMap (IDTranslation, IDPack) VALUES (?, ?)",
    // AddAsset
    L"INSERT OR IGNORE INTO Asset (IDPrimaryType, IDSecondaryType, IDTertiaryType, Signature, Name, Owner, "
    L"DataFileName, ThumbnailFile, NameOverride, LocaleOverride, AccessControl, Source) SELECT "
    L"ViewAssetTypes.IDPrimary, ViewAssetTypes.IDSecondary, ViewAssetTypes.IDTertiary, ?, ?, ?, ?, ?, ?, ?, ?, ? "
    L"from ViewAssetTypes where NamePrimary=? AND NameSecondary=? AND NameTertiary=?",
    // GetAssetID
    L"SELECT ID FROM Asset WHERE Signature = ?",
    // AddAssetPackMap
    L"INSERT INTO AssetPackMap (IDAsset, IDPack) VALUES (?, ?)",
    // AddAssetTag
    L"INSERT OR IGNORE INTO AssetTag (IDAsset, Value, UserDefined, DefaultAsset) VALUES (?, ?, ?, ?)",
    // AddAssetGroup
    L"INSERT OR IGNORE INTO AssetGroup (IDParent, Name, UserDefined, NameOverride) VALUES (?, ?, ?, ?)",
    // GetAssetGroupID
    L"SELECT ID FROM AssetGroup WHERE IDParent = ? AND Name = ?",
    // AddGroupPackMap
    L"INSERT INTO GroupPackMap (IDGroup, IDPack) VALUES (?, ?)",
    // AddGroupAssetMap
    L"INSERT OR IGNORE INTO GroupAssetMap (IDGroup, IDAsset) VALUES (?, ?)",
    // AddGroupTag
    L"INSERT OR IGNORE INTO GroupTag (IDGroup, Value, UserDefined) VALUES (?, ?, ?)",
    // AddEntity
    L"INSERT OR IGNORE INTO Entity ( Name ) VALUES( ? )",
    // AddAttribute
    L"INSERT OR IGNORE INTO Attribute ( Name ) VALUES( ? )",
    // AddValue
    L"INSERT OR IGNORE INTO Value ( Name ) VALUES( ? )",
    // AddFact
    L"INSERT OR IGNORE INTO Fact ( IDSubjectMajor, IDSubjectMinor, IDEntity, IDAttribute, IDValue, AgeMin, AgeMax, "
    L"Negate ) SELECT Subject.IDMajor, Subject.IDMinor, Entity.ID, Attribute.ID, Value.ID, ?, ?, ? FROM Subject, "
    L"Entity, Attribute, Value WHERE Subject.Name = ? AND Entity.Name = ? AND Attribute.Name = ? AND Value.Name = ?",
    // GetFactID
    L"SELECT Fact.ID FROM Fact WHERE Fact.IDSubjectMajor = (SELECT Subject.IDMajor FROM Subject WHERE "
    L"Subject.Name= ?) AND Fact.IDSubjectMinor = (SELECT Subject.IDMinor FROM Subject WHERE Subject.Name= ?) AND "
    L"Fact.IDEntity = (SELECT Entity.ID FROM Entity WHERE Entity.Name= ?) AND Fact.IDAttribute = (SELECT "
    L"Attribute.ID FROM Attribute WHERE Attribute.Name= ?) AND Fact.IDValue = (SELECT Value.ID FROM Value WHERE "
    L"Value.Name= ?) AND AgeMin = ? AND AgeMax = ? AND Negate = ?",
    // AddFactPackMap
    L"INSERT INTO FactPackMap (IDFact, IDPack) VALUES (?, ?)",
    // GetPackAssetFiles
    L"SELECT DataFileName FROM Asset WHERE ID IN (SELECT IDAsset FROM AssetPackMap WHERE IDPack=? AND IDAsset IN "
    L"(SELECT IDAsset FROM AssetPackMap GROUP BY IDAsset HAVING COUNT(DISTINCT IDPack)=1))",
    // DeletePackGroups
    L"DELETE FROM AssetGroup WHERE ID IN (SELECT IDGroup FROM GroupPackMap WHERE IDPack=? AND IDGroup IN (SELECT "
    L"IDGroup FROM GroupPackMap GROUP BY IDGroup HAVING COUNT(DISTINCT IDPack)=1))",
    // DeletePackAssets
    L"DELETE FROM Asset WHERE ID IN (SELECT IDAsset FROM AssetPackMap WHERE IDPack=? AND IDAsset IN (SELECT IDAsset "
    L"FROM AssetPackMap GROUP BY IDAsset HAVING COUNT(DISTINCT IDPack)=1))",
    // DeletePackTranslations
    L"DELETE FROM Translation WHERE ID IN (SELECT IDTranslation FROM TranslationPackMap WHERE IDPack=? AND "
    L"IDTranslation IN (SELECT IDTranslation FROM TranslationPackMap GROUP BY IDTranslation HAVING COUNT(DISTINCT "
    L"IDPack)=1))",
    // DeleteOrphanTexts
    L"DELETE FROM Text WHERE ID NOT IN (SELECT DISTINCT IDText from Translation)",
    // DeleteOrphanLanguages
    L"DELETE FROM Language WHERE ID NOT IN (SELECT DISTINCT IDLanguage from Translation)",
    // DeletePackEntities
    L"DELETE FROM Entity WHERE ID IN (SELECT DISTINCT IDEntity FROM ViewPackEntityMap WHERE IDPack=? AND IDEntity IN "
    L"(SELECT IDEntity FROM ViewPackEntityMap GROUP BY IDEntity HAVING COUNT(DISTINCT IDPack)=1))",
    // DeletePackAttributes
    L"DELETE FROM Attribute WHERE ID IN (SELECT DISTINCT IDAttribute FROM ViewPackAttributeMap WHERE IDPack=? AND "
    L"IDAttribute IN (SELECT IDAttribute FROM ViewPackAttributeMap GROUP BY IDAttribute HAVING COUNT(DISTINCT "
    L"IDPack)=1))",
    // DeletePackValues
    L"DELETE FROM Value WHERE ID IN (SELECT DISTINCT IDValue FROM ViewPackValueMap WHERE IDPack=? AND IDValue IN "
    L"(SELECT IDValue FROM ViewPackValueMap GROUP BY IDValue HAVING COUNT(DISTINCT IDPack)=1))",
    // DeletePackFacts
    L"DELETE FROM Fact WHERE ID IN (SELECT IDFact FROM FactPackMap WHERE IDPack=? AND IDFact IN (SELECT IDFact FROM "
    L"FactPackMap GROUP BY IDFact HAVING COUNT(DISTINCT IDPack)=1))",
    // DeleteContentPack
    L"DELETE FROM ContentPack WHERE ID=?",
    // GetSubjects
    L"SELECT DISTINCT Subject.Name FROM Subject, Fact WHERE Fact.IDSubjectMajor=Subject.IDMajor AND "
    L"Fact.IDSubjectMinor=Subject.IDMinor",
    // GetSubjectLocales
    L"SELECT SubjectLanguage.LocaleID FROM Subject, SubjectLanguage WHERE Subject.Name=? AND "
    L"Subject.IDMajor=SubjectLanguage.IDSubjectMajor AND Subject.IDMinor=SubjectLanguage.IDSubjectMinor",
    // GetAges
    L"SELECT DISTINCT Fact.AgeMin, Fact.AgeMax FROM Fact, Subject WHERE Subject.Name=? AND "
    L"Subject.IDMajor=Fact.IDSubjectMajor AND Subject.IDMinor=Fact.IDSubjectMinor ORDER BY Fact.AgeMin",
    // GetAttributes: exactly the attributes with enough distinct values named
    // in the locale or the neutral one.
    L"SELECT ViewFact.IDAttribute, ViewFact.NameAttribute FROM ViewFact, ViewTranslation WHERE ViewFact.NameSubject "
    L"= ? AND ? >= ViewFact.AgeMin AND ? <= ViewFact.AgeMax AND (ViewTranslation.LocaleID = ? OR "
    L"ViewTranslation.LocaleID = \"xx_xx\") AND ViewTranslation.Text = ViewFact.NameValue GROUP BY "
    L"ViewFact.IDAttribute HAVING COUNT(DISTINCT ViewFact.IDValue) >= ?",
    // GetAttributeValues
    L"SELECT DISTINCT(IDValue), NameValue FROM ViewFact WHERE NameSubject = ? AND ? >= AgeMin AND ? <= AgeMax AND "
    L"IDAttribute = ?",
    // GetEntities
    L"SELECT DISTINCT(IDEntity), NameEntity FROM ViewFact WHERE IDAttribute = ?  AND IDValue = ? AND NameSubject = "
    L"? AND ? >= AgeMin AND ? <= AgeMax",
    // GetFacts
    L"SELECT IDFact, IDEntity, IDValue, NameEntity, NameValue, AgeMin, AgeMax, Negate FROM ViewFact WHERE "
    L"NameSubject = ? AND ? >= AgeMin AND ? <= AgeMax AND IDAttribute = ? ",
    // GetAssetsOfAnyType
    L"SELECT A.ID, A.Signature, A.Name, A.IDPrimaryType, A.IDSecondaryType, A.IDTertiaryType, A.Owner, "
    L"A.DataFileName, A.ThumbnailFile, A.NameOverride, A.LocaleOverride, A.AccessControl, A.Source, T.ID, "
    L"T.DefaultAsset from Asset A, AssetTag T WHERE T.IDAsset=A.ID AND T.UserDefined=? AND T.Value=?  ORDER BY A.ID",
    // GetAssetsOfPrimaryType
    L"SELECT A.ID, A.Signature, A.Name, A.IDPrimaryType, A.IDSecondaryType, A.IDTertiaryType, A.Owner, "
    L"A.DataFileName, A.ThumbnailFile, A.NameOverride, A.LocaleOverride, A.AccessControl, A.Source, T.ID, "
    L"T.DefaultAsset from Asset A, AssetTag T WHERE T.IDAsset=A.ID AND T.UserDefined=? AND T.Value=?  AND "
    L"A.IDPrimaryType=? ORDER BY A.ID",
    // GetAssetsOfSecondaryType
    L"SELECT A.ID, A.Signature, A.Name, A.IDPrimaryType, A.IDSecondaryType, A.IDTertiaryType, A.Owner, "
    L"A.DataFileName, A.ThumbnailFile, A.NameOverride, A.LocaleOverride, A.AccessControl, A.Source, T.ID, "
    L"T.DefaultAsset from Asset A, AssetTag T WHERE T.IDAsset=A.ID AND T.UserDefined=? AND T.Value=?  AND "
    L"A.IDPrimaryType=? AND A.IDSecondaryType=? ORDER BY A.ID",
    // GetAssetsOfTertiaryType
    L"SELECT A.ID, A.Signature, A.Name, A.IDPrimaryType, A.IDSecondaryType, A.IDTertiaryType, A.Owner, "
    L"A.DataFileName, A.ThumbnailFile, A.NameOverride, A.LocaleOverride, A.AccessControl, A.Source, T.ID, "
    L"T.DefaultAsset from Asset A, AssetTag T WHERE T.IDAsset=A.ID AND T.UserDefined=? AND T.Value=?  AND "
    L"A.IDPrimaryType=? AND A.IDSecondaryType=? AND A.IDTertiaryType=? ORDER BY A.ID",
    // GetTranslation
    L"SELECT Translated, TranslatedPlural FROM ViewTranslation WHERE LocaleID = ? AND Text = ?",
    // GetMatchingLocales
    L"SELECT LocaleID FROM Language WHERE LocaleID like ? ORDER BY LocaleID",
};
// Catches a missing or surplus text, but not two texts in the wrong order. The enumeration value
// is the index into the table, so a new statement must be put at the same position in both places,
// and its parameters must be bound in the order of the question marks.
static_assert(sizeof(kYICStatementTexts) / sizeof(kYICStatementTexts[0]) ==
                  static_cast<size_t>(YICDatabase::Statement::Count),
              "one text per statement slot");
} // namespace

// Returns null for a value outside the table, Count included. Besides _Prepare, the pack removal
// uses the text to find out whether a statement takes a parameter.
const wchar_t* YICDatabase::GetStatementText(Statement statement)
{
    const int32_t index = static_cast<int32_t>(statement);
    if (index < 0 || index >= static_cast<int32_t>(Statement::Count))
        return nullptr;
    return kYICStatementTexts[index];
}

// Only remembers the path; no connection exists until Open is called, and until then Execute and
// _Prepare return false.
YICDatabase::YICDatabase(const wchar_t* path) : m_path(path)
{
}

YICDatabase::~YICDatabase()
{
    // Last slot first; the database goes with its last statement.
    for (int32_t i = static_cast<int32_t>(Statement::Count) - 1; i >= 0; --i)
        m_statements[i].Release();
    m_database.Release();
}

// Can be called again on the same object. Releasing the statements also resets the remembered
// version, so the newly opened file is checked for itself and does not inherit the verdict on the
// previous one.
bool YICDatabase::Open()
{
    // Statements of the previous connection must not outlive it.
    ReleaseStatements();
    return YDKOpenDatabase(m_database, m_path.GetBuffer(), kYICDatabaseType);
}

// The statements go first because SQLite's sqlite3_close reports busy while prepared statements
// are left. The result is false when there was no database to close; the statements have been
// released even then. The database pointer itself is kept.
bool YICDatabase::Close()
{
    ReleaseStatements();
    return !m_database.IsNull() && m_database->Close() != 0;
}

// Empties every slot without touching the connection; _Prepare fills a slot again when its
// statement is next needed. The result is true in every case.
bool YICDatabase::ReleaseStatements()
{
    for (YDKPtr<YOSDatabaseQuery>& statement : m_statements)
        statement.Release();
    // The version belongs to the file behind the connection, so it is forgotten with the
    // statements and read again at the next write check.
    m_version = Version::Unknown;
    m_versionText.Clear();
    return true;
}

// Runs a command that has no parameters and returns no rows. The query object lives only for this
// call, and neither the statement cache nor the version check is involved. Without a database the
// result is false.
bool YICDatabase::Execute(const wchar_t* sql)
{
    YDKPtr<YOSDatabaseQuery> query;
    return !m_database.IsNull() && m_database->CreateQuery(sql, &query) && query->Run();
}

bool YICDatabase::BeginTransaction()
{
    // A deferred transaction that reads first would fail at once, without
    // waiting, when another import holds the write lock.
    return Execute(L"BEGIN IMMEDIATE TRANSACTION");
}

// Ends what BeginTransaction started. On a false result the caller has to decide about the
// rollback; nothing here rolls back by itself.
bool YICDatabase::CommitTransaction()
{
    return Execute(L"COMMIT TRANSACTION");
}

bool YICDatabase::RollbackTransaction()
{
    return Execute(L"ROLLBACK TRANSACTION");
}

// True means that the pointer holds an array, so callers use it without a further null check. A
// missing object factory and a failed creation are both logged and reported as false.
bool YICDatabase::CreateArray(YDKPtr<YOSArray>& array)
{
    if (!g_oObjectFactory.IsNull() && g_oObjectFactory->CreateArray(&array) && !array.IsNull())
        return true;
    YDK_LOG(YOS_LOG_ERROR, this, L"Failed to create array\n");
    return false;
}

// Expects a query whose parameters are already bound and reads the first column of its first row.
// A false result does not tell a missing row from a failed run: a caller that looks up a name
// which is not there sees the same as one whose query broke.
bool YICDatabase::QueryID(YOSDatabaseQuery* query, int32_t& id)
{
    if (query == nullptr)
        return false;
    const bool read = query->Run() && query->Step() && query->GetInt(0, &id);
    // Done whether or not the read worked. A SQLite statement that was stepped and not reset stays
    // active, which keeps its read open and prevents new values from being bound to it.
    query->Reset();
    return read;
}

// Creates the statement on first use and gives out the same object afterwards. Since callers share
// it, they also share its bound values and its current row: one statement must not be run again
// while an outer loop is still stepping through its rows. On failure the query pointer is null.
bool YICDatabase::_Prepare(Statement statement, YDKPtr<YOSDatabaseQuery>& query)
{
    query.Release();
    YDKPtr<YOSDatabaseQuery>& slot = m_statements[static_cast<int32_t>(statement)];
    // The database is needed only to fill an empty slot. A creation that fails is tried again at
    // the next call.
    if (slot.IsNull() && (m_database.IsNull() || !m_database->CreateQuery(GetStatementText(statement), &slot)))
        return false;
    query = slot;
    return true;
}

// Separates two cases: a query that cannot be run gives false, while one that runs but finds no
// row gives true with an empty text. _IsWritable compares that empty text like any other version.
bool YICDatabase::_ReadVersion(YDKString& version)
{
    version.Clear();
    Scope query(*this, Statement::SystemVersion);
    if (!query.BindAndRun())
        return false;
    // No row: a file this layer did not make.
    if (query->Step())
        yicdb::ReadText(query.Get(), 0, version);
    return true;
}

// The gate in front of the pack deletions; the reading queries do not ask it. The state moves from
// Unknown to Supported or Unsupported at the first successful read and stays there until
// ReleaseStatements sets it back, so a run of deletions reads the version once.
bool YICDatabase::_IsWritable()
{
    if (m_version == Version::Unknown)
    {
        YDKString version;
        // The state stays Unknown here, so a read that failed for a passing reason does not block
        // later calls; the next one reads again.
        if (!_ReadVersion(version))
            return false;
        // The text must equal the constant exactly; there is no ordering of older and newer
        // versions.
        m_version = version == YIC_DATABASE_VERSION ? Version::Supported : Version::Unsupported;
        m_versionText = version;
    }
    if (m_version == Version::Supported)
        return true;
    // Logged for every refused call, not just the first, which is why the text is kept beside the
    // state.
    YDK_LOG(YOS_LOG_ERROR, this, L"Unsupported content database version %ls", m_versionText.GetBuffer());
    return false;
}
