// Device packages written with minizip into the installation's devices
// folder: what the reader accepts and refuses, and what it makes of an
// accepted package.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include "CaptureTestSupport.h"
#include "PackageFixtures.h"
#include "PluginHost.h"
#include "ygs/YGSGraphics.h"
#include "YCSDeviceParser.h"

namespace
{
using capturetest::CaptureTest;
using capturetest::PackageEntries;

const char* const kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// The tests store this root under product ids other than 2 as well, and the reader is expected to
// accept it: the PRODUCTID in the document need not match the id in the package's file name.
const char* const kRoot = "<DEVICE PRODUCTID=\"0x2\" STYLE=\"0x10002\" NAME=\"Capture bar\">";
const char* const kDescription = "<DESCRIPTION>A bar on the board</DESCRIPTION>";
// The bounds reach 10 units beyond the outline on each side, so a test can tell the two apart. The
// display picture lies in a subfolder and has an upper-case extension, which shows that the entry
// name and the type reach the loader as written.
const char* const kForm = "<FORM><SHAPE TYPE=\"RECT\"><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"1000,500\"/></SHAPE>"
                          "<BOUNDS><RECT TOPLEFT=\"-10,-10\" BOTTOMRIGHT=\"1010,510\"/></BOUNDS>"
                          "<IMAGES><IMAGE NAME=\"icon\" FILE=\"icon.png\"/>"
                          "<IMAGE NAME=\"display\" FILE=\"images/display.PNG\"/></IMAGES></FORM>";
// ALIGNMENT has no 0x prefix, yet 0x22 is expected of it. The TRANSFORM is a matrix given row by
// row, with the offsets 10 and 20 at the end of its first two rows. The CIRCLE must neither refuse
// the package nor disturb the choice of the default rectangle.
const char* const kStyles =
    "<MOUNTINGSTYLES><MOUNTINGSTYLE NAME=\"Wall\" ALIGNMENT=\"22\" TRANSFORM=\"1,0,10,0,1,20,0,0,1\""
    " MINIMUMSIZE=\"50,40\"><SURFACESHAPES><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"1200,900\"/>"
    "<RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"1600,1200\" DEFAULT=\"true\"/><CIRCLE/></SURFACESHAPES>"
    "</MOUNTINGSTYLE></MOUNTINGSTYLES>";
// PENID and STYLE appear both with and without 0x and must read the same. The pen alone has an
// ICON, so a complete package asks for three pictures: icon, display, pen.
const char* const kPens = "<PENS><PEN PENID=\"1\" STYLE=\"0x8\" ICON=\"pen.png\"/>"
                          "<ERASER PENID=\"0x2\" STYLE=\"8\" WIDTH=\"0.5\"/>"
                          "<STYLUS PENID=\"3\" STYLE=\"0x8\" WIDTH=\"0.02\" COLOR=\"0xFFFF0000\"/></PENS>";

// The end tag is fixed, so `root` can change the attributes of DEVICE but not its name. A document
// with another root element has to be put together by hand, as the THING case below does.
std::string Document(const std::string& body, const std::string& root = kRoot)
{
    return std::string(kHead) + root + body + "</DEVICE>";
}

std::string Complete()
{
    return Document(std::string(kDescription) + kForm + kStyles + kPens);
}

// Pictures "loaded" from their entries as data objects, so that the reading
// path runs without a graphics service. An entry holding "BROKEN" fails.
class FakePictures
{
public:
    // The loader keeps a pointer to this object, which must therefore outlive any reader still
    // loading through it.
    YCSImageLoader Loader()
    {
        return [this](YOSIO* entry, const wchar_t* type, YOSObject** out) {
            // At most 64 bytes of an entry are kept. The resize below cuts the buffer to what was
            // read, so "ICON" becomes exactly four bytes and compares equal without trailing
            // zeros.
            std::string bytes(64, '\0');
            uint32_t read = 0;
            entry->Read(&bytes[0], 1, static_cast<uint32_t>(bytes.size()), &read);
            bytes.resize(read);
            // Recorded before the check for a broken picture, so `types` lists the pictures asked
            // for, in order, including those that fail.
            types.push_back(type);
            if (bytes == "BROKEN")
                return false;
            // The reference made here is handed on through `out` and is not released in this
            // function.
            YOSData* data = nullptr;
            g_oObjectFactory->CreateData(bytes.data(), static_cast<uint32_t>(bytes.size()), 1, &data);
            *out = data;
            return true;
        };
    }
    std::vector<std::wstring> types;
};

std::string TextOf(YOSObject* object)
{
    YDKPtr<YOSData> data;
    if (object == nullptr || !object->QueryInterface(IID_YOSData, data.Receive()))
        return "<none>";
    return std::string(reinterpret_cast<const char*>(data->GetData()), data->GetSize());
}

// Tests write a package into the devices folder of the temporary installation and then load it by
// product id. GoogleTest makes a new fixture for each test, so neither the recorded picture types
// nor the fixture's strings carry over.
class Packages : public CaptureTest
{
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        m_devices = m_installation.Dir() + "/devices";
        ::mkdir(m_devices.c_str(), 0755);
    }
    void Write(uint32_t productId, const PackageEntries& entries)
    {
        // A fatal assertion in a helper ends the helper, not the test that called it: after a
        // failed write the test goes on and its later checks fail too.
        ASSERT_TRUE(capturetest::WritePackage(m_devices + "/" + capturetest::PackageName(productId), entries));
    }
    // The document with pictures for every picture entry it names.
    void WriteWithPictures(uint32_t productId, const std::string& document)
    {
        // broken.png is the entry FakePictures refuses. A document that names gone.png, on the
        // other hand, refers to a file that is left out on purpose.
        Write(productId, {{"device.xml", document},
                          {"icon.png", "ICON"},
                          {"images/display.PNG", "DISPLAY"},
                          {"pen.png", "PEN"},
                          {"broken.png", "BROKEN"}});
    }
    // Returns null for a refused package. Without pictures an empty loader is passed, which is
    // what YCSGetImageLoader gives while there is no graphics service. A `netId` other than 0
    // stands for a device behind a hub.
    std::unique_ptr<YCSDeviceParser> Read(uint32_t productId, uint32_t netId = 0, bool pictures = true)
    {
        return YCSDeviceParser::Load(productId, netId, pictures ? m_pictures.Loader() : YCSImageLoader());
    }
    // The array must not be null. The pointers keep the order of the array, which the tests rely
    // on when they pick a pen or style by index.
    static std::vector<YDKPtr<YOSInterface>> Items(YOSArray* array)
    {
        std::vector<YDKPtr<YOSInterface>> items;
        for (uint32_t i = 0; i < array->GetCount(); ++i)
        {
            YOSInterface* item = nullptr;
            array->GetAt(i, &item);
            items.emplace_back(item);
        }
        return items;
    }
    // The result is null when the item lacks the interface. Tests that are unsure of the kind
    // check IsNull first; the others dereference at once and so depend on the item being of that
    // kind.
    template <class T> static YDKPtr<T> As(YOSInterface* item)
    {
        YDKPtr<T> typed;
        item->QueryInterface(YOSIdOf<T>(), typed.Receive());
        return typed;
    }

