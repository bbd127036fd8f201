// Resource archives: finding them, choosing and merging the localized index,
// streams over their entries and the table kinds plug-ins register.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "LogRingReader.h"
#include "TestInstallation.h"
#include "YDKWalk.h"
#include "YOSResourceFactoryImpl.h"
#include "YOSResourceImpl.h"
#include "YOSValueObjects.h"

using yoreltest::TestCore;
using yoreltest::TestInstallation;
using yoreltest::Wide;
using yoreltest::WriteZip;
using yoreltest::ZipEntries;
using yoreltest::ResourceIndex;

namespace
{
// Joins the pairs in the order given into one string table element, so a list of STR_A with One
// and STR_B with Two gives two STRING children in that order. Names and texts go in unescaped and
// must already be valid XML content. An empty list still gives a table, just one without children.
std::string Strings(const std::vector<std::pair<std::string, std::string>>& strings)
{
    std::string xml = "<STRINGTABLE>";
    for (const auto& s : strings)
        xml += "<STRING NAME=\"" + s.first + "\">" + s.second + "</STRING>";
    return xml + "</STRINGTABLE>";
}

// Spoils the checksum stored for one entry: reading the entry to its end
// then fails its check.
void SpoilChecksum(const std::string& path, const std::string& entry)
{
    // The archive is read whole, changed in memory and written back, so this has to run before a
    // resource opens the file.
    std::string bytes = yoreltest::ReadFile(path);
    // A failing ASSERT leaves only this helper, before the file is written back. The calling test
    // carries on with the undamaged archive and fails at its later checks.
    ASSERT_TRUE(yoreltest::XorZipEntryField(&bytes, entry, 16, 14, 0x5A)) << entry;
    yoreltest::WriteFile(path, bytes);
}

class ResourceArchive : public ::testing::Test
{
protected:
    // An archive in the installation's resource folder.
    std::string Fixture(const std::string& name, const ZipEntries& entries)
    {
        // The full path is returned for tests that go on to stat or damage the file. Calling this
        // again with the same name puts a new archive in place of the old one, which the prefetch
        // test relies on.
        const std::string path = m_install.ResourcesDir() + "/" + name;
        WriteZip(path, entries);
        return path;
    }

    // Uses EXPECT rather than ASSERT because a function that returns a value cannot leave through
    // ASSERT. After a failed open the test goes on, so callers that use the resource directly
    // check it for null first, while Text accepts a null one.
    static YDKPtr<YOSResource> Open(const std::wstring& archive)
    {
        YDKPtr<YOSResource> resource;
        EXPECT_TRUE(g_pYOSResourceFactory->OpenResource(archive.c_str(), L"resource.xml", &resource)) << archive.size();
        return resource;
    }

    // Looks up one string and turns each failure into a marker text, so that a plain comparison
    // shows which step went wrong: one marker for no resource, no property or a property that is
    // no string table, another for a key the table does not have.
    static std::wstring Text(YOSResource* resource, const wchar_t* key)
    {
        YDKPtr<YOSResourceProperty> property;
        YDKPtr<YOSStringTable> table;
        if (resource == nullptr || !resource->GetProperty(L"STRINGTABLE", &property) || !property.QueryInterface(table))
            return L"<no table>";
        // The characters are copied into the returned wstring while table and property still hold
        // their references, so the result does not depend on the table living on.
        const wchar_t* text = table->GetString(key);
        return text != nullptr ? text : L"<missing>";
    }

    // Reads from the current position to the end, so after a partial read it returns just the
    // rest. The loop stops when Read reports failure, not on a zero count.
    static std::string ReadAll(YOSIO* stream)
    {
        std::string bytes;
        // Kept small so that the test entries take several reads: the 29 bytes of "second entry,
        // somewhat longer" need at least five.
        char buffer[7];
        uint32_t n = 0;
        while (stream->Read(buffer, 1, sizeof(buffer), &n))
            bytes.append(buffer, n);
        return bytes;
    }

