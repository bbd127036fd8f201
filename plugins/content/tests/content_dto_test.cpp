// The transfer objects and records of content packs: where an asset's data
// file lies, what a reset keeps, ownership of nested groups, the interface
// contract.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "YDKObject.h"
#include "YorelTestSupport.h"

using contenttest::Narrow;
using YICContentPackDTO::YICAssetDataDTO;
using YICContentPackDTO::YICAssetTagDTO;
using YICContentPackDTO::YICEAVDTO;
using YICContentPackDTO::YICFactDTO;

namespace
{
// Exercises the content transfer objects and the nested group record in memory, without reading or
// writing a content pack. Each test fills an object, calls the operation under test and checks the
// fields that remain. Three contracts are covered: the data location derived from a signature,
// what Reset clears against what it keeps allocated, and reference counting with interface lookup.
// Objects made with new go into a YDKPtr through Attach, which takes over their first reference,
// so they are freed when the pointer leaves scope.
class ContentTransferObjects : public contenttest::ContentDatabaseTest
{
};

struct DataLocationCase
{
    const wchar_t* signature;
    bool built;
    const char* folder;
    const char* file;
};

// For the ten-character signature the last four characters, D4E5, become the two folder levels D4/
// and E5/, and the whole signature plus .ink is the file name. Eight characters is the shortest
// signature accepted here; seven is refused.
const DataLocationCase kDataLocations[] = {
    {L"A1B2C3D4E5", true, "D4/E5/", "A1B2C3D4E5.ink"},
    {L"ABCDEFGH", true, "EF/GH/", "ABCDEFGH.ink"},
    {L"ABCDEFG", false, "", ""},
    {L"", false, "", ""},
};
} // namespace

TEST_F(ContentTransferObjects, DataLocationComesFromTheSignatureEnd)
{
    for (const DataLocationCase& c : kDataLocations)
    {
        // A new object for each row, so a refused signature is checked against empty fields and
        // not against the location of the row before.
        YDKPtr<YICAssetDataDTO> asset;
        asset.Attach(new YICAssetDataDTO());
        asset->Signature = c.signature;
        EXPECT_EQ(asset->BuildDataLocation(), c.built) << Narrow(c.signature);
        EXPECT_EQ(Narrow(asset->DataFolder), c.folder) << Narrow(c.signature);
        EXPECT_EQ(Narrow(asset->DataFile), c.file) << Narrow(c.signature);
    }
    // A short signature leaves an earlier location as it was.
    YDKPtr<YICAssetDataDTO> asset;
    asset.Attach(new YICAssetDataDTO());
    asset->Signature = L"A1B2C3D4E5";
    ASSERT_TRUE(asset->BuildDataLocation());
    asset->Signature = L"SHORT";
    EXPECT_FALSE(asset->BuildDataLocation());
    EXPECT_EQ(Narrow(asset->DataFolder), "D4/E5/");
    EXPECT_EQ(Narrow(asset->DataFile), "A1B2C3D4E5.ink");
}

TEST_F(ContentTransferObjects, AssetResetKeepsItsThumbnailAndTagObjectsEmptied)
{
    YDKPtr<YICAssetDataDTO> asset;
    asset.Attach(new YICAssetDataDTO());
    EXPECT_EQ(Narrow(asset->Owner), "YOREL");
    asset->ID = 7;
    asset->Signature = L"A1B2C3D4E5";
    asset->Owner = L"Someone";
    asset->AccessControl = YICContentPackDTO::YIC_ACCESS_WRITABLE;
    asset->IsDefault = 1;
    asset->Type.NamePrimary = L"OBJECT";
    asset->Type.IDPrimary = 1;
    // The data starts with three bytes, so a size of 0 after the reset shows that the content was
    // dropped.
    ASSERT_TRUE(g_oObjectFactory->CreateData("png", 3, 0, &asset->Thumbnail));
    ASSERT_TRUE(g_oObjectFactory->CreateArray(&asset->Tags));
    YDKPtr<YICAssetTagDTO> tag;
    tag.Attach(new YICAssetTagDTO());
    asset->Tags->Add(tag);
    // These plain pointers hold no reference. They record which objects the asset had, to tell a
    // kept object from a new one, and stay valid only because Reset keeps both.
    YOSData* thumbnail = asset->Thumbnail;
    YOSArray* tags = asset->Tags;

    asset->Reset();
    EXPECT_EQ(asset->ID, 0);
    EXPECT_TRUE(asset->Signature.IsEmpty());
    // The owner goes back to its initial value, not to an empty string.
    EXPECT_EQ(Narrow(asset->Owner), "YOREL");
    EXPECT_EQ(asset->AccessControl, 0);
    EXPECT_EQ(asset->IsDefault, 0);
    EXPECT_TRUE(asset->Type.NamePrimary.IsEmpty());
    EXPECT_EQ(asset->Type.IDPrimary, 0);
    EXPECT_EQ(asset->Thumbnail.Get(), thumbnail);
    EXPECT_EQ(thumbnail->GetSize(), 0u);
    EXPECT_EQ(asset->Tags.Get(), tags);
    EXPECT_EQ(tags->GetCount(), 0u);
    // The array let go of the tag.
    EXPECT_EQ(tag->Retain(), 2);
    // Undoes the Retain of the check above, leaving one reference for the YDKPtr to give up.
    tag->Release();
}

