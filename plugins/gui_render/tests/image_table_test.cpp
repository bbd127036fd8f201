// Image tables of resource archives: archives written as fixtures into a
// temporary installation in place of the core's own, read through the
// module's factory and through the tables themselves.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include "GraphicsTestSupport.h"
#include "LogRingReader.h"
#include "YGSImageTableImpl.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::Pixel;

// A 1 x 1 opaque PNG made by gdk-pixbuf itself.
std::string PngOf(uint8_t red, uint8_t green, uint8_t blue)
{
    // Without an alpha channel the pixel is three bytes in red, green, blue order, and with a
    // single row the row stride never matters.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 1, 1);
    guchar* pixel = gdk_pixbuf_get_pixels(pixbuf);
    pixel[0] = red;
    pixel[1] = green;
    pixel[2] = blue;
    // gdk-pixbuf allocates this buffer and the caller frees it. PNG data holds zero bytes, so the
    // string below is built from the reported size and not from a terminator.
    gchar* bytes = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &bytes, &size, "png", nullptr, nullptr);
    std::string png(bytes, size);
    g_free(bytes);
    g_object_unref(pixbuf);
    return png;
}

// Pixels compare in blue, green, red, alpha order, the reverse of PngOf's arguments: PngOf(255, 0,
// 0) must come back as 0, 0, 255, 255.
const Pixel kRedPixel{0, 0, 255, 255};
const Pixel kGreenPixel{0, 255, 0, 255};
const Pixel kBluePixel{255, 0, 0, 255};
const Pixel kWhitePixel{255, 255, 255, 255};

// Every image here is one pixel whose colour tells which archive and which entry it was read from,
// so the tests need only compare colours.
class ImageTableTest : public yoreltest::GraphicsModuleTest
{
protected:
    void PrepareInstallation() override
    {
        const std::string resources = m_installation.ResourcesDir();
        ::unlink((resources + "/yos_oem.yrf").c_str());
        ::unlink((resources + "/yos_common.yrf").c_str());
        // Red appears only in the OEM archive and white only in the common one; green and blue
        // tell the two IMAGE_TWICE entries apart.
        const std::string red = PngOf(255, 0, 0), green = PngOf(0, 255, 0), blue = PngOf(0, 0, 255);
        // The files with odd names, blue.jpeg, pics.v2/blue.png and a.b.png, are really in the
        // archive and hold good PNG data. A failed lookup of them can therefore only come from the
        // rule for extensions, while missing.png is the one entry whose file is absent.
        yoreltest::WriteZip(
            resources + "/yos_oem.yrf",
            {{L"resource.xml",
              yoreltest::ResourceIndex("<IMAGETABLE>"
                                       "<IMAGE NAME=\"IMAGE_SHARED\" FILE=\"oem/red.png\"/>"
                                       "<IMAGE NAME=\"IMAGE_TWICE\" FILE=\"green.png\"/>"
                                       "<IMAGE NAME=\"IMAGE_TWICE\" FILE=\"blue.png\"/>"
                                       "<IMAGE NAME=\"IMAGE_FOLDER\" FILE=\"pics/blue.png\"/>"
                                       "<IMAGE NAME=\"IMAGE_FOUR\" FILE=\"blue.jpeg\"/>"
                                       "<IMAGE NAME=\"IMAGE_DOTTED_FOLDER\" FILE=\"pics.v2/blue.png\"/>"
                                       "<IMAGE NAME=\"IMAGE_EARLY_DOT\" FILE=\"a.b.png\"/>"
                                       "<IMAGE NAME=\"IMAGE_MISSING\" FILE=\"missing.png\"/>"
                                       "<IMAGE NAME=\"\" FILE=\"green.png\"/>"
                                       "<IMAGE NAME=\"IMAGE_NO_FILE\"/>"
                                       "<GROUP><IMAGE NAME=\"IMAGE_NESTED\" FILE=\"green.png\"/></GROUP>"
                                       "</IMAGETABLE>")},
             {L"oem/red.png", red},
             {L"green.png", green},
             {L"blue.png", blue},
             {L"pics/blue.png", blue},
             {L"blue.jpeg", blue},
             {L"pics.v2/blue.png", blue},
             {L"a.b.png", blue}});
        // IMAGE_SHARED is in both archives with different files, to show their order; IMAGE_COMMON
        // is only here, to show that the search goes on after the OEM archive.
        yoreltest::WriteZip(resources + "/yos_common.yrf",
                            {{L"resource.xml",
                              yoreltest::ResourceIndex("<IMAGETABLE>"
                                                       "<IMAGE NAME=\"IMAGE_SHARED\" FILE=\"common/white.png\"/>"
                                                       "<IMAGE NAME=\"IMAGE_COMMON\" FILE=\"white.png\"/>"
                                                       "</IMAGETABLE>")},
                             {L"common/white.png", PngOf(255, 255, 255)},
                             {L"white.png", PngOf(255, 255, 255)}});
        // An archive without an image table.
        yoreltest::WriteZip(resources + "/plain.yrf",
                            {{L"resource.xml", yoreltest::ResourceIndex("<STRINGTABLE/>")}});
    }

