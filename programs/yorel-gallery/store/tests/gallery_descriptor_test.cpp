// Item descriptors against golden files, read back under another language,
// the reading rules for descriptors from outside, and the signature against
// md5sum of the content and the type as python3 writes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GalleryStoreTestSupport.h"
#include "YDKXMLUtils.h"

namespace
{
using gallerytest::MakeItem;
using gallerytest::Narrow;
using gallerytest::StorageFolder;

// Removes the '\r' of a "\r\n" pair and leaves a lone '\r' alone. After the erase `at` points at
// the '\n', so the next search goes on from there: "a\r\nb" is matched at 1, becomes "a\nb", and
// the search from 1 finds nothing more.
std::wstring WithoutCarriageReturns(std::wstring text)
{
    for (size_t at = text.find(L"\r\n"); at != std::wstring::npos; at = text.find(L"\r\n", at))
        text.erase(at, 1);
    return text;
}

// Gives a test a store made after the base set-up has run, so its body can call Store() from the
// first line. A test that needs another language replaces m_store itself, as the German one below
// does.
class GalleryDescriptorTest : public gallerytest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        MakeStore();
    }
};

// Goes both ways: the saved file is compared as text with the golden one, then loaded into a
// second item whose getters must agree with the first.
TEST_F(GalleryDescriptorTest, DescriptorsAreWrittenAsTheGoldenFilesHaveThem)
{
    // No line below saves the Animals folder item itself, yet its descriptor is compared with a
    // golden file, so the store has to have written it by the time the loop reads it.
    Store()->_EnsureFolderPath(L"\\Gallery\\Animals");
    // The folders cover five different top folders and one path, \Elsewhere, under none of them.
    // The keyword with "]]>" matters because that sequence ends a CDATA section: written as it
    // stands, it would cut the keyword short.
    YDKPtr<YSAGalleryItem> photo = MakeItem(YSA_ITEM_IMAGE, L"My Photo",
                                            {L"\\Gallery\\Animals", L"\\Votes\\Quiz", L"\\Imports\\Old",
                                             L"\\Markups\\Mine", L"\\Group Work\\Team", L"\\Elsewhere"},
                                            {L"Pet", L"cat", L"with ]]> inside"}, "golden picture");
    // Not zero, because a descriptor without the attribute also reads as 0 and a lost value would
    // go unnoticed.
    photo->SetAttributes(0x10);
    YDKPtr<YSAGalleryItem> clip = MakeItem(YSA_ITEM_MULTIMEDIA, L"Clip", {L"\\Gallery\\Animals"}, {}, "golden clip");
    // Written by hand to bring in a CATEGORY, which the item made above was not given. That first
    // clip lends nothing but its signature text.
    const std::wstring clipDescriptor =
        L"<GALLERY VERSION=\"3,00,0,0\"><MULTIMEDIA CATEGORY=\"0x2\" SIGNATURE=\"" + clip->GetSignatureText() +
        L"\" NAME=\"Clip\" FILE_NAME=\"clip.ink\" "
        L"PREVIEW_FILE_NAME=\"clip.png\"><FOLDERS><FOLDER>[GALLERY]\\Animals</FOLDER></FOLDERS></MULTIMEDIA>"
        L"</GALLERY>";
    yoreltest::WriteFile(StorageFolder() + "/clip.xml", Narrow(clipDescriptor));
    // The pointer is emptied before it takes the loaded item; from here on `clip` is the one read
    // from the file, with "0x2" read as category 2.
    clip.Release();
    ASSERT_TRUE(LoadItemDescriptor(L"clip.xml", Store()->GetGalleryStorageFolder().c_str(), &clip));
    EXPECT_EQ(clip->GetCategory(), 2);
    for (YSAGalleryItem* item : {photo.Get(), clip.Get()})
    {
        // The photo was made in memory and the clip came from a file. Both take the same way
        // through adding and saving, so the golden files cover a rewritten descriptor as well as a
        // new one.
        Store()->AddItem(item, true);
        ASSERT_TRUE(item->Save());
    }
    YDKPtr<YSAGalleryItem> animals = gallerytest::FolderItem(L"\\Gallery\\Animals");
    ASSERT_FALSE(animals.IsNull());

    // The table holds bare pointers; the smart pointers above keep the items alive while the loop
    // runs.
    const struct
    {
        YSAGalleryItem* item;
        const char* golden;
    } files[] = {{animals, "animals-folder.xml"}, {photo, "my_photo.xml"}, {clip, "clip.xml"}};
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.golden);
        // The golden file's name is also the expected name in the store: "My Photo" becomes
        // "my_photo.xml", in lower case with the space as an underscore.
        EXPECT_EQ(Narrow(file.item->GetDescriptorFile()), file.golden);
        const std::wstring written = gallerytest::ReadUTF16(Narrow(file.item->GetDescriptorPath()));
        const std::string golden = yoreltest::ReadFile(std::string(GALLERY_TEST_DATA) + "/descriptors/" + file.golden);
        ASSERT_FALSE(golden.empty());
        // Line ends are the one difference let through. Order of elements, spacing and attribute
        // formatting have to match to the character.
        EXPECT_EQ(Narrow(WithoutCarriageReturns(written)), golden);

        // And back, as a start reads it.
        YDKPtr<YSAGalleryItem> read;
        ASSERT_TRUE(LoadItemDescriptor(file.item->GetDescriptorFile().c_str(),
                                       Store()->GetGalleryStorageFolder().c_str(), &read));
        EXPECT_EQ(read->GetType(), file.item->GetType());
        EXPECT_EQ(read->GetName(), file.item->GetName());
        EXPECT_EQ(read->GetFolders(), file.item->GetFolders());
        EXPECT_EQ(read->GetKeywords(), file.item->GetKeywords());
        EXPECT_EQ(read->GetSignatureText(), file.item->GetSignatureText());
        EXPECT_EQ(read->GetContentFile(), file.item->GetContentFile());
        EXPECT_EQ(read->GetPreviewFile(), file.item->GetPreviewFile());
        EXPECT_EQ(read->GetAttributes(), file.item->GetAttributes());
        EXPECT_EQ(read->GetCategory(), file.item->GetCategory());
        EXPECT_EQ(read->GetSortKey(), file.item->GetSortKey());
        EXPECT_TRUE(read->IsFromDescriptor());
    }

    // A top folder writes nothing anywhere.
    YSAGalleryItemList tops;
    Store()->GetItems(L"\\Gallery", tops, true, true, false);
    YDKPtr<YSAGalleryItem> top = tops.front();
    ASSERT_TRUE(top->IsFixed());
    YDKPtr<YOSIO> memory;
    ASSERT_TRUE(g_oIOFactory->CreateMemoryIO(&memory));
    ASSERT_TRUE(memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE));
    // True does not mean that something was written: a fixed top folder answers true here and
    // leaves the stream empty, while WriteRecord and Save answer false for it.
    EXPECT_TRUE(top->WriteDescriptor(memory, nullptr));
    EXPECT_FALSE(top->WriteRecord(memory));
    EXPECT_FALSE(top->Save());
    // Starts at 1 so that a GetSize that leaves the variable untouched cannot pass for an empty
    // stream.
    uint32_t size = 1;
    memory->GetSize(&size);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(yoreltest::PathExists(Narrow(top->GetDescriptorPath())));
}

