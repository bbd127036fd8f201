// The process of the window tests: a bus-host core on the test's X server
// with only the staged window-system, graphics and help plug-ins (the staged
// capture device system would be a second one beside the test's), the help
// archive and the boards' packages in its installation, and the capture
// device system built into the test, added to the running core.
#include <sys/stat.h>

#include "FileTestHelpers.h"
#include "WindowsTestSupport.h"
#include "YOSModuleDeviceImpl.h"

namespace capturewindows
{
namespace
{
// Builds the device.xml of one board. The boards differ in product number, name, outline,
// alignment and images; they share the Wall style, whose default surface is 60 x 40 with limits
// from 10 to 200. The strings are inserted as they are, so the outline and images must be valid
// markup and a name must hold no characters that XML reserves.
std::string Package(uint32_t productId, const std::string& name, const std::string& outline, uint32_t alignment,
                    const std::string& images)
{
    // Only the fixed text and one number of at most eight hex digits go through the buffer, which
    // leaves room to spare. The name, whose length is open, is appended as a string instead.
    char head[160];
    std::snprintf(head, sizeof(head),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DEVICE PRODUCTID=\"0x%X\" STYLE=\"0x10002\" NAME=\"",
                  productId);
    char style[96];
    std::snprintf(style, sizeof(style), "<MOUNTINGSTYLE NAME=\"Wall\" ALIGNMENT=\"0x%X\"", alignment);
    return std::string(head) + name + "\"><DESCRIPTION>" + name + "</DESCRIPTION><FORM><SHAPE TYPE=\"RECT\">" +
           outline + "</SHAPE>" + images + "</FORM><MOUNTINGSTYLES>" + style +
           " TRANSFORM=\"1,0,0,0,1,0,0,0,1\" MINIMUMSIZE=\"10,10\" MAXIMUMSIZE=\"200,200\"><SURFACESHAPES>"
           "<RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"60,40\" DEFAULT=\"true\"/></SURFACESHAPES></MOUNTINGSTYLE>"
           "</MOUNTINGSTYLES><PENS><PEN PENID=\"1\" STYLE=\"0x8\"/></PENS></DEVICE>";
}

// The display picture: four quarters of the colours kQuarters, as PNG.
std::string QuartersPicture()
{
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kPictureWidth, kPictureHeight);
    // Rows may be padded, so each one is reached through the stride and not through width times
    // three.
    const int stride = gdk_pixbuf_get_rowstride(picture);
    guchar* pixels = gdk_pixbuf_get_pixels(picture);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
        {
            // Quarters are numbered by row and then column: top left 0, top right 1, bottom left
            // 2, bottom right 3. A pixel in the lower right half of both axes gets 2 + 1 = 3.
            const uint32_t rgb = kQuarters[(y < kPictureHeight / 2 ? 0 : 2) + (x < kPictureWidth / 2 ? 0 : 1)];
            guchar* at = pixels + y * stride + x * 3;
            // The colour is 0xRRGGBB and the picture has no alpha, so the bytes are stored as red,
            // green, blue.
            at[0] = static_cast<guchar>(rgb >> 16);
            at[1] = static_cast<guchar>(rgb >> 8);
            at[2] = static_cast<guchar>(rgb);
        }
    gchar* bytes = nullptr;
    gsize size = 0;
    std::string png;
    // When encoding fails the string stays empty, which WriteWindowPackages takes as its failure
    // sign. The size is passed along because PNG data contains zero bytes.
    if (gdk_pixbuf_save_to_buffer(picture, &bytes, &size, "png", nullptr, nullptr))
        png.assign(bytes, size);
    g_free(bytes);
    g_object_unref(picture);
    return png;
}
} // namespace

