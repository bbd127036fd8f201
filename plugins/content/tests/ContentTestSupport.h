// The content database tests' common ground: a core with the kit bound, a
// repository file in the test's HOME, packs described as data and written
// through the layer as an import writes them, and independent readers of the
// file (SQLite itself, its command-line shell, Python).
#pragma once

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ContentPackWriter.h"
#include "FileTestHelpers.h"
#include "TestInstallation.h"
#include "YDKObject.h"
#include "YDKServices.h"
#include "YICDatabase.h"

namespace contenttest
{
// A 3 x 2 PNG, as thumbnails are stored.
inline const std::string kPngThumbnail(
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x02\x08\x02\x00"
    "\x00\x00\x12\x16\xF1\x4D\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9C\x63\x38\xA1\xA1\x01\x41\x0C\x70\x16\x00\x45"
    "\x74\x06\x91\xF1\x31\xFD\x24\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82",
    73);

inline std::string Home()
{
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "/tmp";
}

inline std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// UTF-8, through the bound system service.
inline std::string Narrow(const wchar_t* text)
{
    return YDKUTF8Buffer(text).GetBuffer();
}

inline std::string Narrow(const YDKString& text)
{
    return Narrow(text.GetBuffer());
}

// The elements of a core collection in its order, as T (not retained).
template <class T> std::vector<T*> ElementsOf(YOSCollection* collection)
{
    std::vector<T*> elements;
    YDKPtr<YOSEnumeration> enumeration;
    if (collection == nullptr || !collection->CreateEnumeration(&enumeration))
        return elements;
    while (enumeration->HasMore())
    {
        YOSInterface* element = nullptr;
        enumeration->GetNext(&element);
        elements.push_back(static_cast<T*>(element));
    }
    return elements;
}

// The texts of a collection of core strings or boxed kit strings.
inline std::vector<std::string> TextsOf(YOSCollection* collection)
{
    std::vector<std::string> texts;
    for (YOSInterface* element : ElementsOf<YOSInterface>(collection))
    {
        YDKObject<YDKString>* boxed = YDKObject<YDKString>::FromElement(element);
        YDKPtr<YOSString> string;
        if (boxed != nullptr)
            texts.push_back(Narrow(boxed->GetValue()));
        else if (element->QueryInterface(IID_YOSString, string.Receive()))
            texts.push_back(Narrow(string->GetBuffer()));
        else
            texts.push_back("<not a text>");
    }
    return texts;
}

// What the file should answer to a query, and why.
struct FileCase
{
    const char* what;
    const char* sql;
    const char* expected;
};

// Reads the file through SQLite directly, one short connection per call, so
// no lock outlives the call.
class FileReader
{
public:
    explicit FileReader(std::string path) : m_path(std::move(path)) {}