    std::string m_devices;
    FakePictures m_pictures;
};

// Besides missing parts, the table fixes how failures in a list count: a failed style, pen or
// outline is forgiven when a complete one follows, but refuses the package when it comes last. The
// order of elements in these documents is therefore part of the case.
TEST_F(Packages, TheReaderAcceptsAndRefusesWholePackages)
{
    const std::string description = kDescription;
    const std::string style = "<MOUNTINGSTYLE NAME=\"W\" ALIGNMENT=\"0x11\" TRANSFORM=\"1,0,0,0,1,0,0,0,1\">"
                              "<SURFACESHAPES><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"10,10\"/></SURFACESHAPES>"
                              "</MOUNTINGSTYLE>";
    // These two also have no surface list, but that alone does not refuse a package: the style
    // "Marked" in a later test has none and is accepted. What fails here is the missing attribute.
    const std::string noAlignment = "<MOUNTINGSTYLE NAME=\"W\" TRANSFORM=\"1,0,0,0,1,0,0,0,1\"/>";
    const std::string noTransform = "<MOUNTINGSTYLE NAME=\"W\" ALIGNMENT=\"0x11\"/>";
    const std::string stylusWithoutColor = "<STYLUS PENID=\"7\" STYLE=\"0\" WIDTH=\"0.1\"/>";
    const std::string pen = "<PEN PENID=\"8\" STYLE=\"0\"/>";
    struct Case
    {
        const char* what;
        std::string document;
        bool pictures;
        bool accepted;
    };
    // Rows that differ just in `pictures` show that picture entries are judged only when there is
    // a loader: the same document is refused with one and accepted without.
    const Case cases[] = {
        {"a complete package", Complete(), true, true},
        {"only the root and a description", Document(description), true, true},
        {"not XML", "<DEVICE NAME=", true, false},
        {"another root", std::string(kHead) + "<THING PRODUCTID=\"2\" STYLE=\"0\" NAME=\"B\">" + description + "</THING>",
         true, false},
        {"a root without NAME", Document(description, "<DEVICE PRODUCTID=\"2\" STYLE=\"0\">"), true, false},
        {"a root without STYLE", Document(description, "<DEVICE PRODUCTID=\"2\" NAME=\"B\">"), true, false},
        {"a root without PRODUCTID", Document(description, "<DEVICE STYLE=\"0\" NAME=\"B\">"), true, false},
        {"an empty description", Document("<DESCRIPTION/>"), true, false},
        {"a description of blanks", Document("<DESCRIPTION>   </DESCRIPTION>"), true, false},
        {"an element before the description text", Document("<DESCRIPTION><B/>bold</DESCRIPTION>"), true, false},
        {"a failed style followed by a complete one",
         Document(description + "<MOUNTINGSTYLES>" + noAlignment + style + "</MOUNTINGSTYLES>"), true, true},
        {"a complete style followed by a failed one",
         Document(description + "<MOUNTINGSTYLES>" + style + noTransform + "</MOUNTINGSTYLES>"), true, false},
        {"a stylus without COLOR last", Document(description + "<PENS>" + pen + stylusWithoutColor + "</PENS>"),
         true, false},
        {"a stylus without COLOR before a pen",
         Document(description + "<PENS>" + stylusWithoutColor + pen + "</PENS>"), true, true},
        {"an eraser without WIDTH", Document(description + "<PENS><ERASER PENID=\"1\" STYLE=\"0\"/></PENS>"), true,
         false},
        {"a pen without STYLE", Document(description + "<PENS><PEN PENID=\"1\"/></PENS>"), true, false},
        {"a picture whose file is not in the package",
         Document(description + "<FORM><IMAGES><IMAGE NAME=\"icon\" FILE=\"gone.png\"/></IMAGES></FORM>"), true,
         true},
        {"a picture named neither icon nor display",
         Document(description + "<FORM><IMAGES><IMAGE NAME=\"logo\" FILE=\"icon.png\"/></IMAGES></FORM>"), true,
         false},
        {"the same without pictures",
         Document(description + "<FORM><IMAGES><IMAGE NAME=\"logo\" FILE=\"icon.png\"/></IMAGES></FORM>"), false,
         true},
        {"a picture without FILE", Document(description + "<FORM><IMAGES><IMAGE NAME=\"icon\"/></IMAGES></FORM>"),
         true, false},
        {"a second icon",
         Document(description + "<FORM><IMAGES><IMAGE NAME=\"icon\" FILE=\"icon.png\"/>"
                                "<IMAGE NAME=\"icon\" FILE=\"pen.png\"/></IMAGES></FORM>"),
         true, false},
        {"a picture that does not load",
         Document(description + "<FORM><IMAGES><IMAGE NAME=\"display\" FILE=\"broken.png\"/></IMAGES></FORM>"), true,
         false},
        {"a pen icon that is not in the package",
         Document(description + "<PENS><PEN PENID=\"1\" STYLE=\"0\" ICON=\"gone.png\"/></PENS>"), true, false},
        {"the same without pictures",
         Document(description + "<PENS><PEN PENID=\"1\" STYLE=\"0\" ICON=\"gone.png\"/></PENS>"), false, true},
        {"an outline that is no rectangle",
         Document(description + "<FORM><SHAPE TYPE=\"ELLIPSE\"/><SHAPE/></FORM>"), true, true},
        {"a rectangular outline without its RECT",
         Document(description + "<FORM><SHAPE TYPE=\"RECT\"><RECT TOPLEFT=\"0,0\"/></SHAPE></FORM>"), true, false},
        {"bounds without RECT", Document(description + "<FORM><BOUNDS><SHAPE/></BOUNDS></FORM>"), true, false},
        {"a failed outline followed by a good one",
         Document(description + "<FORM><SHAPE TYPE=\"RECT\"/><SHAPE TYPE=\"RECT\"><RECT TOPLEFT=\"0,0\" "
                                "BOTTOMRIGHT=\"1,1\"/></SHAPE></FORM>"),
         true, true},
    };
    // Raised before use, so the first case is stored as 0x101 and no case reads the package of
    // another. The ids 0x97 to 0x99 stay free for the checks after the loop.
    uint32_t productId = 0x100;
    for (const Case& c : cases)
    {
        WriteWithPictures(++productId, c.document);
        // An expectation rather than an assertion, so that one wrong row does not hide the rows
        // after it.
        EXPECT_EQ(Read(productId, 0, c.pictures) != nullptr, c.accepted) << c.what;
    }
    // No package, and a package without the document.
    EXPECT_EQ(Read(0x99), nullptr);
    // A complete document under another entry name does not count: the reader looks for
    // device.xml.
    Write(0x98, {{"other.xml", Complete()}});
    EXPECT_EQ(Read(0x98), nullptr);
    Write(0x97, {});
    EXPECT_EQ(Read(0x97), nullptr);
}

