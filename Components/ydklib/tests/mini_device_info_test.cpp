// The short device package reader against packages in a temporary
// installation's devices folder, with and without a graphics factory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "FakeGraphicsFactory.h"
#include "TestInstallation.h"
#include "YDKMiniDeviceInfo.h"

namespace
{
// Writes small device packages as zip archives into the devices folder of a temporary installation
// and reads them back through YDKMiniDeviceInfo::Create. The fixture builds the XML from string
// pieces, packs it with optional image files and returns a null pointer when the read fails.
// Whether images are looked at depends on a graphics factory being registered at the core's root,
// so a test that wants icons calls UseGraphics before it reads.
constexpr uint32_t kProduct = 0x01050102;
// The eight signature bytes of a PNG file. They are enough for the fake graphics factory to yield
// a picture.
const std::string kPng("\x89PNG\r\n\x1a\n", 8);

class MiniDeviceInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_installation = std::make_unique<yoreltest::TestInstallation>();
        m_devices = m_installation->Dir() + "/devices";
        ASSERT_EQ(0, ::mkdir(m_devices.c_str(), 0755));
        m_core = std::make_unique<yoreltest::TestCore>();
    }
    // Goes backwards: the factory leaves the root while the core still exists, then the core ends,
    // and the folder goes last.
    void TearDown() override
    {
        if (m_graphics)
            m_core->Root()->UnregisterInterface(IID_YGSGraphicsFactory);
        m_core.reset();
        m_installation.reset();
    }

    void UseGraphics()
    {
        YDKPtr<ydktest::FakeGraphicsFactory> factory;
        factory.Attach(new ydktest::FakeGraphicsFactory());
        ASSERT_TRUE(m_core->Root()->RegisterInterface(IID_YGSGraphicsFactory, factory));
        // Set after the assertion, so TearDown unregisters the factory just when it was
        // registered.
        m_graphics = true;
    }
    void WritePackage(const std::string& deviceXml, yoreltest::ZipEntries more = {}, uint32_t product = kProduct)
    {
        char name[32];
        // The product id gives the file name: 0x01050102 becomes "/0x01050102.zip", with the slash
        // that m_devices lacks.
        std::snprintf(name, sizeof(name), "/0x%08X.zip", product);
        // The list was taken by value, so putting device.xml at its front does not change the
        // caller's entries.
        more.insert(more.begin(), {L"device.xml", deviceXml});
        yoreltest::WriteZip(m_devices + name, more);
    }
    static std::string Device(const std::string& attributes, const std::string& body = "")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DEVICE " + attributes + ">" + body + "</DEVICE>";
    }
    static std::string Images(const std::string& images)
    {
        return "<FORM><IMAGES>" + images + "</IMAGES></FORM>";
    }
    // The answer of Create is dropped, because a failed read shows as a null pointer.
    YDKPtr<YDKMiniDeviceInfo> Read(uint32_t product = kProduct)
    {
        YDKPtr<YDKMiniDeviceInfo> info;
        YDKMiniDeviceInfo::Create(m_core->Root(), product, &info);
        return info;
    }

    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    std::unique_ptr<yoreltest::TestCore> m_core;
    std::string m_devices;
    bool m_graphics = false;
};

// The text is read as hexadecimal with either prefix or none, and a missing leading zero does not
// matter. The archive name is the same in each round, so every package replaces the one before.
TEST_F(MiniDeviceInfoTest, ProductIdReadsTheSameWithOrWithoutPrefix)
{
    for (const char* text : {"0x01050102", "01050102", "0X1050102"})
    {
        WritePackage(Device("PRODUCTID=\"" + std::string(text) + "\" NAME=\"Wireless Pen\""));
        YDKPtr<YDKMiniDeviceInfo> info = Read();
        ASSERT_FALSE(info.IsNull()) << text;
        EXPECT_EQ(kProduct, info->GetProductId()) << text;
        EXPECT_STREQ(L"Wireless Pen", info->GetName());
    }
}

TEST_F(MiniDeviceInfoTest, PackageWithoutFormGivesNameAndIdButNoIcon)
{
    UseGraphics();
    WritePackage(Device("PRODUCTID=\"0x01050102\" NAME=\"Hub\""));
    YDKPtr<YDKMiniDeviceInfo> info = Read();
    ASSERT_FALSE(info.IsNull());
    EXPECT_STREQ(L"Hub", info->GetName());
    YDKPtr<YGSBitmapImage> icon;
    // No icon is an ordinary outcome: the read succeeds, and GetIcon answers false with a null
    // pointer.
    EXPECT_FALSE(info->GetIcon(&icon));
    EXPECT_TRUE(icon.IsNull());
    yoreltest::ExpectInterfaceContract(info, {});
}

