// The gradebook schema and the upgrades of older files.
#include "YVMDatabaseImpl.h"

#include "YDKGlobals.h"
#include "YOSDebug.h"

namespace
{
// The newest layout, run on every open. IF NOT EXISTS adds missing tables but no missing columns,
// so a new column needs both an entry here and a migration step. The indexes are also created
// before an old file is migrated, so they may name only columns that its tables already have, and
// each index must follow its table. Adjacent literals join into one statement and a comma ends it;
// a lost comma would fuse two statements.
const wchar_t* const kCreateStatements[] = {
    L"CREATE TABLE IF NOT EXISTS [SESSION] ( [ID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, [Type] INTEGER NOT NULL,"
    L" [ClassID] INTEGER NOT NULL, [Weight] REAL, [Points] REAL, [Name] VARCHAR, [Date] TIMESTAMP NOT NULL )",
    L"CREATE TABLE IF NOT EXISTS [SESSION_STUDENT_SCORE] ( [SessionID] INTEGER NOT NULL, [StudentID] INTEGER NOT NULL,"
    L" [Score] REAL NOT NULL, PRIMARY KEY ( [SessionID], [StudentID] ) )",
    L"CREATE TABLE IF NOT EXISTS [CLASS] ( [ID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, [Name] VARCHAR NOT NULL"
    L" UNIQUE, [Password] VARCHAR, [Hidden] BOOLEAN )",
    L"CREATE TABLE IF NOT EXISTS [STUDENT] ( [ID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, [Hidden] BOOLEAN,"
    L" [StudentID] INTEGER, [FirstName] VARCHAR, [MiddleName] VARCHAR, [LastName] VARCHAR, [Gender] INTEGER,"
    L" [Birthdate] DATETIME, [Address] VARCHAR, [City] VARCHAR, [State] VARCHAR, [Zipcode] VARCHAR, [Country] VARCHAR )",
    L"CREATE TABLE IF NOT EXISTS [CLASS_STUDENT] ( [ClassID] INTEGER NOT NULL, [StudentID] INTEGER NOT NULL,"
    L" [HandsetID] INTEGER, PRIMARY KEY( [ClassID], [StudentID] ) )",
    L"CREATE TABLE IF NOT EXISTS [STUDENT_ATTENDANCE] ( [StudentID] INTEGER NOT NULL, [Date] TIMESTAMP NOT NULL,"
    L" [ClassID] INTEGER, [Attendance] INTEGER )",
    L"CREATE INDEX IF NOT EXISTS [IDX_STUDENT_ATTENDANCE] ON [STUDENT_ATTENDANCE] ( [ClassID] ASC, [Date] ASC )",
    L"CREATE TABLE IF NOT EXISTS [QUESTION] ( [ID] INTEGER NOT NULL PRIMARY KEY, [SessionID] INTEGER NOT NULL,"
    L" [Type] INTEGER NOT NULL, [Text] VARCHAR, [Answer1] VARCHAR, [Answer2] VARCHAR, [Answer3] VARCHAR,"
    L" [Answer4] VARCHAR, [Answer5] VARCHAR, [CorrectAnswer] INTEGER, [Weight] REAL, [AllowPartialCredit] INTEGER,"
    L" [Image] BLOB, [RequiredResponses] INTEGER )",
    L"CREATE INDEX IF NOT EXISTS [IDX_QUESTION_] ON [QUESTION] ( [SessionID] ASC )",
    L"CREATE TABLE IF NOT EXISTS [QUESTION_ANSWER] ( [ID] INTEGER NOT NULL, [QuestionID] INTEGER NOT NULL,"
    L" [Answer] VARCHAR NOT NULL, [SequenceNumber] INTEGER, PRIMARY KEY ( [ID] ), UNIQUE ( [QuestionID], [Answer] ),"
    L" UNIQUE ( [QuestionID], [SequenceNumber] ), FOREIGN KEY ( [QuestionID] ) REFERENCES [QUESTION] ( [ID] )"
    L" ON DELETE CASCADE )",
    L"CREATE TABLE IF NOT EXISTS [QUESTION_RESPONSE] ( [QuestionID] INTEGER NOT NULL, [StudentID] INTEGER NOT NULL,"
    L" [Response] INTEGER NOT NULL, [ResponseTime] INTEGER NOT NULL, [Score] REAL,"
    L" PRIMARY KEY( [QuestionID], [StudentID] ) )",
    L"CREATE TABLE IF NOT EXISTS [RESPONSE_ANSWER] ( [ID] INTEGER NOT NULL, [QuestionID] INTEGER NOT NULL,"
    L" [StudentID] INTEGER NOT NULL, [Answer] VARCHAR NOT NULL, [SequenceNumber] INTEGER, PRIMARY KEY ( [ID] ),"
    L" UNIQUE ( [QuestionID], [StudentID], [Answer] ), UNIQUE ( [QuestionID], [StudentID], [SequenceNumber] ),"
    L" FOREIGN KEY ( [QuestionID], [StudentID] ) REFERENCES [QUESTION_RESPONSE] ( [QuestionID], [StudentID] )"
    L" ON DELETE CASCADE )",
    L"CREATE TABLE IF NOT EXISTS [SystemInfo] ( [ID] INTEGER NOT NULL, [Version] VARCHAR(20) NOT NULL,"
    L" [Date] DATETIME NOT NULL DEFAULT(DATETIME('NOW', 'LOCALTIME')), PRIMARY KEY ( [ID] ) )",
};
} // namespace

