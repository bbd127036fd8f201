// The content pack import against, in the same run, what it does without
// its reading and checking: every entry of the same pack extracted with the
// core's zip reader into a folder, plus the same rows written through the
// content database layer directly. The pack: 500 assets of 20 KiB, 2,000
// facts, 3 languages of 2,000 strings.
#include <benchmark/benchmark.h>

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "BenchRatio.h"
#include "ContentPackWriter.h"
#include "YDKServices.h"
#include "YICPackImportExport.h"
#include "YOSCore.h"

using contenttest::Numbered;
using contenttest::TestPack;

namespace
{
// The data files alone come to 500 * 20 * 1024 = 10,240,000 bytes, and the archive holds 1,006
// entries: three single XML files, one strings file per locale, and a data file and a thumbnail
// per asset.
const int kAssets = 500;
const int kDataBytes = 20 * 1024;
const int kFacts = 2000;
const int kStrings = 2000;
const wchar_t* const kLocales[] = {L"en_us", L"fr_fr", L"de_de"};
const wchar_t* const kSubjects[] = {L"SCIENCE", L"MATH", L"SOCIAL_STUDIES", L"MUSIC_AND_ARTS", L"ENGLISH_LANGUAGE"};

// The signature is the key that ties an asset together: its row, its ID in assets.xml and its two
// entry names all come from here. Number 7 gives BENCH00007AB, and the padding keeps the length
// fixed.
std::wstring Signature(int i)
{
    return Numbered(L"BENCH%05dAB", i);
}

// Keeps one byte per character, so it is right for ASCII only, which all generated text and entry
// names are. Nothing is escaped for XML either, so names and values must stay free of quotes,
// ampersands and angle brackets.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The pack as the database layer takes it, and as XML texts.
struct BenchImportPack
{
    // The reference side writes these rows, while the import reads the XML texts below from the
    // archive. Both must describe the same content, or the ratio compares different work.
    TestPack rows;
    std::string zeroXML;
    std::string assetsXML;
    std::string factsXML;
    std::vector<std::string> stringsXML;
};

// Adds each asset, fact and string to the rows and to the XML in the same loop pass, so the two
// forms cannot drift apart. Change both halves of a pass together.
BenchImportPack MakePack()
{
    BenchImportPack pack;
    pack.rows.name = L"Bench";
    pack.zeroXML = "<GALLERY><CONTENTPACK NAME=\"Bench\" DATE=\"2024-01-01\" VERSION=\"1.0\"/></GALLERY>";
    // Only the fifth subject, at s = 4, carries a locale list, holding en_us; the other four have
    // an empty one.
    for (int s = 0; s < 5; ++s)
        pack.rows.subjects.push_back({kSubjects[s], s + 1, 0, s == 4 ? std::vector<std::wstring>{L"en_us"}
                                                                     : std::vector<std::wstring>{}});
    pack.assetsXML = "<ASSETS><DATA>";
    for (int i = 0; i < kAssets; ++i)
    {
        contenttest::TestAsset asset;
        asset.signature = Signature(i);
        asset.name = Numbered(L"Asset %d", i);
        // Twenty tags are shared by 500 assets, 25 assets to a tag: assets 0, 20 and 40 all carry
        // tag00.
        asset.tags.push_back({Numbered(L"tag%02d", i % 20), 0, 0});
        asset.thumbnail.assign(256, static_cast<char>('a' + i % 26));
        pack.rows.assets.push_back(asset);
        const std::string signature = Narrow(asset.signature);
        // The two paths written here must match the entry names WriteZip gives the files, folder
        // and extension included.
        pack.assetsXML += "<ASSET ID=\"" + signature + "\" NAME=\"" + Narrow(asset.name) +
                          "\"><TYPE PRIMARY=\"OBJECT\" SECONDARY=\"IMAGE\" TERTIARY=\"PHOTOGRAPH\"/><DATA_FILE>data/" +
                          signature + ".ink</DATA_FILE><THUMBNAIL_FILE>thumbs/" + signature +
                          ".png</THUMBNAIL_FILE><TAGS><TAG>" + Narrow(asset.tags[0].value) + "</TAG></TAGS></ASSET>";
    }
    pack.assetsXML += "</DATA></ASSETS>";
    pack.factsXML = "<FACTS>";
    for (int i = 0; i < kFacts; ++i)
    {
        contenttest::TestFact fact;
        // The remainders repeat together only after 2,800 facts, so all 2,000 combinations differ
        // although each part recurs. Since 20 is a multiple of 5, an attribute stays with one
        // subject: attribute007 is always SOCIAL_STUDIES.
        fact.subject = kSubjects[i % 5];
        fact.entity = Numbered(L"entity%05d", i % 700);
        fact.attribute = Numbered(L"attribute%03d", i % 20);
        fact.value = Numbered(L"value%05d", i % 400);
        // The lower age runs from 3 to 10 and the upper is 0 to 4 above it, so a range is never
        // reversed. Fact 13 gets 3 + 5 = 8 and 8 + 3 = 11.
        fact.ageMin = 3 + i % 8;
        fact.ageMax = fact.ageMin + i % 5;
        pack.rows.facts.push_back(fact);
        pack.factsXML += "<FACT ENTITY=\"" + Narrow(fact.entity) + "\" ATTR=\"" + Narrow(fact.attribute) +
                         "\" VALUE=\"" + Narrow(fact.value) + "\" SUBJECT=\"" + Narrow(fact.subject) + "\"><AGE MIN=\"" +
                         std::to_string(fact.ageMin) + "\" MAX=\"" + std::to_string(fact.ageMax) + "\"/></FACT>";
    }
    pack.factsXML += "</FACTS>";
    // Gives 6,000 translation rows. The texts are stored in the order of kLocales, and WriteZip
    // pairs them with their locale by index.
    for (const wchar_t* locale : kLocales)
    {
        std::string xml = "<STRINGS>";
        for (int i = 0; i < kStrings; ++i)
        {
            const std::wstring text = Numbered(L"text%05d", i);
            const std::wstring translated = std::wstring(locale) + L" " + text;
            pack.rows.translations.push_back({locale, text, translated, L""});
            xml += "<STRING NAME=\"" + Narrow(text) + "\" VALUE=\"" + Narrow(translated) + "\"/>";
        }
        pack.stringsXML.push_back(xml + "</STRINGS>");
    }
    return pack;
}

bool WriteZip(const std::string& path, const BenchImportPack& pack)
{
    YDKPtr<YOSZipFileIO> zip;
    if (!g_oIOFactory->CreateZipFileIO(&zip) ||
        !zip->Open(std::wstring(path.begin(), path.end()).c_str(), YOS_IO_WRITE | YOS_IO_CREATE))
        return false;
    bool ok = true;
    // A failure sticks: once ok is false, the short circuit skips the archive calls of every later
    // add, and the function returns false without calling Close.
    auto add = [&](const std::wstring& name, const std::string& bytes) {
        uint32_t written = 0;
        ok = ok && zip->OpenEntry(name.c_str()) &&
             zip->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), &written) && zip->CloseEntry();
    };
    add(L"0.xml", pack.zeroXML);
    add(L"assets.xml", pack.assetsXML);
    add(L"facts.xml", pack.factsXML);
    for (int l = 0; l < 3; ++l)
        add(std::wstring(L"strings[") + kLocales[l] + L"].xml", pack.stringsXML[l]);
    for (int i = 0; i < kAssets; ++i)
    {
        std::string data(kDataBytes, 0);
        // The pattern repeats every 256 bytes, since 7 is odd and steps through all byte values.
        // It starts at the asset's number, so neighbouring assets differ, while assets 0 and 256
        // have equal data.
        for (int b = 0; b < kDataBytes; ++b)
            data[b] = static_cast<char>((b * 7 + i) & 0xFF);
        add(L"data/" + Signature(i) + L".ink", data);
        add(L"thumbs/" + Signature(i) + L".png", pack.rows.assets[i].thumbnail);
    }
    return ok && zip->Close();
}

