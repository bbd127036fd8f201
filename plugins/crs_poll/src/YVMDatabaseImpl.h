// The gradebook file "gradebook.db" in ~/.yorel/yorel/vote: one object per
// process owns the open connection, its lock and its prepared statements.
//
// Threads: the connection belongs to one thread at a time, so every use
// holds GetLock() (recursive) for its whole run.
//
// Writes of more than one statement run in one transaction (Begin/Commit
// below): the outermost level takes the write lock at once ("BEGIN
// IMMEDIATE"), inner levels are savepoints, and a failed level changes
// nothing. Work queued with AfterCommit (the change events) runs once the
// outermost level has committed, still under the lock, and is dropped when
// any level rolls back.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "YDKCounted.h"
#include "YDKDatabase.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YOSThread.h"

// The schema version this code writes.
constexpr const wchar_t* YVM_DATABASE_VERSION = L"4.0";

class YVMDatabaseImpl final : public YDKCounted<YOSInterface>
{
public:
    YVMDatabaseImpl();
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Places, opens or creates, and upgrades the file.
    bool Open();
    // The same on a file given by path (the folders must exist).
    bool OpenAt(const wchar_t* path);

    YOSThreadSync* GetLock() const { return m_lock.Get(); }
    YDKDatabaseRecord& Record() { return m_record; }

    // Prepares a statement of its own, runs it and lets it go.
    bool Execute(const wchar_t* sql);
    // True when the file has no table "CLASS" yet.
    bool IsNewDatabase();
    bool CreateTables();
    // The stored version text, empty for a file without one (version 1).
    YDKString GetVersion();
    bool SetVersion(const wchar_t* version);
    bool MigrateDatabase();
    bool MigrateDatabaseV1ToV2();
    bool MigrateDatabaseV2ToV3();
    bool MigrateDatabaseV3ToV4();

    bool BeginTransaction();
    bool CommitTransaction();
    void RollbackTransaction();
    bool InTransaction() const { return m_depth > 0; }
    // Runs `work` after the outermost commit; at once outside a transaction.
    void AfterCommit(std::function<void()> work);

private:
    ~YVMDatabaseImpl() override;

    enum class StepResult
    {
        Done,
        Failed,       // rolled back: the caller logs its failure line
        CommitFailed, // nothing to log, the file keeps its last version
    };
    // One migration step in its own immediate transaction: skipped (Done)
    // when the stored version is no longer `from` once the write lock is
    // held, so two programs upgrading one file do it once.
    StepResult RunStep(const wchar_t* from, const wchar_t* to, bool withoutForeignKeys,
                       const std::function<bool()>& statements);
    bool ExecuteAll(const std::vector<const wchar_t*>& statements);

    YDKDatabaseRecord m_record;
    YDKPtr<YOSThreadSync> m_lock;
    int m_depth = 0;
    std::vector<std::function<void()>> m_afterCommit;
    // The queue's length when each open level began.
    std::vector<size_t> m_marks;
};

// The transaction of one public write: Commit() ends it; leaving the scope
// without a commit rolls its level back.
class YVMTransaction
{
public:
    explicit YVMTransaction(YVMDatabaseImpl* database);
    ~YVMTransaction();
    YVMTransaction(const YVMTransaction&) = delete;
    YVMTransaction& operator=(const YVMTransaction&) = delete;

    bool IsOpen() const { return m_open; }
    bool Commit();

private:
    void Lock(bool take);

    YVMDatabaseImpl* m_database;
    bool m_open = false;
};
