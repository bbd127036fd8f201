// Control-panel packages as the reader takes them: which manifests make a
// package and which refuse it, what the values read as, and packages that
// are not packages at all.
#include "PanelTestSupport.h"

namespace
{
using hotzonestest::Command;
using hotzonestest::Manifest;
using hotzonestest::Panel;
using hotzonestest::Png;
using hotzonestest::Region;

// Each test writes a small zip into its own folder, opens it with the parser and looks at the
// result. Read wraps a manifest in a package whose pictures are good, so a refusal there comes
// from the manifest, while Open takes any path for archives that are broken in other ways. One
// table covers which manifests pass, one manifest covers how values read, and the last test covers
// the archives themselves. The module must be started before a package with pictures is opened.
class ControlPanelPackages : public hotzonestest::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // The module binds the graphics service the pictures load through.
        StartModule();
    }
    // The package of the entries (a picture beside the manifest), read.
    YDKPtr<YCSControlPanelParser> Read(const std::string& manifest)
    {
        // Both pictures are there under the names kImages uses. Each call writes the same file
        // name, so one manifest is on disk at a time.
        return Open(Write("read.zip", {{"manifest.xml", manifest}, {"icon.png", Png()}, {"display.png", Png()}}));
    }
    static YDKPtr<YCSControlPanelParser> Open(const std::string& path)
    {
        YDKPtr<YCSControlPanelParser> parser;
        const YOSBOOL opened = YCSControlPanelParser::Open(yoreltest::Wide(path).c_str(), &parser);
        // The result and the pointer must agree: success gives a parser and failure leaves it
        // null. The tests rely on this and ask only IsNull.
        EXPECT_EQ(opened != 0, !parser.IsNull());
        return parser;
    }
};

const std::string kImages = "<IMAGES ICON=\"icon.png\" DISPLAY=\"display.png\"/>";
const std::string kForm = "<FORM SHAPE=\"RECT\" TOPLEFT=\"0,0\" BOTTOMRIGHT=\"100,50\"/>";
const std::string kFixed = "<FIXED><BOARD PRODUCTID=\"0x9\" TOPLEFT=\"800,400\" BOTTOMRIGHT=\"1000,500\"/></FIXED>";
// A lacks BOTTOMRIGHT and B is complete. The two are used in both orders, because the outcome
// depends on which comes last.
const std::string kFixedA = "<A PRODUCTID=\"0x9\" TOPLEFT=\"1,1\"/>";
const std::string kFixedB = "<B PRODUCTID=\"0x9\" TOPLEFT=\"2,2\" BOTTOMRIGHT=\"3,3\"/>";
const std::string kPen = Region("pen", "0,0", "50,50", "<ACTION>" + Command("YOM_CHANGE_TOOL", "TOOL=\"PEN\"") +
                                                           "</ACTION>");
// The shape and both corners are good, so only the missing NAME can count against this region.
const std::string kNoName = "<REGION SHAPE=\"RECT\" TOPLEFT=\"0,0\" BOTTOMRIGHT=\"9,9\"/>";
// Named and complete, so only its shape sets it apart from a region that is taken.
const std::string kEllipse = "<REGION SHAPE=\"ELLIPSE\" TOPLEFT=\"0,0\" BOTTOMRIGHT=\"9,9\" NAME=\"round\"/>";

// One manifest and what reading it must give. The counts and the form are compared only when the
// package is valid; in a refused row they are never looked at.
struct ManifestCase
{
    const char* what;
    std::string manifest;
    bool valid;
    size_t regions;
    size_t fixed;
    bool form;
};