    // The first pixel of a named core image, or nothing.
    std::vector<Pixel> ResourcePixels(const wchar_t* name)
    {
        YDKPtr<YGSBitmapImage> image;
        if (!m_factory->GetResourceImage(name, &image))
        {
            // A failed lookup must leave the caller's pointer null, not merely return false.
            EXPECT_TRUE(image.IsNull());
            return {};
        }
        // Tests compare this with a vector of one pixel, which also checks that the image has no
        // more than that one.
        return Pixels(image);
    }
};

TEST_F(ImageTableTest, CoreImagesComeFromTheOemArchiveFirst)
{
    // White here would mean that the common archive was asked first.
    EXPECT_EQ(ResourcePixels(L"IMAGE_SHARED"), std::vector<Pixel>{kRedPixel});
    EXPECT_EQ(ResourcePixels(L"IMAGE_COMMON"), std::vector<Pixel>{kWhitePixel});
    // The first of two equal names wins; the second is logged.
    EXPECT_EQ(ResourcePixels(L"IMAGE_TWICE"), std::vector<Pixel>{kGreenPixel});
    // Read only after the lookup above, by which time the table has been parsed and the duplicate
    // noticed.
    const auto logged = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "ParseImages");
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Duplicate image IMAGE_TWICE"), logged.end())
        << ::testing::PrintToString(logged);
    EXPECT_EQ(ResourcePixels(L"IMAGE_FOLDER"), std::vector<Pixel>{kBluePixel});
    // The first three fail on the text after the first dot: "jpeg", "v2/blue.png" and "b.png" are
    // not three characters long. The others have no file in the archive, no FILE attribute, a
    // place inside GROUP instead of directly in the table, an empty name (though the index has
    // such an entry, with a good file), or no entry at all.
    for (const wchar_t* missing : {L"IMAGE_FOUR", L"IMAGE_DOTTED_FOLDER", L"IMAGE_EARLY_DOT", L"IMAGE_MISSING",
                                   L"IMAGE_NO_FILE", L"IMAGE_NESTED", L"", L"IMAGE_UNKNOWN"})
        EXPECT_TRUE(ResourcePixels(missing).empty()) << std::wstring(missing).size();
    YDKPtr<YGSBitmapImage> image;
    EXPECT_FALSE(m_factory->GetResourceImage(nullptr, &image));
    // The miss is logged for the whole search, not for each archive: IMAGE_COMMON is absent from
    // the OEM archive, yet leaves no message.
    const auto missing = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "GetResourceImage");
    EXPECT_NE(std::find(missing.begin(), missing.end(), "Image IMAGE_UNKNOWN not found"), missing.end());
    EXPECT_EQ(std::find(missing.begin(), missing.end(), "Image IMAGE_COMMON not found"), missing.end())
        << "found in the second archive";
}

TEST_F(ImageTableTest, ArchivesOpenedLaterHaveTheirTable)
{
    // This goes past the graphics factory to the table of a single archive, so IMAGE_SHARED comes
    // out white, where the search over both archives gave red.
    YDKPtr<YOSResourceFactory> resources = m_core->Get<YOSResourceFactory>();
    YDKPtr<YOSResource> archive;
    ASSERT_TRUE(resources->OpenResource(L"yos_common.yrf", L"resource.xml", &archive));
    YDKPtr<YOSResourceProperty> property;
    ASSERT_TRUE(archive->GetProperty(L"IMAGETABLE", &property));
    YDKPtr<YGSImageTable> table;
    ASSERT_TRUE(property.QueryInterface(table));
    yoreltest::ExpectInterfaceContract(table, {IID_YGSImageTable, IID_YOSResourceProperty});
    YDKPtr<YOSString> name;
    ASSERT_TRUE(table->GetPropertyName(&name));
    EXPECT_STREQ(name->GetBuffer(), L"IMAGETABLE");
    YDKPtr<YGSBitmapImage> image;
    ASSERT_TRUE(table->GetImage(L"IMAGE_SHARED", &image));
    EXPECT_EQ(Pixels(image), std::vector<Pixel>{kWhitePixel});
    // The table keeps its archive alive while anyone holds the table.
    archive.Release();
    property.Release();
    // IMAGE_COMMON was not asked for earlier in this test, so it shows that the table can still
    // serve a new name after the other two pointers are gone.
    ASSERT_TRUE(table->GetImage(L"IMAGE_COMMON", &image));
    EXPECT_EQ(Pixels(image), std::vector<Pixel>{kWhitePixel});

    YDKPtr<YOSResource> plain;
    ASSERT_TRUE(resources->OpenResource(L"plain.yrf", L"resource.xml", &plain));
    EXPECT_FALSE(plain->GetProperty(L"IMAGETABLE", &property));
}

TEST(ImageTableExtension, ExactlyThreeCharactersAfterTheFirstDot)
{
    // In "pics.v2/a.png" the first dot is the folder's, which leaves "v2/a.png" and so no
    // extension. "pics.abc" gives "abc", and ".png" shows that nothing need stand before the dot.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"a.png", L"png"},      {L"pics/a.bmp", L"bmp"}, {L"a.jpeg", L""},     {L"a.b.png", L""},
        {L"pics.v2/a.png", L""}, {L"png", L""},           {L"a.pn", L""},       {L".png", L"png"},
        {L"a.", L""},            {L"pics.abc", L"abc"}};
    for (const auto& c : cases)
        EXPECT_EQ(YGSImageTableImpl::GetExtension(c.first), c.second) << std::wstring(c.first).size();
}
} // namespace