TEST_F(Packages, AnAcceptedPackageGivesItsParts)
{
    WriteWithPictures(2, Complete());
    std::unique_ptr<YCSDeviceParser> reader = Read(2);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetProductID(), 2u);
    EXPECT_EQ(reader->GetName(), L"Capture bar");
    EXPECT_EQ(reader->GetDescription(), L"A bar on the board");
    EXPECT_EQ(reader->GetStyle(), 0x10002u);
    ASSERT_NE(reader->GetShape(), nullptr);
    EXPECT_EQ(reader->GetShape()->GetBounds().right, 1000);
    ASSERT_NE(reader->GetBounds(), nullptr);
    EXPECT_EQ(reader->GetBounds()->GetBounds().left, -10);
    EXPECT_EQ(TextOf(reader->GetIcon()), "ICON");
    EXPECT_EQ(TextOf(reader->GetDisplayImage()), "DISPLAY");
    // The type is the extension of the entry name with its case kept. The order follows the
    // document: the two form pictures first, then the icon of the pen.
    EXPECT_EQ(m_pictures.types, (std::vector<std::wstring>{L"png", L"PNG", L"png"}));

    std::vector<YDKPtr<YOSInterface>> styles = Items(reader->GetMountingStyles());
    ASSERT_EQ(styles.size(), 1u);
    YDKPtr<YCSMountingStyle> style = As<YCSMountingStyle>(styles[0]);
    // "22" is read as hexadecimal; read as decimal it would be 0x16.
    EXPECT_EQ(style->GetAlignment(), 0x22u);
    YDKPtr<YOSTransform> transform;
    ASSERT_TRUE(style->GetTransform(&transform));
    YOSMATRIX matrix;
    transform->GetMatrix(matrix);
    // Of the nine numbers in the document the first six are expected here; the last row, 0,0,1, is
    // not among them.
    EXPECT_EQ(CaptureTest::Bytes(matrix), CaptureTest::Bytes(YOSMATRIX{1, 0, 10, 0, 1, 20}));
    // The offsets are added to the point: 5 + 10 = 15 and 7 + 20 = 27. Were the matrix read by
    // columns, the offsets would be lost.
    YOSPOINT point = {5, 7};
    transform->TransformPoint(point);
    EXPECT_EQ(point.x, 15);
    EXPECT_EQ(point.y, 27);
    YDKPtr<YOSShape> current;
    ASSERT_TRUE(style->GetShape(&current));
    EXPECT_EQ(current->GetBounds().right, 1600) << "the surface marked as default";
    EXPECT_EQ(style->GetMinimumSize().width, 50);
    // 1600 is the width of the default surface and also of the widest one, so this check does not
    // tell which of the two sets the maximum.
    EXPECT_EQ(style->GetMaximumSize().width, 1600);
    EXPECT_EQ(reader->GetDefaultStyle(), 0u);

    // The pens come in document order, whatever their element name, so the index also tells which
    // kind to expect.
    std::vector<YDKPtr<YOSInterface>> pens = Items(reader->GetPens());
    ASSERT_EQ(pens.size(), 3u);
    YDKPtr<YCSPen> generic = As<YCSPen>(pens[0]);
    YDKPtr<YCSEraser> eraser = As<YCSEraser>(pens[1]);
    YDKPtr<YCSStylus> stylus = As<YCSStylus>(pens[2]);
    ASSERT_FALSE(generic.IsNull());
    ASSERT_FALSE(eraser.IsNull());
    ASSERT_FALSE(stylus.IsNull());
    EXPECT_EQ(generic->GetPenID(), 1u);
    YOSObject* icon = nullptr;
    ASSERT_TRUE(generic->GetIcon(&icon));
    EXPECT_EQ(TextOf(icon), "PEN");
    EXPECT_EQ(eraser->GetPenID(), 2u);
    EXPECT_EQ(eraser->GetSize(), 0.5f);
    // A stylus gets its id from COLOR, not from its PENID of 3; the same value is also its current
    // and its default colour.
    EXPECT_EQ(stylus->GetStylusID(), 0xFFFF0000u);
    EXPECT_EQ(stylus->GetColor(), 0xFFFF0000u);
    EXPECT_EQ(stylus->GetDefaultColor(), 0xFFFF0000u);
    EXPECT_EQ(stylus->GetWidth(), 0.02f);
    for (const YDKPtr<YOSInterface>& item : pens)
    {
        EXPECT_EQ(As<YCSPen>(item)->GetSubID(), 0u);
        // 0x8 comes from STYLE; the direct flag is added by the reader because the package was
        // loaded with NetID 0.
        EXPECT_EQ(As<YCSPen>(item)->GetFlags(), 0x8u | YCS_PEN_DIRECT) << "a device without hub";
    }
}