TEST_F(ControlPanelPackages, EachRuleOfTheManifestDecidesOnlyItsOwnPackage)
{
    const std::string attributes = "NAME=\"Board buttons\" SYSNAME=\"buttons\"";
    // Within FIXED and REGIONS the last child decides: A then B is a package with one location, B
    // then A is refused. The children of the panel differ, since a bad IMAGES refuses the package
    // even when a good FORM and FIXED follow. A FORM that is no rectangle is passed over and
    // leaves the form null, but a rectangle without a corner refuses.
    const std::vector<ManifestCase> cases = {
        {"complete", Panel("a", kImages + kForm + kFixed + "<REGIONS>" + kPen + "</REGIONS>"), true, 1, 1, true},
        {"no children", Panel("a", ""), true, 0, 0, false},
        {"no STYLE, every child well formed", Manifest(attributes, kImages + kForm + kFixed), false, 0, 0, false},
        {"no NAME", Manifest("SYSNAME=\"a\" STYLE=\"1\"", ""), false, 0, 0, false},
        {"no SYSNAME", Manifest("NAME=\"a\" STYLE=\"1\"", ""), false, 0, 0, false},
        {"another document element", "<PANEL NAME=\"a\" SYSNAME=\"a\" STYLE=\"1\"/>", false, 0, 0, false},
        {"not XML", "<CPANEL NAME=\"a\" SYSNAME=\"a\" STYLE=\"1\">", false, 0, 0, false},
        {"FORM of an ellipse", Panel("a", "<FORM SHAPE=\"ELLIPSE\" TOPLEFT=\"0,0\" BOTTOMRIGHT=\"9,9\"/>"), true, 0, 0,
         false},
        {"FORM without SHAPE", Panel("a", "<FORM TOPLEFT=\"0,0\" BOTTOMRIGHT=\"9,9\"/>"), true, 0, 0, false},
        {"FORM without BOTTOMRIGHT", Panel("a", "<FORM SHAPE=\"RECT\" TOPLEFT=\"0,0\"/>"), false, 0, 0, false},
        {"FIXED A without a corner, then B", Panel("a", "<FIXED>" + kFixedA + kFixedB + "</FIXED>"), true, 0, 1,
         false},
        {"FIXED B, then A without a corner", Panel("a", "<FIXED>" + kFixedB + kFixedA + "</FIXED>"), false, 0, 0,
         false},
        {"FIXED without children", Panel("a", "<FIXED/>"), true, 0, 0, false},
        {"region without NAME, then one", Panel("a", "<REGIONS>" + kNoName + kPen + "</REGIONS>"), true, 1, 0, false},
        {"region, then one without NAME", Panel("a", "<REGIONS>" + kPen + kNoName + "</REGIONS>"), false, 0, 0,
         false},
        {"ellipse region, then one", Panel("a", "<REGIONS>" + kEllipse + kPen + "</REGIONS>"), true, 1, 0, false},
        {"region, then an ellipse", Panel("a", "<REGIONS>" + kPen + kEllipse + "</REGIONS>"), false, 0, 0, false},
        {"IMAGES naming no entry of the zip", Panel("a", "<IMAGES ICON=\"gone.png\" DISPLAY=\"gone.png\"/>"), true, 0,
         0, false},
        {"IMAGES without ICON", Panel("a", "<IMAGES DISPLAY=\"display.png\"/>"), false, 0, 0, false},
        {"IMAGES without DISPLAY", Panel("a", "<IMAGES ICON=\"icon.png\"/>"), true, 0, 0, false},
        {"invalid IMAGES, then good children", Panel("a", "<IMAGES/>" + kForm + kFixed), false, 0, 0, false},
        {"unknown children", Panel("a", "<NOTES>any</NOTES><!-- a comment -->text" + kForm), true, 0, 0, true},
        {"a library path", Panel("a", "<REGIONS HANDLER=\"../evil.so\">" + kPen + "</REGIONS>"), false, 0, 0, false},
        {"a hidden library", Panel("a", "<REGIONS HANDLER=\".evil.so\">" + kPen + "</REGIONS>"), false, 0, 0, false},
    };
    for (const ManifestCase& entry : cases)
    {
        YDKPtr<YCSControlPanelParser> parser = Read(entry.manifest);
        // A wrong verdict ends the test here, because the checks below need a parser exactly when
        // the row is valid. Wrong counts are only recorded, and the loop goes on to the next row.
        ASSERT_EQ(!parser.IsNull(), entry.valid) << entry.what;
        if (parser.IsNull())
            continue;
        EXPECT_EQ(parser->GetRegions().size(), entry.regions) << entry.what;
        EXPECT_EQ(parser->GetFixedLocations().size(), entry.fixed) << entry.what;
        EXPECT_EQ(parser->GetForm() != nullptr, entry.form) << entry.what;
    }
}