    // A fixture member is built before the test body and destroyed after it, so the folders
    // outlast the TestCore that each body creates.
    TestInstallation m_install;
};

TEST_F(ResourceArchive, FoundByBareNameInTheResourceFolderOrByItsPath)
{
    // The core is the first local in the body and therefore the last to be destroyed: resources,
    // tables and streams declared after it are released while it still exists.
    TestCore core;
    Fixture("fixture.yrf", {{L"resource.xml", ResourceIndex(Strings({{"STR_A", "In the folder"}}))}});
    // HOME has to be set, as a std::string cannot be built from the null pointer getenv returns
    // otherwise.
    const std::string elsewhere = std::string(std::getenv("HOME")) + "/elsewhere.yrf";
    WriteZip(elsewhere, {{L"resource.xml", ResourceIndex(Strings({{"STR_A", "Given by path"}}))}});

    EXPECT_EQ(Text(Open(L"fixture.yrf"), L"STR_A"), L"In the folder");
    EXPECT_EQ(Text(Open(Wide(elsewhere)), L"STR_A"), L"Given by path");
    // The staged core archive through the installation's link.
    EXPECT_EQ(Text(Open(L"yos_common.yrf"), L"CANCEL"), L"Cancel");

    // The pointer starts as a non-null dummy, so finding null afterwards proves that the failed
    // call wrote it. It is a raw pointer because a smart pointer would try to release the dummy.
    YOSResource* out = reinterpret_cast<YOSResource*>(1);
    EXPECT_FALSE(g_pYOSResourceFactory->OpenResource(L"missing.yrf", L"resource.xml", &out));
    EXPECT_EQ(out, nullptr);
    // The archive exists and opened above, so here it is the empty document name alone that makes
    // the call fail.
    EXPECT_FALSE(g_pYOSResourceFactory->OpenResource(L"fixture.yrf", L"", &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(ResourceArchive, WithoutAResourceFolderNothingOpens)
{
    TestCore core;
    // The archive is written in full before the folder is renamed. The open then fails because the
    // folder is gone from its place, not because the archive is bad.
    Fixture("fixture.yrf", {{L"resource.xml", ResourceIndex(Strings({{"STR_A", "x"}}))}});
    ::rename(m_install.ResourcesDir().c_str(), (m_install.Dir() + "/moved").c_str());
    YOSResource* out = reinterpret_cast<YOSResource*>(1);
    EXPECT_FALSE(g_pYOSResourceFactory->OpenResource(L"fixture.yrf", L"resource.xml", &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(ResourceArchive, NotAZipArchiveFailsWithTheEntryMessages)
{
    TestCore core;
    yoreltest::WriteFile(m_install.ResourcesDir() + "/broken.yrf", "this is not a zip archive");
    YOSResource* out = reinterpret_cast<YOSResource*>(1);
    EXPECT_FALSE(g_pYOSResourceFactory->OpenResource(L"broken.yrf", L"resource.xml", &out));
    EXPECT_EQ(out, nullptr);
    const std::vector<std::string> texts = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "GetResourceDocument");
    // The whole list is compared, so an extra message or another order fails too. With no entry
    // names to choose from, the variant looked for is the US English one, and both its open and
    // its close are reported.
    EXPECT_EQ(texts, (std::vector<std::string>{"Error opening entry: resource[en_us].xml",
                                               "Error closing entry: resource[en_us].xml"}));
}

// ChooseVariantName is static and works on a plain list of names, so this test needs neither an
// installation nor a core.
TEST(ResourceVariantName, ExactLocaleThenTheOnlyOneThenTheLanguageThenUSEnglish)
{
    struct Case
    {
        const wchar_t* locale;
        std::vector<std::wstring> entries;
        const wchar_t* expected;
    };
    // For de_at with fr_fr and de_de there is no exact match and more than one variant, so the
    // shared language picks de_de. With fr_fr and es_es the language does not help either, and the
    // en_us name comes back although the list does not contain it. Between de_ch and de_de, which
    // both match by language, the one listed first is expected.
    const Case cases[] = {
        {L"de_at", {L"resource.xml", L"resource[de_de].xml"}, L"resource[de_de].xml"},
        {L"de_at", {L"resource[fr_fr].xml", L"resource[de_de].xml"}, L"resource[de_de].xml"},
        {L"de_at", {L"resource[fr_fr].xml", L"resource[es_es].xml"}, L"resource[en_us].xml"},
        {L"de_at", {L"resource[de_ch].xml", L"resource[de_de].xml"}, L"resource[de_ch].xml"},
        {L"fr_fr", {L"resource[de_de].xml", L"resource[fr_fr].xml", L"resource[fr_ca].xml"}, L"resource[fr_fr].xml"},
        // The only variant wins whatever its locale.
        {L"ja_jp", {L"resource[pt_br].xml"}, L"resource[pt_br].xml"},
        {L"en_us", {L"resource.xml", L"images/a.png"}, L"resource[en_us].xml"},
        // Other documents' variants and half-bracketed names are no candidates.
        {L"de_at", {L"strings[de_de].xml", L"resource[de_de.xml", L"resourceX[de_de].xml"}, L"resource[en_us].xml"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(YOSResourceImpl::ChooseVariantName(L"resource.xml", c.entries, c.locale), c.expected) << c.locale;
    }
    // The locale goes in after the part before the first dot, and the middle part .app is dropped.
    // With no entries at all even fr_fr ends at the en_us name.
    EXPECT_EQ(YOSResourceImpl::ChooseVariantName(L"manifest.app.xml", {}, L"fr_fr"), L"manifest[en_us].xml");
}

TEST_F(ResourceArchive, TheLocalizedIndexIsMergedOverTheBase)
{
    // The locale is de_AT while the archive only has a de_de variant, so the merge also depends on
    // the variant being chosen without an exact match.
    TestCore core("de_AT.UTF-8");
    Fixture("merged.yrf", {{L"resource.xml", ResourceIndex(Strings({{"STR_A", "One"}, {"STR_B", "Two"}}))},
                           {L"resource[de_de].xml", ResourceIndex(Strings({{"STR_A", "Eins"}, {"STR_C", "Drei"}}) +
                                                          "<IMAGETABLE><IMAGE NAME=\"I\"/></IMAGETABLE>")}});
    YDKPtr<YOSResource> resource = Open(L"merged.yrf");
    ASSERT_FALSE(resource.IsNull());
    // Strings are matched by name: STR_A is in both documents and takes the variant's text, STR_B
    // is only in the base and stays, STR_C is only in the variant and is added.
    EXPECT_EQ(Text(resource, L"STR_A"), L"Eins");
    EXPECT_EQ(Text(resource, L"STR_B"), L"Two");
    EXPECT_EQ(Text(resource, L"STR_C"), L"Drei");

    YDKPtr<YOSXMLDocument> document;
    ASSERT_TRUE(resource->GetDocument(&document));
    YDKPtr<YOSString> text;
    ASSERT_TRUE(document->SaveToString(&text));
    // Position 0 means that the saved text starts with the root element, with no XML declaration
    // before it.
    EXPECT_EQ(std::wstring(text->GetBuffer()).find(L"<RESOURCE>"), 0u) << text->GetBuffer();
    // Replaced in place, added at the end, the new table after the old one.
    const std::wstring saved = text->GetBuffer();
    const size_t eins = saved.find(L"Eins");
    const size_t two = saved.find(L"Two");
    const size_t drei = saved.find(L"Drei");
    const size_t images = saved.find(L"<IMAGETABLE>");
    EXPECT_TRUE(eins < two && two < drei && drei < images) << saved;
    // The base text must be gone altogether. A lookup alone would not show an old STR_A left
    // beside the new one.
    EXPECT_EQ(saved.find(L"One"), std::wstring::npos);

    // Every caller receives the same document.
    YDKPtr<YOSXMLDocument> again;
    ASSERT_TRUE(resource->GetDocument(&again));
    // The pointers are compared, not the contents, so a second document with equal text would fail
    // here.
    EXPECT_EQ(again.Get(), document.Get());
}

TEST_F(ResourceArchive, AVariantAloneServesAsTheIndex)
{
    TestCore core;
    // The archive has no entry called resource.xml, yet it is opened by that name and the variant
    // supplies the whole index.
    Fixture("variant.yrf", {{L"resource[en_us].xml", ResourceIndex(Strings({{"STR_A", "Only the variant"}}))}});
    EXPECT_EQ(Text(Open(L"variant.yrf"), L"STR_A"), L"Only the variant");

    // This is a readable archive with neither the index nor a variant of it, which makes the open
    // fail.
    Fixture("empty.yrf", {{L"other.xml", "<X/>"}});
    YOSResource* out = reinterpret_cast<YOSResource*>(1);
    EXPECT_FALSE(g_pYOSResourceFactory->OpenResource(L"empty.yrf", L"resource.xml", &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(ResourceArchive, WithoutASuitableVariantTheUSEnglishOneIsLookedForAndLogged)
{
    // Neither French nor Spanish matches de_AT exactly or by language, and with two variants there
    // is no single one to fall back on. The US English name is tried, is not in the archive and is
    // logged, and the open still succeeds with the base texts.
    TestCore core("de_AT.UTF-8");
    Fixture("foreign.yrf", {{L"resource.xml", ResourceIndex(Strings({{"STR_A", "Base"}}))},
                            {L"resource[fr_fr].xml", ResourceIndex(Strings({{"STR_A", "Français"}}))},
                            {L"resource[es_es].xml", ResourceIndex(Strings({{"STR_A", "Español"}}))}});
    EXPECT_EQ(Text(Open(L"foreign.yrf"), L"STR_A"), L"Base");
    const std::vector<std::string> texts = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "GetResourceDocument");
    EXPECT_EQ(texts, (std::vector<std::string>{"Error opening entry: resource[en_us].xml",
                                               "Error closing entry: resource[en_us].xml"}));
}

TEST_F(ResourceArchive, StreamsShareOneArchiveUntilTheyOverlap)
{
    TestCore core;
    const std::string path = Fixture("streams.yrf", {{L"resource.xml", ResourceIndex(Strings({{"STR_A", "x"}}))},
                                                     {L"a.txt", "first entry's bytes"},
                                                     {L"b.txt", "second entry, somewhat longer"}});
    YDKPtr<YOSResource> resource = Open(L"streams.yrf");
    ASSERT_FALSE(resource.IsNull());

    // Closing the shared stream ends only its entry; a private one closes
    // its archive.
    auto isShared = [](YOSIO* stream) {
        stream->Close();
        return stream->IsOpen() != 0;
    };
    {
        // The inner scope releases both streams at its end, which leaves the shared one free for
        // the third open below.
        YDKPtr<YOSIO> first;
        YDKPtr<YOSIO> second;
        ASSERT_TRUE(resource->OpenStream(L"a.txt", &first));
        // Opened while first is still held, so this stream has to get an archive of its own.
        ASSERT_TRUE(resource->OpenStream(L"b.txt", &second));
        // Read in turns.
        char a[5];
        char b[6];
        uint32_t n = 0;
        // Each stream gives a few bytes before either is read to its end. If both used one read
        // position, the pieces joined below would not form the entries' texts.
        ASSERT_TRUE(first->Read(a, 1, sizeof(a), &n));
        ASSERT_TRUE(second->Read(b, 1, sizeof(b), &n));
        EXPECT_EQ(std::string(a, 5) + ReadAll(first), "first entry's bytes");
        EXPECT_EQ(std::string(b, 6) + ReadAll(second), "second entry, somewhat longer");
        yoreltest::ExpectInterfaceContract(first, {IID_YOSZipFileIO, IID_YOSIO});
        EXPECT_FALSE(isShared(second));
        EXPECT_TRUE(isShared(first));
    }
    YDKPtr<YOSIO> third;
    // Nothing else is lent out at this point, so the shared stream is expected again, this time
    // for another entry.
    ASSERT_TRUE(resource->OpenStream(L"b.txt", &third));
    EXPECT_EQ(ReadAll(third), "second entry, somewhat longer");
    EXPECT_TRUE(isShared(third));
    // Close ended the entry but third still holds its reference. Dropping it here means the checks
    // on fourth start with no stream lent out.
    third.Release();

    // A missing entry leaves the shared stream free.
    YOSIO* out = reinterpret_cast<YOSIO*>(1);
    // If the failed open kept the shared stream marked as lent, fourth would get a private one and
    // the check on it would fail.
    EXPECT_FALSE(resource->OpenStream(L"missing.txt", &out));
    EXPECT_EQ(out, nullptr);
    YDKPtr<YOSIO> fourth;
    ASSERT_TRUE(resource->OpenStream(L"a.txt", &fourth));
    EXPECT_TRUE(isShared(fourth));

    // The empty name is the whole archive file.
    YDKPtr<YOSIO> whole;
    ASSERT_TRUE(resource->OpenStream(L"", &whole));
    uint32_t size = 0;
    ASSERT_TRUE(whole->GetSize(&size));
    struct stat info = {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The size equals that of the file on disk, so the stream covers the archive's raw bytes and
    // not the content of an entry.
    EXPECT_EQ(size, static_cast<uint32_t>(info.st_size));
}

// A damaged entry fails its own close and no other: the entries after it,
// over the shared stream or not, still read, also when the damaged one is the
// localized index read while the archive opens.
TEST_F(ResourceArchive, ADamagedEntryLeavesTheOthersReadable)
{
    TestCore core("de_AT.UTF-8");
    const std::string path =
        Fixture("damaged.yrf", {{L"resource.xml", ResourceIndex(Strings({{"STR_A", "One"}, {"STR_B", "Two"}}))},
                                {L"resource[de_de].xml", ResourceIndex(Strings({{"STR_A", "Eins"}}))},
                                {L"bad.txt", "damaged entry's bytes"},
                                {L"a.txt", "first good entry"},
                                {L"b.txt", "second good entry"}});
    // Both entries are damaged before the archive is opened, as the localized index is already
    // read during the open.
    SpoilChecksum(path, "resource[de_de].xml");
    SpoilChecksum(path, "bad.txt");

    YDKPtr<YOSResource> resource = Open(L"damaged.yrf");
    ASSERT_FALSE(resource.IsNull());
    // STR_B exists only in the base index, so this shows that the base survived. What STR_A holds
    // after the damaged variant is deliberately not checked by this test.
    EXPECT_EQ(Text(resource, L"STR_B"), L"Two");
    // There is a message for closing but none for opening: the damaged entry opens normally and
    // its check fails only at the end.
    EXPECT_EQ(yoreltest::TextsFrom(yoreltest::ReadLogRing(), "GetResourceDocument"),
              (std::vector<std::string>{"Error closing entry: resource[de_de].xml"}));

    // Ended by Close, by a release, and while a second stream is lent out.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        YDKPtr<YOSIO> bad;
        ASSERT_TRUE(resource->OpenStream(L"bad.txt", &bad));
        // The data itself is intact and just the stored checksum is wrong, so all bytes arrive and
        // the error shows up at Close.
        EXPECT_EQ(ReadAll(bad), "damaged entry's bytes");
        YDKPtr<YOSIO> overlapping;
        if (round == 2)
        {
            // In the last round this stream is opened before bad is closed, so it is out during
            // the failure and while the good entries are read.
            ASSERT_TRUE(resource->OpenStream(L"b.txt", &overlapping));
        }
        // Round 1 skips Close, so the release below is what ends the damaged entry there.
        if (round != 1)
        {
            EXPECT_FALSE(bad->Close());
            EXPECT_EQ(bad->GetLastError(), YOS_IO_ERROR_FAILED);
        }
        bad.Release();
        // Each good stream is released before the next is opened. In the last round b.txt is also
        // opened a second time while overlapping still holds it.
        for (const wchar_t* entry : {L"a.txt", L"b.txt"})
        {
            YDKPtr<YOSIO> good;
            ASSERT_TRUE(resource->OpenStream(entry, &good)) << entry;
            // Building a wstring makes this a comparison of characters. Comparing the two pointers
            // would depend on where the literals are stored.
            EXPECT_EQ(ReadAll(good), entry == std::wstring(L"a.txt") ? "first good entry" : "second good entry");
            // A successful Close shows that the earlier checksum failure was not carried over to
            // this entry.
            EXPECT_TRUE(good->Close());
        }
        if (round == 2)
        {
            // Read last on purpose: its position must still be at the start after the damaged
            // stream and two others have ended.
            EXPECT_EQ(ReadAll(overlapping), "second good entry");
        }
    }
}

TEST_F(ResourceArchive, TableNamesAreExactAndEveryObjectKeepsTheContract)
{
    TestCore core;
    Fixture("names.yrf", {{L"resource.xml", ResourceIndex(Strings({{"STR_A", "x"}}))}});
    YDKPtr<YOSResource> resource = Open(L"names.yrf");
    ASSERT_FALSE(resource.IsNull());
    YDKPtr<YOSResourceProperty> table;
    EXPECT_TRUE(resource->GetProperty(L"STRINGTABLE", &table));
    // Starts as a dummy so that the null check proves the failed lookup cleared it. The name
    // differs from the one found above only in case.
    YOSResourceProperty* lower = reinterpret_cast<YOSResourceProperty*>(1);
    EXPECT_FALSE(resource->GetProperty(L"stringtable", &lower));
    EXPECT_EQ(lower, nullptr);
    YDKPtr<YOSString> name;
    ASSERT_TRUE(table->GetPropertyName(&name));
    EXPECT_STREQ(name->GetBuffer(), L"STRINGTABLE");

    yoreltest::ExpectInterfaceContract(resource, {IID_YOSResource});
    yoreltest::ExpectInterfaceContract(table, {IID_YOSStringTable, IID_YOSResourceProperty});
    // The factory object answers for several interfaces, and the cast settles which of them is
    // passed on.
    yoreltest::ExpectInterfaceContract(static_cast<YOSResourceFactory*>(g_pYOSResourceFactory.Get()),
                                       {IID_YOSResourceFactory, IID_YOSResourcePropertyManager,
                                        IID_YOSResourcePropertyFactory});
}

// A table kind of a plug-in: a property named after its factory, built for
// every resource whose index has a table of that tag.
class TagProperty final : public YOSResourceProperty
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    explicit TagProperty(const std::wstring& name) : m_name(name) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSResourceProperty>(this, id, out);
    }
    YOSBOOL GetPropertyName(YOSString** out) override
    {
        *out = new YOSStringImpl(m_name.c_str());
        return 1;
    }

private:
    std::wstring m_name;
};

// The tag decides which index tables the factory answers to, while the name is just what its
// properties report. Two factories for one tag can thus be told apart by the property they build.
class TagPropertyFactory final : public YOSResourcePropertyFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    TagPropertyFactory(const std::wstring& tag, const std::wstring& name) : m_tag(tag), m_name(name) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSResourcePropertyFactory>(this, id, out);
    }
    YOSBOOL CreateProperty(YOSResource* resource, YOSResourceProperty** out) override
    {
        *out = nullptr;
        // The index is reached through the resource itself, so GetDocument must already work when
        // factories are called during an open.
        YDKPtr<YOSXMLDocument> document;
        YDKPtr<YOSXMLElement> top;
        if (!resource->GetDocument(&document) || !document->GetDocumentElement(&top))
            return 0;
        // Looks only at the direct children of the document element and stops at the first with
        // the right tag. If none has it the call returns 0 with out still null, which is how a
        // factory refuses a resource.
        for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(YDKPtr<YOSXMLNode>(top.Get())))
        {
            if (ydkwalk::TagOf(child) == m_tag)
            {
                *out = new TagProperty(m_name);
                return 1;
            }
        }
        return 0;
    }

private:
    std::wstring m_tag;
    std::wstring m_name;
};

TEST_F(ResourceArchive, RegisteredTableKindsReachArchivesOpenedLater)
{
    TestCore core;
    Fixture("images.yrf", {{L"resource.xml", ResourceIndex(Strings({{"STR_A", "x"}}) + "<IMAGETABLE/>")}});
    Fixture("plain.yrf", {{L"resource.xml", ResourceIndex(Strings({{"STR_A", "x"}}))}});
    YDKPtr<YOSResourcePropertyManager> manager = core.Get<YOSResourcePropertyManager>();
    ASSERT_FALSE(manager.IsNull());

    // Opened before the factory is registered. Properties are settled when an archive opens, so
    // this resource stays without the image table even after the registration.
    YDKPtr<YOSResource> before = Open(L"images.yrf");
    YDKPtr<YOSResourcePropertyFactory> first;
    first.Attach(new TagPropertyFactory(L"IMAGETABLE", L"first"));
    EXPECT_TRUE(manager->RegisterPropertyFactory(L"IMAGETABLE", first));

    YDKPtr<YOSResource> after = Open(L"images.yrf");
    YDKPtr<YOSResourceProperty> property;
    EXPECT_FALSE(before->GetProperty(L"IMAGETABLE", &property));
    ASSERT_TRUE(after->GetProperty(L"IMAGETABLE", &property));
    YDKPtr<YOSString> name;
    property->GetPropertyName(&name);
    EXPECT_STREQ(name->GetBuffer(), L"first");
    // A factory that refuses the resource adds nothing.
    EXPECT_FALSE(Open(L"plain.yrf")->GetProperty(L"IMAGETABLE", &property));

    // A second registration replaces the first; unregistering ends it.
    YDKPtr<YOSResourcePropertyFactory> second;
    second.Attach(new TagPropertyFactory(L"IMAGETABLE", L"second"));
    EXPECT_TRUE(manager->RegisterPropertyFactory(L"IMAGETABLE", second));
    // The archive is opened anew for each check, because a resource that is already open would
    // keep the property built by the earlier factory.
    ASSERT_TRUE(Open(L"images.yrf")->GetProperty(L"IMAGETABLE", &property));
    property->GetPropertyName(&name);
    EXPECT_STREQ(name->GetBuffer(), L"second");
    EXPECT_TRUE(manager->UnregisterPropertyFactory(L"IMAGETABLE"));
    EXPECT_FALSE(Open(L"images.yrf")->GetProperty(L"IMAGETABLE", &property));
    // Removing a kind that is no longer registered also reports success.
    EXPECT_TRUE(manager->UnregisterPropertyFactory(L"IMAGETABLE"));

    // Without its own string-table entry the factory builds no string tables.
    EXPECT_TRUE(manager->UnregisterPropertyFactory(L"STRINGTABLE"));
    EXPECT_FALSE(Open(L"plain.yrf")->GetProperty(L"STRINGTABLE", &property));
    // The resource factory is itself the builder of string tables, so registering it under that
    // name again restores them for archives opened from here on.
    EXPECT_TRUE(manager->RegisterPropertyFactory(
        L"STRINGTABLE", static_cast<YOSResourcePropertyFactory*>(g_pYOSResourceFactory.Get())));
    EXPECT_TRUE(Open(L"plain.yrf")->GetProperty(L"STRINGTABLE", &property));
}

// A start reads the archives its last start opened on a thread of its own;
// an open takes the loaded one, and sees the archive as it is at the open.
TEST_F(ResourceArchive, AStartLoadsAheadWhatItsLastStartOpened)
{
    TestCore core;
    YOSResourceFactoryImpl* factory = g_pYOSResourceFactory.Get();
    Fixture("first.yrf", {{L"resource.xml", ResourceIndex(Strings({{"STR_A", "one"}}) + "<IMAGETABLE/>")}});
    Fixture("second.yrf", {{L"resource.xml", ResourceIndex(Strings({{"STR_A", "two"}}))}});
    const std::string elsewhere = std::string(std::getenv("HOME")) + "/elsewhere.yrf";
    WriteZip(elsewhere, {{L"resource.xml", ResourceIndex(Strings({{"STR_A", "by path"}}))}});
    const std::string list = std::string(std::getenv("HOME")) + "/start.prefetch";
    // The expected list has a header line, then one line per archive with a tab between archive
    // and document name.
    const std::string written = "yorel resource prefetch 1\nfirst.yrf\tresource.xml\nsecond.yrf\tresource.xml\n";

    // No list yet: the opens are recorded, once each, names only.
    factory->StartPrefetch(list);
    // Four opens lead to two lines: first.yrf is listed once at its first open, the archive given
    // by path is left out, and second.yrf follows.
    EXPECT_EQ(Text(Open(L"first.yrf"), L"STR_A"), L"one");
    EXPECT_EQ(Text(Open(Wide(elsewhere)), L"STR_A"), L"by path");
    EXPECT_EQ(Text(Open(L"second.yrf"), L"STR_A"), L"two");
    EXPECT_EQ(Text(Open(L"first.yrf"), L"STR_A"), L"one");
    factory->FinishPrefetch(true);
    EXPECT_EQ(yoreltest::ReadFile(list), written);
    // Opens after the start are not recorded.
    Open(L"yos_common.yrf");

    // The list's inode is kept for the comparison after the rounds, where it shows whether another
    // file took the list's place.
    struct stat listed = {};
    ASSERT_EQ(::stat(list.c_str(), &listed), 0);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        factory->StartPrefetch(list);
        // Changed while it may be loading ahead: the open reads what is there
        // now (each version a size of its own, as a file time may not move).
        const std::string changed = "changed " + std::string(round + 1, 'x');
        // The texts are 9, 10 and 11 characters long in the three rounds, so the archive differs
        // in size from what the start may have loaded.
        Fixture("second.yrf", {{L"resource.xml", ResourceIndex(Strings({{"STR_A", changed}}))}});
        // A table kind registered after the start still reaches the loaded archive.
        YDKPtr<YOSResourcePropertyManager> manager = core.Get<YOSResourcePropertyManager>();
        YDKPtr<YOSResourcePropertyFactory> kind;
        kind.Attach(new TagPropertyFactory(L"IMAGETABLE", L"images"));
        ASSERT_TRUE(manager->RegisterPropertyFactory(L"IMAGETABLE", kind));
        YDKPtr<YOSResource> first = Open(L"first.yrf");
        YDKPtr<YOSResourceProperty> property;
        EXPECT_TRUE(first->GetProperty(L"IMAGETABLE", &property));
        EXPECT_EQ(Text(first, L"STR_A"), L"one");
        EXPECT_EQ(Text(Open(L"second.yrf"), L"STR_A"), Wide(changed));
        // The kind is removed again so that the next round also starts without it and registers it
        // after the start.
        EXPECT_TRUE(manager->UnregisterPropertyFactory(L"IMAGETABLE"));
        // Each round opens first.yrf and then second.yrf, the same archives in the same order as
        // the list, so finishing has nothing new to write.
        factory->FinishPrefetch(true);
    }
    // The same archives: the list was left as it was.
    struct stat after = {};
    ASSERT_EQ(::stat(list.c_str(), &after), 0);
    // A new file moved over the list would have another inode, so equal numbers show that it was
    // not replaced.
    EXPECT_EQ(after.st_ino, listed.st_ino);

    // A list that is not one loads nothing ahead and is replaced; an
    // archive that went is not looked for.
    for (const std::string& bad : {std::string("not a list\nfirst.yrf\tresource.xml\n"),
                                   std::string("yorel resource prefetch 1\n../first.yrf\tresource.xml\n"),
                                   std::string("yorel resource prefetch 1\nfirst.yrf resource.xml\n"),
                                   std::string("yorel resource prefetch 1\ngone.yrf\tresource.xml\n")})
    {
        SCOPED_TRACE(bad);
        // The four lists fail in different ways: a wrong header, an archive name with a folder in
        // it, a space where the tab belongs, and a well-formed line whose archive does not exist.
        yoreltest::WriteFile(list, bad);
        factory->StartPrefetch(list);
        EXPECT_EQ(Text(Open(L"first.yrf"), L"STR_A"), L"one");
        YOSResource* out = reinterpret_cast<YOSResource*>(1);
        EXPECT_FALSE(g_pYOSResourceFactory->OpenResource(L"gone.yrf", L"resource.xml", &out));
        EXPECT_EQ(out, nullptr);
        factory->FinishPrefetch(true);
        // The list ends up with first.yrf alone: the failed open of gone.yrf is not recorded, and
        // nothing of the bad list is carried over.
        EXPECT_EQ(yoreltest::ReadFile(list), "yorel resource prefetch 1\nfirst.yrf\tresource.xml\n");
    }

    // A start that does not finish writes nothing; one never opened is let go.
    factory->StartPrefetch(list);
    // This open differs from the list, so finishing with true would have changed the file. That
    // makes the unchanged text below a real check of finishing with false.
    Open(L"second.yrf");
    factory->FinishPrefetch(false);
    EXPECT_EQ(yoreltest::ReadFile(list), "yorel resource prefetch 1\nfirst.yrf\tresource.xml\n");
    // No open and no FinishPrefetch follow, so the core is taken down with this start still
    // pending and first.yrf never claimed.
    factory->StartPrefetch(list);
}
} // namespace