TEST_F(Packages, PensOfADeviceBehindAHubAreNotDirect)
{
    WriteWithPictures(2, Complete());
    // The same package with NetID 5: the flags must now be those of STYLE alone. The missing
    // loader must not refuse the package, although it names three pictures.
    std::unique_ptr<YCSDeviceParser> reader = Read(2, 5, false);
    ASSERT_NE(reader, nullptr);
    for (const YDKPtr<YOSInterface>& item : Items(reader->GetPens()))
        EXPECT_EQ(As<YCSPen>(item)->GetFlags(), 0x8u);
    EXPECT_EQ(reader->GetIcon(), nullptr) << "without a graphics service, no pictures";
}

TEST_F(Packages, StylesCountEveryElementAndEverySurfaceList)
{
    const std::string surfaces = "<SURFACESHAPES><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"10,10\"/></SURFACESHAPES>";
    const std::string transform = " TRANSFORM=\"1,0,0,0,1,0,0,0,1\"";
    // "Broken" lacks its ALIGNMENT and makes no style, "Twice" makes one style for each of its two
    // lists, and "Marked" has no list and makes none. "Marked" has its attributes and stands last,
    // so the earlier failure does not refuse the package.
    WriteWithPictures(
        4, Document(std::string(kDescription) + "<MOUNTINGSTYLES>" +
                    "<MOUNTINGSTYLE NAME=\"Broken\"" + transform + ">" + surfaces + "</MOUNTINGSTYLE>" +
                    "<MOUNTINGSTYLE NAME=\"Twice\" ALIGNMENT=\"0x11\"" + transform + ">" + surfaces +
                    "<SURFACESHAPES><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"20,20\"/><RECT TOPLEFT=\"0,0\"/>"
                    "<RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"30,30\" DEFAULT=\"true\"/></SURFACESHAPES>"
                    "</MOUNTINGSTYLE>" +
                    "<MOUNTINGSTYLE NAME=\"Marked\" ALIGNMENT=\"0x11\" DEFAULT=\"true\"" + transform + "/>" +
                    "</MOUNTINGSTYLES>"));
    std::unique_ptr<YCSDeviceParser> reader = Read(4);
    ASSERT_NE(reader, nullptr);
    std::vector<YDKPtr<YOSInterface>> styles = Items(reader->GetMountingStyles());
    ASSERT_EQ(styles.size(), 2u) << "two surface lists, two styles; no list, no style";
    for (const YDKPtr<YOSInterface>& item : styles)
    {
        YDKPtr<YOSString> name;
        As<YCSMountingStyle>(item)->GetName(&name);
        EXPECT_STREQ(name->GetBuffer(), L"Twice");
    }
    YDKPtr<YOSShape> current;
    // In the second list the rectangle without BOTTOMRIGHT is not made, so those made are 20 at
    // index 0 and 30 at index 1. Counting the elements instead would give 2, past the last
    // surface.
    ASSERT_TRUE(As<YCSMountingStyle>(styles[1])->GetShape(&current));
    EXPECT_EQ(current->GetBounds().right, 30) << "its index among the rectangles made";
    // Counted over the elements, "Broken" is 0, "Twice" 1 and "Marked" 2. The array holds two
    // styles, at 0 and 1, so this number must not be used as an index into it.
    EXPECT_EQ(reader->GetDefaultStyle(), 2u) << "the position among the elements";
}