TEST_F(ControlPanelPackages, ValuesReadAsTheManifestWritesThem)
{
    // The children of FIXED may have any element name, and each one tries another way of writing a
    // number: a missing second number, blanks, a letter in place of a number, and product ids that
    // are bare, not hexadecimal, absent or too long.
    const std::string manifest = Manifest(
        "NAME=\"Board buttons\" SYSNAME=\"buttons\" STYLE=\"0x1F\"",
        kImages + kForm + "<FORM SHAPE=\"RECT\" TOPLEFT=\"10,20\" BOTTOMRIGHT=\"110,70\"/>" +
            "<FIXED><A PRODUCTID=\"0x1A\" TOPLEFT=\"7\" BOTTOMRIGHT=\"8,9\"/><B PRODUCTID=\"1A\" TOPLEFT=\" 1.5, 2.5\" "
            "BOTTOMRIGHT=\"3,x\"/><C PRODUCTID=\"zz\" TOPLEFT=\"0,0\" BOTTOMRIGHT=\"1,1\"/><D TOPLEFT=\"0,0\" "
            "BOTTOMRIGHT=\"1,1\"/><E PRODUCTID=\"123456789\" TOPLEFT=\"0,0\" BOTTOMRIGHT=\"1,1\"/></FIXED>" +
            "<REGIONS HANDLER=\"buttons.so\">" + kPen + Region("plain", "60,0", "100,50") + "</REGIONS>");
    YDKPtr<YCSControlPanelParser> parser = Read(manifest);
    ASSERT_FALSE(parser.IsNull());
    EXPECT_EQ(parser->GetName(), L"Board buttons");
    EXPECT_EQ(parser->GetSysName(), L"buttons");
    EXPECT_EQ(parser->GetStyle(), 0x1Fu);
    // The second FORM replaces the first.
    ASSERT_NE(parser->GetForm(), nullptr);
    const YOSRECT form = parser->GetForm()->GetBounds();
    EXPECT_EQ(std::vector<float>({form.left, form.top, form.right, form.bottom}),
              std::vector<float>({10, 20, 110, 70}));

    const std::vector<YCS_CONTROL_PANEL_DEVICE_INFO>& fixed = parser->GetFixedLocations();
    // Entries whose product id cannot be read stay in the list with the id 0. The count must hold
    // before the loop, which uses the same index for the expected values.
    ASSERT_EQ(fixed.size(), 5u);
    struct Expected
    {
        uint32_t productId;
        float left, top, right, bottom;
    };
    // Product ids are hexadecimal with or without the prefix, so 0x1A and 1A are both 26. In "3,x"
    // the second number reads as 0. The nine digits of 123456789 do not fit 32 bits and give the
    // largest value instead of a cut-off one.
    const Expected expected[] = {{0x1A, 7, 0, 8, 9},   // one number: y is 0
                                 {0x1A, 1.5f, 2.5f, 3, 0},
                                 {0, 0, 0, 1, 1},      // no hexadecimal digits
                                 {0, 0, 0, 1, 1},      // no PRODUCTID
                                 {0xFFFFFFFFu, 0, 0, 1, 1}};
    for (size_t i = 0; i < fixed.size(); ++i)
    {
        EXPECT_EQ(fixed[i].reserved[0] | fixed[i].reserved[1], 0u) << i;
        EXPECT_EQ(fixed[i].productId, expected[i].productId) << i;
        // Comparing the four floats exactly is sound here, as whole numbers of this size, 1.5 and
        // 2.5 have exact float values.
        EXPECT_EQ(std::vector<float>({fixed[i].left, fixed[i].top, fixed[i].right, fixed[i].bottom}),
                  std::vector<float>({expected[i].left, expected[i].top, expected[i].right, expected[i].bottom}))
            << i;
    }

    ASSERT_EQ(parser->GetRegions().size(), 2u);
    const YCS_CONTROL_REGION_PARSER& pen = parser->GetRegions()[0];
    EXPECT_EQ(pen.name, L"pen");
    ASSERT_FALSE(pen.action.IsNull()) << "the last element child is the action";
    YDKPtr<YOSString> tag;
    pen.action->GetTagName(&tag);
    EXPECT_STREQ(tag->GetBuffer(), L"ACTION");
    // This region is written without an action. It is still a region, so code that uses an action
    // has to check for null first.
    EXPECT_TRUE(parser->GetRegions()[1].action.IsNull());
    // The manifest gives a bare file name, and the parser joins it to the folder that holds the
    // package.
    EXPECT_EQ(parser->GetHandlerPath(), yoreltest::Wide(m_folder + "/buttons.so"));

    for (YOSObject* picture : {parser->GetIconImage(), parser->GetDisplayImage()})
    {
        YDKPtr<YGSBitmapImage> image;
        // The pictures come as plain objects and are asked for the bitmap interface. Both
        // conditions must hold before the width is read through the pointer.
        ASSERT_TRUE(picture != nullptr && picture->QueryInterface(IID_YGSBitmapImage, image.Receive()));
        EXPECT_EQ(image->GetWidth(), 2u);
    }
    yoreltest::ExpectInterfaceContract(parser, {});
}

