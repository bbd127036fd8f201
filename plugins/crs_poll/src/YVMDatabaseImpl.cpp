/*
 * Opens the gradebook file on one SQLite connection and provides nested transactions on it. Open
 * picks the path and hands it to OpenAt, which creates the tables and leaves older files to the
 * migration steps. Begin, commit and rollback share a depth counter, a queue of deferred work and
 * a stack of queue lengths, which must change together. YVMTransaction wraps them in a scope that
 * holds the lock from before the begin until after the end.
 */
#include "YVMDatabaseImpl.h"

#include "YDKGlobals.h"
#include "YDKLog.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"

YVMDatabaseImpl::YVMDatabaseImpl()
{
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadSync(&m_lock);
}

YVMDatabaseImpl::~YVMDatabaseImpl()
{
    // The prepared statements go first, because SQLite does not fully close a connection that
    // still has some.
    m_record.ForgetQueries();
    if (!m_record.Database().IsNull())
        m_record.Database()->Close();
}

YOSBOOL YVMDatabaseImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSInterface>(this, id, out);
}

bool YVMDatabaseImpl::Open()
{
    YDKPtr<YOSFileSystem> files;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_USER))
        return false;
    for (const wchar_t* folder : {L"yorel", L"vote"})
    {
        files->CreateDirectory(folder); // an existing folder is fine
        if (!files->SetCurrentDirectory(folder))
            return false;
    }
    YDKPtr<YOSString> path;
    if (!files->GetFullPath(L"gradebook.db", &path) || path.IsNull())
        return false;
    return OpenAt(path->GetBuffer());
}

bool YVMDatabaseImpl::OpenAt(const wchar_t* path)
{
    YDKScopedLock lock(m_lock.Get());
    m_record.ForgetQueries();
    if (!YDKOpenDatabase(m_record.Database(), path, L"SQLITE"))
        return false;
    // The tables and the first version row go in together, so a second
    // program creating the same new file waits and then finds them.
    bool created = false;
    {
        YVMTransaction transaction(this);
        if (!transaction.IsOpen())
            return false;
        // Asked before CreateTables, which adds CLASS and would make every file look old.
        const bool isNew = IsNewDatabase();
        if (!CreateTables() || (isNew && !SetVersion(YVM_DATABASE_VERSION)) || !transaction.Commit())
            return false;
        created = isNew;
    }
    // Runs after the transaction's scope has ended: each migration step issues its own BEGIN, and
    // SQLite does not nest them.
    return created || MigrateDatabase();
}

bool YVMDatabaseImpl::Execute(const wchar_t* sql)
{
    YDKPtr<YOSDatabaseQuery> query;
    YDKPtr<YOSDatabase>& database = m_record.Database();
    return !database.IsNull() && database->CreateQuery(sql, &query) && query->Run();
}

bool YVMDatabaseImpl::BeginTransaction()
{
    YDKScopedLock lock(m_lock.Get());
    YDKString sql;
    if (m_depth == 0)
        sql = L"BEGIN IMMEDIATE TRANSACTION";
    else
        sql.Format(L"SAVEPOINT yvm_level_%d", m_depth);
    if (!Execute(sql.GetBuffer()))
        return false;
    if (m_depth == 0)
        m_afterCommit.clear();
    m_marks.push_back(m_afterCommit.size());
    ++m_depth;
    return true;
}

bool YVMDatabaseImpl::CommitTransaction()
{
    YDKScopedLock lock(m_lock.Get());
    if (m_depth == 0)
        return false;
    YDKString sql;
    if (m_depth == 1)
        sql = L"COMMIT TRANSACTION";
    else
        sql.Format(L"RELEASE SAVEPOINT yvm_level_%d", m_depth - 1);
    if (!Execute(sql.GetBuffer()))
    {
        // A level whose commit failed is undone here, so the caller has nothing left to roll back.
        RollbackTransaction();
        return false;
    }
    --m_depth;
    m_marks.pop_back();
    if (m_depth == 0)
    {
        // The queue is moved out first, since an item may begin a transaction of its own and that
        // clears m_afterCommit.
        std::vector<std::function<void()>> work;
        work.swap(m_afterCommit);
        for (std::function<void()>& item : work)
            item();
    }
    return true;
}

// With 2 items queued by the outer level and 3 by the inner one, the inner mark is 2, so the
// resize drops just the last 3.
void YVMDatabaseImpl::RollbackTransaction()
{
    YDKScopedLock lock(m_lock.Get());
    if (m_depth == 0)
        return;
    --m_depth;
    // The level's own announcements go with it; its caller's stay.
    m_afterCommit.resize(m_marks.back());
    m_marks.pop_back();
    if (m_depth == 0)
    {
        Execute(L"ROLLBACK TRANSACTION");
    }
    else
    {
        YDKString sql;
        // ROLLBACK TO undoes the changes but keeps the savepoint; the RELEASE after it takes it
        // off SQLite's stack.
        sql.Format(L"ROLLBACK TO SAVEPOINT yvm_level_%d", m_depth);
        Execute(sql.GetBuffer());
        sql.Format(L"RELEASE SAVEPOINT yvm_level_%d", m_depth);
        Execute(sql.GetBuffer());
    }
}

void YVMDatabaseImpl::AfterCommit(std::function<void()> work)
{
    YDKScopedLock lock(m_lock.Get());
    if (m_depth == 0)
        work();
    else
        m_afterCommit.push_back(std::move(work));
}

YVMTransaction::YVMTransaction(YVMDatabaseImpl* database) : m_database(database)
{
    if (m_database != nullptr)
    {
        Lock(true);
        m_open = m_database->BeginTransaction();
        if (!m_open)
            Lock(false);
    }
}

YVMTransaction::~YVMTransaction()
{
    if (m_open)
    {
        m_database->RollbackTransaction();
        Lock(false);
    }
}

bool YVMTransaction::Commit()
{
    if (!m_open)
        return false;
    // Cleared before the commit, which undoes its own level on failure; a second rollback from the
    // destructor would hit the enclosing level.
    m_open = false;
    const bool ok = m_database->CommitTransaction();
    Lock(false);
    return ok;
}

void YVMTransaction::Lock(bool take)
{
    // The transaction's statements and its commit stay on one thread.
    if (YOSThreadSync* lock = m_database->GetLock())
        take ? lock->Lock() : lock->Unlock();
}