// The number 7 replaces the file names inside the archive and in the descriptor written there,
// while the item in memory goes on being packed.xml and packed.ink.
TEST_F(GalleryDescriptorTest, PackEntriesAreNumberedAndTheItemKeepsItsNames)
{
    Store()->_EnsureFolderPath(L"\\Imports\\Pack\\Inner");
    // The second folder is outside \Imports\Pack and has to be missing from the packed descriptor.
    YDKPtr<YSAGalleryItem> item =
        MakeItem(YSA_ITEM_IMAGE, L"Packed", {L"\\Imports\\Pack\\Inner", L"\\Gallery\\Elsewhere"});
    const std::string pack = std::string(std::getenv("HOME")) + "/pack.ycf";
    YDKPtr<YOSZipFileIO> zip;
    ASSERT_TRUE(g_oIOFactory->CreateZipFileIO(&zip));
    ASSERT_TRUE(zip->Open(YDKFromUTF8(pack.c_str()).c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
    EXPECT_TRUE(item->WriteToPack(zip, L"\\Imports\\Pack", 7));
    // The archive is closed before unzip reads it, since a ZIP file's directory stands at its end.
    ASSERT_TRUE(zip->Close());
    EXPECT_EQ(item->GetDescriptorFile(), L"packed.xml");
    EXPECT_EQ(item->GetContentFile(), L"packed.ink");
    // The order counts too: descriptor, preview, content.
    EXPECT_EQ(yoreltest::RunTool("unzip -Z1 '" + pack + "'").output, "7.xml\n7.png\n7.ink\n");
    EXPECT_EQ(yoreltest::RunTool("unzip -p '" + pack + "' 7.ink").output, "content of Packed");
    // Only the pack's folders go, as "[IMPORTS]" paths.
    const std::string descriptor =
        yoreltest::RunTool("unzip -p '" + pack + "' 7.xml | iconv -f UTF-16 -t UTF-8").output;
    // The second bracket opens the placeholder and belongs to the path; the first one closes the
    // CDATA mark.
    EXPECT_NE(descriptor.find("<![CDATA[[IMPORTS]\\Pack\\Inner]]>"), std::string::npos) << descriptor;
    EXPECT_EQ(descriptor.find("Elsewhere"), std::string::npos) << descriptor;
    EXPECT_NE(descriptor.find("FILE_NAME=\"7.ink\""), std::string::npos) << descriptor;
}

// The descriptor is saved by one store, which is then destroyed, and read by a second one running
// in German. The folder names can change language because the file holds placeholders for the top
// folders and not their displayed names.
TEST_F(GalleryDescriptorTest, WrittenInEnglishReadInGermanKeepsTheFolders)
{
    Store()->_EnsureFolderPath(L"\\Gallery\\Animals");
    Store()->_EnsureFolderPath(L"\\Votes\\Quiz");
    YDKPtr<YSAGalleryItem> item =
        MakeItem(YSA_ITEM_VOTE, L"Question", {L"\\Gallery\\Animals", L"\\Votes\\Quiz"}, {L"maths"});
    Store()->AddItem(item, true);
    ASSERT_TRUE(item->Save());
    const std::wstring file = item->GetDescriptorFile();
    // Just the file name is kept, so that what is read below comes from the disk and not from this
    // item.
    item.Release();

    m_store.reset();
    // With the index file gone, the load further down has to find the item and its folders through
    // the descriptors.
    std::remove(gallerytest::IndexPath().c_str());
    m_store = std::make_unique<gallerytest::GalleryStore>("de_DE.UTF-8");
    // Shows that the German names are in force; without them the comparisons below would say
    // nothing about translation.
    ASSERT_EQ(Store()->GetGalleryFolderPath(), L"\\Galerie");
    YDKPtr<YSAGalleryItem> read;
    // Done before m_store->Load(), so the translation is shown to happen in the reading of a
    // single descriptor and not in the loading of the store.
    ASSERT_TRUE(LoadItemDescriptor(file.c_str(), Store()->GetGalleryStorageFolder().c_str(), &read));
    EXPECT_EQ(read->GetFolders(), (YSAStringSet{L"\\Abstimmungen\\Quiz", L"\\Galerie\\Animals"}));
    // The whole store comes back under the German names.
    m_store->Load();
    EXPECT_TRUE(Store()->FolderExists(L"\\Galerie\\Animals"));
    EXPECT_TRUE(Store()->FolderExists(L"\\Abstimmungen\\Quiz"));
    YSAGalleryItemList quiz;
    Store()->GetItems(L"\\Abstimmungen\\Quiz", quiz, false, false, false);
    // Has to stop the test on a wrong count, since the next line reads quiz[0].
    ASSERT_EQ(quiz.size(), 1u);
    EXPECT_EQ(quiz[0]->GetName(), L"Question");
}

// Each row is written to the same case.xml and loaded. A refused row must leave the item pointer
// null, an accepted one must give the folder and attributes of its row.
TEST_F(GalleryDescriptorTest, DescriptorsFromOutsideAreReadOnlyWhenTheyDescribeAnItemSafely)
{
    // Upper and lower case digits are mixed on purpose: both are accepted, and the text given back
    // is in lower case.
    const std::string signature = "0123456789abcdef0123456789ABCDEF";
    // Puts the pieces together without escaping, so the attributes and folders given must already
    // be valid XML.
    auto image = [&](const std::string& attributes, const std::string& folders) {
        return "<GALLERY VERSION=\"3,00,0,0\"><IMAGE " + attributes + "><FOLDERS>" + folders +
               "</FOLDERS><KEYWORDS><KEYWORD><![CDATA[tabby]]></KEYWORD></KEYWORDS></IMAGE></GALLERY>";
    };
    const std::string good =
        "SIGNATURE=\"" + signature + "\" NAME=\"Cat\" FILE_NAME=\"cat.ink\" PREVIEW_FILE_NAME=\"cat.png\"";
    const std::string pets = "<FOLDER><![CDATA[[GALLERY]\\Pets]]></FOLDER>";
    const struct
    {
        const char* label;
        std::string text;
        bool valid;
        // A valid row has to set this: the loop builds a string set from it, which a null pointer
        // would not allow. Refused rows leave it null and skip that part.
        const wchar_t* folder = nullptr;
        uint32_t attributes = 0;
    } cases[] = {
        {"valid", image(good + " ATTRIBUTES=\"0x00000010\"", pets), true, L"\\Gallery\\Pets", 0x10},
        {"attributes without 0x", image(good + " ATTRIBUTES=\"10\"", pets), true, L"\\Gallery\\Pets", 0},
        {"vote placeholder", image(good, "<FOLDER><![CDATA[[VOTE]\\Quiz]]></FOLDER>"), true, L"\\Votes\\Quiz", 0},
        {"no placeholder", image(good, "<FOLDER><![CDATA[\\Elsewhere\\X]]></FOLDER>"), true, L"\\Elsewhere\\X", 0},
        {"text node", image(good, "<FOLDER>[MARKUPS]\\Mine</FOLDER>"), true, L"\\Markups\\Mine", 0},
        {"empty folder passed over", image(good, "<FOLDER/>" + pets), true, L"\\Gallery\\Pets", 0},
        {"31 digits", image("SIGNATURE=\"" + signature.substr(1) + "\" NAME=\"Cat\" FILE_NAME=\"cat.ink\"", pets),
         false},
        {"33 digits", image("SIGNATURE=\"" + signature + "0\" NAME=\"Cat\" FILE_NAME=\"cat.ink\"", pets), false},
        {"not hex", image("SIGNATURE=\"0123456789abcdef0123456789abcdeg\" NAME=\"Cat\" FILE_NAME=\"cat.ink\"", pets),
         false},
        {"no signature", image("NAME=\"Cat\" FILE_NAME=\"cat.ink\"", pets), false},
        {"no name", image("SIGNATURE=\"" + signature + "\" FILE_NAME=\"cat.ink\"", pets), false},
        {"no file", image("SIGNATURE=\"" + signature + "\" NAME=\"Cat\"", pets), false},
        {"no folder", image(good, ""), false},
        {"file outside", image("SIGNATURE=\"" + signature + "\" NAME=\"Cat\" FILE_NAME=\"../victim\"", pets), false},
        {"preview outside",
         image("SIGNATURE=\"" + signature + "\" NAME=\"Cat\" FILE_NAME=\"cat.ink\" PREVIEW_FILE_NAME=\"/etc/passwd\"",
               pets),
         false},
        {"unknown type", "<GALLERY><PICTURE NAME=\"Cat\"/></GALLERY>", false},
        {"no type element", "<GALLERY VERSION=\"3,00,0,0\"/>", false},
        {"not XML", "this is no descriptor <", false},
        {"empty file", "", false},
        {"gallery top", "<GALLERY><FOLDER><FOLDERS><FOLDER>[GALLERY]</FOLDER></FOLDERS></FOLDER></GALLERY>", false},
        {"vote top", "<GALLERY><FOLDER><FOLDERS><FOLDER>[VOTE]</FOLDER></FOLDERS></FOLDER></GALLERY>", false},
        {"sub-folder",
         "<GALLERY><FOLDER ATTRIBUTES=\"0x00000003\" FILE_NAME=\"../victim\"><FOLDERS><FOLDER>[GALLERY]\\Sub</FOLDER>"
         "</FOLDERS></FOLDER></GALLERY>",
         true, L"\\Gallery\\Sub", 3},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.label);
        yoreltest::WriteFile(StorageFolder() + "/case.xml", entry.text);
        // Declared inside the loop so that it starts out null in each round and the null check of
        // a refused row means something.
        YDKPtr<YSAGalleryItem> item;
        ASSERT_EQ(LoadItemDescriptor(L"case.xml", Store()->GetGalleryStorageFolder().c_str(), &item), entry.valid);
        // Reading never moves or removes the file.
        EXPECT_TRUE(yoreltest::PathExists(StorageFolder() + "/case.xml"));
        if (!entry.valid)
        {
            EXPECT_TRUE(item.IsNull());
            continue;
        }
        EXPECT_EQ(item->GetFolders(), YSAStringSet{entry.folder});
        EXPECT_EQ(item->GetAttributes(), entry.attributes);
        // No row has a CATEGORY, and a missing one reads as -1, not as 0.
        EXPECT_EQ(item->GetCategory(), -1);
        if (item->IsFolder())
        {
            // The folder row names "../victim" as its file. For a folder the name is dropped and
            // the item accepted, while the image row with the same name is refused altogether.
            EXPECT_TRUE(item->GetContentFile().empty());
            EXPECT_EQ(item->GetDescriptorFile(), L"case.xml");
            continue;
        }
        EXPECT_EQ(item->GetSignatureText(), L"0123456789abcdef0123456789abcdef");
        EXPECT_EQ(item->GetKeywords(), YSAStringSet{L"tabby"});
        // The sort key is the name in lower case followed by the signature: "Cat" gives "cat" and
        // then the 32 digits.
        EXPECT_EQ(item->GetSortKey(), L"cat0123456789abcdef0123456789abcdef");
    }

    // Given a pack folder, every placeholder stands for it.
    YDKPtr<YOSXMLDocument> document;
    ASSERT_TRUE(g_oXMLFactory->CreateDocument(&document));
    ASSERT_TRUE(
        document->Parse(YDKFromUTF8(image(good, "<FOLDER><![CDATA[[VOTE]\\Quiz]]></FOLDER>" + pets).c_str()).c_str()));
    YDKPtr<YOSXMLElement> root;
    ASSERT_TRUE(document->GetDocumentElement(&root));
    YDKPtr<YOSXMLElement> element;
    element.Attach(YDKGetChildElement(root, L"IMAGE"));
    YDKPtr<YSAGalleryItem> packed;
    // Both [VOTE]\Quiz and [GALLERY]\Pets land under \Imports\Pack, although they name different
    // top folders.
    ASSERT_TRUE(CreateItemFromDescriptor(element, L"1.xml", nullptr, L"\\Imports\\Pack", &packed));
    EXPECT_EQ(packed->GetFolders(), (YSAStringSet{L"\\Imports\\Pack\\Pets", L"\\Imports\\Pack\\Quiz"}));
}

TEST_F(GalleryDescriptorTest, TheSignatureIsMD5OfTheContentAndTheTypeAsMd5sumSeesThem)
{
    const std::string folder = StorageFolder();
    // The first two rows share their content and differ in type. The lengths include nothing at
    // all, exactly 4096 bytes, and 4096 * 3 + 17 = 12305, which leaves a remainder, so that
    // reading in blocks is tried at its edges.
    const struct
    {
        int32_t type;
        std::string content;
    } cases[] = {
        {YSA_ITEM_IMAGE, "a picture"},
        {YSA_ITEM_LESSON, "a picture"},
        {YSA_ITEM_BACKGROUND, ""},
        {YSA_ITEM_GROUP_WORK, std::string(4096, 'x')},
        {YSA_ITEM_MARKUP, std::string(4096 * 3 + 17, 'y')},
    };
    std::vector<std::wstring> signatures;
    int number = 0;
    for (const auto& entry : cases)
    {
        YDKPtr<YSAGalleryItem> item;
        item.Attach(new YSAGalleryItem(entry.type, nullptr, nullptr, false, false));
        // The running number gives the items different names. The name is set before the content
        // path is asked for and the file written there.
        item->SetName(L"Signed " + std::to_wstring(number++));
        yoreltest::WriteFile(Narrow(item->GetContentPath()), entry.content);
        ASSERT_TRUE(item->ComputeSignature());
        // An independent calculation of the same digest: python3 writes the content and then the
        // type as four bytes, lowest first, so a type of 5 would add 05 00 00 00. md5sum prints
        // more after the digest, hence the cut to 32 characters.
        const std::string md5 =
            yoreltest::RunTool(std::string(GALLERY_PYTHON) +
                               " -c 'import struct,sys; sys.stdout.buffer.write(open(sys.argv[1],\"rb\").read()"
                               " + struct.pack(\"<i\", int(sys.argv[2])))' '" +
                               Narrow(item->GetContentPath()) + "' " + std::to_string(entry.type) + " | md5sum")
                .output;
        EXPECT_EQ(Narrow(item->GetSignatureText()), md5.substr(0, 32)) << entry.type;
        signatures.push_back(item->GetSignatureText());
    }
    // The type counts: the same bytes as a lesson are other content.
    EXPECT_NE(signatures[0], signatures[1]);

    // A content file that does not open signs nothing at all.
    YDKPtr<YSAGalleryItem> missing;
    // No content file is written for this name, so the computation has nothing to open and answers
    // false.
    missing.Attach(new YSAGalleryItem(YSA_ITEM_IMAGE, nullptr, nullptr, false, false));
    missing->SetName(L"Nowhere");
    EXPECT_FALSE(missing->ComputeSignature());
    EXPECT_EQ(missing->GetSignatureText(), L"d41d8cd98f00b204e9800998ecf8427e");

    YSA_ITEM_SIGNATURE parsed{};
    EXPECT_TRUE(YSAParseSignatureText(L"D41D8CD98F00B204E9800998ECF8427E", parsed));
    // Compared before the next calls, which pass the same variable again. Digits in upper case
    // must give the same bytes; 31 digits, 33 digits and a blank as the last character are
    // refused.
    EXPECT_TRUE(parsed == missing->GetSignature());
    EXPECT_FALSE(YSAParseSignatureText(L"d41d8cd98f00b204e9800998ecf8427", parsed));
    EXPECT_FALSE(YSAParseSignatureText(L"d41d8cd98f00b204e9800998ecf8427e0", parsed));
    EXPECT_FALSE(YSAParseSignatureText(L"d41d8cd98f00b204e9800998ecf8427 ", parsed));
}
} // namespace