// What is no package is refused, and a picture that does not decode refuses
// the package it is in.
TEST_F(ControlPanelPackages, ArchivesThatAreNoPackagesAreRefused)
{
    // Names both pictures, so a package with this manifest loads them. Used under another entry
    // name below, the same text shows that only manifest.xml counts.
    const std::string good = Panel("a", kImages);
    // The bytes start with the signature of a zip entry, so looking at the first four bytes is not
    // enough to refuse this file.
    yoreltest::WriteFile(m_folder + "/garbage.zip", "PK\x03\x04 not really a zip");
    EXPECT_TRUE(Open(m_folder + "/garbage.zip").IsNull());
    EXPECT_TRUE(Open(m_folder + "/missing.zip").IsNull());
    EXPECT_TRUE(Open(Write("nomanifest.zip", {{"other.xml", good}})).IsNull());
    // One picture is spoilt at a time while the other stays good, so each is shown to refuse the
    // package alone. A picture that is not in the zip at all does not refuse it, as the table
    // above has it.
    EXPECT_TRUE(
        Open(Write("badicon.zip", {{"manifest.xml", good}, {"icon.png", "not a picture"}, {"display.png", Png()}}))
            .IsNull());
    EXPECT_TRUE(
        Open(Write("baddisplay.zip", {{"manifest.xml", good}, {"icon.png", Png()}, {"display.png", "no picture"}}))
            .IsNull());
    // The manifest and the entry spell the name alike, so only the capital extension is tried.
    // DISPLAY is left out, which is allowed and leaves that picture null.
    YDKPtr<YCSControlPanelParser> upper =
        Open(Write("upper.zip", {{"manifest.xml", Panel("a", "<IMAGES ICON=\"ICON.PNG\"/>")}, {"ICON.PNG", Png()}}));
    ASSERT_FALSE(upper.IsNull());
    EXPECT_NE(upper->GetIconImage(), nullptr) << "the extension in any letter case";
    EXPECT_EQ(upper->GetDisplayImage(), nullptr);
}
} // namespace