// Looks for CLASS in SQLite's own catalogue, where the name is compared with case, so it must
// match the spelling in kCreateStatements. A lookup that fails answers false, the same as an
// existing file.
bool YVMDatabaseImpl::IsNewDatabase()
{
    YDKPtr<YOSDatabaseQuery> query;
    YDKPtr<YOSDatabase>& database = m_record.Database();
    if (database.IsNull() ||
        !database->CreateQuery(L"SELECT name FROM sqlite_master WHERE TYPE='table' AND name='CLASS'", &query) ||
        !query->Run())
        return false;
    // No row means no such table.
    return !query->Step();
}

// Stops at the first failure and undoes nothing itself; OpenAt's transaction takes back the tables
// already made.
bool YVMDatabaseImpl::CreateTables()
{
    for (const wchar_t* statement : kCreateStatements)
    {
        if (!Execute(statement))
            return false;
    }
    return true;
}

// A missing connection, a failed query and a missing row all give the same empty text, which
// MigrateDatabase takes as version 1.
YDKString YVMDatabaseImpl::GetVersion()
{
    YDKString version;
    YDKPtr<YOSDatabaseQuery> query;
    YDKPtr<YOSDatabase>& database = m_record.Database();
    if (!database.IsNull() && database->CreateQuery(L"SELECT [Version] FROM [SystemInfo] WHERE ID=1", &query) &&
        query->Run())
    {
        YDKPtr<YOSString> text;
        if (query->GetStringByName(L"Version", &text))
            version = YDKString(text.Get());
    }
    return version;
}

// Keeps a single row with ID 1: inserted while no version is stored, updated afterwards. It opens
// no transaction, so OpenAt and RunStep call it inside theirs and the version is committed
// together with the schema it describes.
bool YVMDatabaseImpl::SetVersion(const wchar_t* version)
{
    // Bound, never formatted into the statement: the column keeps it as text.
    const wchar_t* sql = GetVersion().IsEmpty()
                             ? L"INSERT INTO [SystemInfo] VALUES (1, ?, DATETIME('NOW', 'LOCALTIME'))"
                             : L"UPDATE [SystemInfo] SET [Version]=?, [Date]=DATETIME('NOW', 'LOCALTIME') WHERE ID=1";
    YDKPtr<YOSDatabaseQuery> query;
    YDKPtr<YOSDatabase>& database = m_record.Database();
    // The wrapper counts parameters from 0, so index 0 is the first question mark in either
    // statement.
    return !database.IsNull() && database->CreateQuery(sql, &query) && query->BindText(0, version) && query->Run();
}

// Walks the file up one version at a time. The version is read again between steps, so a file at
// 2.0 goes through 3.0 to 4.0 in one call, while one at 4.0 matches no test and returns true
// untouched. A failed step ends the chain, and the file keeps the version of the last step that
// committed.
bool YVMDatabaseImpl::MigrateDatabase()
{
    // Each step reads the version again under the write lock, so the text
    // read here only decides which steps to try.
    bool result = true;
    if (GetVersion().IsEmpty())
        result = MigrateDatabaseV1ToV2();
    if (result && GetVersion() == L"2.0")
        result = MigrateDatabaseV2ToV3();
    if (result && GetVersion() == L"3.0")
        result = MigrateDatabaseV3ToV4();
    return result;
}

// Runs the statements in the given order and stops at the first failure. The caller must hold the
// transaction that undoes the earlier ones.
bool YVMDatabaseImpl::ExecuteAll(const std::vector<const wchar_t*>& statements)
{
    for (const wchar_t* statement : statements)
    {
        if (!Execute(statement))
            return false;
    }
    return true;
}

