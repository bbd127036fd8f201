// Colour conversions and the family of the font Pango picks.
#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <gdkmm/color.h>
#include <glibmm/ustring.h>
#include <string>

#include "YDKPlatform.h"

TEST(PlatformGtk, ColoursConvertBothWays)
{
    const Gdk::Color color = YDKColorFromRGB(0xAB123456);
    EXPECT_EQ(color.get_red(), 0x12FF);
    EXPECT_EQ(color.get_green(), 0x34FF);
    EXPECT_EQ(color.get_blue(), 0x56FF);
    EXPECT_EQ(YDKColorToARGB(color), 0xFF123456u);
    Gdk::Color black;
    black.set_rgb(0x00FF, 0x0100, 0xFFFF);
    EXPECT_EQ(YDKColorToARGB(black), 0xFF0001FFu);
}

TEST(PlatformGtk, FontFamilyComesFromTheLoadedFont)
{
    // Before the display is open there is no screen: the description itself.
    EXPECT_EQ(YDKGetFontFamily("Sans 12"), "Sans 12");
    int argc = 0;
    ASSERT_TRUE(gdk_init_check(&argc, nullptr));
    const Glib::ustring family = YDKGetFontFamily("Sans 12");
    EXPECT_NE(family, "Sans 12");
    EXPECT_FALSE(family.empty());
    EXPECT_NE(family.raw().find("DejaVu"), std::string::npos) << family;
}
