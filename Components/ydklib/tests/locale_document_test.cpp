// The kit's locale XML document: LOCALE and OS alternatives resolved on
// load, localized content marked and merged back on save.
#include <gtest/gtest.h>

#include <string>

#include "FileTestHelpers.h"
#include "LocaleTestSupport.h"
#include "YDKLocale.h"

namespace
{
class LocaleDocument : public KitCoreFixture
{
protected:
    YDKPtr<YOSXMLDocument> NewDocument(const wchar_t* locale, int32_t mode = -1)
    {
        YDKPtr<YOSXMLDocument> document;
        EXPECT_TRUE(YDKCreateLocaleXMLDocumentForLocale(Root(), mode, locale, &document));
        return document;
    }
    std::wstring Loaded(const wchar_t* locale, const std::string& xml, int32_t mode = -1)
    {
        YDKPtr<YOSXMLDocument> document = NewDocument(locale, mode);
        EXPECT_TRUE(document->Load(Memory(xml)));
        return Describe(document);
    }
};

TEST(LocaleScore, ExactThenLanguageThenRegionThenUSEnglish)
{
    EXPECT_EQ(YDKLocaleLanguage(L"fr_fr"), L"fr");
    EXPECT_EQ(YDKLocaleLanguage(L"fr"), L"fr");
    const std::pair<const wchar_t*, int32_t> cases[] = {
        {L"fr_fr", 4}, {L"fr", 3}, {L"fr_ca", 2}, {L"xx_fr_be", 2}, {L"en_us", 1}, {L"de_de", 0}, {L"", 0},
        {L"FR_FR", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(YDKLocaleScore(c.first, L"fr_fr", L"fr"), c.second) << c.first;
}

TEST_F(LocaleDocument, TheBestLocaleAlternativeTakesThePlaceOfItsGroup)
{
    struct Case
    {
        const wchar_t* locale;
        std::string body;
        const wchar_t* expected;
    };
    const std::string four = "<LOCALE LOCALE_CODE=\"de_de\"><x>de</x></LOCALE><LOCALE LOCALE_CODE=\"en_us\"><x>en</x>"
                             "</LOCALE><LOCALE LOCALE_CODE=\"fr\"><x>fr</x></LOCALE><LOCALE LOCALE_CODE=\"fr_ca\">"
                             "<x>ca</x></LOCALE>";
    const Case cases[] = {
        {L"fr_fr", four, L"c(x('fr'))"},
        {L"fr_ca", four, L"c(x('ca'))"},
        {L"de_at", four, L"c(x('de'))"},
        {L"ja_jp", four, L"c(x('en'))"},
        {L"fr_fr", "<LOCALE LOCALE_CODE=\"de_de\"><x>de</x></LOCALE><LOCALE LOCALE_CODE=\"es_es\"><x>es</x></LOCALE>",
         L"c(x('de'))"},
        {L"pt_br", "<LOCALE LOCALE_CODE=\"de_de\"><x>de</x></LOCALE><LOCALE LOCALE_CODE=\"en_us\"><x>en</x></LOCALE>",
         L"c(x('en'))"},
        // The chosen block's attributes and elements stand in its place.
        {L"fr_fr", "<y/><LOCALE LOCALE_CODE=\"fr_fr\" a=\"1\"><b/>text</LOCALE><z/>", L"c{a=1}(y(),b(),'text',z())"},
        // A block without a code is always dropped.
        {L"fr_fr", "<LOCALE><x/></LOCALE><w/>", L"c(w())"},
        // A group inside the chosen block is resolved in the same load.
        {L"fr_fr",
         "<LOCALE LOCALE_CODE=\"fr_fr\"><LOCALE LOCALE_CODE=\"de_de\"><x>de</x></LOCALE>"
         "<LOCALE LOCALE_CODE=\"fr\"><x>fr</x></LOCALE></LOCALE>",
         L"c(x('fr'))"},
        // Groups at every depth.
        {L"de_de", "<d><e><LOCALE LOCALE_CODE=\"de_de\"><x/></LOCALE></e></d>", L"c(d(e(x())))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Loaded(c.locale, "<c>" + c.body + "</c>"), c.expected) << c.body;
}

TEST_F(LocaleDocument, OSAlternativesNamingThisPlatformStay)
{
    EXPECT_EQ(Loaded(L"en_us", "<c><OS OS_CODE=\"WIN,LINUX\"><x/></OS><OS OS_CODE=\"MAC\"><y/></OS><z/>"
                               "<OS><w/></OS><OS OS_CODE=\"LINUX\"><OS OS_CODE=\"LINUX\"><v/></OS></OS></c>"),
              L"c(x(),z(),v())");
    // A top element made of alternatives: its element comes up, its
    // attributes cannot stand in the document.
    EXPECT_EQ(Loaded(L"en_us", "<LOCALE LOCALE_CODE=\"en_us\" a=\"1\"><r/></LOCALE>"), L"r()");
}

TEST_F(LocaleDocument, ModesChooseThePassesAndParseResolvesNothing)
{
    const std::string xml = "<c><LOCALE LOCALE_CODE=\"en_us\"><x/></LOCALE><OS OS_CODE=\"LINUX\"><y/></OS></c>";
    EXPECT_EQ(Loaded(L"en_us", xml, YDK_LOCALE_PASS_LOCALE), L"c(x(),OS{OS_CODE=LINUX}(y()))");
    EXPECT_EQ(Loaded(L"en_us", xml, YDK_LOCALE_PASS_OS), L"c(LOCALE{LOCALE_CODE=en_us}(x()),y())");
    EXPECT_EQ(Loaded(L"en_us", xml, 0), L"c(LOCALE{LOCALE_CODE=en_us}(x()),OS{OS_CODE=LINUX}(y()))");

    YDKPtr<YOSXMLDocument> parsed = NewDocument(L"en_us");
    std::wstring wide(xml.begin(), xml.end());
    ASSERT_TRUE(parsed->Parse(wide.c_str()));
    EXPECT_EQ(Describe(parsed), L"c(LOCALE{LOCALE_CODE=en_us}(x()),OS{OS_CODE=LINUX}(y()))");

    // A failed load is answered as it is.
    YDKPtr<YOSXMLDocument> broken = NewDocument(L"en_us");
    EXPECT_FALSE(broken->Load(Memory("<c><unclosed></c>")));
}

TEST_F(LocaleDocument, SystemLocaleCloneCompareAndContract)
{
    YDKPtr<YOSXMLDocument> document;
    ASSERT_TRUE(YDKCreateLocaleXMLDocument(Root(), &document));
    // The test core runs under en_US.
    ASSERT_TRUE(document->Load(
        Memory("<c><LOCALE LOCALE_CODE=\"de_de\"><x/></LOCALE><LOCALE LOCALE_CODE=\"en_us\"><y/></LOCALE></c>")));
    EXPECT_EQ(Describe(document), L"c(y())");

    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(document->Clone(&copy));
    YDKPtr<YOSXMLDocument> clone;
    ASSERT_TRUE(copy.QueryInterface(clone));
    EXPECT_EQ(Describe(clone), L"c(y())");
    EXPECT_TRUE(YOSIsEqualId(*clone->GetTypeId(), IID_YDKLocaleXMLDocument));

    EXPECT_EQ(document->Compare(document), 0);
    EXPECT_NE(document->Compare(clone), 0);
    YDKPtr<YOSXMLDocument> plain;
    g_oXMLFactory->CreateDocument(&plain);
    const int32_t byAddress = document->Compare(plain);
    EXPECT_EQ(byAddress, reinterpret_cast<uintptr_t>(static_cast<YOSObject*>(plain.Get())) <
                                 reinterpret_cast<uintptr_t>(static_cast<YOSObject*>(document.Get()))
                             ? 1
                             : -1);

    yoreltest::ExpectInterfaceContract(
        document, {IID_YDKLocaleXMLDocument, IID_YOSXMLDocument, IID_YOSXMLNode, IID_YOSObject});
    YOSXMLDocument* none = reinterpret_cast<YOSXMLDocument*>(1);
    EXPECT_FALSE(YDKCreateLocaleXMLDocument(nullptr, &none));
    EXPECT_EQ(none, nullptr);
}

TEST_F(LocaleDocument, SavingOverItsFileKeepsTheOtherLocalesBlocks)
{
    const std::string path = std::string(std::getenv("HOME")) + "/items.xml";
    yoreltest::WriteFile(path, "<doc><item id=\"1\"><LOCALE LOCALE_CODE=\"de_de\"><name>Name</name></LOCALE>"
                               "<LOCALE LOCALE_CODE=\"fr_fr\"><name>Nom</name></LOCALE><size>3</size></item></doc>");
    auto loadFrench = [this, &path] {
        YDKPtr<YOSXMLDocument> document = NewDocument(L"fr_fr");
        YDKPtr<YOSIO> file;
        EXPECT_TRUE(YDKCreateLocaleIO(Root(), &file));
        EXPECT_TRUE(file->Open(yoreltest::Wide(path).c_str(), YOS_IO_READ));
        EXPECT_TRUE(document->Load(file));
        return document;
    };
    YDKPtr<YOSXMLDocument> document = loadFrench();
    EXPECT_EQ(Describe(document), L"doc(item{id=1}(name('Nom'),size('3')))");

    YDKPtr<YDKLocaleXMLDocument> localized;
    ASSERT_TRUE(document->QueryInterface(IID_YDKLocaleXMLDocument, localized.Receive()));
    localized->RegisterElement(L"item", YOS_XML_ELEMENT_NODE, L"name");
    YDKPtr<YOSIO> file;
    ASSERT_TRUE(YDKCreateLocaleIO(Root(), &file));
    ASSERT_TRUE(file->Open(yoreltest::Wide(path).c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
    ASSERT_TRUE(document->Save(file));
    ASSERT_TRUE(file->Close());

    YDKPtr<YOSXMLDocument> saved;
    g_oXMLFactory->CreateDocument(&saved);
    YDKPtr<YOSIO> reread;
    g_oIOFactory->CreateFileIO(&reread);
    ASSERT_TRUE(reread->Open(yoreltest::Wide(path).c_str(), YOS_IO_READ));
    ASSERT_TRUE(saved->Load(reread));
    EXPECT_EQ(Describe(saved), L"doc(item{id=1}(size('3'),LOCALE{LOCALE_CODE=fr_fr}(name('Nom')),"
                               L"LOCALE{LOCALE_CODE=de_de}(name('Name'))))");

    // Loaded again, it shows the same; another shape merges nothing.
    EXPECT_EQ(Describe(loadFrench()), L"doc(item{id=1}(size('3'),name('Nom')))");
    YDKPtr<YOSXMLDocument> other = NewDocument(L"fr_fr");
    ASSERT_TRUE(other->Load(Memory("<doc><item><name>Seul</name></item><item/></doc>")));
    ASSERT_TRUE(other->QueryInterface(IID_YDKLocaleXMLDocument, localized.Receive()));
    localized->RegisterElement(L"item", YOS_XML_ELEMENT_NODE, nullptr);
    ASSERT_TRUE(YDKCreateLocaleIO(Root(), &file));
    ASSERT_TRUE(file->Open(yoreltest::Wide(path).c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
    ASSERT_TRUE(other->Save(file));
    ASSERT_TRUE(file->Close());
    g_oXMLFactory->CreateDocument(&saved);
    g_oIOFactory->CreateFileIO(&reread);
    ASSERT_TRUE(reread->Open(yoreltest::Wide(path).c_str(), YOS_IO_READ));
    ASSERT_TRUE(saved->Load(reread));
    EXPECT_EQ(Describe(saved), L"doc(item(LOCALE{LOCALE_CODE=fr_fr}(name('Seul'))),item())");
}

TEST_F(LocaleDocument, SavingIntoAZipEntryMergesFromTheOldEntry)
{
    const std::string path = std::string(std::getenv("HOME")) + "/items.zip";
    yoreltest::WriteZip(path, {{L"doc.xml", "<doc><item><LOCALE LOCALE_CODE=\"de_de\">deutsch</LOCALE>"
                                            "<LOCALE LOCALE_CODE=\"en_us\">english</LOCALE></item></doc>"}});
    YDKPtr<YOSZipFileIO> zip;
    ASSERT_TRUE(YDKCreateLocaleZipIO(Root(), &zip));
    ASSERT_TRUE(zip->Open(yoreltest::Wide(path).c_str(), YOS_IO_READ));
    ASSERT_TRUE(zip->OpenEntry(L"doc.xml"));
    YDKPtr<YOSXMLDocument> document = NewDocument(L"en_us");
    ASSERT_TRUE(document->Load(zip));
    ASSERT_TRUE(zip->Close());
    EXPECT_EQ(Describe(document), L"doc(item('english'))");

    YDKPtr<YDKLocaleXMLDocument> localized;
    ASSERT_TRUE(document->QueryInterface(IID_YDKLocaleXMLDocument, localized.Receive()));
    localized->RegisterElement(L"item", YOS_XML_TEXT_NODE, nullptr);
    ASSERT_TRUE(YDKCreateLocaleZipIO(Root(), &zip));
    ASSERT_TRUE(zip->Open(yoreltest::Wide(path).c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
    ASSERT_TRUE(zip->OpenEntry(L"doc.xml"));
    ASSERT_TRUE(document->Save(zip));
    ASSERT_TRUE(zip->CloseEntry());
    ASSERT_TRUE(zip->Close());

    YDKPtr<YOSZipFileIO> reread;
    g_oIOFactory->CreateZipFileIO(&reread);
    ASSERT_TRUE(reread->Open(yoreltest::Wide(path).c_str(), YOS_IO_READ));
    ASSERT_TRUE(reread->OpenEntry(L"doc.xml"));
    YDKPtr<YOSXMLDocument> saved;
    g_oXMLFactory->CreateDocument(&saved);
    ASSERT_TRUE(saved->Load(reread));
    EXPECT_EQ(Describe(saved), L"doc(item(LOCALE{LOCALE_CODE=en_us}('english'),LOCALE{LOCALE_CODE=de_de}('deutsch')))");
}
} // namespace
