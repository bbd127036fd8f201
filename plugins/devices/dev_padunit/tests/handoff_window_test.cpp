// The hand-off window as a teacher meets it on this process's X server:
// pages of 32 tablets with arrows, a click that hands the board to the
// tablet clicked, the board back to the teacher on every show, the teacher
// placeholder among students only, the pictures of the products, and the
// teacher pad's hand-off button. Clicks are the X server's (XTest).
//
// Kept: handoff_33_tablets.png (the first page of 33 tablets and its arrow),
// handoff_products.png (a pad, a mobile device and another product).
#include "TabletWindowsSupport.h"
#include "XTestHand.h"

namespace
{
using tabletwindows::TabletWindowsTest;

class HandoffWindow : public TabletWindowsTest
{
protected:
    // A click of the X server's pointer at the screen point.
    void ClickAt(GdkPoint point)
    {
        ASSERT_TRUE(m_hand.Ok());
        m_hand.MoveTo(point.x, point.y);
        yoreltest::PumpFor(std::chrono::milliseconds(50));
        m_hand.Button(true);
        yoreltest::PumpFor(std::chrono::milliseconds(20));
        m_hand.Button(false);
    }
    void SavePopup(const std::string& name)
    {
        const YOSPOINT origin = PopupOrigin();
        yoreltest::SaveScreen(name, static_cast<int>(origin.x), static_cast<int>(origin.y),
                              static_cast<int>(window->GetWidth()), static_cast<int>(window->GetHeight()));
    }
    // The screen's colour at the middle of an icon's picture.
    uint32_t IconPixel(size_t index)
    {
        const GdkPoint at = IconPoint(index);
        return yoreltest::ScreenPixel(at.x, at.y);
    }

    yoreltest::XTestHand m_hand;
};

TEST_F(HandoffWindow, ThirtyThreeTabletsTurnPagesAndAClickHandsTheBoardToThatPagesTablet)
{
    MakeWindow();
    YTDDevice* teacher = Teacher(L"Teacher", 1);
    std::vector<YTDDevice*> students;
    for (uint32_t i = 0; i < 32; ++i)
    {
        wchar_t name[16];
        std::swprintf(name, 16, L"Student %02u", i + 1);
        students.push_back(Student(name, 100 + i));
    }
    window->ShowPopup(true);
    ASSERT_TRUE(PopupShows());
    const auto& icons = window->GetIcons();
    ASSERT_EQ(icons.size(), 33u);
    EXPECT_EQ(icons[0]->GetDevice(), teacher);
    EXPECT_TRUE(icons[0]->IsTeacher());
    EXPECT_EQ(icons[1]->GetLabel(), L"Student 01");
    EXPECT_EQ(window->GetPage(), 0u);
    EXPECT_TRUE(window->GetNextArrow()->IsVisible());
    EXPECT_FALSE(window->GetPreviousArrow()->IsVisible());
    // Eight to a row, four rows: the 33rd lies where the first does.
    EXPECT_EQ(icons[32]->GetImageBox().left, icons[0]->GetImageBox().left);
    EXPECT_EQ(icons[32]->GetImageBox().top, icons[0]->GetImageBox().top);
    EXPECT_EQ(icons[9]->GetImageBox().left, icons[1]->GetImageBox().left);
    EXPECT_GT(icons[9]->GetImageBox().top, icons[1]->GetImageBox().top);
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    SavePopup("handoff_33_tablets.png");

    ClickAt(ArrowPoint(window->GetNextArrow()));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return window->GetPage() == 1; }));
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return window->GetPreviousArrow()->IsVisible() != 0; }));
    EXPECT_FALSE(window->GetNextArrow()->IsVisible());
    ClickAt(ArrowPoint(window->GetPreviousArrow()));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return window->GetPage() == 0; }));
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return !window->GetPreviousArrow()->IsVisible(); }));
    EXPECT_TRUE(window->GetNextArrow()->IsVisible());

    // Page 1's one tablet, in the cell of page 0's teacher.
    ClickAt(ArrowPoint(window->GetNextArrow()));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return window->GetPage() == 1; }));
    EXPECT_TRUE(teacher->HasControl()) << "the show gave the teacher the board";
    ClickAt(IconPoint(32));
    ASSERT_TRUE(PopupHidden());
    EXPECT_TRUE(students.back()->HasControl());
    EXPECT_FALSE(teacher->HasControl());
    for (size_t i = 0; i + 1 < students.size(); ++i)
        EXPECT_FALSE(students[i]->HasControl()) << i;
}

