#include "YOSRegistryStorage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YOSFileSystem.h"
#include "YOSObject.h"

namespace yosregistrystorage
{
// Creates the file 0600 when it is missing and takes group and other rights
// off an existing one; a link is left alone.
void MakePrivate(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
        ::fchmod(fd, info.st_mode & 0700);
    ::close(fd);
}
} // namespace yosregistrystorage

namespace
{
// Another process writing the same file gets this long before a statement
// gives up.
constexpr int kRegistryBusyTimeoutMs = 5000;

// Every value of the registry is far below this; a longer text or blob in a
// file (global.reg and shared.reg may be written by any local user) is
// refused by SQLite as the row is read, not copied into memory.
constexpr int kRegistryMaxValueBytes = 16 * 1024 * 1024;

// One byte for every process and version sharing a shared.reg; changing it
// makes every existing shared file unreadable.
constexpr uint8_t kRegistrySharedScramble = 0xA7;

const char kRegistryAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kRegistryBase64Invalid = 0xFE;
constexpr uint8_t kRegistryBase64Pad = 0xFF;

// The reverse alphabet: each character at its code and at its code + 128.
struct RegistryBase64Table
{
    uint8_t reverse[256];
    RegistryBase64Table()
    {
        std::memset(reverse, kRegistryBase64Invalid, sizeof(reverse));
        for (uint8_t i = 0; i < 64; ++i)
        {
            const uint8_t c = static_cast<uint8_t>(kRegistryAlphabet[i]);
            reverse[c] = i;
            reverse[static_cast<uint8_t>(c + 128)] = i;
        }
        reverse[static_cast<uint8_t>('=')] = kRegistryBase64Pad;
        reverse[static_cast<uint8_t>('=' + 128)] = kRegistryBase64Pad;
    }
};
const RegistryBase64Table kRegistryBase64;

// The files' paths, found once by the system service, and the one selected last.
std::mutex s_registryFilesLock;
std::string s_registryFiles[3];
std::string s_registryLastSelected;

// Idle connections kept for reuse, each with the file it opened.
struct KeptConnection
{
    std::string path;
    YOSRegistryStorage::FileId file;
    pid_t process = 0;
    sqlite3* connection = nullptr;
};
constexpr size_t kKeptConnectionsPerFile = 4;
// Never destroyed: threads may hand connections back while the process ends.
std::mutex& KeptLock()
{
    static std::mutex* lock = new std::mutex();
    return *lock;
}
std::vector<KeptConnection>& Kept()
{
    static std::vector<KeptConnection>* kept = new std::vector<KeptConnection>();
    return *kept;
}

// The file a path names now; not known when there is none.
YOSRegistryStorage::FileId FileIdentity(const std::string& path)
{
    YOSRegistryStorage::FileId file;
    struct stat info = {};
    if (::stat(path.c_str(), &info) == 0)
    {
        file.device = static_cast<uint64_t>(info.st_dev);
        file.inode = static_cast<uint64_t>(info.st_ino);
        file.known = true;
    }
    return file;
}

bool SameFile(const YOSRegistryStorage::FileId& a, const YOSRegistryStorage::FileId& b)
{
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

void CloseKeptConnections()
{
    std::vector<KeptConnection> kept;
    {
        std::lock_guard<std::mutex> guard(KeptLock());
        kept.swap(Kept());
    }
    const pid_t self = ::getpid();
    for (const KeptConnection& entry : kept)
        if (entry.process == self)
            sqlite3_close(entry.connection);
}

bool RegistryIsBusy(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Answers that only a damaged or hostile file gives.
bool RegistryIsDamage(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_TOOBIG ||
           primary == SQLITE_AUTH || primary == SQLITE_IOERR || primary == SQLITE_FORMAT;
}
} // namespace

void YOSRegistryStorage::_PrepareRegistryFiles(YOSFileSystem* files, bool withUserFile)
{
    if (files == nullptr)
        return;
    struct Place
    {
        uint32_t folder;
        const wchar_t* name;
    };
    const Place places[3] = {{YOS_FOLDER_USER, L"user.reg"},
                             {YOS_FOLDER_GLOBAL, L"global.reg"},
                             {YOS_FOLDER_GLOBAL, L"shared.reg"}};
    std::string paths[3];
    for (int i = withUserFile ? 0 : 1; i < 3; ++i)
    {
        YDKPtr<YOSString> path;
        if (files->ChangeDirectory(places[i].folder) && files->GetFullPath(places[i].name, &path) && !path.IsNull())
            paths[i] = YDKToUTF8(path->GetBuffer());
    }
    {
        std::lock_guard<std::mutex> guard(s_registryFilesLock);
        for (int i = 0; i < 3; ++i)
            s_registryFiles[i] = paths[i];
    }
    CloseKeptConnections();
    const std::wstring rootPath = L"/";
    // The user's file may hold secrets of the user's own (sealed or not):
    // only its owner reads it, even in a folder made 0755 earlier. SQLite
    // gives its journal the file's mode.
    if (!paths[0].empty())
        yosregistrystorage::MakePrivate(paths[0]);
    for (const std::string& path : paths)
    {
        sqlite3* connection = nullptr;
        if (path.empty() || _sqlite3_open(path, &connection) != SQLITE_OK)
            continue;
        _InspectFile(connection, path);
        _CreateFolder(connection, 0, nullptr, &rootPath, nullptr);
        _CreateFolder(connection, 1, nullptr, nullptr, nullptr);
        _CreateFolder(connection, 2, nullptr, nullptr, nullptr);
        Close(connection);
    }
}

void YOSRegistryStorage::_InspectFile(sqlite3* connection, const std::string& path)
{
    // Damage found once at start, with a line that names the file; reads of
    // damaged pages fail and give the defaults.
    std::wstring verdict;
    const bool checked =
        _Execute(connection, "PRAGMA quick_check(1)", {}, [&verdict](const std::vector<std::wstring>& columns) {
            if (!columns.empty())
                verdict = columns[0];
        });
    // A file another process kept locked could not be checked, which the
    // abandoned statement has said; that is no damage.
    const bool busy = !checked && RegistryIsBusy(sqlite3_errcode(connection));
    if (verdict != L"ok" && !busy)
        YOS_LOG(YOS_LOG_ERROR, nullptr, L"Registry file '%hs' is damaged (%ls); what it holds may not be read",
                path.c_str(), verdict.c_str());
    // Nothing of ours makes views or triggers: another user's are never run.
    std::vector<std::vector<std::wstring>> items;
    _Execute(connection, "SELECT type, name FROM sqlite_master WHERE type IN ('view', 'trigger')", {},
             [&items](const std::vector<std::wstring>& columns) { items.push_back(columns); });
    for (const std::vector<std::wstring>& item : items)
        if (item.size() == 2)
            YOS_LOG(YOS_LOG_ERROR, nullptr, L"Registry file '%hs' holds the %ls '%ls'; it is not used", path.c_str(),
                    item[0].c_str(), item[1].c_str());
    std::vector<std::wstring> tables;
    _Execute(connection, "SELECT name FROM sqlite_master WHERE type='table'", {},
             [&tables](const std::vector<std::wstring>& columns) {
                 if (!columns.empty())
                     tables.push_back(columns[0]);
             });
    for (const std::wstring& table : tables)
    {
        std::wstring names;
        _Execute(connection, "SELECT group_concat(name, ',') FROM pragma_table_info(?)", {table},
                 [&names](const std::vector<std::wstring>& columns) {
                     if (!columns.empty())
                         names = columns[0];
                 });
        if (names != L"KEY,TYPE,DATA")
            YOS_LOG(YOS_LOG_ERROR, nullptr,
                    L"Registry file '%hs': the table '%ls' is no registry folder (columns %ls); it is not read",
                    path.c_str(), table.c_str(), names.c_str());
    }
}

std::string YOSRegistryStorage::SelectFile(int32_t scope)
{
    std::lock_guard<std::mutex> guard(s_registryFilesLock);
    if (scope >= 1 && scope <= 3)
        s_registryLastSelected = s_registryFiles[scope - 1];
    return s_registryLastSelected;
}

int YOSRegistryStorage::_sqlite3_open(const std::string& path, sqlite3** out)
{
    *out = nullptr;
    sqlite3* connection = nullptr;
    const int result = sqlite3_open(path.c_str(), &connection);
    if (result != SQLITE_OK)
    {
        YOS_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to open sqllite database '%hs'", result, path.c_str());
        // SQLite may hand out a connection even when the open failed.
        sqlite3_close(connection);
        return result;
    }
    sqlite3_busy_timeout(connection, kRegistryBusyTimeoutMs);
    // The shared files lie in a folder every local user may write: whatever
    // they hold is outside input. No schema item may run functions or write
    // behind our statements, and damaged pages are found before they are used.
    sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_limit(connection, SQLITE_LIMIT_LENGTH, kRegistryMaxValueBytes);
    sqlite3_exec(connection, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
    *out = connection;
    return SQLITE_OK;
}

int YOSRegistryStorage::TakeConnection(const std::string& path, sqlite3** out, FileId* file)
{
    *out = nullptr;
    const FileId now = FileIdentity(path);
    std::vector<sqlite3*> stale;
    {
        std::lock_guard<std::mutex> guard(KeptLock());
        std::vector<KeptConnection>& kept = Kept();
        // A forked child never uses its parent's connections, nor closes
        // them under the parent's feet.
        const pid_t self = ::getpid();
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [self](const KeptConnection& entry) { return entry.process != self; }),
                   kept.end());
        for (auto entry = kept.begin(); entry != kept.end();)
        {
            if (entry->path != path)
            {
                ++entry;
                continue;
            }
            // A file removed or replaced since: its connections would read
            // what is no longer there.
            if (!SameFile(entry->file, now))
            {
                stale.push_back(entry->connection);
                entry = kept.erase(entry);
                continue;
            }
            if (*out == nullptr)
            {
                *out = entry->connection;
                entry = kept.erase(entry);
                continue;
            }
            ++entry;
        }
    }
    for (sqlite3* connection : stale)
        sqlite3_close(connection);
    if (*out != nullptr)
    {
        *file = now;
        return SQLITE_OK;
    }
    const int result = _sqlite3_open(path, out);
    // The file as it was opened, which a replacement later cannot pass for.
    *file = result == SQLITE_OK ? FileIdentity(path) : FileId();
    return result;
}

void YOSRegistryStorage::GiveBackConnection(const std::string& path, sqlite3* connection, const FileId& file)
{
    if (connection == nullptr)
        return;
    KeptConnection entry;
    entry.path = path;
    entry.file = file;
    entry.process = ::getpid();
    entry.connection = connection;
    bool keeping = false;
    if (!entry.path.empty() && sqlite3_get_autocommit(connection) != 0 &&
        sqlite3_next_stmt(connection, nullptr) == nullptr && SameFile(file, FileIdentity(path)))
    {
        std::lock_guard<std::mutex> guard(KeptLock());
        std::vector<KeptConnection>& kept = Kept();
        const size_t same = static_cast<size_t>(std::count_if(
            kept.begin(), kept.end(), [&entry](const KeptConnection& other) { return other.path == entry.path; }));
        if (same < kKeptConnectionsPerFile)
        {
            kept.push_back(entry);
            keeping = true;
        }
    }
    if (!keeping)
        Close(connection);
}

void YOSRegistryStorage::Close(sqlite3* connection)
{
    // Every statement is finalized where it ran, so nothing keeps it open.
    if (connection != nullptr)
        sqlite3_close(connection);
}

bool YOSRegistryStorage::_Execute(sqlite3* connection, const std::string& statement,
                                  const std::vector<std::wstring>& texts, const RowCallback& onRow)
{
    if (connection == nullptr)
        return false;
    sqlite3_stmt* prepared = nullptr;
    int result = sqlite3_prepare_v2(connection, statement.c_str(), -1, &prepared, nullptr);
    if (result == SQLITE_OK && prepared != nullptr)
    {
        for (size_t i = 0; i < texts.size() && result == SQLITE_OK; ++i)
        {
            const std::string utf8 = YDKToUTF8(texts[i].c_str());
            result = sqlite3_bind_text(prepared, static_cast<int>(i + 1), utf8.c_str(), static_cast<int>(utf8.size()),
                                       SQLITE_TRANSIENT);
        }
        while (result == SQLITE_OK || result == SQLITE_ROW)
        {
            result = sqlite3_step(prepared);
            if (result != SQLITE_ROW)
                break;
            if (!onRow)
                continue;
            std::vector<std::wstring> columns;
            const int count = sqlite3_column_count(prepared);
            for (int column = 0; column < count; ++column)
            {
                // A NULL column reads as the empty text.
                const unsigned char* text = sqlite3_column_text(prepared, column);
                columns.push_back(text != nullptr ? YDKFromUTF8(reinterpret_cast<const char*>(text)) : std::wstring());
            }
            onRow(columns);
        }
    }
    sqlite3_finalize(prepared);
    // A missing table or a duplicate row is an answer here, not a fault; a
    // file that stayed locked is.
    if (RegistryIsBusy(result))
        YOS_LOG(YOS_LOG_ERROR, nullptr, L"Registry file busy for %d ms, statement abandoned: %hs",
                kRegistryBusyTimeoutMs, sqlite3_errmsg(connection));
    else if (RegistryIsDamage(result))
        YOS_LOG(YOS_LOG_ERROR, nullptr, L"Registry file '%hs' refused a statement (%d: %hs); its values are not used",
                sqlite3_db_filename(connection, "main"), result, sqlite3_errmsg(connection));
    return result == SQLITE_DONE;
}

YOSRegistryStorage::Batch::Batch(sqlite3* connection)
{
    if (connection != nullptr && sqlite3_get_autocommit(connection) != 0 &&
        _Execute(connection, "BEGIN IMMEDIATE", {}))
        m_pConnection = connection;
}

YOSRegistryStorage::Batch::~Batch()
{
    // A statement that failed inside is undone by SQLite on its own; the
    // others stand, as they would have one by one.
    if (m_pConnection != nullptr && !_Execute(m_pConnection, "COMMIT", {}))
        _Execute(m_pConnection, "ROLLBACK", {});
}

std::string YOSRegistryStorage::QuoteTable(const std::wstring& table)
{
    std::string quoted = "\"";
    for (char c : YDKToUTF8(table.c_str()))
    {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

bool YOSRegistryStorage::CountRows(sqlite3* connection, const std::wstring& table, const wchar_t* type,
                                   int64_t* count)
{
    *count = 0;
    std::string statement = "SELECT COUNT(*) FROM " + QuoteTable(table);
    std::vector<std::wstring> texts;
    if (type != nullptr)
    {
        statement += " WHERE TYPE=?";
        texts.push_back(type);
    }
    return _Execute(connection, statement, texts, [count](const std::vector<std::wstring>& columns) {
        if (!columns.empty())
            *count = std::wcstoll(columns[0].c_str(), nullptr, 10);
    });
}

bool YOSRegistryStorage::TableExists(sqlite3* connection, const std::wstring& table)
{
    int64_t count = 0;
    return CountRows(connection, table, kDefault, &count) && count > 0;
}

std::wstring YOSRegistryStorage::_BuildPath(uint32_t root, const std::wstring* base, const std::wstring* sub)
{
    std::wstring path;
    if (root == 1)
        path = L"/System";
    else if (root == 2)
        path = L"/Applications";
    for (const std::wstring* part : {base, sub})
    {
        if (part == nullptr)
            continue;
        if (part->empty() || (*part)[0] != L'/')
            path += L'/';
        path += *part;
    }
    return path;
}

bool YOSRegistryStorage::_CreateFolder(sqlite3* connection, uint32_t root, const std::wstring* base,
                                       const std::wstring* sub, std::wstring* table, bool subIsOneName)
{
    const std::wstring path = _BuildPath(root, base, sub);
    bool success = false;
    if (TableExists(connection, path))
    {
        if (table != nullptr)
            *table = path;
        return true;
    }
    Batch batch(connection);
    if (TableExists(connection, path))
    {
        success = true;
    }
    else
    {
        std::wstring parent;
        std::wstring name;
        if (subIsOneName && sub != nullptr)
        {
            // Base64 holds "/": the link must name the whole component.
            parent = _BuildPath(root, base, nullptr);
            if (parent.empty())
                parent = L"/";
            name = *sub;
        }
        else if (path != L"/")
        {
            const size_t slash = path.rfind(L'/');
            if (slash != std::wstring::npos)
            {
                parent = slash == 0 ? std::wstring(L"/") : path.substr(0, slash);
                name = path.substr(slash + 1);
            }
        }
        const std::string quoted = QuoteTable(path);
        const std::string insert = " (KEY, TYPE, DATA) VALUES (?, ?, ?)";
        const bool created =
            _Execute(connection, "CREATE TABLE " + quoted + " (KEY, TYPE, DATA, UNIQUE (KEY, TYPE))", {});
        const bool defaulted = _Execute(connection, "INSERT INTO " + quoted + insert, {L"", kDefault, L""});
        if (parent.empty())
        {
            success = true;
        }
        else
        {
            const std::string parentTable = QuoteTable(parent);
            const std::string linkRow = "INSERT INTO " + parentTable + insert;
            if (_Execute(connection, linkRow, {name, kFolder, L""}))
                success = true;
            else if (_Execute(connection, "CREATE TABLE " + parentTable + " (KEY, TYPE, DATA, UNIQUE (KEY, TYPE))",
                              {}) &&
                     _Execute(connection, "INSERT INTO " + parentTable + insert, {L"", kDefault, L""}) &&
                     _Execute(connection, linkRow, {name, kFolder, L""}))
                success = true;
            else
                success = created || defaulted;
        }
    }
    if (success && table != nullptr)
        *table = path;
    return success;
}

std::wstring YOSRegistryStorage::EncodeBase64(const uint8_t* bytes, size_t count)
{
    std::wstring text;
    text.reserve((count + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= count; i += 3)
    {
        const uint8_t b0 = bytes[i];
        const uint8_t b1 = bytes[i + 1];
        const uint8_t b2 = bytes[i + 2];
        text += static_cast<wchar_t>(kRegistryAlphabet[b0 >> 2]);
        text += static_cast<wchar_t>(kRegistryAlphabet[((b0 << 4) & 0x3F) | (b1 >> 4)]);
        text += static_cast<wchar_t>(kRegistryAlphabet[((b1 << 2) & 0x3F) | (b2 >> 6)]);
        text += static_cast<wchar_t>(kRegistryAlphabet[b2 & 0x3F]);
    }
    if (count - i == 1)
    {
        const uint8_t b0 = bytes[i];
        text += static_cast<wchar_t>(kRegistryAlphabet[b0 >> 2]);
        text += static_cast<wchar_t>(kRegistryAlphabet[(b0 << 4) & 0x3F]);
        text += L"==";
    }
    else if (count - i == 2)
    {
        const uint8_t b0 = bytes[i];
        const uint8_t b1 = bytes[i + 1];
        text += static_cast<wchar_t>(kRegistryAlphabet[b0 >> 2]);
        text += static_cast<wchar_t>(kRegistryAlphabet[((b0 << 4) & 0x3F) | (b1 >> 4)]);
        text += static_cast<wchar_t>(kRegistryAlphabet[(b1 << 2) & 0x3F]);
        text += L'=';
    }
    return text;
}

std::vector<uint8_t> YOSRegistryStorage::DecodeBase64(const std::wstring& text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i + 4 <= text.size(); i += 4)
    {
        uint8_t c[4];
        for (int j = 0; j < 4; ++j)
            c[j] = kRegistryBase64.reverse[static_cast<uint32_t>(text[i + j]) & 0xFF];
        const uint8_t group[3] = {static_cast<uint8_t>((c[0] << 2) | ((c[1] >> 4) & 3)),
                                  static_cast<uint8_t>((c[1] << 4) | ((c[2] >> 2) & 0xF)),
                                  static_cast<uint8_t>((c[2] << 6) | (c[3] & 0x3F))};
        // Each pad character takes one byte off the group.
        const size_t kept = 1 + (c[2] != kRegistryBase64Pad ? 1 : 0) + (c[3] != kRegistryBase64Pad ? 1 : 0);
        bytes.insert(bytes.end(), group, group + kept);
    }
    return bytes;
}

std::wstring YOSRegistryStorage::_EncodeShared(const uint8_t* bytes, size_t count)
{
    std::vector<uint8_t> scrambled(bytes, bytes + count);
    for (uint8_t& b : scrambled)
        b ^= kRegistrySharedScramble;
    return EncodeBase64(scrambled.data(), scrambled.size());
}

std::vector<uint8_t> YOSRegistryStorage::_DecodeShared(const std::wstring& text)
{
    std::vector<uint8_t> bytes = DecodeBase64(text);
    for (uint8_t& b : bytes)
        b ^= kRegistrySharedScramble;
    return bytes;
}

std::wstring YOSRegistryStorage::EncodeSharedText(const std::wstring& text)
{
    // The UTF-32 units in host order and a 4-byte terminator.
    std::vector<uint8_t> bytes((text.size() + 1) * sizeof(wchar_t), 0);
    std::memcpy(bytes.data(), text.data(), text.size() * sizeof(wchar_t));
    return _EncodeShared(bytes.data(), bytes.size());
}

std::wstring YOSRegistryStorage::DecodeSharedText(const std::wstring& stored)
{
    const std::vector<uint8_t> bytes = _DecodeShared(stored);
    std::wstring text;
    for (size_t i = 0; i + sizeof(wchar_t) <= bytes.size(); i += sizeof(wchar_t))
    {
        wchar_t c = 0;
        std::memcpy(&c, bytes.data() + i, sizeof(wchar_t));
        if (c == 0)
            break;
        text += c;
    }
    return text;
}
