// The content repository's SQL layer against the same statements prepared
// once with SQLite's C interface, in the same run, on a file on disk with
// the core's connection settings (full sync):
// - writing a generated pack of 10,000 facts (5,000 entities, 200 attributes,
//   2,000 values, 3 languages) and 500 assets in one transaction;
// - the wizard's questions on that repository: the attributes of a subject,
//   then the values and the entities of each.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ContentPackWriter.h"
#include "YDKServices.h"
#include "YOSCore.h"

using contenttest::PackShape;
using contenttest::TestPack;
using Statement = YICDatabase::Statement;

namespace
{
// The arguments of the wizard's questions. Both sides use the same ones, because the benchmark
// compares their row counts.
const wchar_t* const kLocale = L"en_us";
const wchar_t* const kSubject = L"Subject0";
const int32_t kMinAge = 6;
const int32_t kMaxAge = 8;
const int32_t kMinValues = 3;

// The values are counted per attribute: 200 attributes with 10 each make the 2,000 values.
PackShape BenchShape()
{
    PackShape shape;
    shape.facts = 10000;
    shape.entities = 5000;
    shape.attributes = 200;
    shape.valuesPerAttribute = 10;
    shape.languages = 3;
    shape.assets = 500;
    shape.subjects = 4;
    return shape;
}

const TestPack& BenchPack()
{
    // Generated at the first call and then shared by both benchmarks. Each of them makes that
    // first call before its timing starts, so generating the pack is not measured.
    static const TestPack pack = contenttest::GeneratePack(L"Bench", BenchShape());
    return pack;
}

// Treats each wchar_t as a whole code point, which holds on Linux, where it has 32 bits; surrogate
// pairs are not joined. A null pointer gives an empty string. For example 0xE9 becomes C3 A9, and
// 0x20AC takes the three-byte branch and becomes E2 82 AC.
std::string ToUTF8(const wchar_t* text)
{
    std::string utf8;
    for (const wchar_t* c = text; c != nullptr && *c != 0; ++c)
    {
        const uint32_t code = static_cast<uint32_t>(*c);
        if (code < 0x80)
        {
            utf8 += static_cast<char>(code);
        }
        else if (code < 0x800)
        {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

// A core with the kit bound, for the layer's database factory.
class BenchContentCore
{
public:
    BenchContentCore()
    {
        m_pCore = CreateCore(2);
        m_pRoot = m_pCore->GetRoot();
        m_bBound = YDKBindCoreServices(m_pRoot, nullptr);
    }
    // Releases in the reverse order of the constructor. The benchmarks declare this object first,
    // so it is destroyed last, after the databases that depend on the bound services.
    ~BenchContentCore()
    {
        YDKReleaseCoreServices();
        m_pRoot->Release();
        m_pCore->Release();
    }
    bool IsBound() const { return m_bBound; }

private:
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    bool m_bBound = false;
};

// A folder on the disk (not a memory file system) for the repository.
class BenchContentFolder
{
public:
    BenchContentFolder()
    {
        // A local array, not a literal, because mkdtemp writes the final name into it.
        char folder[] = "/var/tmp/yorel-bench-content-XXXXXX";
        if (::mkdtemp(folder) != nullptr)
            m_folder = folder;
    }
    ~BenchContentFolder()
    {
        // rmdir removes only an empty folder, so the files have to go first.
        Clear();
        ::rmdir(m_folder.c_str());
    }
    std::string File() const { return m_folder + "/contentrepository.db"; }
    std::wstring WideFile() const
    {
        // Widening byte by byte is right only for ASCII, which this path is: a fixed text plus the
        // letters and digits from mkdtemp.
        const std::string file = File();
        return std::wstring(file.begin(), file.end());
    }
    void Clear() const
    {
        // The journal goes with the database, since SQLite could take one that was left behind for
        // an unfinished transaction of the next file with this name. A file that does not exist is
        // no error here.
        for (const char* suffix : {"", "-journal"})
            ::unlink((File() + suffix).c_str());
    }

private:
    std::string m_folder;
};

// The same statements through SQLite's C interface: prepared once, then
// bound, stepped and reset, with the core's connection settings.
class PlainContentDatabase
{
public:
    ~PlainContentDatabase()
    {
        // Statements are finalized before the connection closes. After an Open that failed halfway
        // the remaining entries are null, which sqlite3_finalize accepts.
        for (sqlite3_stmt* statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close_v2(m_db);
    }

    // The schema must already be in the file: preparing a statement looks up its tables and fails
    // when one is missing. Callers therefore run BenchCreateRepository first. After a false answer
    // the object is fit only for destruction.
    bool Open(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            return false;
        sqlite3_busy_timeout(m_db, YOS_DATABASE_BUSY_TIMEOUT_MS);
        // Set before a transaction begins, because SQLite does not change synchronous or
        // foreign_keys inside one. The encoding has an effect only on a database that is still
        // empty; an existing file keeps its own.
        sqlite3_exec(m_db,
                     "PRAGMA synchronous=FULL; PRAGMA encoding='UTF-16'; PRAGMA temp_store=MEMORY; "
                     "PRAGMA foreign_keys=ON",
                     nullptr, nullptr, nullptr);
        // The enum value is the index into m_statements, so the values must run from 0 to Count
        // without gaps. The texts come from YICDatabase itself, so both sides execute the same SQL
        // and differ only in the code around it.
        for (int32_t i = 0; i < static_cast<int32_t>(Statement::Count); ++i)
        {
            const std::string sql = ToUTF8(YICDatabase::GetStatementText(static_cast<Statement>(i)));
            if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_statements[i], nullptr) != SQLITE_OK)
                return false;
        }
        return true;
    }

    // From here to AddFactPackMap the methods carry the interface that lets WritePackInTransaction
    // run on this class as it does on YICDatabase. IMMEDIATE takes the write lock at once instead
    // of at the first write.
    bool BeginTransaction() { return Exec("BEGIN IMMEDIATE TRANSACTION"); }
    bool CommitTransaction() { return Exec("COMMIT TRANSACTION"); }
    bool RollbackTransaction() { return Exec("ROLLBACK TRANSACTION"); }

    bool AddContentPack(const YICPackRecord& p) { return Write(Statement::AddContentPack, p.Name, p.Version, p.Date); }
    bool GetContentPackID(const wchar_t* name, int32_t& id) { return LookUp(Statement::GetContentPackID, id, name); }
    // The answer tells whether the name could be bound, not whether a pack was found; without a
    // row the record keeps its values. The columns are read before the reset, which ends the life
    // of the text pointers.
    bool GetContentPack(YICPackRecord& pack)
    {
        sqlite3_stmt* s = Bound(Statement::GetContentPack, pack.Name);
        bool ok = s != nullptr;
        if (ok && sqlite3_step(s) == SQLITE_ROW)
        {
            pack.ID = sqlite3_column_int(s, 0);
            pack.Version = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            pack.Date = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            pack.DateInstalled = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
        }
        sqlite3_reset(s);
        return ok;
    }
    bool AddSubject(const YICSubjectRecord& s) { return Write(Statement::AddSubject, s.Name, s.IDMajor, s.IDMinor); }
    bool AddSubjectLanguage(const YICSubjectRecord& s)
    {
        return Write(Statement::AddSubjectLanguage, s.IDMajor, s.IDMinor, s.LocaleID);
    }
    bool AddLanguage(const YICLanguageRecord& l) { return Write(Statement::AddLanguage, l.LocaleID); }
    bool GetLanguageID(const wchar_t* locale, YICLanguageRecord& l)
    {
        return LookUp(Statement::GetLanguageID, l.ID, locale);
    }
    bool AddLanguagePackMap(const YICPackMapRecord& m) { return Write(Statement::AddLanguagePackMap, m.ID, m.IDPack); }
    bool GetPackLanguageID(int32_t pack, YICLanguageRecord& l)
    {
        // LookUp sets its result to 0 before it searches. Going through a local keeps the record's
        // ID unchanged when nothing is found, unlike GetLanguageID, which leaves 0 there.
        int32_t id = l.ID;
        if (!LookUp(Statement::GetPackLanguageID, id, pack, l.LocaleID))
            return false;
        l.ID = id;
        return true;
    }
    bool AddText(const YICTranslationRecord& t) { return Write(Statement::AddText, t.DefaultText); }
    bool GetTextID(const wchar_t* text, int32_t& id) { return LookUp(Statement::GetTextID, id, text); }
    bool AddTranslation(const YICTranslationRecord& t)
    {
        // Binds the first three parameters; the fourth follows by hand because an empty plural is
        // stored as NULL instead of as empty text.
        sqlite3_stmt* s = Bound(Statement::AddTranslation, t.IDLanguage, t.IDText, t.TranslatedText);
        bool ok =
            s != nullptr && (t.TranslatedTextPlural.IsEmpty() ? sqlite3_bind_null(s, 4)
                                                              : BindOne(s, 4, t.TranslatedTextPlural)) == SQLITE_OK;
        ok = ok && sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        return ok;
    }
    bool GetTranslationID(int32_t language, int32_t text, int32_t& id)
    {
        return LookUp(Statement::GetTranslationID, id, language, text);
    }
    bool AddTranslationPackMap(const YICPackMapRecord& m)
    {
        return Write(Statement::AddTranslationPackMap, m.ID, m.IDPack);
    }
    bool AddAsset(const YICContentPackDTO::YICAssetDataDTO& a)
    {
        // The parameters are bound in three parts: 1 to 4 here, the thumbnail as a blob at 5, and
        // 6 to 12 through BindFrom. A new column in the statement shifts these numbers.
        sqlite3_stmt* s = Bound(Statement::AddAsset, a.Signature, a.Name, a.Owner, a.DataFolder + a.DataFile);
        bool ok =
            s != nullptr && sqlite3_bind_blob(s, 5, a.Thumbnail->GetData(), static_cast<int>(a.Thumbnail->GetSize()),
                                              SQLITE_TRANSIENT) == SQLITE_OK;
        ok = ok && BindFrom(s, 6, a.NameOverride, a.LocaleOverride, a.AccessControl, a.Source, a.Type.NamePrimary,
                            a.Type.NameSecondary, a.Type.NameTertiary);
        ok = ok && sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        return ok;
    }
    bool GetAssetID(const wchar_t* signature, int32_t& id) { return LookUp(Statement::GetAssetID, id, signature); }
    bool AddAssetPackMap(const YICPackMapRecord& m) { return Write(Statement::AddAssetPackMap, m.ID, m.IDPack); }
    bool AddAssetTag(int32_t asset, const YICContentPackDTO::YICAssetTagDTO& t)
    {
        return Write(Statement::AddAssetTag, asset, t.Value, t.UserDefined, t.DefaultAsset);
    }
    bool AddAssetGroup(const YICAssetGroupRecord& g)
    {
        return Write(Statement::AddAssetGroup, g.IDParent, g.Name, g.UserDefined, g.NameOverride);
    }
    bool GetAssetGroupID(int32_t parent, const wchar_t* name, YICAssetGroupRecord& g)
    {
        return LookUp(Statement::GetAssetGroupID, g.ID, parent, name);
    }
    bool AddGroupPackMap(const YICPackMapRecord& m) { return Write(Statement::AddGroupPackMap, m.ID, m.IDPack); }
    bool AddGroupAssetMap(const YICGroupAssetRecord& m)
    {
        return Write(Statement::AddGroupAssetMap, m.IDGroup, m.IDAsset);
    }
    bool AddGroupTag(int32_t group, const YICContentPackDTO::YICAssetTagDTO& t)
    {
        return Write(Statement::AddGroupTag, group, t.Value, t.UserDefined);
    }
    bool AddEntity(const YICContentPackDTO::YICEAVDTO& e) { return Write(Statement::AddEntity, e.Name); }
    bool AddAttribute(const YICContentPackDTO::YICEAVDTO& a) { return Write(Statement::AddAttribute, a.Name); }
    bool AddValue(const YICContentPackDTO::YICEAVDTO& v) { return Write(Statement::AddValue, v.Name); }
    bool AddFact(const YICContentPackDTO::YICFactDTO& f)
    {
        return Write(Statement::AddFact, f.AgeMin, f.AgeMax, f.Negate, f.Subject, f.Entity.Name, f.Attribute.Name,
                     f.Value.Name);
    }
    bool GetFactID(const wchar_t* subject, const wchar_t* entity, const wchar_t* attribute, const wchar_t* value,
                   int32_t ageMin, int32_t ageMax, int32_t negate, int32_t& id)
    {
        // The subject is passed twice because the statement takes it at its first two positions.
        return LookUp(Statement::GetFactID, id, subject, subject, entity, attribute, value, ageMin, ageMax, negate);
    }
    bool AddFactPackMap(const YICPackMapRecord& m) { return Write(Statement::AddFactPackMap, m.ID, m.IDPack); }

    // ID and name of each row.
    typedef std::vector<std::pair<int32_t, std::string>> Named;
    // Reads rows until SQLite reports the end. An error on the way gives false, and rows then
    // holds what was read so far. The vector is cleared first, so a caller can use it again for
    // the next question.
    template <class... Values> bool ReadNamed(Statement statement, Named& rows, const Values&... values)
    {
        rows.clear();
        sqlite3_stmt* s = Bound(statement, values...);
        if (s == nullptr)
            return false;
        int result = SQLITE_OK;
        while ((result = sqlite3_step(s)) == SQLITE_ROW)
            rows.emplace_back(sqlite3_column_int(s, 0), reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        sqlite3_reset(s);
        return result == SQLITE_DONE;
    }

private:
    bool Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    static int BindOne(sqlite3_stmt* s, int index, int32_t value) { return sqlite3_bind_int(s, index, value); }
    static int BindOne(sqlite3_stmt* s, int index, const wchar_t* value)
    {
        // The text is gone when this function returns, so SQLITE_TRANSIENT makes SQLite take its
        // own copy. A null pointer is bound as empty text, not as NULL.
        const std::string text = ToUTF8(value);
        return sqlite3_bind_text(s, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    static int BindOne(sqlite3_stmt* s, int index, const YDKString& value)
    {
        return BindOne(s, index, value.GetBuffer());
    }

    template <class... Values> static bool BindFrom(sqlite3_stmt* s, int first, const Values&... values)
    {
        int index = first;
        // The fold goes from left to right and stops at the first failure, so the values get
        // consecutive positions. With first = 6 and seven values these are 6 to 12. With no values
        // the result is true.
        return ((BindOne(s, index++, values) == SQLITE_OK) && ...);
    }
    // Positions in SQLite start at 1. The statement must have been reset since its last step, or
    // binding fails, which is why each user ends with a reset. A reset keeps the old bindings, so
    // a caller must supply every parameter again.
    template <class... Values> sqlite3_stmt* Bound(Statement statement, const Values&... values)
    {
        sqlite3_stmt* s = m_statements[static_cast<int32_t>(statement)];
        if (!BindFrom(s, 1, values...))
        {
            sqlite3_reset(s);
            return nullptr;
        }
        return s;
    }
    template <class... Values> bool Write(Statement statement, const Values&... values)
    {
        sqlite3_stmt* s = Bound(statement, values...);
        // Success means that the statement ran to its end; one that returns a row counts as
        // failed.
        const bool ok = s != nullptr && sqlite3_step(s) == SQLITE_DONE;
        // Also reached with a null statement after a failed binding, which sqlite3_reset ignores.
        sqlite3_reset(s);
        return ok;
    }
    template <class... Values> bool LookUp(Statement statement, int32_t& id, const Values&... values)
    {
        // No match leaves 0, so an ID from an earlier search cannot be mistaken for an answer. If
        // several rows match, the first one counts.
        id = 0;
        sqlite3_stmt* s = Bound(statement, values...);
        const bool found = s != nullptr && sqlite3_step(s) == SQLITE_ROW;
        if (found)
            id = sqlite3_column_int(s, 0);
        // Besides making the statement ready for the next binding, this ends the read; a query
        // left standing on a row would keep its lock on the database.
        sqlite3_reset(s);
        return found;
    }

    sqlite3* m_db = nullptr;
    // Starts out all null, so the destructor can run even if Open was not called.
    sqlite3_stmt* m_statements[static_cast<int32_t>(Statement::Count)] = {};
};

// A new repository file with the schema, closed.
bool BenchCreateRepository(const BenchContentFolder& folder)
{
    // Makes each run start from an empty repository instead of adding to the last one.
    folder.Clear();
    YICDatabase db(folder.WideFile().c_str());
    return db.CreateDatabase();
}

// Each side's fastest run, and their ratio; runs alternate which side goes
// first, so load from other work on the machine reaches both alike.
class BenchPair
{
public:
    typedef std::chrono::steady_clock Clock;

    // Each side answers whether it succeeded and how long its timed part took.
    template <class Layer, class Plain> bool Run(benchmark::State& state, Layer layer, Plain plain)
    {
        // The layer goes first in runs 0, 2, 4 and so on. If the first side fails, the second is
        // not run.
        const bool layerFirst = m_nRuns++ % 2 == 0;
        double layerTime = 0;
        double plainTime = 0;
        const bool ok = layerFirst ? layer(layerTime) && plain(plainTime) : plain(plainTime) && layer(layerTime);
        if (!ok)
            return false;
        // The counter was already raised, so 1 means the first run, whose time is taken as it is;
        // later only a shorter time replaces it. Layer times of 5, 4 and 6 ms leave 4. The two
        // minima may come from different runs.
        m_fLayer = m_nRuns == 1 || layerTime < m_fLayer ? layerTime : m_fLayer;
        m_fPlain = m_nRuns == 1 || plainTime < m_fPlain ? plainTime : m_fPlain;
        // Both sides together, in seconds. The time that the framework prints is therefore this
        // sum, and the comparison is in the counters from Report.
        state.SetIterationTime(layerTime + plainTime);
        return true;
    }
    void Report(benchmark::State& state) const
    {
        state.counters["layer_ms"] = m_fLayer * 1000;
        state.counters["plain_ms"] = m_fPlain * 1000;
        state.counters["ratio"] = m_fPlain > 0 ? m_fLayer / m_fPlain : 0;
    }

private:
    int m_nRuns = 0;
    double m_fLayer = 0;
    double m_fPlain = 0;
};

double BenchSeconds(BenchPair::Clock::time_point start)
{
    return std::chrono::duration<double>(BenchPair::Clock::now() - start).count();
}

// One pack written into a new repository by each side, timed from the
// transaction's start to its commit.
void BM_WritePack(benchmark::State& state)
{
    BenchContentCore core;
    BenchContentFolder folder;
    const TestPack& pack = BenchPack();
    BenchPair pair;
    auto write = [&](auto& db, auto open, double& seconds) {
        // Creating the schema, opening the file and preparing the plain side's statements happen
        // before the clock starts. Closing is not timed either, because the database is destroyed
        // after the time has been taken.
        if (!BenchCreateRepository(folder) || !open(db))
            return false;
        const auto start = BenchPair::Clock::now();
        const bool written = contenttest::WritePackInTransaction(db, pack).empty();
        seconds = BenchSeconds(start);
        return written;
    };
    for (auto _ : state)
    {
        const bool ok =
            core.IsBound() && pair.Run(
                                  state,
                                  [&](double& seconds) {
                                      // Lives only for this side's turn, so the connection is gone
                                      // before the other side deletes and recreates the file.
                                      YICDatabase db(folder.WideFile().c_str());
                                      return write(
                                          db, [](YICDatabase& d) { return d.Open(); }, seconds);
                                  },
                                  [&](double& seconds) {
                                      PlainContentDatabase db;
                                      return write(
                                          db, [&](PlainContentDatabase& d) { return d.Open(folder.File()); }, seconds);
                                  });
        if (!ok)
        {
            state.SkipWithError("a pack was not written");
            return;
        }
    }
    pair.Report(state);
}

// The wizard's questions: the attributes of a subject in an age range, then
// the values of each and the entities of its first value.
bool BenchAskThroughTheLayer(YICDatabase& db, int64_t& rows)
{
    YDKPtr<YOSArray> attributes;
    // An empty answer counts as a failure, since the loop would otherwise have nothing to do and
    // the run would look fast.
    bool ok =
        db.GetAttributes(kLocale, kSubject, kMinAge, kMaxAge, kMinValues, attributes) && attributes->GetCount() > 0;
    for (uint32_t i = 0; ok && i < attributes->GetCount(); ++i)
    {
        YOSInterface* element = nullptr;
        attributes->GetAt(i, &element);
        const int32_t attribute = static_cast<YICContentPackDTO::YICEAVDTO*>(element)->ID;
        YDKPtr<YOSArray> values;
        YDKPtr<YOSArray> entities;
        YOSInterface* first = nullptr;
        // The order is needed: the entities are asked for with the ID of the first value, which
        // must have been read before.
        ok = db.GetAttributeValues(kSubject, kMinAge, kMaxAge, attribute, values) && values->GetAt(0, &first) &&
             db.GetEntities(kSubject, kMinAge, kMaxAge, attribute,
                            static_cast<YICContentPackDTO::YICEAVDTO*>(first)->ID, entities);
        // Adds to the caller's total across runs; the attributes themselves are not counted, here
        // or on the plain side.
        rows += ok ? values->GetCount() + entities->GetCount() : 0;
    }
    return ok;
}

bool BenchAskPlainSQLite(PlainContentDatabase& db, int64_t& rows)
{
    PlainContentDatabase::Named attributes;
    PlainContentDatabase::Named values;
    PlainContentDatabase::Named entities;
    // Values are bound by position, so they follow the order in the SQL text and not that of the
    // layer's methods: the upper age 8 comes before the lower age 6. In GetEntities the attribute
    // and the value come first.
    bool ok = db.ReadNamed(Statement::GetAttributes, attributes, kSubject, kMaxAge, kMinAge, kLocale, kMinValues) &&
              !attributes.empty();
    for (size_t i = 0; ok && i < attributes.size(); ++i)
    {
        const int32_t attribute = attributes[i].first;
        ok =
            db.ReadNamed(Statement::GetAttributeValues, values, kSubject, kMaxAge, kMinAge, attribute) &&
            !values.empty() &&
            db.ReadNamed(Statement::GetEntities, entities, attribute, values.front().first, kSubject, kMaxAge, kMinAge);
        rows += ok ? static_cast<int64_t>(values.size() + entities.size()) : 0;
    }
    return ok;
}

// The repository the questions are asked of, written once.
bool BenchWriteRepository(const BenchContentFolder& folder)
{
    YICDatabase db(folder.WideFile().c_str());
    // The database is closed on return, before the two sides open the file for their questions.
    return BenchCreateRepository(folder) && db.Open() && contenttest::WritePackInTransaction(db, BenchPack()).empty();
}

void BM_WizardQuestions(benchmark::State& state)
{
    // The order of these declarations matters, since destruction runs backwards: both connections
    // close first, then the folder is deleted, and the core goes last.
    BenchContentCore core;
    BenchContentFolder folder;
    YICDatabase layer(folder.WideFile().c_str());
    PlainContentDatabase plain;
    // The repository is written before either side opens it, because the plain side prepares its
    // statements against the finished schema.
    if (!core.IsBound() || !BenchWriteRepository(folder) || !layer.Open() || !plain.Open(folder.File()))
    {
        state.SkipWithError("no repository");
        return;
    }
    BenchPair pair;
    int64_t layerRows = 0;
    int64_t plainRows = 0;
    for (auto _ : state)
    {
        const bool ok = pair.Run(
            state,
            [&](double& seconds) {
                const auto start = BenchPair::Clock::now();
                const bool asked = BenchAskThroughTheLayer(layer, layerRows);
                seconds = BenchSeconds(start);
                return asked;
            },
            [&](double& seconds) {
                const auto start = BenchPair::Clock::now();
                const bool asked = BenchAskPlainSQLite(plain, plainRows);
                seconds = BenchSeconds(start);
                return asked;
            });
        // Both totals grow with each run, so comparing them after each one catches the first run
        // in which the answers differ in size. Only the counts are compared, not the rows
        // themselves.
        if (!ok || layerRows != plainRows)
        {
            state.SkipWithError("the questions failed or were answered differently");
            return;
        }
    }
    pair.Report(state);
    // The framework divides the total by the number of iterations, so the counter shows the rows
    // of a single round of questions.
    state.counters["rows"] = benchmark::Counter(static_cast<double>(layerRows), benchmark::Counter::kAvgIterations);
}
} // namespace

// Manual time makes the framework use what BenchPair::Run reports, which leaves out the setup.
// With an even number of iterations each side goes first equally often, here six times.
BENCHMARK(BM_WritePack)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK(BM_WizardQuestions)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

BENCHMARK_MAIN();