TEST_F(HandoffWindow, ShowingItGivesTheBoardBackToTheTeacherFirst)
{
    MakeWindow();
    YTDDevice* teacher = Teacher(L"Teacher", 1);
    YTDDevice* student = Student(L"Ann", 2);
    ASSERT_TRUE(student->SetControl(1, 1, 0, 2));
    EXPECT_FALSE(teacher->HasControl());
    window->ShowPopup(true);
    EXPECT_TRUE(teacher->HasControl());
    EXPECT_FALSE(student->HasControl());
    ASSERT_TRUE(PopupShows());
    // A click beside every icon changes nothing.
    const YOSPOINT origin = PopupOrigin();
    ClickAt({static_cast<gint>(origin.x + window->GetWidth() - 6), static_cast<gint>(origin.y + 6)});
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(window->IsPopupVisible());
    EXPECT_TRUE(teacher->HasControl());
    ClickAt(IconPoint(1));
    ASSERT_TRUE(PopupHidden());
    EXPECT_TRUE(student->HasControl());
    EXPECT_FALSE(teacher->HasControl());
}

TEST_F(HandoffWindow, AmongStudentsThePlaceholderStandsForTheTeacherUntilTheLastGoes)
{
    MakeWindow();
    YTDDevice* ann = Student(L"Ann", 2);
    YTDDevice* bob = Student(L"Bob", 3);
    ASSERT_TRUE(ann->SetControl(1, 1, 0, 2));
    window->ShowPopup(true);
    EXPECT_FALSE(ann->HasControl()) << "without a teacher nobody keeps the board";
    ASSERT_TRUE(PopupShows());
    ASSERT_EQ(window->GetIcons().size(), 3u);
    EXPECT_TRUE(window->GetIcons()[0]->IsPlaceholder());
    EXPECT_EQ(window->GetIcons()[0]->GetLabel(), L"Teacher");
    // The placeholder hands nothing to anyone.
    ClickAt(IconPoint(0));
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(window->IsPopupVisible());

    // A teacher joining takes the placeholder's place; leaving gives it back.
    YTDDevice* teacher = Teacher(L"Teacher", 1);
    ASSERT_TRUE(yoreltest::PumpUntil(
        [&] { return window->GetIcons().size() == 3 && !window->GetIcons()[0]->IsPlaceholder(); }));
    EXPECT_EQ(window->GetIcons()[0]->GetDevice(), teacher);
    Remove(teacher);
    ASSERT_TRUE(yoreltest::PumpUntil(
        [&] { return window->GetIcons().size() == 3 && window->GetIcons()[0]->IsPlaceholder(); }));

    Remove(bob);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return window->GetIcons().size() == 2; }));
    EXPECT_TRUE(window->GetIcons()[0]->IsPlaceholder());
    const float twoIcons = window->GetHeight();
    Remove(ann);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return window->GetIcons().empty(); }));
    // The no-devices text: white letters on the dark ground under the header.
    EXPECT_GT(window->GetHeight(), 0.0f);
    EXPECT_NE(window->GetHeight(), twoIcons);
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    const YOSPOINT origin = PopupOrigin();
    GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr,
                                                   static_cast<int>(origin.x), static_cast<int>(origin.y), 0, 0,
                                                   static_cast<int>(window->GetWidth()),
                                                   static_cast<int>(window->GetHeight()));
    ASSERT_NE(shot, nullptr);
    int light = 0;
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const int channels = gdk_pixbuf_get_n_channels(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    for (int y = gdk_pixbuf_get_height(shot) / 2; y < gdk_pixbuf_get_height(shot) - 4; ++y)
        for (int x = 4; x < gdk_pixbuf_get_width(shot) - 4; ++x)
        {
            const guchar* p = pixels + y * stride + x * channels;
            light += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
        }
    g_object_unref(shot);
    EXPECT_GT(light, 20) << "no text shows";
    SavePopup("handoff_no_tablets.png");
}

