// Any texts as a content pack's "0.xml", "assets.xml", "facts.xml" and
// "strings[en_us].xml" (the input split at lines "====="), with a data
// entry "data/F.ink" and a thumbnail "thumbs/F.png" beside them, imported
// into a repository on a memory-backed file system. Nothing may crash or
// leak; no file may appear outside the asset folder or anywhere but a data
// file's place in it; a refused import leaves every table as it was.
#include <dirent.h>
#include <ftw.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "YDKServices.h"
#include "YICDatabase.h"
#include "YICPackImportExport.h"
#include "YOSCore.h"

namespace
{
// A writable array, because mkdtemp replaces the six X in place. The shorter "/tmp" pattern fits
// into it as well.
char g_work[] = "/dev/shm/yorel-packfuzz-XXXXXX";
// Null until the first input has been seen, which makes it the mark for the one-time start.
YOSCore* g_pCore = nullptr;
std::string g_template;
// The copied repository's rows before each run.
std::string g_templateCounts;

// Returns remove's result, and a value other than 0 ends the walk. The walks pass FTW_DEPTH, so a
// folder comes after its contents and is empty by then, and FTW_PHYS, so a link is removed rather
// than followed.
int RemovePackFuzzEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void StopPackFuzz()
{
    YDKReleaseCoreServices();
    g_pCore->Release();
    ::nftw(g_work, RemovePackFuzzEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Widens byte by byte, which is right for ASCII alone. That holds here, as the paths consist of
// fixed names and the letters mkdtemp chose.
std::wstring WidePath(const std::string& path)
{
    return std::wstring(path.begin(), path.end());
}

// Row counts of every table, as one text.
std::string Counts(const std::string& path)
{
    std::string counts;
    sqlite3* db = nullptr;
    // A database that cannot be opened gives an empty text, which differs from the counts of a
    // complete repository and so stops the run after a refused import.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* tables = nullptr;
        // The names are collected first and sorted by the query, so two databases with the same
        // tables and counts give the same text, such as "Asset=0;Fact=0;".
        std::vector<std::string> names;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &tables,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(tables) == SQLITE_ROW)
                names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)));
        // Finalizing a null statement does nothing, so this also serves when the prepare failed.
        // Statements left open would keep sqlite3_close from closing the database.
        sqlite3_finalize(tables);
        for (const std::string& name : names)
        {
            sqlite3_stmt* count = nullptr;
            if (sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM \"" + name + "\"").c_str(), -1, &count, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(count) == SQLITE_ROW)
                counts += name + "=" + std::to_string(sqlite3_column_int(count, 0)) + ";";
            sqlite3_finalize(count);
        }
    }
    sqlite3_close(db);
    return counts;
}

void StartPackFuzz()
{
    if (::mkdtemp(g_work) == nullptr)
    {
        // No memory-backed file system: the temporary folder serves.
        std::strcpy(g_work, "/tmp/yorel-packfuzz-XXXXXX");
        if (::mkdtemp(g_work) == nullptr)
            std::abort();
    }
    ::setenv("HOME", g_work, 1);
    // The core is made after HOME points into the work folder, where ".yorel" is one of the
    // entries the later check accepts.
    g_pCore = CreateCore(2);
    YDKPtr<YOSRoot> root;
    root.Attach(g_pCore->GetRoot());
    if (!YDKBindCoreServices(root, nullptr))
        std::abort();
    // A complete repository, copied before each run.
    g_template = std::string(g_work) + "/template.db";
    YICDatabase db(WidePath(g_template).c_str());
    if (!db.CreateDatabase())
        std::abort();
    // Taken from the untouched template, so one reading serves as the expected state for all runs.
    g_templateCounts = Counts(g_template);
    std::atexit(&StopPackFuzz);
}

void CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
}