TEST_F(Packages, ARefusedPackageLeavesOtherPackagesAndPensAsTheyWere)
{
    WriteWithPictures(2, Complete());
    std::unique_ptr<YCSDeviceParser> first = Read(2);
    ASSERT_NE(first, nullptr);
    // Held until the end of the test, so that the later checks look at this very object and not at
    // a new one with the same values.
    YDKPtr<YCSStylus> stylus = As<YCSStylus>(Items(first->GetPens())[2]);
    YDKPtr<YOSList> before;
    m_oPens->GetPens(0, 0, &before);

    // The same stylus with another width, then a pen that fails.
    WriteWithPictures(3, Document(std::string(kDescription) +
                                  "<PENS><STYLUS PENID=\"3\" STYLE=\"0x8\" WIDTH=\"0.3\" COLOR=\"0xFFFF0000\"/>"
                                  "<PEN PENID=\"0x55\" STYLE=\"0\"/>"
                                  "<STYLUS PENID=\"9\" STYLE=\"0\" WIDTH=\"1\"/></PENS>"));
    // Refused because its last pen, a stylus without COLOR, fails. By then the reader has met a
    // stylus with the id of an existing one and a new pen, 0x55, and neither may leave a trace.
    EXPECT_EQ(Read(3), nullptr);
    capturetest::Drain();
    // The stylus in both packages has the colour 0xFFFF0000 and so the same id; the width 0.3 of
    // the refused package must not reach the one already in use.
    EXPECT_EQ(stylus->GetWidth(), 0.02f);
    YDKPtr<YOSList> after;
    m_oPens->GetPens(0, 0, &after);
    EXPECT_EQ(after->GetCount(), before->GetCount()) << "the refused package's own pen is gone again";

    std::unique_ptr<YCSDeviceParser> again = Read(2);
    ASSERT_NE(again, nullptr);
    // Compares the objects, not their values: reading the package again while its pens are alive
    // must find them instead of making new ones.
    EXPECT_EQ(As<YCSStylus>(Items(again->GetPens())[2]).Get(), stylus.Get()) << "the same pens";
    EXPECT_EQ(Items(again->GetMountingStyles()).size(), 1u);
}
// A 2 x 1 RGB picture.
const char kPng[] = "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01"
                    "\x08\x02\x00\x00\x00\x7B\x40\xE8\xDD\x00\x00\x00\x0D\x49\x44\x41\x54\x78\x9C\x63\xF8\xCF\x00"
                    "\x04\xFF\x01\x07\x00\x01\xFF\xE2\x23\x9E\x59\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82";