// Runs a step's statements and its version change as one unit. It issues BEGIN and COMMIT through
// Execute and leaves m_depth alone, so the statements must not begin a transaction through
// BeginTransaction: at depth 0 that would send a second BEGIN, which SQLite refuses. For the same
// reason this must not be called while a transaction is open.
YVMDatabaseImpl::StepResult YVMDatabaseImpl::RunStep(const wchar_t* from, const wchar_t* to, bool withoutForeignKeys,
                                                     const std::function<bool()>& statements)
{
    // The switch has no effect inside a transaction.
    if (withoutForeignKeys && !Execute(L"PRAGMA foreign_keys=OFF"))
        return StepResult::Failed;
    StepResult result = StepResult::Failed;
    // IMMEDIATE takes the write lock before the version is read, so no other program can change
    // the version between the test and the update. If the lock can't be had, the result stays
    // Failed.
    if (Execute(L"BEGIN IMMEDIATE TRANSACTION"))
    {
        if (GetVersion() != from)
        {
            // Another program did this step while we waited for the lock.
            result = Execute(L"COMMIT TRANSACTION") ? StepResult::Done : StepResult::CommitFailed;
        }
        else
        {
            // The version is written only after the statements succeed, and inside the same
            // transaction, so a rollback takes both back.
            bool ok = statements() && SetVersion(to);
            if (ok && withoutForeignKeys)
            {
                YDKPtr<YOSDatabaseQuery> check;
                // With enforcement off, SQLite accepted rows that point nowhere. The check returns
                // one row per broken reference, so a single row is enough to refuse the step.
                ok = m_record.Database()->CreateQuery(L"PRAGMA foreign_key_check", &check) && check->Run() &&
                     !check->Step();
            }
            if (ok)
                result = Execute(L"COMMIT TRANSACTION") ? StepResult::Done : StepResult::CommitFailed;
            else
                Execute(L"ROLLBACK TRANSACTION");
        }
        // A COMMIT that fails, for instance on a busy file, can leave the transaction open, and
        // the next BEGIN on this connection would then fail.
        if (result == StepResult::CommitFailed)
            Execute(L"ROLLBACK TRANSACTION");
    }
    // Reached whether the step succeeded, failed or never began, because the setting belongs to
    // the connection and would otherwise stay off for all later work. It must follow the COMMIT or
    // ROLLBACK to take effect.
    if (withoutForeignKeys)
        Execute(L"PRAGMA foreign_keys=ON");
    return result;
}

// Besides the rebuild, this turns session scores from percentages into points: 80 percent in a
// session whose keyed questions weigh 1, 1 and 2 becomes 80 / 100.0 * 4 = 3.2. Sessions without a
// keyed question yield no row in the SELECT and keep their old number. The copy with SELECT * goes
// by position, so QUESTION_NEW must list its 13 columns in the old table's order. Dropping
// QUESTION drops its index too, hence the new CREATE INDEX.
bool YVMDatabaseImpl::MigrateDatabaseV1ToV2()
{
    const StepResult result = RunStep(L"", L"2.0", true, [this] {
        // QUESTION is rebuilt the way SQLite documents it, with foreign keys
        // off: a rename would repoint QUESTION_ANSWER's key at the old table
        // and its drop would delete the answers.
        return ExecuteAll({
            L"ALTER TABLE [SESSION] ADD COLUMN [Points] REAL",
            L"CREATE TABLE [QUESTION_NEW] ( [ID] INTEGER NOT NULL PRIMARY KEY, [SessionID] INTEGER NOT NULL,"
            L" [Type] INTEGER NOT NULL, [Text] VARCHAR, [Answer1] VARCHAR, [Answer2] VARCHAR, [Answer3] VARCHAR,"
            L" [Answer4] VARCHAR, [Answer5] VARCHAR, [CorrectAnswer] INTEGER, [Weight] REAL,"
            L" [AllowPartialCredit] INTEGER, [Image] BLOB )",
            L"INSERT INTO [QUESTION_NEW] SELECT * FROM [QUESTION]",
            L"DROP TABLE [QUESTION]",
            L"ALTER TABLE [QUESTION_NEW] RENAME TO [QUESTION]",
            L"CREATE INDEX IF NOT EXISTS [IDX_QUESTION_] ON [QUESTION] ( [SessionID] ASC )",
            L"INSERT OR REPLACE INTO [SESSION_STUDENT_SCORE] ( SessionID, StudentID, Score ) SELECT"
            L" SESSION_STUDENT_SCORE.SessionID, SESSION_STUDENT_SCORE.StudentID,"
            L" SESSION_STUDENT_SCORE.Score/100.0*SUM(QUESTION.Weight) FROM [SESSION_STUDENT_SCORE], [SESSION], [QUESTION]"
            L" WHERE SESSION_STUDENT_SCORE.SessionID = SESSION.ID AND SESSION.ID = QUESTION.SessionID AND"
            L" QUESTION.CorrectAnswer != 0 GROUP BY SESSION_STUDENT_SCORE.SessionID, SESSION_STUDENT_SCORE.StudentID",
        });
    });
    if (result == StepResult::Failed)
        YDK_LOG(YOS_LOG_ERROR, this, L"Database migration from v1 to v2 FAILED!");
    // A failed commit also returns false, which stops MigrateDatabase, but leaves no log line.
    return result == StepResult::Done;
}

