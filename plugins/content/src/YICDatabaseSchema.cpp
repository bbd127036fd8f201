// The schema of "contentrepository.db": 24 tables, 7 views and the initial
// rows, every statement safe to run again on a complete file.
#include "YICDatabase.h"

#include "YICDatabaseStatements.h"

namespace
{
// The version table and its one row come first: the version is checked
// before anything else is written.
const wchar_t* const kYICSystemInfoSteps[] = {
    L"CREATE TABLE IF NOT EXISTS [SystemInfo] (\t[ID] INTEGER NOT NULL,\t[Version] VARCHAR(20) NOT NULL,\t[Date] "
    L"DATETIME NOT NULL DEFAULT(DATETIME('NOW', 'LOCALTIME')),\tPRIMARY KEY (ID))",
    L"INSERT OR IGNORE INTO SystemInfo VALUES (1, 1.0, DATETIME('NOW', 'LOCALTIME'))",
};

// Steps run from top to bottom, so a table stands before the tables, rows and views that refer to
// it. Type rows go in as primary, secondary, tertiary, because each lower key contains the higher
// one: (1, 1, 2) PICTURE needs (1, 1) IMAGE, which needs 1 OBJECT. The rows with 0 and a null name
// let a type stop early: (1, 1, 0) is an IMAGE with no third level, and still satisfies the
// three-column foreign key of Asset. IF NOT EXISTS does not alter an existing table, so a column
// changed here reaches new files but not files in use.
const wchar_t* const kYICSchemaSteps[] = {
    L"CREATE TABLE IF NOT EXISTS [ContentPack] (\t[ID] INTEGER NOT NULL,\t[Name] VARCHAR(50) NOT NULL,\t[Version] "
    L"VARCHAR(50) NOT NULL,\t[Date] DATE NOT NULL,\t[DateInstalled] DATETIME NOT NULL DEFAULT(DATETIME('NOW', "
    L"'LOCALTIME')),\tPRIMARY KEY (ID),\tUNIQUE (Name))",
    L"CREATE TABLE IF NOT EXISTS [Subject] (\t[Name] VARCHAR(50) NOT NULL,\t[IDMajor] INTEGER NOT NULL,\t[IDMinor] "
    L"INTEGER NOT NULL,\tPRIMARY KEY (IDMajor, IDMinor),\tUNIQUE (Name))",
    L"CREATE TABLE IF NOT EXISTS [SubjectLanguage] (\t[ID] INTEGER NOT NULL,\t[IDSubjectMajor] INTEGER NOT "
    L"NULL,\t[IDSubjectMinor] INTEGER NOT NULL,\t[LocaleID] VARCHAR(50) NOT NULL,\tPRIMARY KEY (ID),\tUNIQUE "
    L"(IDSubjectMajor, IDSubjectMinor, LocaleID),\tFOREIGN KEY (IDSubjectMajor, IDSubjectMinor) REFERENCES Subject "
    L"(IDMajor, IDMinor))",
    L"CREATE TABLE IF NOT EXISTS [Entity] (\t[ID] INTEGER NOT NULL,\t[Name] VARCHAR(50) NOT NULL,\tPRIMARY KEY "
    L"(ID),\tUNIQUE (Name))",
    L"CREATE TABLE IF NOT EXISTS [Attribute] (\t[ID] INTEGER NOT NULL,\t[Name] VARCHAR(50) NOT NULL,\tPRIMARY KEY "
    L"(ID),\tUNIQUE (Name))",
    L"CREATE TABLE IF NOT EXISTS [Value] (\t[ID] INTEGER NOT NULL,\t[Name] VARCHAR(50) NOT NULL,\tPRIMARY KEY "
    L"(ID),\tUNIQUE (Name))",
    // SQLite takes table constraints without a comma between them; files in
    // use carry the Fact table in this form, so it stays.
    L"CREATE TABLE IF NOT EXISTS [Fact] (\t[ID] INTEGER NOT NULL,\t[IDEntity] INTEGER,\t[IDAttribute] "
    L"INTEGER,\t[IDValue] INTEGER,\t[IDSubjectMajor] INTEGER NOT NULL,\t[IDSubjectMinor] INTEGER NOT NULL,\t[AgeMin] "
    L"INTEGER NOT NULL,\t[AgeMax] INTEGER NOT NULL,\t[Negate] BOOL,\tPRIMARY KEY (ID),\tUNIQUE (IDSubjectMajor, "
    L"IDSubjectMinor, IDEntity, IDAttribute, IDValue, AgeMin, AgeMax, Negate),\tCHECK ( AgeMax >= AgeMin )\tFOREIGN "
    L"KEY (IDAttribute) REFERENCES Attribute (ID) ON DELETE SET NULL,\tFOREIGN KEY (IDValue) REFERENCES Value (ID) "
    L"ON DELETE SET NULL,\tFOREIGN KEY (IDEntity) REFERENCES Entity (ID) ON DELETE SET NULL,\tFOREIGN KEY "
    L"(IDSubjectMajor, IDSubjectMinor) REFERENCES Subject (IDMajor, IDMinor))",
    L"CREATE TABLE IF NOT EXISTS [FactPackMap] (\t[IDFact] INTEGER NOT NULL,\t[IDPack] INTEGER NOT NULL,\tPRIMARY "
    L"KEY (IDFact, IDPack),\tFOREIGN KEY (IDPack) REFERENCES ContentPack (ID) ON DELETE CASCADE,\tFOREIGN KEY "
    L"(IDFact) REFERENCES Fact (ID) ON DELETE CASCADE)",
    L"CREATE TABLE IF NOT EXISTS [Language] (\t[ID] INTEGER NOT NULL,\t[LocaleID] VARCHAR(50) NOT NULL,\tPRIMARY KEY "
    L"(ID),\tUNIQUE (LocaleID))",
    L"CREATE TABLE IF NOT EXISTS [LanguagePackMap] (\t[IDLanguage] INTEGER NOT NULL,\t[IDPack] INTEGER NOT "
    L"NULL,\tPRIMARY KEY (IDLanguage, IDPack),\tFOREIGN KEY (IDPack) REFERENCES ContentPack (ID) ON DELETE "
    L"CASCADE,\tFOREIGN KEY (IDLanguage) REFERENCES Language (ID) ON DELETE CASCADE)",
    L"CREATE TABLE IF NOT EXISTS [Text] (\t[ID] INTEGER NOT NULL,\t[DefaultText] VARCHAR(50) NOT NULL,\tPRIMARY KEY "
    L"(ID),\tUNIQUE (DefaultText))",
    L"CREATE TABLE IF NOT EXISTS [Translation] (\t[ID] INTEGER NOT NULL,\t[IDLanguage] INTEGER NOT NULL,\t[IDText] "
    L"INTEGER NOT NULL,\t[TranslatedText] VARCHAR(50) NOT NULL,\t[TranslatedTextPlural] VARCHAR(50),\tPRIMARY KEY "
    L"(ID),\tUNIQUE (IDLanguage, IDText),\tFOREIGN KEY (IDLanguage) REFERENCES Language (ID),\tFOREIGN KEY (IDText) "
    L"REFERENCES Text (ID) ON DELETE CASCADE)",
    L"CREATE TABLE IF NOT EXISTS [TranslationPackMap] (\t[IDTranslation] INTEGER NOT NULL,\t[IDPack] INTEGER NOT "
    L"NULL,\tPRIMARY KEY (IDTranslation, IDPack),\tFOREIGN KEY (IDPack) REFERENCES ContentPack (ID) ON DELETE "
    L"CASCADE,\tFOREIGN KEY (IDTranslation) REFERENCES Translation (ID) ON DELETE CASCADE)",
    L"CREATE TABLE IF NOT EXISTS [AssetGroup] (\t[ID] INTEGER NOT NULL,\t[IDParent] INTEGER,\t[Name] VARCHAR(50) NOT "
    L"NULL,\t[UserDefined] BOOL,\t[NameOverride] VARCHAR(50),\tPRIMARY KEY (ID),\tUNIQUE (Name, IDParent),\tFOREIGN "
    L"KEY (IDParent) REFERENCES AssetGroup(ID))",
    L"INSERT OR IGNORE INTO AssetGroup VALUES (0, null, \"root\", 0, null)",
    L"CREATE TABLE IF NOT EXISTS [GroupTag] (\t[ID] INTEGER NOT NULL,\t[Value] VARCHAR(50),\t[IDGroup] INTEGER NOT "
    L"NULL,\t[UserDefined] BOOL,\tPRIMARY KEY (ID),\tUNIQUE (IDGroup, Value),\tFOREIGN KEY (IDGroup) REFERENCES "
    L"AssetGroup (ID) ON DELETE CASCADE)",
    L"CREATE TABLE IF NOT EXISTS [GroupPackMap] (\t[IDGroup] INTEGER NOT NULL,\t[IDPack] INTEGER NOT NULL,\tPRIMARY "
    L"KEY (IDGroup, IDPack),\tFOREIGN KEY (IDGroup) REFERENCES AssetGroup (ID) ON DELETE CASCADE,\tFOREIGN KEY "
    L"(IDPack) REFERENCES ContentPack (ID) ON DELETE CASCADE)",
    L"CREATE TABLE IF NOT EXISTS [AssetTypePrimary] (\t[IDPrimary] INTEGER NOT NULL,\t[Name] VARCHAR(50),\tPRIMARY "
    L"KEY (IDPrimary),\tUNIQUE (Name))",
    L"CREATE TABLE IF NOT EXISTS [AssetTypeSecondary] (\t[IDPrimary] INTEGER NOT NULL,\t[IDSecondary] INTEGER NOT "
    L"NULL,\t[Name] VARCHAR(50),\tPRIMARY KEY (IDPrimary, IDSecondary),\tFOREIGN KEY (IDPrimary) REFERENCES "
    L"AssetTypePrimary (IDPrimary))",
    L"CREATE TABLE IF NOT EXISTS [AssetTypeTertiary] (\t[IDPrimary] INTEGER NOT NULL,\t[IDSecondary] INTEGER NOT "
    L"NULL,\t[IDTertiary] INTEGER NOT NULL,\t[Name] VARCHAR(50),\tPRIMARY KEY (IDPrimary, IDSecondary, "
    L"IDTertiary),\tFOREIGN KEY (IDPrimary, IDSecondary) REFERENCES AssetTypeSecondary (IDPrimary, IDSecondary))",
    L"INSERT OR IGNORE INTO AssetTypePrimary VALUES (0, null)",
    L"INSERT OR IGNORE INTO AssetTypePrimary VALUES (1, \"OBJECT\")",
    L"INSERT OR IGNORE INTO AssetTypePrimary VALUES (2, \"PAGE\")",
    L"INSERT OR IGNORE INTO AssetTypePrimary VALUES (3, \"LESSON\")",
    L"INSERT OR IGNORE INTO AssetTypeSecondary VALUES (0, 0, null)",
    L"INSERT OR IGNORE INTO AssetTypeSecondary VALUES (1, 0, null)",
    L"INSERT OR IGNORE INTO AssetTypeSecondary VALUES (1, 1, \"IMAGE\")",
    L"INSERT OR IGNORE INTO AssetTypeSecondary VALUES (1, 2, \"AUDIO\")",
    L"INSERT OR IGNORE INTO AssetTypeSecondary VALUES (1, 3, \"VIDEO\")",
    L"INSERT OR IGNORE INTO AssetTypeSecondary VALUES (1, 4, \"ANIMATION\")",
    L"INSERT OR IGNORE INTO AssetTypeSecondary VALUES (2, 0, null)",
    L"INSERT OR IGNORE INTO AssetTypeSecondary VALUES (2, 1, \"MARKUP\")",
    L"INSERT OR IGNORE INTO AssetTypeSecondary VALUES (2, 2, \"MASTER\")",
    L"INSERT OR IGNORE INTO AssetTypeSecondary VALUES (2, 3, \"ACTIVITY\")",
    L"INSERT OR IGNORE INTO AssetTypeSecondary VALUES (3, 0, null)",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (0, 0, 0, null)",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 0, 0, null)",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 1, 0, null)",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 1, 1, \"PHOTOGRAPH\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 1, 2, \"PICTURE\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 1, 3, \"PAINTING\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 1, 4, \"ILLUSTRATION\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 2, 0, null)",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 2, 1, \"MUSIC\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 2, 2, \"KARAOKE\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 2, 3, \"SOUND_EFFECT\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 2, 4, \"SPOKEN_WORD\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 3, 0, null)",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 3, 1, \"MOVIE\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 3, 2, \"SILENT_MOVIE\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 3, 3, \"CARTOON\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 3, 4, \"SILENT_CARTOON\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 4, 0, null)",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 4, 1, \"SIMULATION\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 4, 2, \"TOOL\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 4, 3, \"SEQUENCE\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 4, 4, \"EMPTY_QUESTION\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 4, 5, \"QUESTION\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (1, 4, 6, \"RESULT\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (2, 0, 0, null)",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (2, 1, 0, null)",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (2, 2, 0, null)",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (2, 2, 1, \"BACKGROUND\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (2, 2, 2, \"FOREGROUND\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (2, 2, 3, \"TEMPLATE\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (2, 3, 0, null)",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (2, 3, 1, \"ASSESSMENT\")",
    L"INSERT OR IGNORE INTO AssetTypeTertiary VALUES (3, 0, 0, null)",
    L"CREATE TABLE IF NOT EXISTS [Asset] (\t[ID] INTEGER NOT NULL,\t[IDPrimaryType] INTEGER NOT "
    L"NULL,\t[IDSecondaryType] INTEGER,\t[IDTertiaryType] INTEGER,\t[Signature] VARCHAR(50) NOT NULL,\t[Name] "
    L"VARCHAR(50) NOT NULL,\t[Owner] VARCHAR(50) NOT NULL,\t[DataFileName] VARCHAR(50) NOT NULL,\t[ThumbnailFile] "
    L"BLOB NOT NULL,\t[NameOverride] VARCHAR(50),\t[LocaleOverride] VARCHAR(50),\t[AccessControl] "
    L"INTEGER,\t[Source] VARCHAR(50),\tPRIMARY KEY (ID),\tUNIQUE (Signature),\tFOREIGN KEY (IDPrimaryType, "
    L"IDSecondaryType, IDTertiaryType) REFERENCES AssetTypeTertiary (IDPrimary, IDSecondary, IDTertiary))",
    L"CREATE TABLE IF NOT EXISTS [AssetTag] (\t[ID] INTEGER NOT NULL,\t[Value] VARCHAR(50) NOT NULL,\t[IDAsset] "
    L"INTEGER NOT NULL,\t[UserDefined] BOOL,\t[DefaultAsset] BOOL,\tPRIMARY KEY (ID),\tUNIQUE (IDAsset, "
    L"Value),\tFOREIGN KEY (IDAsset) REFERENCES Asset (ID) ON DELETE CASCADE)",
    L"CREATE TABLE IF NOT EXISTS [AssetPackMap] (\t[IDAsset] INTEGER NOT NULL,\t[IDPack] INTEGER NOT NULL,\tPRIMARY "
    L"KEY (IDAsset, IDPack),\tFOREIGN KEY (IDAsset) REFERENCES Asset (ID) ON DELETE CASCADE,\tFOREIGN KEY (IDPack) "
    L"REFERENCES ContentPack (ID) ON DELETE CASCADE)",
    L"CREATE TABLE IF NOT EXISTS [GroupAssetMap] (\t[IDAsset] INTEGER NOT NULL,\t[IDGroup] INTEGER NOT "
    L"NULL,\tPRIMARY KEY (IDAsset, IDGroup),\tFOREIGN KEY (IDAsset) REFERENCES Asset (ID) ON DELETE CASCADE,\tFOREIGN "
    L"KEY (IDGroup) REFERENCES AssetGroup (ID) ON DELETE CASCADE)",
    L"CREATE VIEW IF NOT EXISTS ViewAssetTypes AS SELECT AssetTypePrimary.IDPrimary AS IDPrimary, "
    L"AssetTypeSecondary.IDSecondary AS IDSecondary, AssetTypeTertiary.IDTertiary AS IDTertiary, "
    L"AssetTypePrimary.Name AS NamePrimary, AssetTypeSecondary.Name AS NameSecondary, AssetTypeTertiary.Name AS "
    L"NameTertiary FROM AssetTypeTertiary LEFT JOIN AssetTypeSecondary ON AssetTypeSecondary.IDSecondary = "
    L"AssetTypeTertiary.IDSecondary AND AssetTypeSecondary.IDPrimary = AssetTypeTertiary.IDPrimary LEFT JOIN "
    L"AssetTypePrimary ON AssetTypePrimary.IDPrimary = AssetTypeTertiary.IDPrimary",
    L"CREATE VIEW IF NOT EXISTS ViewFact AS SELECT Fact.ID IDFact, Fact.IDEntity IDEntity, Fact.IDAttribute "
    L"IDAttribute, Fact.IDValue IDValue, Fact.AgeMin AgeMin, Fact.AgeMax AgeMax, Fact.Negate Negate, Entity.Name "
    L"NameEntity, Attribute.Name NameAttribute, Value.Name NameValue, Subject.Name NameSubject FROM Subject, Fact, "
    L"Entity, Attribute, Value WHERE Subject.IDMajor = Fact.IDSubjectMajor AND Subject.IDMinor = "
    L"Fact.IDSubjectMinor AND Entity.ID = Fact.IDEntity AND Attribute.ID = Fact.IDAttribute AND Value.ID = "
    L"Fact.IDValue",
    L"CREATE VIEW IF NOT EXISTS ViewPackEntityMap AS SELECT FactPackMap.IDPack AS IDPack, Fact.ID AS IDFact, "
    L"Fact.IDEntity AS IDEntity FROM FactPackMap, Fact, Entity WHERE FactPackMap.IDFact = Fact.ID AND "
    L"Fact.IDEntity = Entity.ID",
    L"CREATE VIEW IF NOT EXISTS ViewPackAttributeMap AS SELECT FactPackMap.IDPack AS IDPack, Fact.ID AS IDFact, "
    L"Fact.IDAttribute AS IDAttribute FROM FactPackMap, Fact, Attribute WHERE FactPackMap.IDFact = Fact.ID AND "
    L"Fact.IDAttribute = Attribute.ID",
    L"CREATE VIEW IF NOT EXISTS ViewPackValueMap AS SELECT FactPackMap.IDPack AS IDPack, Fact.ID AS IDFact, "
    L"Fact.IDValue AS IDValue FROM FactPackMap, Fact, Value WHERE FactPackMap.IDFact = Fact.ID AND Fact.IDValue = "
    L"Value.ID",
    L"CREATE VIEW IF NOT EXISTS ViewTranslation AS SELECT Text.ID AS IDText, Translation.ID AS IDTranslation, "
    L"Text.DefaultText AS Text, Language.LocaleID AS LocaleID, Translation.TranslatedText AS Translated, "
    L"Translation.TranslatedTextPlural AS TranslatedPlural FROM Translation, Language, Text WHERE Language.ID = "
    L"Translation.IDLanguage AND Text.ID = Translation.IDText",
    L"CREATE VIEW IF NOT EXISTS ViewPackTextMap AS SELECT TranslationPackMap.IDPack AS IDPack, Translation.ID AS "
    L"IDTranslation, Translation.IDText AS IDText FROM TranslationPackMap, Translation, Text WHERE "
    L"TranslationPackMap.IDTranslation = Translation.ID AND Translation.IDText = Text.ID",
};

// Runs a list of SQL steps in array order and stops at the first failure. The parameter is a
// reference to an array, so N is deduced and the loop knows the length; a list passed as a plain
// pointer would not compile, and no end marker is needed. Steps that ran before the failure stay
// in effect here: undoing them is left to the transaction the caller has begun. An empty result of
// a step is not inspected, just whether Execute succeeded.
template <size_t N> bool YICExecuteAll(YICDatabase& database, const wchar_t* const (&steps)[N])
{
    // The order of the array is the order of execution, and later steps count on earlier ones: the
    // insert into SystemInfo needs the table made one step before it. That is why the first
    // failure ends the run instead of going on to the remaining steps.
    for (const wchar_t* step : steps)
        if (!database.Execute(step))
            return false;
    return true;
}
} // namespace

// Brings the file to the current schema in one transaction and closes it again on success and on
// failure, so a caller that wants to use the database must call Open afterwards, as the import
// does. On a new file the version row is inserted, read back and matched, and then the tables
// follow. On a complete file the same path runs and changes nothing. On a file with another
// version the path ends after the version check and the rollback leaves the file as it was found.
bool YICDatabase::CreateDatabase()
{
    // Nothing has been started at this point, so a failed open returns directly, with no rollback
    // and no close.
    if (!Open())
        return false;
    // SQLite includes CREATE TABLE and CREATE VIEW in a transaction, so one transaction can cover
    // the version row, the tables, the views and the initial rows. A failure halfway through a new
    // file then leaves no partial schema behind. It also saves a separate commit for each of the
    // many small statements.
    if (!BeginTransaction())
    {
        // The file is open but no transaction is active, so this path closes without a rollback,
        // unlike the shared failure path further down.
        Close();
        return false;
    }
    // These two steps run before the version is known, yet they cannot hide a foreign version. In
    // a new file they create the table and its row. In an existing file the table is kept, and the
    // insert meets the row with ID 1 and is ignored, so the version read next is the one the file
    // already had. A file without this table receives both, and the rollback takes them away again
    // if a later step fails.
    bool created = YICExecuteAll(*this, kYICSystemInfoSteps);
    if (created)
    {
        // A file of another version keeps its tables as they are.
        YDKString version;
        // Read inside the same transaction, so a row inserted a moment ago is visible. A failed
        // read turns the result false, which skips the comparison below and leads to the rollback;
        // the message about an unsupported version is then not logged, since no version is known.
        created = _ReadVersion(version);
        // The versions must be equal: older and newer files are refused alike, and no conversion
        // is tried. SystemInfo receives the number 1.0, but its VARCHAR column has text affinity
        // in SQLite, so the value is stored as the text "1.0". Whoever changes the expected
        // version must change the inserted row with it, or new files would fail their own check.
        if (created && version != YIC_DATABASE_VERSION)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Unsupported content database version %ls", version.GetBuffer());
            // Clears the flag instead of returning, so that a refused file goes through the same
            // rollback and close as any other failed step.
            created = false;
        }
    }
    // The left operand guards the right one: after a failed or refused version check no schema
    // step runs. On a complete file the creations are skipped and the repeated rows are ignored.
    // For rows with nulls this rests on the primary key: the root group (0, null) is recognised by
    // its ID 0, because UNIQUE (Name, IDParent) treats two null parents as different. A row
    // already present keeps its old content, even if the text in the list has changed.
    created = created && YICExecuteAll(*this, kYICSchemaSteps);
    if (!created)
    {
        // Undoes whatever part of the two lists had run, while the connection that owns the
        // transaction is still open. Rolling back after the close would have no transaction left
        // to act on.
        RollbackTransaction();
        Close();
        return false;
    }
    // The commit itself can fail, for example on a full disk, so its result is what the caller
    // gets. It is kept in a variable because the database has to be closed before returning,
    // whichever way the commit went.
    const bool committed = CommitTransaction();
    Close();
    return committed;
}