// Callback for nftw, which stops its walk at the first non-zero result. remove takes files and
// empty folders alike.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// Leaves an empty folder, whether or not it existed. FTW_DEPTH visits contents before their
// folder, which can only be removed once empty, and FTW_PHYS keeps the walk from following
// symbolic links. On the first run nftw finds nothing and mkdir does the work.
void Clear(const std::string& folder)
{
    ::nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    ::mkdir(folder.c_str(), 0755);
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Every entry of the archive into the folder, by the core's zip reader.
bool Extract(const std::string& pack, const std::string& folder)
{
    YDKPtr<YOSZipFileIO> zip;
    YDKPtr<YOSArray> names;
    if (!g_oIOFactory->CreateZipFileIO(&zip) || !zip->Open(Wide(pack).c_str(), YOS_IO_READ) ||
        !zip->GetEntryNames(&names))
        return false;
    ::mkdir((folder + "/data").c_str(), 0755);
    ::mkdir((folder + "/thumbs").c_str(), 0755);
    // At 64 KiB a whole 20 KiB data file fits, while assets.xml and facts.xml are larger and take
    // several passes of the read loop.
    std::vector<char> buffer(1 << 16);
    for (uint32_t i = 0; i < names->GetCount(); ++i)
    {
        YOSInterface* element = nullptr;
        YDKPtr<YOSString> name;
        if (!names->GetAt(i, &element) || element == nullptr || !element->QueryInterface(IID_YOSString, name.Receive()) ||
            !zip->OpenEntry(name->GetBuffer()))
            return false;
        // fopen makes no folders, so an entry anywhere but the top level, data or thumbs ends the
        // extraction with false.
        const std::wstring wide = name->GetBuffer();
        FILE* out = std::fopen((folder + "/" + Narrow(wide)).c_str(), "wb");
        uint32_t read = 0;
        while (out != nullptr && zip->Read(buffer.data(), 1, static_cast<uint32_t>(buffer.size()), &read) && read > 0)
            std::fwrite(buffer.data(), 1, read, out);
        // fclose writes out what is still buffered, so a full disk may show up only in its result.
        if (out == nullptr || std::fclose(out) != 0 || !zip->CloseEntry())
            return false;
    }
    return true;
}

// Builds and writes the pack once, before RunRatio, so neither side's work includes making it.
void BM_ImportPack(benchmark::State& state)
{
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    // A writable array, because mkdtemp puts the final name in place of the X characters.
    char base[] = "/var/tmp/yorel-bench-import-XXXXXX";
    if (!YDKBindCoreServices(root, nullptr) || ::mkdtemp(base) == nullptr)
    {
        state.SkipWithError("no core");
        return;
    }
    const std::string folder = base;
    const std::string packPath = folder + "/bench.zip";
    const BenchImportPack pack = MakePack();
    if (!WriteZip(packPath, pack))
    {
        state.SkipWithError("no pack");
        return;
    }
    const std::string ours = folder + "/ours";
    const std::string reference = folder + "/reference";
    RunRatio(
        state,
        [&] {
            // Emptying the folder is part of the work on both sides. Without it, a repeated run
            // would meet the database and files of the one before.
            Clear(ours);
            YICDatabase db(Wide(ours + "/contentrepository.db").c_str());
            YICPackImportExport import(Wide(ours + "/assets").c_str());
            return import.Import(db, Wide(packPath).c_str(), [](YIC_IMPORT_PROGRESS*) {});
        },
        [&] {
            Clear(reference);
            YICDatabase db(Wide(reference + "/contentrepository.db").c_str());
            // The order matters: Extract needs the emptied folder, and the rows need a created and
            // opened database. An empty result from the writer counts as success.
            const bool ok = Extract(packPath, reference) && db.CreateDatabase() && db.Open() &&
                            contenttest::WritePackInTransaction(db, pack.rows).empty();
            db.Close();
            return ok;
        });
    ::nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    // Teardown runs against the setup order: the services go before the root they were bound to,
    // and the core goes last.
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
}
} // namespace

BENCHMARK(BM_ImportPack)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
