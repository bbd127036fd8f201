// Storage of the three registry files: where they lie, their tables and
// rows, the Base64 form of values and the scrambling of "shared.reg".
//
// One table per folder, named by the folder's full path ("/", "/System",
// "/System/YOS/Locale"), with the columns KEY, TYPE and DATA and one row per
// (KEY, TYPE): a DEFAULT row (the folder exists), a FOLDER row per child
// folder and a VALUE row per value, its DATA the Base64 text of the bytes.
//
// "shared.reg" stores names, path components and values as Base64 of their
// bytes XOR one fixed byte, for every process and version that shares it.
// That only hides the text from a casual look: anyone can undo it. Never
// store a password, key or other secret in the shared registry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "YOSCoreGlobals.h"

struct sqlite3;
class YOSFileSystem;

class YOSRegistryStorage
{
public:
    // Row kinds (the TYPE column).
    static constexpr const wchar_t* kDefault = L"DEFAULT";
    static constexpr const wchar_t* kFolder = L"FOLDER";
    static constexpr const wchar_t* kValue = L"VALUE";

    // Finds the three files (user.reg in the per-user folder, global.reg and
    // shared.reg in the global folder) and gives each the tables "/",
    // "/System" and "/Applications" when they are missing. Without the user
    // file (a per-user folder that was refused) the user scope has no file.
    static void _PrepareRegistryFiles(YOSFileSystem* files, bool withUserFile = true);
    // The file of a scope (1 user, 2 global, 3 shared), which becomes the
    // file selected last; any other scope answers the file selected last.
    // Empty when there is none.
    static std::string SelectFile(int32_t scope);

    // Logs what a file holds that the registry never made: damaged pages,
    // views, triggers, tables of other columns.
    static void _InspectFile(sqlite3* connection, const std::string& path);
    // Opens (creating) a file with a busy timeout and SQLite's defensive
    // settings (no triggers, views or untrusted schema functions, values of
    // at most 16 MiB, cell checks); logs a failure. 0 is success.
    static int _sqlite3_open(const std::string& path, sqlite3** out);
    static void Close(sqlite3* connection);
    // A registry object's connection: an idle one of the same file when one
    // is kept (its schema is read already; opening and reading it again cost
    // a start tens of times over), else a new one. A connection handed back
    // is kept while it is idle and the file is the one it opened; one left in
    // a transaction, with a statement running or beyond the few kept per file
    // is closed. The kept ones go when the files are found again.
    struct FileId
    {
        uint64_t device = 0;
        uint64_t inode = 0;
        bool known = false;
    };
    static int TakeConnection(const std::string& path, sqlite3** out, FileId* file);
    static void GiveBackConnection(const std::string& path, sqlite3* connection, const FileId& file);

    // Runs one statement with its texts bound in order; each result row's
    // column texts go to the callback. False, and logged when the file
    // stayed busy, when SQLite reports an error.
    typedef std::function<void(const std::vector<std::wstring>& columns)> RowCallback;
    static bool _Execute(sqlite3* connection, const std::string& statement,
                         const std::vector<std::wstring>& texts, const RowCallback& onRow = RowCallback());

    // Groups the statements of one change into one transaction, so that it
    // costs one disk sync and no other process sees half of it. Nests: only
    // the outermost begins and commits. A file that stays busy leaves the
    // statements to run one by one, as without it.
    class Batch
    {
    public:
        explicit Batch(sqlite3* connection);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        sqlite3* m_pConnection = nullptr;
    };

    // A table name quoted as an SQL identifier.
    static std::string QuoteTable(const std::wstring& table);
    // The folder's table exists and holds its DEFAULT row.
    static bool TableExists(sqlite3* connection, const std::wstring& table);
    static bool CountRows(sqlite3* connection, const std::wstring& table, const wchar_t* type, int64_t* count);

    // The table name of root (1 "/System", 2 "/Applications", else none)
    // followed by the base and sub paths, each after a "/" unless it has one.
    static std::wstring _BuildPath(uint32_t root, const std::wstring* base, const std::wstring* sub);
    // Creates the folder's table with its DEFAULT row and links it into its
    // parent (creating the parent table when missing, one level only). The
    // parent is the table before the last "/", unless the sub path is one
    // name whatever it holds (a scrambled name may hold "/").
    static bool _CreateFolder(sqlite3* connection, uint32_t root, const std::wstring* base, const std::wstring* sub,
                              std::wstring* table, bool subIsOneName = false);

    static std::wstring EncodeBase64(const uint8_t* bytes, size_t count);
    // Groups of four characters; a trailing partial group is ignored and
    // characters outside the alphabet are not refused.
    static std::vector<uint8_t> DecodeBase64(const std::wstring& text);
    static std::wstring _EncodeShared(const uint8_t* bytes, size_t count);
    static std::vector<uint8_t> _DecodeShared(const std::wstring& text);
    // A name or path in the shared file: its UTF-32 units and terminator, scrambled.
    static std::wstring EncodeSharedText(const std::wstring& text);
    // The text back from a scrambled name, up to its terminator.
    static std::wstring DecodeSharedText(const std::wstring& stored);
};