// The front file is no picture and the side file is not in the archive. The read succeeds all the
// same, so images with other names than "icon" are not decoded.
TEST_F(MiniDeviceInfoTest, IconIsTakenAndOtherImagesDropped)
{
    UseGraphics();
    WritePackage(Device("PRODUCTID=\"0x01050102\" NAME=\"Pen\"",
                        Images("<IMAGE NAME=\"front\" FILE=\"front.png\"/><IMAGE NAME=\"icon\" FILE=\"icon.png\"/>"
                               "<IMAGE NAME=\"side\" FILE=\"missing.png\"/>")),
                 {{L"front.png", "not a picture"}, {L"icon.png", kPng}});
    YDKPtr<YDKMiniDeviceInfo> info = Read();
    ASSERT_FALSE(info.IsNull());
    YDKPtr<YGSBitmapImage> icon;
    EXPECT_TRUE(info->GetIcon(&icon));
    EXPECT_EQ(1u, icon->GetWidth());
}

TEST_F(MiniDeviceInfoTest, FaultsAmongTheImagesFailTheRead)
{
    UseGraphics();
    // Both pictures are good and stand in separate forms, so the failure comes from the second
    // icon in the package, not from its place or data.
    const std::string twoIcons = Images("<IMAGE NAME=\"icon\" FILE=\"a.png\"/>") +
                                 Images("<IMAGE NAME=\"icon\" FILE=\"b.png\"/>");
    const std::string badIcon = Images("<IMAGE NAME=\"icon\" FILE=\"c.png\"/>");
    const std::string noFile = Images("<IMAGE NAME=\"front\"/>");
    const std::string noName = Images("<IMAGE FILE=\"a.png\"/>");
    for (const std::string& body : {twoIcons, badIcon, noFile, noName})
    {
        // The archive holds the three files in every round, so no case fails merely because a file
        // is absent.
        WritePackage(Device("PRODUCTID=\"0x01050102\" NAME=\"Pen\"", body),
                     {{L"a.png", kPng}, {L"b.png", kPng}, {L"c.png", "GIF89a"}});
        EXPECT_TRUE(Read().IsNull()) << body;
    }
}

// The second image repeats the icon and has no file, either of which fails the read when a
// graphics factory is present. Here the images are not examined.
TEST_F(MiniDeviceInfoTest, WithoutGraphicsImagesAreSkipped)
{
    WritePackage(Device("PRODUCTID=\"0x01050102\" NAME=\"Pen\"",
                        Images("<IMAGE NAME=\"icon\" FILE=\"a.png\"/><IMAGE NAME=\"icon\"/>")),
                 {{L"a.png", kPng}});
    YDKPtr<YDKMiniDeviceInfo> info = Read();
    ASSERT_FALSE(info.IsNull());
    YDKPtr<YGSBitmapImage> icon;
    EXPECT_FALSE(info->GetIcon(&icon));
}

TEST_F(MiniDeviceInfoTest, PackagesThatAreNoDevicePackagesFail)
{
    EXPECT_TRUE(Read().IsNull()); // no package at all
    const std::string cases[] = {
        Device("NAME=\"Pen\""),
        Device("PRODUCTID=\"0x01050102\""),
        "<?xml version=\"1.0\"?><PANEL PRODUCTID=\"0x01050102\" NAME=\"Pen\"/>",
        "<DEVICE PRODUCTID=\"0x01050102\" NAME=\"Pen\">",
    };
    // In order: no product id, no name, a root element other than DEVICE, and an element that is
    // not closed.
    for (const std::string& xml : cases)
    {
        WritePackage(xml);
        EXPECT_TRUE(Read().IsNull()) << xml;
    }
    // A readable archive under the right name, but without the entry device.xml.
    yoreltest::WriteZip(m_devices + "/0x01050102.zip", {{L"other.xml", Device("PRODUCTID=\"1\" NAME=\"x\"")}});
    EXPECT_TRUE(Read().IsNull());
    yoreltest::WriteFile(m_devices + "/0x01050102.zip", "not a zip archive");
    EXPECT_TRUE(Read().IsNull());
    // Without a core's services nothing can be read.
    YDKPtr<YDKMiniDeviceInfo> info;
    EXPECT_FALSE(YDKMiniDeviceInfo::Create(nullptr, kProduct, &info));
    EXPECT_TRUE(info.IsNull());
}
} // namespace