// Stops at the first package that cannot be written and returns false. The first two boards differ
// in alignment, 0x11 against 0x44, on the same 60 x 40 outline; the third has an outline of 50 x
// 25 and carries the display picture.
bool WriteWindowPackages(const std::string& devicesFolder)
{
    const std::string surface = "<RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"60,40\"/>";
    const std::string picture = QuartersPicture();
    return !picture.empty() &&
           capturetest::WritePackage(devicesFolder + "/" + capturetest::PackageName(kTopLeftBoard),
                                     {{"device.xml", Package(kTopLeftBoard, "Top left board", surface, 0x11, "")}}) &&
           capturetest::WritePackage(
               devicesFolder + "/" + capturetest::PackageName(kBottomRightBoard),
               {{"device.xml", Package(kBottomRightBoard, "Bottom right board", surface, 0x44, "")}}) &&
           capturetest::WritePackage(
               devicesFolder + "/" + capturetest::PackageName(kPictureBoard),
               {{"device.xml", Package(kPictureBoard, "Picture board", "<RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"50,25\"/>",
                                       0x22, "<IMAGES><IMAGE NAME=\"display\" FILE=\"display.png\"/></IMAGES>")},
                {"display.png", picture}});
}

namespace
{
// Matched by whole file name; any other .so in the stage is left out of the test's installation.
const char* const kKept[] = {"windowsystem.so", "gui_render.so", "gui_manual.so"};

yoreltest::WindowSystemServices Services()
{
    yoreltest::WindowSystemServices services;
    services.coreFlags = 1;
    services.runFlags = YOS_CORE_RUN_SERVICES;
    // Fills the installation folder; the plug-ins, packages and help archive have to be there
    // before anything in the core looks for them.
    services.prepare = [](yoreltest::TestInstallation& installation) {
        // The function returns true for a file to leave out. "gui_render.so" gives false and
        // stays, an unlisted .so gives true, and files without that ending stay too. The length
        // test comes first because size() - 3 would wrap round for shorter names.
        if (!yoreltest::LeaveStagedPlugins(installation, [](const std::string& name) {
                if (name.size() < 3 || name.compare(name.size() - 3, 3, ".so") != 0)
                    return false;
                for (const char* kept : kKept)
                    if (name == kept)
                        return false;
                return true;
            }))
            ADD_FAILURE() << "the staged plug-ins cannot be linked into " << installation.Dir();
        const std::string devices = installation.Dir() + "/devices";
        ::mkdir(devices.c_str(), 0755);
        EXPECT_TRUE(WriteWindowPackages(devices));
        // A copy: the help unpacks the archive and removes it.
        const std::string help = installation.Dir() + "/help";
        ::mkdir(help.c_str(), 0755);
        yoreltest::WriteFile(help + "/yorelhelp.zip",
                             yoreltest::ReadFile(yoreltest::StageDir() + "/help/yorelhelp.zip"));
    };
    return services;
}

class CaptureWindowsEnvironment final : public yoreltest::WindowSystemEnvironment
{
public:
    CaptureWindowsEnvironment() : yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", Services()) {}

    void SetUp() override
    {
        yoreltest::WindowSystemEnvironment::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it is checked here
        // before g_oRoot is used.
        if (::testing::Test::HasFatalFailure())
            return;
        ::mkdir(YWS_SCREENSHOT_DIR, 0755);
        // Stored in the member before AddModule is tried, so that TearDown releases the module
        // even if adding it fails.
        m_pModule = new YOSModuleDeviceImpl(g_oRoot);
        ASSERT_TRUE(g_oRoot->AddModule(m_pModule));
        // Adding the module must have set both globals; the tests create boards through the
        // factory and windows through the table.
        ASSERT_NE(g_pYCSDeviceFactory, nullptr) << "the capture device system owns the devices here";
        ASSERT_FALSE(g_oWindowTable.IsNull()) << "the kit is bound to the capture device system's archive";
    }
    void TearDown() override
    {
        if (m_pModule != nullptr)
        {
            // Reverse order of SetUp: the module leaves the core, then this class drops its
            // reference, and only then does the base take the core down.
            g_oRoot->RemoveModule(m_pModule);
            m_pModule->Release();
            m_pModule = nullptr;
        }
        yoreltest::WindowSystemEnvironment::TearDown();
    }

private:
    // Stays null when SetUp stopped early, and TearDown then skips the module.
    YOSModuleDeviceImpl* m_pModule = nullptr;
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new CaptureWindowsEnvironment());
} // namespace
} // namespace capturewindows