TEST_F(Packages, PicturesLoadThroughTheGraphicsPlugIn)
{
    // The loader is an empty function until a graphics service is registered, so it has to be
    // fetched again after the modules are loaded.
    EXPECT_FALSE(YCSGetImageLoader()) << "no graphics service yet";
    yoreltest::LoadModulesProviding(IID_YGSGraphicsFactory);
    const YCSImageLoader loader = YCSGetImageLoader();
    ASSERT_TRUE(loader);
    // The length is given because the picture contains zero bytes, at the first of which a string
    // made from the pointer alone would end. The 1 taken off is the terminator that the compiler
    // adds to the literal.
    Write(5, {{"device.xml", Complete()},
              {"icon.png", std::string(kPng, sizeof(kPng) - 1)},
              {"images/display.PNG", "not a picture"},
              {"pen.png", std::string(kPng, sizeof(kPng) - 1)}});
    std::unique_ptr<YCSDeviceParser> refused = YCSDeviceParser::Load(5, 0, loader);
    EXPECT_EQ(refused, nullptr) << "a display picture that does not load refuses the package";
    // Written under the same product id, so this also shows that the earlier refusal is not
    // remembered and the file is read afresh.
    Write(5, {{"device.xml", Complete()},
              {"icon.png", std::string(kPng, sizeof(kPng) - 1)},
              {"images/display.PNG", std::string(kPng, sizeof(kPng) - 1)},
              {"pen.png", std::string(kPng, sizeof(kPng) - 1)}});
    std::unique_ptr<YCSDeviceParser> parser = YCSDeviceParser::Load(5, 0, loader);
    ASSERT_NE(parser, nullptr);
    for (YOSObject* picture : {parser->GetIcon(), parser->GetDisplayImage()})
    {
        YDKPtr<YGSBitmapImage> image;
        // The bitmap interface shows that the graphics plug-in made the picture; the data objects
        // of FakePictures are not involved here.
        ASSERT_TRUE(picture != nullptr && picture->QueryInterface(IID_YGSBitmapImage, image.Receive()));
        EXPECT_EQ(image->GetWidth(), 2u);
        EXPECT_EQ(image->GetHeight(), 1u);
    }
}
} // namespace