TEST_F(HandoffWindow, APadAMobileDeviceAndAnotherProductShowTheirOwnPictures)
{
    MakeWindow();
    Tablet(L"Teacher Pad", YTD_PRODUCT_WIRELESS_PAD, 0x21, 0, true);
    Student(L"Phone", 0x22);
    Tablet(L"Camera", tabletwindows::kOtherProduct, 0x23, 0, false);
    window->ShowPopup(true);
    ASSERT_TRUE(PopupShows());
    const auto& icons = window->GetIcons();
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons[0]->GetLabel(), L"Teacher Pad") << "the numbered pad became the teacher";
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    SavePopup("handoff_products.png");
    // The pictures' middles: the pad's blue screen, the phone's amber one,
    // the dark ground inside another product's grey outline.
    size_t phone = 1, camera = 2;
    if (icons[1]->GetLabel() != L"Phone")
        std::swap(phone, camera);
    ASSERT_TRUE(icons[0]->HasImage());
    ASSERT_TRUE(icons[phone]->HasImage());
    EXPECT_FALSE(icons[camera]->HasImage());
    const auto near = [](uint32_t rgb, uint32_t want) {
        for (int shift : {16, 8, 0})
            if (std::abs(int((rgb >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 24)
                return false;
        return true;
    };
    EXPECT_TRUE(near(IconPixel(0), 0x3A7BD5)) << std::hex << IconPixel(0);
    EXPECT_TRUE(near(IconPixel(phone), 0xF4A52A)) << std::hex << IconPixel(phone);
    EXPECT_TRUE(near(IconPixel(camera), 0x1E1E1E)) << std::hex << IconPixel(camera);
    // The outline's left edge, a pixel either way.
    const YOSPOINT origin = PopupOrigin();
    const YOSRECT& outline = icons[camera]->GetImageBox();
    bool grey = false;
    for (int dx = -1; dx <= 1; ++dx)
        grey = grey || near(yoreltest::ScreenPixel(static_cast<int>(origin.x + outline.left) + dx,
                                                   static_cast<int>(origin.y + (outline.top + outline.bottom) / 2)),
                            0x808080);
    EXPECT_TRUE(grey);
}

// The teacher pad's hand-off button, heard on the manager's event thread,
// shows the popup and hides it again; a student's does nothing.
TEST_F(HandoffWindow, TheTeacherPadsHandOffButtonTogglesThePopup)
{
    MakeWindow();
    manager->SetHandoffTarget(window.get());
    YTDDevice* teacher = Tablet(L"Teacher Pad", YTD_PRODUCT_WIRELESS_PAD, 0x31, 0, true);
    YTDDevice* student = Tablet(L"Pad 01", YTD_PRODUCT_WIRELESS_PAD, 0x32, 0, true);
    ASSERT_EQ(teacher->GetRole(), 1u);
    ASSERT_TRUE(padtest::PostPadButton(student, 23));
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(window->IsPopupVisible());
    ASSERT_TRUE(padtest::PostPadButton(teacher, 23));
    ASSERT_TRUE(PopupShows());
    EXPECT_EQ(window->GetIcons().size(), 2u);
    ASSERT_TRUE(padtest::PostPadButton(teacher, 23));
    EXPECT_TRUE(PopupHidden());
    EXPECT_EQ(manager->HandoffToggles(), 2u);
}
} // namespace