void WritePack(const std::string& path, const std::vector<std::string>& texts)
{
    // The position of a text in the input decides its entry name. Texts after the fourth are
    // dropped and missing ones leave their entry out: an input with one separator gives "0.xml"
    // and "assets.xml" alone.
    static const wchar_t* const kNames[] = {L"0.xml", L"assets.xml", L"facts.xml", L"strings[en_us].xml"};
    YDKPtr<YOSZipFileIO> zip;
    if (!g_oIOFactory->CreateZipFileIO(&zip) || !zip->Open(WidePath(path).c_str(), YOS_IO_WRITE | YOS_IO_CREATE))
        std::abort();
    auto add = [&](const wchar_t* name, const std::string& bytes) {
        uint32_t written = 0;
        zip->OpenEntry(name);
        zip->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), &written);
        zip->CloseEntry();
    };
    for (size_t i = 0; i < texts.size() && i < 4; ++i)
        add(kNames[i], texts[i]);
    // Written whatever the input is, so an asset that names these two entries can get as far as
    // copying files.
    add(L"data/F.ink", "ink document");
    add(L"thumbs/F.png", "thumbnail");
    zip->Close();
}

// Every file below the asset folder is a data file at its place, or the lock.
bool OnlyDataFiles(const std::string& folder, int depth)
{
    bool only = true;
    // A missing folder passes, since an import refused early need not have made it.
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat info = {};
            const std::string path = folder + "/" + name;
            // lstat looks at the link itself, so a link is refused even if it points to a proper
            // data file.
            if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode))
                only = false;
            else if (S_ISDIR(info.st_mode))
                only = only && depth < 2 && name.size() == 2 && OnlyDataFiles(path, depth + 1);
            else if (depth == 0)
                only = only && name == ".import.lock";
            else
                only = only && depth == 2 && name.size() > 4 && name.compare(name.size() - 4, 4, ".ink") == 0;
        }
        ::closedir(dir);
    }
    return only;
}

// Catches a file that climbed out of the run folder into the work folder above it.
bool OnlyExpectedEntries(const std::string& folder)
{
    bool only = true;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            only = only && (name == "." || name == ".." || name == "template.db" || name == "run" || name == ".yorel");
        }
        ::closedir(dir);
    }
    return only;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    if (g_pCore == nullptr)
        StartPackFuzz();
    // Starts with one empty text, so an input without a separator becomes "0.xml" as a whole.
    std::vector<std::string> texts(1);
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (size_t at = input.find("\n=====\n"); at != std::string::npos; at = input.find("\n=====\n", start))
    {
        texts.back() = input.substr(start, at - start);
        texts.emplace_back();
        // The separator is 7 bytes, five signs and two line ends. For "A\n=====\nB" it is found at
        // 1, so "A" is stored and the next text starts at 8.
        start = at + 7;
    }
    texts.back() = input.substr(start);

    const std::string run = std::string(g_work) + "/run";
    ::nftw(run.c_str(), RemovePackFuzzEntry, 16, FTW_DEPTH | FTW_PHYS);
    ::mkdir(run.c_str(), 0755);
    const std::string database = run + "/contentrepository.db";
    const std::string pack = run + "/pack.zip";
    CopyFile(g_template, database);
    WritePack(pack, texts);
    {
        // The inner block destroys the importer and the database object before their files are
        // unlinked.
        YICDatabase db(WidePath(database).c_str());
        YICPackImportExport import(WidePath(run + "/assets").c_str());
        const bool imported = import.Import(db, WidePath(pack).c_str(), [](YIC_IMPORT_PROGRESS*) {});
        // An accepted pack may change the tables; the counts have to match only after a refusal.
        if (!imported && Counts(database) != g_templateCounts)
            std::abort();
    }
    ::unlink(database.c_str());
    ::unlink((database + "-journal").c_str());
    ::unlink(pack.c_str());
    if (!OnlyDataFiles(run + "/assets", 0))
        std::abort();
    ::nftw((run + "/assets").c_str(), RemovePackFuzzEntry, 16, FTW_DEPTH | FTW_PHYS);
    // rmdir succeeds on an empty folder alone. The known files are gone by now, so anything else
    // the import left in the run folder ends here.
    if (!OnlyExpectedEntries(g_work) || ::rmdir(run.c_str()) != 0)
        std::abort();
    return 0;
}