bool YVMDatabaseImpl::MigrateDatabaseV2ToV3()
{
    // Adding a nullable column rewrites no rows and touches no references, so foreign keys can
    // stay on.
    const StepResult result = RunStep(L"2.0", L"3.0", false, [this] {
        return Execute(L"ALTER TABLE [CLASS] ADD COLUMN [Password] VARCHAR");
    });
    if (result == StepResult::Failed)
        YDK_LOG(YOS_LOG_ERROR, this, L"Database migration from v2 to v3 FAILED!");
    return result == StepResult::Done;
}

// Adds the per-response score and fills it for old responses. The key 0 becomes NULL first, so the
// IS NOT NULL filter leaves unkeyed questions out. The temporary table holds a row for each keyed
// question of type 1 to 3 and each student whose attendance is 1 or 2 on the session's day; a
// response without such a row keeps a NULL score.
bool YVMDatabaseImpl::MigrateDatabaseV3ToV4()
{
    YDK_LOG(YOS_LOG_ERROR, this, L"MigrateDatabaseV3ToV4 BEGIN");
    const StepResult result = RunStep(L"3.0", L"4.0", false, [this] {
        // The new columns must exist before the scoring statement writes to Score, so these run
        // first.
        if (!ExecuteAll({
                L"ALTER TABLE [QUESTION_RESPONSE] ADD COLUMN [Score] REAL",
                L"ALTER TABLE [QUESTION] ADD COLUMN [RequiredResponses] INTEGER",
                L"UPDATE [QUESTION] SET CorrectAnswer=NULL WHERE CorrectAnswer=0",
                L"CREATE TEMPORARY TABLE TEMP_FOR_SCORING AS SELECT QUESTION.ID AS QuestionID,"
                L" STUDENT_ATTENDANCE.StudentID AS StudentID, QUESTION.Weight AS Weight,"
                L" QUESTION.CorrectAnswer AS CorrectAnswer, QUESTION.Type AS Type"
                L" FROM QUESTION, SESSION, STUDENT_ATTENDANCE WHERE SESSION.ClassID = STUDENT_ATTENDANCE.ClassID AND"
                L" date(SESSION.Date) = STUDENT_ATTENDANCE.Date AND"
                L" (STUDENT_ATTENDANCE.Attendance=1 OR STUDENT_ATTENDANCE.Attendance=2) AND"
                L" QUESTION.SessionID = SESSION.ID AND QUESTION.CorrectAnswer IS NOT NULL AND"
                L" QUESTION.Type BETWEEN 1 AND 3",
            }))
            return false;
        // Scores are set in place: replacing the response rows would delete
        // their text answers by the cascade. A multiple-answer question pays
        // only for the exact key; the others for any correct answer.
        const bool scored = Execute(
            L"UPDATE QUESTION_RESPONSE SET Score = (SELECT T.Weight * (CASE WHEN T.Type = 3 THEN"
            L" T.CorrectAnswer = QUESTION_RESPONSE.Response ELSE (T.CorrectAnswer & QUESTION_RESPONSE.Response) != 0"
            L" END) FROM TEMP_FOR_SCORING AS T WHERE T.QuestionID = QUESTION_RESPONSE.QuestionID AND"
            L" T.StudentID = QUESTION_RESPONSE.StudentID LIMIT 1) WHERE EXISTS (SELECT 1 FROM TEMP_FOR_SCORING AS T"
            L" WHERE T.QuestionID = QUESTION_RESPONSE.QuestionID AND T.StudentID = QUESTION_RESPONSE.StudentID)");
        // Dropped whether or not the scoring worked, since a temporary table otherwise lasts as
        // long as the connection. Its own result does not affect the step.
        Execute(L"DROP TABLE TEMP_FOR_SCORING");
        return scored;
    });
    if (result == StepResult::Failed)
        YDK_LOG(YOS_LOG_ERROR, this, L"Database migration from v3 to v4 FAILED!");
    YDK_LOG(YOS_LOG_ERROR, this, L"MigrateDatabaseV3ToV4 END");
    return result == StepResult::Done;
}