    // Each row as its columns joined by "|", NULL as "NULL".
    std::vector<std::string> Rows(const std::string& sql) const
    {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
        {
            sqlite3_busy_timeout(db, 10000);
            while (sqlite3_step(statement) == SQLITE_ROW)
            {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i)
                {
                    if (i > 0)
                        row += "|";
                    const unsigned char* text = sqlite3_column_text(statement, i);
                    row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
                }
                rows.push_back(row);
            }
        }
        else
        {
            ADD_FAILURE() << "cannot read " << sql << ": " << (db != nullptr ? sqlite3_errmsg(db) : "no file");
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }
    // The single value of a query, "" without a row.
    std::string Value(const std::string& sql) const
    {
        const std::vector<std::string> rows = Rows(sql);
        return rows.empty() ? std::string() : rows.front();
    }
    long Count(const std::string& table, const std::string& where = "") const
    {
        return std::atol(Value("SELECT COUNT(*) FROM " + table + (where.empty() ? "" : " WHERE " + where)).c_str());
    }
    // Runs statements on a connection of its own (foreign keys on).
    bool Change(const std::string& sql) const
    {
        sqlite3* db = nullptr;
        bool ok =
            sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, ("PRAGMA foreign_keys=ON; " + sql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }

private:
    std::string m_path;
};

using yoreltest::Quoted;
using yoreltest::RunTool;
using yoreltest::ToolResult;

inline std::string SourceFile(const std::string& relative)
{
    const char* source = std::getenv("YOREL_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/plugins/content/tests/" + relative;
}

// Two packs that share a subject, a fact, an asset with its tag and an
// English translation; each also brings rows of its own.
inline std::vector<TestPack> PacksAB()
{
    TestPack a;
    a.name = L"Pack A";
    a.version = L"1.2";
    a.subjects = {{L"Animals", 1, 1, {L"en_us", L"xx_xx"}}};
    a.translations = {
        {L"en_us", L"red", L"Red", L""}, {L"en_us", L"dog", L"Dog", L"Dogs"}, {L"fr_fr", L"red", L"Rouge", L""}};
    TestAsset shared;
    shared.signature = L"SHARED0001";
    shared.name = L"Shared photo";
    shared.tags = {{L"animal", 1, 0}};
    shared.nameOverride = L"Photo partagée";
    shared.localeOverride = L"fr_fr";
    shared.source = L"camera";
    shared.access = 1;
    TestAsset onlyA;
    onlyA.signature = L"AONLY00001";
    onlyA.name = L"Picture of A";
    onlyA.tertiary = L"PICTURE";
    onlyA.tags = {{L"animal", 0, 0}, {L"pet", 0, 0}};
    a.assets = {shared, onlyA};
    a.groups = {{L"Group of A", {L"AONLY00001", L"SHARED0001"}, {L"farm"}}};
    a.facts = {{L"Animals", L"dog", L"colour", L"red", 5, 7, 0}, {L"Animals", L"cat", L"colour", L"black", 5, 7, 0}};

    TestPack b;
    b.name = L"Pack B";
    b.subjects = {{L"Animals", 1, 1, {L"en_us"}}, {L"Plants", 1, 2, {L"en_us"}}};
    b.translations = {{L"en_us", L"red", L"Red", L""}, {L"en_us", L"green", L"Green", L""}};
    TestAsset onlyB;
    onlyB.signature = L"BONLY00001";
    onlyB.name = L"Sound of B";
    onlyB.secondary = L"AUDIO";
    onlyB.tertiary = L"MUSIC";
    onlyB.tags = {{L"animal", 0, 0}};
    b.assets = {shared, onlyB};
    b.groups = {{L"Group of B", {L"SHARED0001"}, {}}};
    b.facts = {{L"Animals", L"dog", L"colour", L"red", 5, 7, 0}, {L"Plants", L"leaf", L"colour", L"green", 3, 9, 0}};
    return {a, b};
}

// A core of the test process with the kit bound, and one repository object
// on a file in the test's HOME.
class ContentDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_core.reset(new yoreltest::TestCore());
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
        // A folder of its own: the tests of one process share HOME.
        std::string folder = Home() + "/content-XXXXXX";
        ASSERT_NE(::mkdtemp(&folder[0]), nullptr);
        m_folder = folder;
        m_path = folder + "/contentrepository.db";
        m_database.reset(new YICDatabase(Wide(m_path).c_str()));
    }
    void TearDown() override
    {
        m_database.reset();
        YDKReleaseCoreServices();
        m_core.reset();
    }

    // A new repository, open for use.
    void CreateAndOpen()
    {
        ASSERT_TRUE(m_database->CreateDatabase());
        ASSERT_TRUE(m_database->Open());
    }
    // Writes the pack in one transaction; "" or the first step that failed.
    std::string Write(const TestPack& pack) { return WritePackInTransaction(*m_database, pack); }

    FileReader File() const { return FileReader(m_path); }
    template <size_t N> void ExpectFile(const FileCase (&cases)[N]) const
    {
        for (const FileCase& c : cases)
            EXPECT_EQ(File().Value(c.sql), c.expected) << c.what;
    }

    std::unique_ptr<yoreltest::TestCore> m_core;
    std::string m_folder;
    std::string m_path;
    std::unique_ptr<YICDatabase> m_database;
};
} // namespace contenttest