TEST_F(ContentTransferObjects, FactResetClearsItsEmbeddedObjects)
{
    YICFactDTO fact;
    fact.ID = 3;
    fact.AgeMax = 9;
    fact.Subject = L"Animals";
    fact.Negate = 1;
    fact.Entity.ID = 4;
    fact.Attribute.Name = L"colour";
    fact.Value.Name = L"red";
    fact.Reset();
    // Before the reset this sum is 3 + 9 + 1 + 4 = 17.
    EXPECT_EQ(fact.ID + fact.AgeMax + fact.Negate + fact.Entity.ID, 0);
    EXPECT_TRUE(fact.Subject.IsEmpty());
    EXPECT_TRUE(fact.Attribute.Name.IsEmpty());
    EXPECT_TRUE(fact.Value.Name.IsEmpty());
}

TEST_F(ContentTransferObjects, GroupRecordsOwnTheirChildrenAtEveryLevel)
{
    // Three levels below the top; AddressSanitizer reports any that leaks.
    YICAssetGroupRecord top;
    top.Name = L"top";
    // Two children with two grandchildren each and one leaf per grandchild give 2 * 2 * 1 = 4
    // leaves, each holding one signature.
    top.Groups.resize(2);
    for (YICAssetGroupRecord& child : top.Groups)
    {
        child.Groups.resize(2);
        for (YICAssetGroupRecord& grandchild : child.Groups)
        {
            grandchild.Groups.resize(1);
            grandchild.Groups[0].Name = L"leaf";
            grandchild.Groups[0].Reset();
            // The list must exist after a Reset, since AddTail below is called through it.
            ASSERT_FALSE(grandchild.Groups[0].Assets.IsNull());
            YDKPtr<YDKObject<YDKString>> signature;
            signature.Attach(new YDKObject<YDKString>(YDKString(L"A1B2C3D4E5")));
            grandchild.Groups[0].Assets->AddTail(signature);
        }
    }
    ASSERT_TRUE(g_oObjectFactory->CreateArray(&top.Tags));
    YDKPtr<YICAssetTagDTO> tag;
    tag.Attach(new YICAssetTagDTO());
    top.Tags->Add(tag);

    top.Reset();
    EXPECT_TRUE(top.Groups.empty());
    EXPECT_TRUE(top.Name.IsEmpty());
    ASSERT_FALSE(top.Assets.IsNull());
    EXPECT_EQ(top.Assets->GetCount(), 0u);
    EXPECT_EQ(top.Tags->GetCount(), 0u);

    {
        // No Reset is called on this tree, so its destructor alone has to free the nested levels.
        YICAssetGroupRecord nested;
        nested.Groups.resize(1);
        nested.Groups[0].Groups.resize(1);
        nested.Groups[0].Groups[0].Groups.resize(3);
    }
}

TEST_F(ContentTransferObjects, TransferObjectsAnswerOnlyTheBaseInterface)
{
    YDKPtr<YICAssetDataDTO> asset;
    asset.Attach(new YICAssetDataDTO());
    YDKPtr<YICAssetTagDTO> tag;
    tag.Attach(new YICAssetTagDTO());
    YDKPtr<YICEAVDTO> value;
    value.Attach(new YICEAVDTO());
    YDKPtr<YICFactDTO> fact;
    fact.Attach(new YICFactDTO());
    // The list holds plain pointers; the four YDKPtr variables above keep the objects alive during
    // the loop.
    for (YOSInterface* object : {static_cast<YOSInterface*>(asset), static_cast<YOSInterface*>(tag),
                                 static_cast<YOSInterface*>(value), static_cast<YOSInterface*>(fact)})
    {
        yoreltest::ExpectInterfaceContract(object, {IID_YOSInterface});
        // Starts as a non-null value, so the null check below proves that a refused query clears
        // the output pointer.
        void* other = reinterpret_cast<void*>(1);
        EXPECT_FALSE(object->QueryInterface(IID_YOSObject, &other));
        EXPECT_EQ(other, nullptr);
    }
}

TEST_F(ContentTransferObjects, ReleasingTheLastReferenceDestroysTheObject)
{
    // AddressSanitizer would report the object if the last Release kept it.
    YICEAVDTO* value = new YICEAVDTO();
    value->Name = L"kept until the last release";
    // A new object starts with one reference, so the counts run 2, 1, 0, and the pointer must not
    // be used after the last Release.
    EXPECT_EQ(value->Retain(), 2);
    EXPECT_EQ(value->Release(), 1);
    EXPECT_EQ(value->Release(), 0);
}
