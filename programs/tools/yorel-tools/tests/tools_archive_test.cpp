// The tools program's archive carries every toolbar, item, picture and text
// its toolboxes name, in English and in German (this test runs itself again
// under the other locale), and every toolbar builds without a problem.
#include <cstdlib>
#include <set>

#include "LayoutTestSupport.h"
#include "YDKImage.h"

namespace
{
using namespace yoreltest;

// Each name is laid out, built and walked by the test below, so a toolbar left out of this list is
// not checked at all, and an item that sits only on such a toolbar counts as missing.
const wchar_t* const kToolbars[] = {
    L"TOOLBAR_SELECTION_TOOLS",    L"TOOLBAR_EDIT_TOOLS",        L"TOOLBAR_APP_COLOR",
    L"TOOLBAR_PROPERTIES_EX_TOOLS", L"TOOLBAR_APPLICATIONS_TOOLS", L"TOOLBAR_INTERACTIVE_TOOLS",
    L"TOOLBAR_MARKUP_TOOLS",
};

// Each of these must turn up on at least one of the toolbars above, either directly on the bar or
// one level down among an item's sub-items. Which toolbar holds it does not matter.
const wchar_t* const kItems[] = {
    L"TOOLBAR_ITEM_PEN",
    L"TOOLBAR_ITEM_INK_PEN",
    L"TOOLBAR_ITEM_BRUSH_PEN",
    L"TOOLBAR_ITEM_HIGHLIGHTER",
    L"TOOLBAR_ITEM_SHAPE",
    L"TOOLBAR_ITEM_LINE_ARROW_NONE",
    L"TOOLBAR_ITEM_LINE_ARROW_BEGIN",
    L"TOOLBAR_ITEM_LINE_ARROW_END",
    L"TOOLBAR_ITEM_LINE_ARROW_BOTH",
    L"TOOLBAR_ITEM_RECTANGLE",
    L"TOOLBAR_ITEM_ELLIPSE",
    L"TOOLBAR_ITEM_RIGHT_TRIANGLE",
    L"TOOLBAR_ITEM_EQUILATERAL_TRIANGLE",
    L"TOOLBAR_ITEM_FIVE_POINT_STAR",
    L"TOOLBAR_ITEM_HEXAGON",
    L"TOOLBAR_ITEM_PENTAGON",
    L"TOOLBAR_ITEM_SHAPE_RECOGNITION",
    L"TOOLBAR_ITEM_TEXT",
    L"TOOLBAR_ITEM_FILL",
    L"TOOLBAR_ITEM_ERASER",
    L"TOOLBAR_ITEM_SELECT",
    L"TOOLBAR_ITEM_ZOOM",
    L"TOOLBAR_ITEM_ZOOM_IN",
    L"TOOLBAR_ITEM_ZOOM_OUT",
    L"TOOLBAR_ITEM_IMPORT_FILE",
    L"TOOLBAR_ITEM_SCREEN_CLIPPING",
    L"TOOLBAR_ITEM_ZOOM_FULL",
    L"TOOLBAR_ITEM_IMAGE",
    L"TOOLBAR_ITEM_COLOR_PICKER",
    L"TOOLBAR_ITEM_LINE_STYLE",
    L"TOOLBAR_ITEM_TRANSPARENCY",
    L"TOOLBAR_ITEM_GALLERY_BROWSER",
    L"TOOLBAR_ITEM_APPLICATIONS",
    L"TOOLBAR_ITEM_RIGHT_CLICK",
    L"TOOLBAR_ITEM_INTERACTIVE",
    L"TOOLBAR_ITEM_SCREEN_MOUSE",
    L"TOOLBAR_ITEM_SCREEN_MARKUP",
};

// The result of OpenResource is not looked at here: a failed open is meant to show as a null
// pointer, which the caller must test before use.
YDKPtr<YOSResource> ToolsArchive()
{
    YDKPtr<YOSResource> resource;
    g_oResourceFactory->OpenResource(L"app_tools.yrf", L"resource.xml", &resource);
    return resource;
}

// A missing table and a missing key both give an empty string, so callers can only test for
// emptiness. The text is copied into the returned wstring before the local table pointer lets go
// of its reference.
std::wstring StringOf(YOSResource* resource, const wchar_t* key)
{
    YDKPtr<YOSResourceProperty> property;
    YDKPtr<YOSStringTable> strings;
    const wchar_t* text = nullptr;
    if (resource->GetProperty(L"STRINGTABLE", &property) && !property.IsNull() && property.QueryInterface(strings) &&
        (text = strings->GetString(key)) != nullptr)
        return text;
    return L"";
}

TEST(ToolsArchive, CarriesEveryToolbarItemPictureAndTextInEveryLocale)
{
    YDKPtr<YOSResource> resource = ToolsArchive();
    ASSERT_FALSE(resource.IsNull());
    YDKPtr<YWSWindowTable> table = TableOf(resource);
    ASSERT_FALSE(table.IsNull());
    YDKPtr<YWSWindow> host;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"host", 0, 0, 10, 10, 0, 0, nullptr, &host));
    std::set<uint16_t> found;
    // Used for the expected product name and the failure messages. The variable being set at all
    // also marks the child run, see the end of the test.
    const std::string lang = std::getenv("YWS_TEST_LANG") != nullptr ? std::getenv("YWS_TEST_LANG") : "en_US.UTF-8";
    for (const wchar_t* name : kToolbars)
    {
        YDKPtr<YOSString> problems;
        // Fatal on failure, because the next line reads through `problems`.
        ASSERT_TRUE(table->CheckLayout(name, &problems)) << YDKToUTF8(name);
        EXPECT_STREQ(problems->GetBuffer(), L"") << YDKToUTF8(name) << " under " << lang;
        YDKPtr<YWSWindow> bar;
        ASSERT_TRUE(table->CreateToolbar(name, YWS_TOOLBAR_ITEM_SOURCE, 0, 0, host, &bar)) << YDKToUTF8(name);
        for (uint32_t i = 0; i < bar->GetSubItemCount(YWS_ID_ROOT); ++i)
        {
            const uint16_t id = bar->GetSubItemId(YWS_ID_ROOT, i);
            const uint32_t subs = bar->GetSubItemCount(id);
            // The item itself comes first, then its direct sub-items; deeper levels are not
            // visited.
            std::vector<uint16_t> ids{id};
            for (uint32_t j = 0; j < subs; ++j)
                ids.push_back(bar->GetSubItemId(id, j));
            for (uint16_t item : ids)
            {
                // A set, so an item that several toolbars share is kept once and the count checked
                // below is either 0 or 1.
                found.insert(item);
                // A text in this locale and a picture of 32 x 32.
                YDKPtr<YOSString> text;
                YDKPtr<YGSBitmapImage> image;
                EXPECT_TRUE(bar->GetItemText(item, &text) && text->GetLength() > 0) << item;
                // A missing picture ends the test since the size checks need it, while a missing
                // text is only noted and the walk goes on.
                ASSERT_TRUE(bar->GetItemImage(item, &image)) << item << " of " << YDKToUTF8(name);
                EXPECT_EQ(image->GetWidth(), 32u);
                EXPECT_EQ(image->GetHeight(), 32u);
            }
        }
    }
    for (const wchar_t* item : kItems)
        EXPECT_EQ(found.count(table->GetItemId(item)), 1u) << YDKToUTF8(item) << " is in no toolbar";
    for (const wchar_t* image : {L"IMAGE_TOOLS", L"IMAGE_APP_TITLE"})
    {
        YDKPtr<YGSBitmapImage> picture;
        EXPECT_TRUE(YDKGetImage(image, resource, &picture)) << YDKToUTF8(image);
    }
    const std::wstring name = StringOf(resource, L"STR_TOOLS_NAME");
    EXPECT_FALSE(name.empty());
    EXPECT_FALSE(StringOf(resource, L"STR_MORE_TOOLS").empty());
    EXPECT_FALSE(StringOf(resource, L"STR_INTERACTIVE_ERROR").empty());
    // rfind with position 0 matches only at the start: "de_DE.UTF-8" gives 0 and expects
    // "Werkzeugkasten", "en_US.UTF-8" gives npos and expects "Toolbox".
    EXPECT_NE(name.find(lang.rfind("de", 0) == 0 ? L"Werkzeugkasten" : L"Toolbox"), std::wstring::npos)
        << YDKToUTF8(name.c_str());
    host->Destroy();
    // The child stops here; without this return each run would start another.
    if (std::getenv("YWS_TEST_LANG") != nullptr)
        return;
    // The path uses this process's own id because /proc/self would name whichever process resolves
    // it, such as a shell running the command. The filter limits the child to this suite.
    const ToolResult child = RunTool("YWS_TEST_LANG=de_DE.UTF-8 /proc/" + std::to_string(::getpid()) +
                                     "/exe --gtest_filter=ToolsArchive.* 2>&1");
    EXPECT_EQ(child.status, 0) << child.output;
}
} // namespace
