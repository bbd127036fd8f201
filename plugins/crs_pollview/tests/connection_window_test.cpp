// The class connection window: its QR text and scales as tables, and the
// window itself in the bus host, whose QR code a reader decodes from a
// screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <cwchar>

#include "MenuTestSupport.h"
#include "ResultsTestSupport.h"
#include "VoteViewTestSupport.h"
#include "YDKFacilities.h"
#include "YVMConnectionText.h"
#include "YVMVoteViewClassConnectionWindowImpl.h"
#include "YVMVoteViewEditConnectionInfoDlg.h"
#include "YVMVoteViewQRCodeDialog.h"
#include "YVMWebIDAnswer.h"
#include "YVMWebIDRequester.h"
#include "WebClientTestSupport.h"
#include "YNSNetworkIOModule.h"
#include "ProcessPeer.h"

namespace
{
using namespace pollviewtest;

// Both are declared here because the fixture's Decode and the teacher test call them long before
// their definitions further down.
void ClickAt(YWSWindow* window, float x, float y);
std::string DecodeFile(const std::string& name);

TEST(ConnectionText, QRTextFollowsServiceLayoutAndCodeRule)
{
    // The first member of the info decides the rest. When it is false, only the bare scheme comes
    // out, whatever the addresses, port, code or teacher flag hold. When it is true, the text is
    // the address list, the port and the code joined by colons, with ":t" added for the teacher. A
    // code dropped for a slash, a colon or a 21st character leaves its field empty but keeps the
    // colons, so the teacher text then ends in "::t".
    struct Case
    {
        YVMConnectionInfo info;
        bool teacher;
        std::wstring text;
    } cases[] = {
        {{false, L"192.168.1.20", L"59710", L"12345678"}, false, L"yorel://"},
        {{false, L"192.168.1.20", L"59710", L"12345678"}, true, L"yorel://"},
        {{true, L"192.168.1.20,10.0.0.5", L"59710", L"12345678"}, false,
         L"yorel://192.168.1.20,10.0.0.5:59710:12345678"},
        {{true, L"192.168.1.20,10.0.0.5", L"59710", L"12345678"}, true,
         L"yorel://192.168.1.20,10.0.0.5:59710:12345678:t"},
        {{true, L" 10.0.0.5 ", L" 59710 ", L" abc "}, false, L"yorel://10.0.0.5:59710:abc"},
        // A stored code that breaks the text stays out of it.
        {{true, L"10.0.0.5", L"59710", L"a/b"}, false, L"yorel://10.0.0.5:59710:"},
        {{true, L"10.0.0.5", L"59710", L"a:b"}, true, L"yorel://10.0.0.5:59710::t"},
        {{true, L"10.0.0.5", L"59710", L"123456789012345678901"}, false, L"yorel://10.0.0.5:59710:"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(YVMBuildQRText(each.info, each.teacher), each.text) << std::string(each.info.accessCode.begin(),
                                                                                     each.info.accessCode.end());
}

TEST(ConnectionText, OnlyAddressesTheServerListensOnAreOffered)
{
    const std::vector<std::wstring> local = {L"192.168.1.20", L"10.0.0.5"};
    struct Case
    {
        const wchar_t* bind;
        std::vector<std::wstring> shown;
    } cases[] = {
        {L"", local},
        {L"  ", local},
        {L"0.0.0.0", local},
        {L"::", local},
        {L"127.0.0.1", {L"127.0.0.1"}},
        {L" 10.0.0.5 ", {L"10.0.0.5"}},
        // An address that is not the computer's is still the only one served.
        {L"172.16.0.9", {L"172.16.0.9"}},
        {L"::1", {}},
        {L"fe80::1", {}},
        {L"localhost", {}},
        {L"10.0.0.256", {}},
        {L"10.0.0.5,127.0.0.1", {}},
        {L"1\u00b2.0.0.1", {}},
    };
    for (const Case& each : cases)
        EXPECT_EQ(YVMReachableAddresses(each.bind, local), each.shown)
            << std::string(each.bind, each.bind + std::wcslen(each.bind));
}

TEST(ConnectionText, WebIDsScalesAndEnlargement)
{
    // A hyphen goes in after each third character, but only while more characters follow. So
    // "1234567" becomes "123-456-7", while "123" and "123456" get no hyphen at their end and an
    // empty id stays empty.
    const std::pair<std::wstring, std::wstring> ids[] = {{L"123456", L"123-456"}, {L"1234567", L"123-456-7"},
                                                         {L"12", L"12"}, {L"123456789", L"123-456-789"},
                                                         {L"12345", L"123-45"}, {L"", L""}, {L"123", L"123"}};
    for (const auto& each : ids)
        EXPECT_EQ(YVMFormatWebID(each.first), each.second);
    // The window: floor(side / (h + 5)), at least 1.
    EXPECT_EQ(YVMQRWindowScale(300, 29), 8u);
    // 33 / (29 + 5) rounds down to 0 and is raised to 1. For 300 the same division gives 8.8, so
    // 8. A zero or negative side, as from a window not laid out yet, must also give 1 and not wrap
    // to a huge unsigned value.
    EXPECT_EQ(YVMQRWindowScale(33, 29), 1u);
    EXPECT_EQ(YVMQRWindowScale(0, 29), 1u);
    EXPECT_EQ(YVMQRWindowScale(-40, 29), 1u);
    // The full-screen dialog: floor(available / h) - 1, at least 1.
    EXPECT_EQ(YVMQRDialogScale(200, 33), 5u);
    // 65 / 33 is 1, and taking one off leaves 0, which is raised to 1. The 200 above gives 6 - 1 =
    // 5, and the exact multiple 99 below gives 3 - 1 = 2.
    EXPECT_EQ(YVMQRDialogScale(65, 33), 1u);
    EXPECT_EQ(YVMQRDialogScale(-5, 33), 1u);
    EXPECT_EQ(YVMQRDialogScale(99, 33), 2u);
    // 2 x 1 pixels by 3: each a 3 x 3 block.
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    // Two pixels of four bytes, enlarged three times both ways, make 6 x 3 pixels or 72 bytes. The
    // loop reads the first byte of each output pixel: columns 0 to 2 must repeat the first pixel's
    // 1, and columns 3 to 5 the second pixel's 5.
    const std::vector<uint8_t> large = YVMEnlargePixels(pixels, 2, 1, 3);
    ASSERT_EQ(large.size(), 6u * 3u * 4u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(large[(y * 6 + x) * 4], x < 3 ? 1 : 5) << x << "," << y;
    // An image of 3 x 1 pixels needs 12 bytes and the vector holds 8, so the call must return
    // nothing and not read past the end.
    EXPECT_TRUE(YVMEnlargePixels(pixels, 3, 1, 2).empty()) << "too few pixels";
    // The encoder's 3 pixels a module back to one: 4 light modules, then dark.
    const uint32_t side = 3 * 12;
    // The picture starts white and opaque. The loops blacken rows 12 to 23 of columns 12 to 14,
    // which at 3 pixels a module is column 4 of module rows 4 to 7. Three of the four bytes are
    // cleared, so the fourth stays 255.
    std::vector<uint8_t> coded(side * side * 4, 255);
    for (uint32_t y = 12; y < 24; ++y)
        for (uint32_t x = 12; x < 15; ++x)
            std::fill_n(&coded[(y * side + x) * 4], 3, 0);
    uint32_t modules = 0;
    // The result has one pixel per module, 12 a side, so the module at a given row and column
    // starts at (row * 12 + column) * 4. The three checks look at the top of the dark bar, its
    // right neighbour and the bar's last row.
    const std::vector<uint8_t> one = YVMOnePixelPerModule(coded, side, &modules);
    ASSERT_EQ(modules, 12u);
    EXPECT_EQ(one[(4 * 12 + 4) * 4], 0);
    EXPECT_EQ(one[(4 * 12 + 5) * 4], 255);
    EXPECT_EQ(one[(7 * 12 + 4) * 4], 0);
    // With no dark module there is nothing to measure the module size from, so the result is
    // empty. The count still holds 12 from the call before, so the zero expected next proves that
    // a failed call writes it too.
    EXPECT_TRUE(YVMOnePixelPerModule(std::vector<uint8_t>(side * side * 4, 255), side, &modules).empty());
    EXPECT_EQ(modules, 0u);
}

TEST(ConnectionText, WebServiceAnswersGiveAnIdOnlyWhenItIsShortLettersAndDigits)
{
    // The padding alone is as long as the limit, so the whole body is over it, although it is
    // well-formed JSON with a good id. That shows the size is judged first.
    const std::string tooLarge = "{\"webID\":\"123\",\"pad\":\"" + std::string(YVM_WEB_ID_ANSWER_MAX, 'x') + "\"}";
    const struct
    {
        // The table separates four kinds of refusal. An id of 33 characters, an empty one, or one
        // with a blank or an accented letter is a bad id. A number, an array or a key in other
        // letter case counts as no id at all. A missing closing brace, an empty body and an HTML
        // page are not JSON. An id of 32 characters is the longest accepted.
        std::string body;
        YVMWebIDAnswer result;
        std::wstring id;
    } cases[] = {
        {R"({"webID":"123456"})", YVMWebIDAnswer::kOk, L"123456"},
        {R"({"other":1,"webID":"AbC9"})", YVMWebIDAnswer::kOk, L"AbC9"},
        {R"({"webID":"12345678901234567890123456789012"})", YVMWebIDAnswer::kOk,
         L"12345678901234567890123456789012"},
        {R"({"webID":"123456789012345678901234567890123"})", YVMWebIDAnswer::kBadWebID, L""},
        {R"({"webID":""})", YVMWebIDAnswer::kBadWebID, L""},
        {R"({"webID":"12 34"})", YVMWebIDAnswer::kBadWebID, L""},
        {R"({"webID":"é12"})", YVMWebIDAnswer::kBadWebID, L""},
        {R"({"webID":123456})", YVMWebIDAnswer::kNoWebID, L""},
        {R"(["webID"])", YVMWebIDAnswer::kNoWebID, L""},
        {R"({"webid":"123"})", YVMWebIDAnswer::kNoWebID, L""},
        {R"({"webID":"123")", YVMWebIDAnswer::kNotJSON, L""},
        {"", YVMWebIDAnswer::kNotJSON, L""},
        {"<html>502</html>", YVMWebIDAnswer::kNotJSON, L""},
        {tooLarge, YVMWebIDAnswer::kTooLarge, L""},
    };
    for (const auto& each : cases)
    {
        // The output starts filled, so each failing case also proves that the parser clears the
        // string and does not leave an earlier id behind.
        std::wstring id = L"held";
        EXPECT_EQ(YVMParseWebIDAnswer(each.body.data(), each.body.size(), &id), each.result) << each.body.substr(0, 60);
        EXPECT_EQ(id, each.id) << each.body.substr(0, 60);
    }
}

// Fixed facts, changed by the test between ticks.
TEST(ConnectionText, TheTeachersPasswordAndPortAreCheckedPasswordFirst)
{
    using I = YVMConnectionInput;
    // The row with "ab/cd" and port 0 is wrong twice and must report the password, which fixes the
    // order of the checks. A password of 20 characters passes and one of 21 does not. A trailing
    // blank is accepted, but blanks alone are not. Ports run from 1 to 65535 with blanks around
    // them ignored, and the twenty-digit port is too large even for 64 bits, so it must not wrap
    // into the valid range.
    struct Case
    {
        const wchar_t* password;
        const wchar_t* port;
        I expected;
    } cases[] = {
        {L"", L"59710", I::BadPassword},
        {L"12345678901234567890", L"59710", I::Valid},
        {L"123456789012345678901", L"59710", I::BadPassword},
        {L"ab:cd", L"59710", I::BadPassword},
        {L"ab/cd", L"0", I::BadPassword},
        {L"ab\\cd", L"59710", I::BadPassword},
        {L"   ", L"59710", I::BadPassword},
        {L"secret ", L"59710", I::Valid},
        {L"secret", L"0", I::BadPort},
        {L"secret", L"65536", I::BadPort},
        {L"secret", L"1", I::Valid},
        {L"secret", L"65535", I::Valid},
        {L"secret", L" 6000 ", I::Valid},
        {L"secret", L"", I::BadPort},
        {L"secret", L"60a0", I::BadPort},
        {L"secret", L"-1", I::BadPort},
        {L"secret", L"99999999999999999999", I::BadPort},
    };
    for (const Case& c : cases)
        EXPECT_EQ(YVMCheckConnectionInput(c.password, c.port), c.expected) << std::wstring(c.password).size() << " '"
                                                                           << std::string(c.port, c.port + std::wcslen(c.port)) << "'";
}

// The state behind FakeSource. The test and the window's source share one instance, so a test can
// change a field while the window runs and later read what the window wrote back.
struct Facts
{
    std::wstring host = L"teacher-pc";
    std::vector<std::wstring> addresses = {L"192.168.1.20", L"10.0.0.5"};
    uint32_t tcp = 59710;
    bool running = true;
    std::wstring teacherCode = L"t0ps3cret";
    std::wstring classCode = L"12345678";
    std::wstring className = L"Physics";
    // A negative id makes ClassId report failure, so by default the window has no active class to
    // match callbacks against.
    int32_t classId = -1;
    // Counts the class codes that reached SetClassCode. Those writes are not put in the calls
    // list, which holds what the teacher's settings do.
    int sets = 0;
    // What the teacher's settings did: "stop 0", "port 1 6001", ...
    std::vector<std::string> calls;
    bool stopRefused = false;
    bool startRefused = false;
    // A service stopped on its own (running stays the whole server's).
    bool down[2] = {false, false};
};

// Each getter reads the shared facts afresh and keeps no copy, so a changed field shows at the
// window's next read. The setters write back to the same facts, so an applied setting is also what
// the next refresh finds.
class FakeSource final : public YVMConnectionSource
{
public:
    explicit FakeSource(std::shared_ptr<Facts> facts) : m_facts(std::move(facts)) {}
    std::wstring HostName() override { return m_facts->host; }
    std::vector<std::wstring> Addresses() override { return m_facts->addresses; }
    // The second service's port is derived and not stored: kind 0 answers 59710 and kind 1 answers
    // 59711 with the default facts.
    bool Port(uint32_t kind, uint32_t* port) override
    {
        *port = m_facts->tcp + kind;
        return true;
    }
    // A service counts as up when the whole server runs and this service was not stopped by
    // itself. The mask keeps the index inside the two-element array.
    bool IsRunning(uint32_t kind) override { return m_facts->running && !m_facts->down[kind & 1]; }
    std::wstring TeacherPassword() override { return m_facts->teacherCode; }
    // An empty name stands for having no class, which is how the web id test takes the class away.
    bool ClassName(std::wstring* name) override
    {
        *name = m_facts->className;
        return !m_facts->className.empty();
    }
    bool ClassId(int32_t* id) override
    {
        *id = m_facts->classId;
        return m_facts->classId >= 0;
    }
    bool ClassCode(std::wstring* code) override
    {
        *code = m_facts->classCode;
        return true;
    }
    bool SetClassCode(const std::wstring& code) override
    {
        m_facts->classCode = code;
        ++m_facts->sets;
        return true;
    }
    bool SetTeacherPassword(const std::wstring& code) override
    {
        m_facts->teacherCode = code;
        m_facts->calls.push_back("password " + std::string(code.begin(), code.end()));
        return true;
    }
    // Only kind 0 changes the stored port, because Port computes the other from it. Setting kind 1
    // is noted in the list, where the tests check that it was given the next number.
    void SetPort(uint32_t kind, uint32_t port) override
    {
        if (kind == 0)
            m_facts->tcp = port;
        m_facts->calls.push_back("port " + std::to_string(kind) + " " + std::to_string(port));
    }
    // The call is noted before the refusal is looked at, so a refused start still appears in the
    // list. A start that succeeds brings the whole server up, but clears the stopped mark of its
    // own kind alone.
    bool StartService(uint32_t kind) override
    {
        m_facts->calls.push_back("start " + std::to_string(kind));
        if (m_facts->startRefused)
            return false;
        m_facts->running = true;
        m_facts->down[kind & 1] = false;
        return true;
    }
    // A stop that succeeds marks just this service as down and leaves the server's running flag as
    // it is. A refused one changes nothing, so IsRunning goes on answering as before.
    bool StopService(uint32_t kind) override
    {
        m_facts->calls.push_back("stop " + std::to_string(kind));
        if (!m_facts->stopRefused)
            m_facts->down[kind & 1] = true;
        return !m_facts->stopRefused;
    }
    void SetAutoStart(uint32_t kind, bool start) override
    {
        m_facts->calls.push_back("auto " + std::to_string(kind) + (start ? " on" : " off"));
    }

private:
    std::shared_ptr<Facts> m_facts;
};

// A top-level of 300 x 420 holding one connection window.
class ConnectionWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { yvmtest::BindResultsArchive(); }
    static void TearDownTestSuite() { yvmtest::UnbindResultsArchive(); }
    void Open(bool teacher, const char* title, YVMVoteViewManager* manager = nullptr)
    {
        // The title is the key by which the helpers find the GTK window again, so it is kept for
        // the whole test and each test passes a title of its own.
        m_title = title;
        const std::wstring wide(m_title.begin(), m_title.end());
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(wide.c_str(), 40, 40, 300, 420, 0, 0, nullptr, &m_host));
        m_host->Show(1);
        // The top-level has to exist for GTK before the connection window is built in it, since
        // the tests look up its widgets by this title straight after Open returns.
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return yoreltest::TopLevelTitled(m_title) != nullptr; }));
        // The null argument is the place where the web id test passes its requester, so windows
        // opened here have none. Without a manager a window can learn of changes only by reading
        // its source again.
        m_window.Attach(new YVMVoteViewClassConnectionWindowImpl(teacher, m_host,
                                                                 std::make_unique<FakeSource>(m_facts), nullptr,
                                                                 manager));
        ASSERT_TRUE(m_window->IsBuilt());
    }
    void TearDown() override
    {
        // The connection window goes before the host it was built in. The host is checked for null
        // because Open may have failed before creating it.
        m_window.Release();
        if (!m_host.IsNull())
            m_host->Destroy();
        m_host.Release();
    }
    // What zbarimg reads in a screenshot of the window, or "" for nothing.
    std::string Decode(const std::string& name)
    {
        // Gives the window time to lay out and draw its latest state, since the screenshot shows
        // what is on the screen and not what the object holds.
        yoreltest::PumpFor(std::chrono::milliseconds(300));
        GtkWindow* top = yoreltest::TopLevelTitled(m_title);
        if (top == nullptr)
            return "no window";
        yoreltest::SaveScreenOf(name, GTK_WIDGET(top));
        return DecodeFile(name);
    }

    // The frame's fill just inside its outline, on the row through the
    // window's middle: white at full opacity, or white over the background.
    uint32_t FramePixel()
    {
        GtkWindow* top = yoreltest::TopLevelTitled(m_title);
        GdkWindow* window = top != nullptr ? gtk_widget_get_window(GTK_WIDGET(top)) : nullptr;
        if (window == nullptr)
            return 0;
        gint x = 0;
        gint y = 0;
        gdk_window_get_origin(window, &x, &y);
        const int row = y + gdk_window_get_height(window) / 2;
        // Two pixels in from the left edge is taken as plain background. The loop then walks right
        // along the middle row to the first pixel of another colour, which is the frame's outline,
        // and samples three pixels further on, inside the fill.
        const uint32_t background = yoreltest::ScreenPixel(x + 2, row);
        for (int column = x + 2; column < x + gdk_window_get_width(window) / 2; ++column)
            if (yoreltest::ScreenPixel(column, row) != background)
                return yoreltest::ScreenPixel(column + 3, row);
        // No frame was met in the left half. Zero is black, so it cannot be mistaken for the white
        // or faded fill the test expects.
        return 0;
    }

    // The same object is handed to FakeSource in Open, so changing a field here changes what the
    // open window reads.
    std::shared_ptr<Facts> m_facts = std::make_shared<Facts>();
    std::string m_title;
    YDKPtr<YWSWindow> m_host;
    YDKPtr<YVMVoteViewClassConnectionWindowImpl> m_window;
};

TEST_F(ConnectionWindow, TheStudentCodeDecodesToTheConnectionTextAndFollowsChanges)
{
    Open(false, "Connection student");
    const std::wstring expected = L"yorel://192.168.1.20,10.0.0.5:59710:12345678";
    // The image is not there as soon as the window is built, so the test runs the event loop until
    // it is. The text and the scale are checked after that.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_window->HasQRImage(); }));
    EXPECT_EQ(m_window->GetQRText(), expected);
    // The layout's 220-pixel QR window over the modules, quiet zone included.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_window->GetQRScale() >= 2u; }));
    // Ties the window to the scale rule tested above. With 33 modules, for example, 220 / (33 + 5)
    // would give 5 pixels a module.
    EXPECT_EQ(m_window->GetQRScale(), YVMQRWindowScale(220, m_window->GetQRModules()));
    EXPECT_EQ(Decode("connection-student.png"), "yorel://192.168.1.20,10.0.0.5:59710:12345678");
    EXPECT_EQ(FramePixel(), 0xFFFFFFu) << "opaque while the service runs";
    // Another program's new code shows within a second or so.
    m_facts->classCode = L"abc";
    // This window has no manager and the test sends it no message, so the new code can only arrive
    // through the window's own repeated reading of the source.
    EXPECT_TRUE(yoreltest::PumpUntil(
        [&] { return m_window->GetQRText() == L"yorel://192.168.1.20,10.0.0.5:59710:abc"; }));
    EXPECT_EQ(Decode("connection-student-new-code.png"), "yorel://192.168.1.20,10.0.0.5:59710:abc");
    // The service stops: the text is the bare scheme, drawn faded.
    m_facts->running = false;
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_window->GetQRText() == L"yorel://"; }));
    EXPECT_FALSE(m_window->IsMobileRunning());
    EXPECT_EQ(Decode("connection-student-stopped.png"), "yorel://");
    // Opacity 191: white over the background colour, channel by channel.
    const uint32_t background = g_oWindowSystem->GetSystemColor(13);
    const uint32_t faded = FramePixel();
    for (int shift : {0, 8, 16})
    {
        const int under = static_cast<int>((background >> shift) & 0xFF);
        // Opacity 191 of 255 moves each channel that share of the way from the background to
        // white. For a channel of 240 that is 240 + 15 * 191 / 255 = 251. The comparison allows 2
        // either way for rounding in the drawing.
        const int expected = under + (255 - under) * 191 / 255;
        EXPECT_NEAR(static_cast<int>((faded >> shift) & 0xFF), expected, 2) << std::hex << faded;
    }
}

TEST_F(ConnectionWindow, TheStudentAccessCodeIsTrimmedCheckedAndLimitedToTwenty)
{
    Open(false, "Connection code");
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_window->HasQRImage(); }));
    GtkWidget* top = GTK_WIDGET(yoreltest::TopLevelTitled(m_title));
    // The access code box is found as the first GTK entry in the window, so another entry placed
    // before it would be picked up here instead.
    GtkWidget* entry = yoreltest::FindWidget(top, [](GtkWidget* w) { return GTK_IS_ENTRY(w); });
    GtkWidget* apply = yoreltest::FindWidget(top, [](GtkWidget* w) {
        return GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) != nullptr &&
               std::string(gtk_button_get_label(GTK_BUTTON(w))) == "Apply";
    });
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(apply, nullptr);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "12345678");
    EXPECT_FALSE(gtk_widget_is_sensitive(apply)) << "nothing typed yet";
    gtk_entry_set_text(GTK_ENTRY(entry), " abc ");
    // Apply becomes usable once the box is edited, but not within the same call, so the test runs
    // the event loop before it clicks.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return gtk_widget_is_sensitive(apply) != 0; }));
    gtk_button_clicked(GTK_BUTTON(apply));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_facts->classCode == L"abc"; }));
    // The box must show the code as stored, without the blanks typed around it. As nothing then
    // differs from the held code, Apply is disabled again.
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "abc");
    EXPECT_EQ(m_window->GetQRText(), L"yorel://192.168.1.20,10.0.0.5:59710:abc");
    EXPECT_FALSE(gtk_widget_is_sensitive(apply));
    // A slash is refused with the message, and the held code comes back.
    {
        // Declared before the click, so it is in place when the message box opens. The test then
        // waits for its answered flag before it reads the text.
        yoreltest::MessageBoxAnswer answer;
        gtk_entry_set_text(GTK_ENTRY(entry), "a/b");
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return gtk_widget_is_sensitive(apply) != 0; }));
        gtk_button_clicked(GTK_BUTTON(apply));
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return answer.answered; }));
        EXPECT_NE(answer.text.find("no blank at either end"), std::string::npos) << answer.text;
    }
    // Still 1 from the accepted "abc", which shows that the refused "a/b" was stopped before it
    // reached the source.
    EXPECT_EQ(m_facts->sets, 1);
    EXPECT_EQ(m_facts->classCode, L"abc");
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return std::string(gtk_entry_get_text(GTK_ENTRY(entry))) == "abc"; }));
    // A 21st character does not go in.
    gtk_entry_set_text(GTK_ENTRY(entry), "123456789012345678901");
    // The overlong text is cut and not refused: its first 20 characters stay and the last one is
    // lost.
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "12345678901234567890");
    // The information shows until the button hides it, and back.
    const auto labelled = [&](const char* text) {
        return yoreltest::FindWidget(top, [text](GtkWidget* w) {
            return GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) != nullptr &&
                   std::string(gtk_button_get_label(GTK_BUTTON(w))) == text;
        });
    };
    GtkWidget* toggle = labelled("Hide connection information");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(m_window->IsInformationShown());
    gtk_button_clicked(GTK_BUTTON(toggle));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !m_window->IsInformationShown(); }));
    EXPECT_FALSE(gtk_widget_get_visible(entry));
    EXPECT_NE(labelled("Show connection information"), nullptr);
    gtk_button_clicked(GTK_BUTTON(toggle));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_window->IsInformationShown(); }));
    EXPECT_TRUE(gtk_widget_get_visible(entry));
}

// The active class's code changed elsewhere while the teacher types one:
// the box gets the held code back at once (another class's change leaves
// it), and the refresh then takes the new code.
TEST_F(ConnectionWindow, AnotherProgramsCodeForTheActiveClassPutsTheHeldCodeBackAtOnce)
{
    // Notes which classes the manager has reported. The test needs it to know that a notification
    // has been delivered before it looks at the box, above all when the expected result is that
    // nothing changed.
    struct Heard final : YVMVoteViewManagerCallback
    {
        std::vector<int32_t> ids;
        void OnClassPasswordChanged(YVMClass* classObject) override { ids.push_back(classObject->GetID()); }
        bool Has(YVMClass* classObject) const
        {
            return std::find(ids.begin(), ids.end(), classObject->GetID()) != ids.end();
        }
    } heard;
    // The process id keeps the class names of one test run apart from those of another.
    const std::wstring suffix = L" " + std::to_wstring(::getpid());
    YDKPtr<YVMClass> chemistry = MakeClass((L"Chemistry" + suffix).c_str(), {{L"Ann", L"Lee"}});
    YDKPtr<YVMClass> other = MakeClass((L"Geology" + suffix).c_str(), {{L"Bob", L"Ray"}});
    ASSERT_FALSE(chemistry.IsNull());
    ASSERT_FALSE(other.IsNull());
    // Makes chemistry the active class for the window, as its source reports. The geology class
    // stays a stranger to it.
    m_facts->classId = chemistry->GetID();
    YDKPtr<YVMVoteViewManager> manager = NewManager();
    // The recorder is registered before the window opens. Once it has heard an id, the box is
    // checked without running the loop any further, so an effect that came only with a later
    // refresh would not pass.
    manager->AddCallback(&heard);
    Open(false, "Connection callback", manager);
    GtkWidget* top = GTK_WIDGET(yoreltest::TopLevelTitled(m_title));
    GtkWidget* entry = yoreltest::FindWidget(top, [](GtkWidget* w) { return GTK_IS_ENTRY(w); });
    ASSERT_NE(entry, nullptr);
    // The stored code must be in the box first, so that the "99" typed next is an edit of it.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return std::string(gtk_entry_get_text(GTK_ENTRY(entry))) == "12345678"; }));
    gtk_entry_set_text(GTK_ENTRY(entry), "99");

    ASSERT_TRUE(other->SetPassword(L"22222222"));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return heard.Has(other); }));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "99");

    ASSERT_TRUE(chemistry->SetPassword(L"33333333"));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return heard.Has(chemistry); }));
    // The real class now has a new password, but the fake source still reports the old one. The
    // box therefore goes back to "12345678", the code the window holds, and takes "33333333" only
    // once the facts say so in the next step.
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "12345678");
    m_facts->classCode = L"33333333";
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return std::string(gtk_entry_get_text(GTK_ENTRY(entry))) == "33333333"; }));
    EXPECT_TRUE(yoreltest::PumpUntil(
        [&] { return m_window->GetQRText() == L"yorel://192.168.1.20,10.0.0.5:59710:33333333"; }));
    manager->RemoveCallback(&heard);
    // The window leaves the manager when it goes.
    m_window.Release();
    // Changes the class with the window gone and the recorder not registered. Had the window
    // stayed on the manager's list, this notification would be sent to a destroyed object.
    ASSERT_TRUE(chemistry->SetPassword(L"44444444"));
    // The list already holds chemistry from earlier, so without clearing it the last check would
    // pass at once. With it cleared, the check shows that the manager still delivers after the
    // window has left.
    heard.ids.clear();
    manager->AddCallback(&heard);
    ASSERT_TRUE(chemistry->SetPassword(L"55555555"));
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return heard.Has(chemistry); }));
    manager->RemoveCallback(&heard);
}

TEST_F(ConnectionWindow, TheTeacherCodeCarriesThePasswordAndTheTeacherMark)
{
    Open(true, "Connection teacher");
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_window->HasQRImage(); }));
    EXPECT_EQ(m_window->GetQRText(), L"yorel://192.168.1.20,10.0.0.5:59710:t0ps3cret:t");
    EXPECT_EQ(Decode("connection-teacher.png"), "yorel://192.168.1.20,10.0.0.5:59710:t0ps3cret:t");
    // The teacher's code, password and all, is never shown full screen.
    bool shown = false;
    // Looks every 20 milliseconds for a full-screen dialog while the click below is handled. If
    // one did open, the timer notes it and closes it, as its modal loop would otherwise hold up
    // the test.
    const guint watch = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            YVMVoteViewQRCodeDialog* running = YVMVoteViewQRCodeDialog::Running();
            if (running != nullptr && running->GetDialog() != nullptr)
            {
                *static_cast<bool*>(data) = true;
                running->OnWindowCommand(running->GetDialog(), 2);
            }
            return TRUE;
        },
        &shown);
    float w = 0, h = 0;
    m_window->GetQRWindow()->GetClientSize(&w, &h);
    ClickAt(m_window->GetQRWindow(), w / 2, h / 2);
    // Leaves room for about 25 looks of the timer, so a dialog that opened with a delay would be
    // seen as well.
    yoreltest::PumpFor(std::chrono::milliseconds(500));
    // The timer writes through a pointer to the local flag, and it repeats for as long as its
    // callback returns TRUE. It has to be removed before the flag goes out of scope.
    g_source_remove(watch);
    EXPECT_FALSE(shown);
    m_facts->tcp = 6000;
    EXPECT_TRUE(yoreltest::PumpUntil(
        [&] { return m_window->GetQRText() == L"yorel://192.168.1.20,10.0.0.5:6000:t0ps3cret:t"; }));
}

TEST_F(ConnectionWindow, TheFactoryMakesTheWindowUnderAParentOnly)
{
    Open(true, "Connection factory");
    YDKPtr<YVMVoteViewClassConnectionWindow> made;
    // Without a parent the factory must refuse and not make a free-standing window.
    EXPECT_FALSE(Factory()->CreateClassConnectionWindow(0, 1, nullptr, &made));
    ASSERT_TRUE(Factory()->CreateClassConnectionWindow(0, 0, m_host, &made));
    YDKPtr<YWSWindow> window;
    ASSERT_TRUE(made->GetWindow(&window));
    EXPECT_NE(window.Get(), nullptr);
    // These three are called through the interface, as a host page would call them, and must work
    // on a window that has just been made.
    made->Refresh();
    made->Update();
    made->UpdateClass();
    // A host page may destroy its windows before it lets go of the panel.
    m_window.Release();
    m_host->Destroy();
    // The host is gone while both pointers are still held. The wait is longer than a second, so
    // that a refresh falling due after the host's end runs inside the test. The second wait does
    // the same after the last pointers are released.
    yoreltest::PumpFor(std::chrono::milliseconds(1200));
    window.Release();
    made.Release();
    yoreltest::PumpFor(std::chrono::milliseconds(1200));
}

// What zbarimg reads in the saved screenshot, or "" for nothing.
std::string DecodeFile(const std::string& name)
{
    // The raw option makes zbarimg print the bare contents without the symbol type in front. The
    // name is placed between single quotes, so it must not contain one itself.
    const std::string command = "zbarimg --quiet --raw '" + std::string(YWS_SCREENSHOT_DIR) + "/" + name + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[256];
    // Longer output arrives in pieces of up to 255 characters and is joined. If the program could
    // not be started, the loop is skipped and the text stays empty, the same as for a picture
    // without a code.
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        text += buffer;
    if (pipe != nullptr)
        ::pclose(pipe);
    // zbarimg ends its output with a newline, which is not part of the code and would make every
    // comparison fail.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A person's click at a point of the window's client area.
void ClickAt(YWSWindow* window, float x, float y)
{
    YOSPOINT point{x, y};
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(window, &point));
    int lx = 0, ly = 0;
    // The click goes to whichever GDK window lies at that screen point, with the point converted
    // to that window's own coordinates. A window covering the target would therefore receive it,
    // just as with a real pointer.
    GdkWindow* under = yoreltest::WindowUnderPointer(static_cast<int>(point.x), static_cast<int>(point.y), &lx, &ly);
    ASSERT_NE(under, nullptr) << "at " << point.x << ", " << point.y;
    yoreltest::Click(under, lx, ly, 1);
}

// The dialog's scale, code rectangle and frame as a person sees them: the
// fill just inside the code's 15-pixel frame is white, just outside its
// outline the background colour.
void CheckFullScreenCode(YVMVoteViewQRCodeDialog& dialog, const std::string& shot)
{
    YWSWindow* code = dialog.GetCodeWindow();
    ASSERT_NE(code, nullptr);
    float cw = 0, ch = 0;
    code->GetClientSize(&cw, &ch);
    // The room for the code is the shorter client side less the two text heights and 60 pixels.
    // With 460 pixels and texts of 80 together, 320 would be left, and 33 modules would get 320 /
    // 33 - 1 = 8 pixels each. A negative remainder is raised to 0 before the scale is asked for.
    const int64_t available = static_cast<int64_t>(std::min(cw, ch)) -
                              static_cast<int64_t>(dialog.GetWebIdHeight() + dialog.GetInstructionHeight() + 60);
    EXPECT_EQ(dialog.GetScale(), YVMQRDialogScale(std::max<int64_t>(0, available), dialog.GetModules()));
    const YOSRECT rect = dialog.GetCodeRect();
    // The rectangle covers the code's modules alone, at a whole number of pixels each. The
    // 15-pixel frame lies outside it, which is why the samples below step outwards from its edges.
    EXPECT_EQ(rect.right - rect.left, static_cast<float>(dialog.GetModules() * dialog.GetScale()));
    YOSPOINT origin{0, 0};
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(code, &origin));
    const int row = static_cast<int>(origin.y + (rect.top + rect.bottom) / 2);
    const int left = static_cast<int>(origin.x + rect.left);
    // The top byte is cleared because the sampled screen pixels are compared as plain 24-bit
    // colours.
    const uint32_t background = g_oWindowSystem->GetSystemColor(13) & 0xFFFFFFu;
    // The quiet zone, then the frame, its outline and the background.
    EXPECT_EQ(yoreltest::ScreenPixel(left - 1, row), 0xFFFFFFu);
    // 14 pixels out is still inside the 15-pixel frame, and 17 is past its outline. Together the
    // two samples fix the frame's width to within a few pixels on this side, and the pair further
    // down does the same above the code.
    EXPECT_EQ(yoreltest::ScreenPixel(left - 14, row), 0xFFFFFFu);
    EXPECT_EQ(yoreltest::ScreenPixel(left - 17, row), background);
    const int top = static_cast<int>(origin.y + rect.top);
    const int column = static_cast<int>(origin.x + (rect.left + rect.right) / 2);
    EXPECT_EQ(yoreltest::ScreenPixel(column, top - 14), 0xFFFFFFu);
    EXPECT_EQ(yoreltest::ScreenPixel(column, top - 17), background);
    yoreltest::SaveScreen(shot, static_cast<int>(origin.x), static_cast<int>(origin.y), static_cast<int>(cw),
                          static_cast<int>(ch));
    EXPECT_EQ(DecodeFile(shot), "yorel://192.168.1.20,10.0.0.5:59710:12345678");
}

using DialogStep = std::function<void(YVMVoteViewQRCodeDialog&)>;

// Runs the step once, inside the modal loop, when the dialog shows (and has
// scaled its code, if it has one).
void WhenShown(DialogStep* step)
{
    // Must be queued before the dialog is opened, as the opening call does not return until the
    // dialog ends. Only the pointer is stored, so the caller's step has to live until it has run.
    g_idle_add_full(G_PRIORITY_LOW,
                    [](gpointer data) -> gboolean {
                        YVMVoteViewQRCodeDialog* running = YVMVoteViewQRCodeDialog::Running();
                        // Returning TRUE keeps the idle source, so it looks again later. A dialog
                        // without a code has no modules and never gets a scale, so the scale is
                        // waited for only when there are modules.
                        if (running == nullptr || running->GetDialog() == nullptr ||
                            !running->GetDialog()->IsVisible() ||
                            (running->GetModules() != 0 && running->GetScale() == 0))
                            return TRUE;
                        (*static_cast<DialogStep*>(data))(*running);
                        // Removes the source after one run. The step may run the event loop itself
                        // meanwhile, since GLib does not dispatch a source again while its
                        // callback is still active.
                        return FALSE;
                    },
                    step, nullptr);
}

TEST_F(ConnectionWindow, AClickOnTheCodeShowsItFullScreenUntilTheNextClick)
{
    Open(false, "Connection full screen");
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_window->HasQRImage(); }));
    // Laid out: the code has its window's scale.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_window->GetQRScale() >= 2u; }));
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    YWSWindow* const qr = m_window->GetQRWindow();
    ASSERT_NE(qr, nullptr);
    struct Seen
    {
        // Set as the last act of the step. An ASSERT that fails inside the lambda leaves only the
        // lambda, so this flag stays false and the wait at the end of the test fails too.
        bool done = false;
        uint32_t firstScale = 0;
        uint32_t smallScale = 0;
    } seen;
    DialogStep during = [&](YVMVoteViewQRCodeDialog& dialog) {
        // Over the whole monitor of the test's X server.
        YOSRECT monitor{0, 0, 0, 0};
        g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_CURRENT_MONITOR, &monitor);
        float w = 0, h = 0;
        dialog.GetDialog()->GetSize(&w, &h);
        EXPECT_NEAR(w, monitor.right - monitor.left, 1);
        EXPECT_NEAR(h, monitor.bottom - monitor.top, 1);
        yoreltest::PumpFor(std::chrono::milliseconds(400));
        seen.firstScale = dialog.GetScale();
        CheckFullScreenCode(dialog, "qr_code_dialog.png");
        // Smaller: the scale follows, the frame still stands 15 px round.
        dialog.GetDialog()->SetBounds(20, 20, 520, 460);
        // The new size reaches the code through the event loop. Checking before the scale has
        // changed would compare the old layout with the new client size.
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return dialog.GetScale() != seen.firstScale; }));
        yoreltest::PumpFor(std::chrono::milliseconds(400));
        seen.smallScale = dialog.GetScale();
        CheckFullScreenCode(dialog, "qr_code_dialog_small.png");
        // A click anywhere ends it.
        ClickAt(dialog.GetCodeWindow(), 10, 10);
        seen.done = true;
    };
    // The step is queued before the click, because the click opens a modal dialog and the test can
    // act on it only from inside that dialog's loop.
    WhenShown(&during);
    float w = 0, h = 0;
    qr->GetClientSize(&w, &h);
    ASSERT_GT(w, 0);
    ClickAt(qr, w / 2, h / 2);
    // Waits for the dialog to be gone as well as for the step to finish, so that none is still
    // running when the locals the step refers to go out of scope.
    ASSERT_TRUE(yoreltest::PumpUntil(
        [&] { return seen.done && YVMVoteViewQRCodeDialog::Running() == nullptr; }, std::chrono::seconds(60)));
    EXPECT_GT(seen.firstScale, seen.smallScale);
    EXPECT_GE(seen.smallScale, 1u);
}

TEST_F(ConnectionWindow, TheFullScreenDialogWithoutACodeShowsItsTextsAndEscapeEndsIt)
{
    // No text: the dialog shows only its texts; Escape ends it.
    YDKPtr<YVMVoteViewQRCodeDialog> dialog;
    dialog.Attach(new YVMVoteViewQRCodeDialog(L"", L"123-456"));
    bool seen = false;
    DialogStep during = [&](YVMVoteViewQRCodeDialog& running) {
        EXPECT_EQ(running.GetModules(), 0u);
        // With no code there is no rectangle either, and its right edge stays at 0.
        EXPECT_EQ(running.GetCodeRect().right, 0);
        running.OnWindowKeyUp(running.GetDialog(), YWS_KEY_ESCAPE);
        seen = true;
    };
    WhenShown(&during);
    // RunModal blocks until the step sends Escape and returns 2 when the dialog is dismissed this
    // way.
    EXPECT_EQ(dialog->RunModal(nullptr), 2u);
    EXPECT_TRUE(seen);
    // Run twice: the second run makes a dialog of its own.
    seen = false;
    // The idle source removed itself after the first run, so the step has to be queued again for
    // the second one.
    WhenShown(&during);
    EXPECT_EQ(dialog->RunModal(nullptr), 2u);
    EXPECT_TRUE(seen);
}

TEST(ConnectionSettings, ApplyingRestartsOnTheNewPortAndReportsServicesThatDoNotFollow)
{
    using Calls = std::vector<std::string>;
    using Texts = std::vector<std::wstring>;
    auto facts = std::make_shared<Facts>();
    FakeSource source(facts);
    // Port 6000 with both services running: 6001 for the websocket
    // service, both restarted, and each starts by itself from then on.
    EXPECT_TRUE(YVMApplyConnectionSettings(source, L"t0ps3cret", 59710, L"t0ps3cret", 6000, true).empty());
    // The order matters. Both ports are set first, then both services are stopped, and only then
    // is each one started, so neither comes up while the other still runs on an old port.
    // Automatic start is switched on after the service's own start.
    EXPECT_EQ(facts->calls, (Calls{"port 0 6000", "port 1 6001", "stop 0", "stop 1", "start 0", "auto 0 on", "start 1",
                                   "auto 1 on"}));
    // Nothing changed and running: nothing to do.
    facts->calls.clear();
    // The old and new values are equal and both services run already, so not even a harmless
    // restart may happen.
    EXPECT_TRUE(YVMApplyConnectionSettings(source, L"t0ps3cret", 6000, L"t0ps3cret", 6000, true).empty());
    EXPECT_EQ(facts->calls, Calls{});
    // A new password alone.
    EXPECT_TRUE(YVMApplyConnectionSettings(source, L"t0ps3cret", 6000, L"n3w", 6000, true).empty());
    // A password change takes effect without a restart, so neither a stop nor a start appears.
    EXPECT_EQ(facts->calls, Calls{"password n3w"});
    // Off, but the services do not stop: said once for each.
    facts->calls.clear();
    facts->stopRefused = true;
    EXPECT_EQ(YVMApplyConnectionSettings(source, L"n3w", 6000, L"n3w", 6000, false),
              (Texts{L"STR_STOP_SERVER_FAIL_MESSAGE", L"STR_STOP_SERVER_FAIL_MESSAGE"}));
    // A failed stop is reported but does not end the work: the second service is tried too.
    // Automatic start is left alone for both, as neither was stopped.
    EXPECT_EQ(facts->calls, (Calls{"stop 0", "stop 1"}));
    // Off and stopped: no longer started by itself.
    facts->calls.clear();
    facts->stopRefused = false;
    EXPECT_TRUE(YVMApplyConnectionSettings(source, L"n3w", 6000, L"n3w", 6000, false).empty());
    // Here each service is finished in turn, its stop followed by its automatic start being
    // switched off, unlike the restart, which stops both before starting any.
    EXPECT_EQ(facts->calls, (Calls{"stop 0", "auto 0 off", "stop 1", "auto 1 off"}));
    // On again, but the server cannot start.
    facts->calls.clear();
    facts->startRefused = true;
    // Both services are down from the step before, so each is started, refused and reported once.
    EXPECT_EQ(YVMApplyConnectionSettings(source, L"n3w", 6000, L"n3w", 6000, true),
              (Texts{L"STR_START_SERVER_FAIL_MESSAGE", L"STR_START_SERVER_FAIL_MESSAGE"}));
}

using EditStep = std::function<void(YVMVoteViewEditConnectionInfoDlg&)>;

// Runs the step once, inside the dialog's modal loop, when it shows.
void WhenEditing(EditStep* step)
{
    g_idle_add_full(G_PRIORITY_LOW,
                    [](gpointer data) -> gboolean {
                        YVMVoteViewEditConnectionInfoDlg* running = YVMVoteViewEditConnectionInfoDlg::Running();
                        // The dialog can be registered as running before its controls are made, so
                        // the step waits for the OK button and for the dialog to be visible.
                        if (running == nullptr || running->GetOkButton() == nullptr ||
                            !running->GetDialog()->IsVisible())
                            return TRUE;
                        (*static_cast<EditStep*>(data))(*running);
                        return FALSE;
                    },
                    step, nullptr);
}

// Finds the GTK entry behind an edit control by comparing texts, so the two boxes must hold
// different texts when this is called. The settings test therefore fetches both entries before it
// changes either.
GtkWidget* EntryOf(YVMVoteViewEditConnectionInfoDlg& dialog, YWSWindow* edit)
{
    GtkWidget* top = GTK_WIDGET(yoreltest::TopLevelTitled("Class connection information"));
    std::wstring wanted;
    YDKPtr<YOSString> text;
    if (edit->GetText(&text) && !text.IsNull())
        wanted = text->GetBuffer();
    (void)dialog;
    const std::string narrow(wanted.begin(), wanted.end());
    return yoreltest::FindWidget(top, [&](GtkWidget* w) {
        return GTK_IS_ENTRY(w) && narrow == gtk_entry_get_text(GTK_ENTRY(w));
    });
}

TEST_F(ConnectionWindow, TheTeachersSettingsDialogChecksAndAppliesAPortOf6000)
{
    Open(true, "Connection settings");
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_window->HasQRImage(); }));
    GtkWidget* top = GTK_WIDGET(yoreltest::TopLevelTitled(m_title));
    GtkWidget* change = yoreltest::FindWidget(top, [](GtkWidget* w) {
        return GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) != nullptr &&
               std::string(gtk_button_get_label(GTK_BUTTON(w))) == "Change...";
    });
    ASSERT_NE(change, nullptr);
    bool done = false;
    EditStep step = [&](YVMVoteViewEditConnectionInfoDlg& dialog) {
        GtkWidget* password = EntryOf(dialog, dialog.GetPasswordEdit());
        GtkWidget* port = EntryOf(dialog, dialog.GetPortEdit());
        ASSERT_NE(password, nullptr);
        ASSERT_NE(port, nullptr);
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(password)), "t0ps3cret");
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(port)), "59710");
        EXPECT_TRUE(dialog.GetEnableBox()->GetCheck() != 0);
        // Clearing a box disables OK; typing into it again enables it.
        gtk_entry_set_text(GTK_ENTRY(port), "");
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return !dialog.GetOkButton()->IsEnabled(); }));
        // OK depends only on the boxes not being empty, so an impossible port enables it again.
        // The range is checked when OK is pressed.
        gtk_entry_set_text(GTK_ENTRY(port), "65536");
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return dialog.GetOkButton()->IsEnabled() != 0; }));
        {
            yoreltest::MessageBoxAnswer answer;
            // Command 1 is what OK sends. The port is one above the largest allowed, so the
            // message names the range and the dialog stays open.
            dialog.OnWindowCommand(dialog.GetDialog(), 1);
            EXPECT_TRUE(yoreltest::PumpUntil([&] { return answer.answered; }));
            EXPECT_NE(answer.text.find("1 to 65535"), std::string::npos) << answer.text;
        }
        EXPECT_TRUE(dialog.GetDialog()->IsVisible()) << "a bad port keeps the dialog open";
        {
            yoreltest::MessageBoxAnswer answer;
            gtk_entry_set_text(GTK_ENTRY(password), "a:b");
            // The port box still holds 65536, so both fields are wrong now. The message must be
            // about the access code, as the password is checked first.
            dialog.OnWindowCommand(dialog.GetDialog(), 1);
            EXPECT_TRUE(yoreltest::PumpUntil([&] { return answer.answered; }));
            EXPECT_NE(answer.text.find("access code"), std::string::npos) << answer.text;
        }
        gtk_entry_set_text(GTK_ENTRY(password), "t0ps3cret");
        gtk_entry_set_text(GTK_ENTRY(port), " 6000 ");
        // OK as a person clicks it.
        GtkWidget* ok = yoreltest::FindWidget(GTK_WIDGET(yoreltest::TopLevelTitled("Class connection information")),
                                              [](GtkWidget* w) {
                                                  return GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) &&
                                                         std::string(gtk_button_get_label(GTK_BUTTON(w))) == "OK";
                                              });
        ASSERT_NE(ok, nullptr);
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        yoreltest::SaveScreenOf("connection_settings_dialog.png",
                                GTK_WIDGET(yoreltest::TopLevelTitled("Class connection information")));
        gtk_button_clicked(GTK_BUTTON(ok));
        done = true;
    };
    // Queued before the click on the button, because that click runs the dialog's modal loop and
    // comes back only after the dialog has closed.
    WhenEditing(&step);
    gtk_button_clicked(GTK_BUTTON(change));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return done && YVMVoteViewEditConnectionInfoDlg::Running() == nullptr; }));
    EXPECT_EQ(m_facts->tcp, 6000u);
    // The same eight calls as in the settings test above, now reached through the dialog. The
    // blanks around " 6000 " are dropped on the way.
    EXPECT_EQ(m_facts->calls, (std::vector<std::string>{"port 0 6000", "port 1 6001", "stop 0", "stop 1", "start 0",
                                                        "auto 0 on", "start 1", "auto 1 on"}));
    GtkWidget* portText = yoreltest::FindWidget(top, [](GtkWidget* w) {
        return GTK_IS_LABEL(w) && std::string(gtk_label_get_text(GTK_LABEL(w))) == "6000 / 6001";
    });
    EXPECT_NE(portText, nullptr) << "the new ports show at once";
    EXPECT_EQ(m_window->GetQRText(), L"yorel://192.168.1.20,10.0.0.5:6000:t0ps3cret:t");

    // A stored empty password is called out as soon as the dialog opens.
    m_facts->teacherCode = L"";
    // Reads the emptied password at once, so the dialog opened next does not depend on when the
    // window's own refresh comes round.
    m_window->Refresh();
    bool warned = false;
    EditStep cancel = [&](YVMVoteViewEditConnectionInfoDlg& dialog) {
        dialog.OnWindowCommand(dialog.GetDialog(), 2);
    };
    {
        yoreltest::MessageBoxAnswer answer;
        WhenEditing(&cancel);
        gtk_button_clicked(GTK_BUTTON(change));
        // Read without waiting: the click has returned, so the dialog has been opened and
        // cancelled already, and the warning must have come during that time.
        warned = answer.answered && answer.text.find("access code") != std::string::npos;
    }
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return YVMVoteViewEditConnectionInfoDlg::Running() == nullptr; }));
    EXPECT_TRUE(warned);
    // The eight are those of the first, applied change. Neither the warning nor the cancel may add
    // to them.
    EXPECT_EQ(m_facts->calls.size(), 8u) << "Cancel applies nothing";
}

// The web service as a script: each POST is noted and answered with the
// next status and body once the test lets it complete.
struct WebScript
{
    // Answers are matched to posts by position: the first post gets the first entry, the second
    // post the second.
    std::vector<std::pair<int32_t, std::string>> answers;
    std::vector<std::string> posts;
    std::vector<std::wstring> urls;
    // While false, a posted request stays unanswered, which lets a test look at a requester with a
    // request in flight.
    bool complete = true;
    int cancels = 0;
    uint32_t cancelWait = 0;
};

class ScriptedTransport final : public YVMWebTransport
{
public:
    explicit ScriptedTransport(std::shared_ptr<WebScript> script) : m_script(std::move(script)) {}
    bool Post(const std::wstring& url, const std::string& json) override
    {
        m_script->urls.push_back(url);
        m_script->posts.push_back(json);
        return true;
    }
    bool IsComplete() override { return m_script->complete; }
    int32_t GetStatus() override { return Answer().first; }
    std::string GetBody() override { return Answer().second; }
    void Cancel(uint32_t waitMs) override
    {
        ++m_script->cancels;
        m_script->cancelWait = waitMs;
    }

private:
    // Picks the answer belonging to the latest post. When the script has run out, it gives status
    // 0 and an empty body, which the requester treats as a failed try. Before any post the index
    // wraps to the largest value and ends in that same default.
    std::pair<int32_t, std::string> Answer()
    {
        const size_t index = m_script->posts.size() - 1;
        return index < m_script->answers.size() ? m_script->answers[index] : std::make_pair(0, std::string());
    }
    std::shared_ptr<WebScript> m_script;
};

struct WebLog
{
    std::vector<std::pair<int, std::wstring>> lines;
    // The returned function keeps a pointer to this log, so the log must outlive each requester it
    // is given to. Tests declare the log first for that reason.
    YVMWebIDRequester::Log Sink()
    {
        return [this](int level, const std::wstring& line) { lines.emplace_back(level, line); };
    }
    std::vector<std::wstring> AtLevel(int level) const
    {
        std::vector<std::wstring> found;
        for (const auto& line : lines)
            if (line.first == level)
                found.push_back(line.second);
        return found;
    }
};

// The quotation marks in the class name make the body test cover JSON escaping. The other values
// match the defaults in Facts, which the window's web id test relies on.
YVMWebIDFacts ClassFacts()
{
    YVMWebIDFacts facts;
    facts.className = L"Physics \"A\"";
    facts.addresses = {L"192.168.1.20", L"10.0.0.5"};
    facts.tcpPort = 59710;
    facts.accessCode = L"12345678";
    return facts;
}

// The requester through the real HTTP client to a loopback HTTPS service
// whose certificate the test's CA signed: with the system's trust alone the
// handshake fails and nothing is sent; a client trusting that CA (the test's
// own trust store, the product's checks unchanged) posts the body and shows
// the answer's id.
TEST(WebIDTransport, TheRealClientPostsOnlyToACertificateItTrusts)
{
    YNSRegisterNetworkEventType();
    const nettest::TestCertificates files = nettest::MakeTestCertificates();
    // The service is told its certificate and key, then the status and the body it is to answer
    // with. It prints the port it listens on, and later each request and body, as lines the test
    // can wait for.
    yoreltest::ProcessPeer service(PYTHON3, {WEB_ID_SERVICE, files.serverCert, files.serverKey, "200",
                                             "{\"webID\":\"123456\"}"});
    const std::string portLine = service.WaitLine("port ");
    ASSERT_FALSE(portLine.empty()) << "the web service did not start";
    // Skips the five characters of "port " and keeps the number.
    const std::wstring base = L"https://127.0.0.1:" + std::wstring(portLine.begin() + 5, portLine.end());
    YDKPtr<YNSNetworkIOFactory> factory;
    factory.Attach(new YNSNetworkIOFactoryImpl());
    // Runs the event loop and ticks the requester about ten times a second until it has an answer
    // or 90 seconds have passed. The return value tells the two apart, so a hung request fails the
    // test and does not block it.
    const auto answered = [](YVMWebIDRequester& requester) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (requester.IsOutstanding() && std::chrono::steady_clock::now() < giveUp)
        {
            yoreltest::PumpFor(std::chrono::milliseconds(100));
            requester.Tick();
        }
        return !requester.IsOutstanding();
    };
    // Makes a client manager with the given trust file and installs it for the whole process. Each
    // block must therefore take it out again before stopping it, or the next block would find a
    // stopped manager.
    const auto trusting = [](const std::string& trustFile) {
        YDKPtr<YNSNetworkClientManagerImpl> manager;
        // The handshake with Python may wait on a busy machine.
        manager.Attach(new YNSNetworkClientManagerImpl(trustFile, YNS_LOW_SPEED_TIME, 60));
        manager->Start();
        YNSExchangeClientManager(manager);
        return manager;
    };

    {
        YDKPtr<YNSNetworkClientManagerImpl> manager = trusting(std::string());
        WebLog log;
        YVMWebIDRequester requester(base, L"c0ffee", YVMMakeWebTransport(factory), log.Sink());
        ASSERT_TRUE(requester.Request(ClassFacts()));
        ASSERT_TRUE(answered(requester));
        EXPECT_TRUE(requester.GetWebID().empty());
        const std::vector<std::wstring> failures = log.AtLevel(2);
        ASSERT_EQ(failures.size(), 1u);
        // Status 0 means that no HTTP answer came back at all, as expected when the handshake is
        // refused.
        EXPECT_NE(failures[0].find(L"status=0"), std::wstring::npos);
        // The stronger half of the check: the service itself must not have seen a request line, so
        // the class's data did not leave the client.
        for (const std::string& line : service.Lines())
            EXPECT_NE(line.rfind("request ", 0), 0u) << line;
        YNSExchangeClientManager(nullptr);
        manager->Stop();
    }
    {
        YDKPtr<YNSNetworkClientManagerImpl> manager = trusting(files.caFile);
        WebLog log;
        // The base ends in a slash here and not in the block above. The request line checked below
        // must still show one slash before the path.
        YVMWebIDRequester requester(base + L"/", L"c0ffee", YVMMakeWebTransport(factory), log.Sink());
        ASSERT_TRUE(requester.Request(ClassFacts()));
        ASSERT_TRUE(answered(requester));
        EXPECT_EQ(requester.GetWebID(), L"123-456");
        for (const std::wstring& line : log.AtLevel(2))
            ADD_FAILURE() << line;
        EXPECT_EQ(service.WaitLine("request "), "request POST /v1/connections application/json");
        EXPECT_EQ(service.WaitLine("body "), "body " + YVMWebIDRequestBody(L"c0ffee", ClassFacts()));
        YNSExchangeClientManager(nullptr);
        manager->Stop();
    }
}

TEST(WebID, TheBodyCarriesTheFactsInTheServicesOrderAndTheWebsocketPort)
{
    // The whole string is compared, so the order of the fields counts. The facts hold port 59710
    // and the body must carry 59711, the websocket service's port.
    EXPECT_EQ(YVMWebIDRequestBody(L"c0ffee", ClassFacts()),
              "{\"computerID\":\"c0ffee\",\"className\":\"Physics \\\"A\\\"\",\"port\":59711,"
              "\"accessCode\":\"12345678\",\"ipAddresses\":[\"192.168.1.20\",\"10.0.0.5\"]}");
}

TEST(WebID, FiveFailedTriesThirtySecondsApartThenNothingUntilAChange)
{
    auto script = std::make_shared<WebScript>();
    for (int i = 0; i < 5; ++i)
        script->answers.emplace_back(500, "");
    WebLog log;
    YVMWebIDRequester requester(L"https://web.example/", L"c0ffee", std::make_unique<ScriptedTransport>(script),
                                log.Sink());
    ASSERT_TRUE(requester.IsEnabled());
    ASSERT_TRUE(requester.Request(ClassFacts()));
    EXPECT_EQ(script->urls.front(), L"https://web.example/v1/connections");
    // Each round starts with a request just sent. One tick collects the failed answer, 29 more
    // must send nothing, and the 30th sends the next try. The fifth round stops after its answer,
    // as no try follows it.
    for (uint32_t attempt = 1; attempt <= 5; ++attempt)
    {
        SCOPED_TRACE(attempt);
        ASSERT_EQ(script->posts.size(), attempt);
        requester.Tick(); // the answer
        if (attempt == 5)
            break;
        // 29 seconds of nothing, the next try at the 30th.
        for (int second = 1; second < 30; ++second)
            requester.Tick();
        EXPECT_EQ(script->posts.size(), attempt);
        requester.Tick();
    }
    const std::vector<std::wstring> failures = log.AtLevel(2);
    ASSERT_EQ(failures.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(failures[i], L"Request " + std::to_wstring(i + 1) +
                                   L" of 5 failed, will retry in 30 seconds: status=500");
    EXPECT_EQ(failures[4], L"Request 5 failed, no more attempts will be made: status=500");
    // Four retry intervals' worth of ticks, enough to show that trying has really ended and the
    // pause has not just grown longer.
    for (int second = 0; second < 120; ++second)
        requester.Tick();
    EXPECT_EQ(script->posts.size(), 5u) << "no sixth request until a change is seen";
    // A change: a new request at once, and this one answers.
    script->answers.emplace_back(200, "{\"webID\":\"123456\"}");
    YVMWebIDFacts changed = ClassFacts();
    changed.accessCode = L"abc";
    // Changed facts start a new series at once, even though the earlier one used up its tries.
    ASSERT_TRUE(requester.Request(changed));
    requester.Tick();
    EXPECT_EQ(requester.GetWebID(), L"123-456");
    // The access code is in no line.
    for (const auto& line : log.lines)
    {
        // The log may be kept or passed on, so neither the first code nor the changed one may
        // appear in a line, whatever its level.
        EXPECT_EQ(line.second.find(L"12345678"), std::wstring::npos) << line.second;
        EXPECT_EQ(line.second.find(L"abc"), std::wstring::npos) << line.second;
    }
}

TEST(WebID, AnswersWithoutAUsableIdAreNotShownAndCountAsFailedTries)
{
    // One body over the size limit, one that is not JSON, one whose id has a hyphen, and one try
    // that got no HTTP answer. The first three come with status 200, so a good status alone must
    // not count as success.
    const std::vector<std::pair<int32_t, std::string>> bad = {
        {200, std::string(YVM_WEB_ID_ANSWER_MAX + 1, ' ')},
        {200, "<html>"},
        {200, "{\"webID\":\"12-34\"}"},
        {0, ""},
    };
    for (const auto& answer : bad)
    {
        auto script = std::make_shared<WebScript>();
        script->answers = {answer};
        WebLog log;
        YVMWebIDRequester requester(L"https://web.example", L"c0ffee", std::make_unique<ScriptedTransport>(script),
                                    log.Sink());
        ASSERT_TRUE(requester.Request(ClassFacts()));
        requester.Tick();
        EXPECT_TRUE(requester.GetWebID().empty());
        EXPECT_FALSE(log.AtLevel(2).empty());
        // Thirty ticks after the answer the second try is due, which is how the test sees that the
        // bad answer counted as a failure. The script has no second entry and none is needed.
        for (int second = 0; second < 30; ++second)
            requester.Tick();
        EXPECT_EQ(script->posts.size(), 2u) << "retried";
    }
}

TEST(WebID, OnlyAnHttpsBaseIsUsedAndAnOutstandingRequestIsCancelledAtTheEnd)
{
    for (const wchar_t* base : {L"http://web.example", L"ftp://web.example", L"web.example"})
    {
        auto script = std::make_shared<WebScript>();
        WebLog log;
        YVMWebIDRequester requester(base, L"c0ffee", std::make_unique<ScriptedTransport>(script), log.Sink());
        EXPECT_FALSE(requester.Request(ClassFacts()));
        for (int second = 0; second < 40; ++second)
            requester.Tick();
        EXPECT_TRUE(script->posts.empty());
        // The refusal is logged once. The 40 ticks before this must neither repeat the line nor
        // send anything.
        EXPECT_EQ(log.AtLevel(2).size(), 1u);
    }
    {
        // No base at all (none ships): silent, nothing sent.
        auto script = std::make_shared<WebScript>();
        WebLog log;
        YVMWebIDRequester requester(L"", L"c0ffee", std::make_unique<ScriptedTransport>(script), log.Sink());
        EXPECT_FALSE(requester.Request(ClassFacts()));
        EXPECT_TRUE(script->posts.empty());
        EXPECT_TRUE(log.lines.empty());
    }
    auto script = std::make_shared<WebScript>();
    // Keeps the first request open for good, so the requester is destroyed with it still in flight
    // at the end of the block.
    script->complete = false;
    WebLog log;
    {
        YVMWebIDRequester requester(L"https://web.example", L"c0ffee", std::make_unique<ScriptedTransport>(script),
                                    log.Sink());
        ASSERT_TRUE(requester.Request(ClassFacts()));
        requester.Tick();
        EXPECT_TRUE(requester.IsOutstanding());
        // A second change while one is in flight waits for it.
        EXPECT_FALSE(requester.Request(ClassFacts()));
    }
    // The requester's destructor cancelled the open request, once, and allowed it up to 2000
    // milliseconds to wind down. The log outlives the block, so the line written during
    // destruction can be read afterwards.
    EXPECT_EQ(script->cancels, 1);
    EXPECT_EQ(script->cancelWait, 2000u);
    EXPECT_EQ(log.lines.back().second, L"Response is complete");
    auto empty = std::make_shared<WebScript>();
    YVMWebIDRequester requester(L"https://web.example", L"c0ffee", std::make_unique<ScriptedTransport>(empty),
                                log.Sink());
    YVMWebIDFacts facts = ClassFacts();
    facts.addresses.clear();
    // With no address there is nothing a student could connect to, so the request is turned down
    // before anything is posted.
    EXPECT_FALSE(requester.Request(facts));
    EXPECT_TRUE(empty->posts.empty());
}

TEST_F(ConnectionWindow, TheStudentWindowAsksForTheClassesWebIdAndShowsIt)
{
    auto script = std::make_shared<WebScript>();
    // The first request succeeds and the second fails, so a retry is pending while the test checks
    // that nothing more is sent.
    script->answers = {{200, "{\"webID\":\"1234567\"}"}, {500, ""}};
    WebLog log;
    m_title = "Connection web id";
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Connection web id", 40, 40, 300, 460, 0, 0, nullptr, &m_host));
    m_host->Show(1);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return yoreltest::TopLevelTitled(m_title) != nullptr; }));
    // Built by hand and not through Open, because Open passes no requester.
    m_window.Attach(new YVMVoteViewClassConnectionWindowImpl(
        false, m_host, std::make_unique<FakeSource>(m_facts),
        std::make_unique<YVMWebIDRequester>(L"https://web.example", L"c0ffee",
                                            std::make_unique<ScriptedTransport>(script), log.Sink())));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return script->posts.size() == 1u; }));
    // The expected body takes the shared facts with the class name the fake source reports. The
    // other values must agree between the two, so a default changed in Facts has to be changed in
    // ClassFacts as well.
    EXPECT_EQ(script->posts[0], YVMWebIDRequestBody(L"c0ffee", [] {
                  YVMWebIDFacts facts = ClassFacts();
                  facts.className = L"Physics";
                  return facts;
              }()));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_window->GetWebID() == L"123-456-7"; }));
    GtkWidget* top = GTK_WIDGET(yoreltest::TopLevelTitled(m_title));
    EXPECT_TRUE(yoreltest::PumpUntil([&] {
        return yoreltest::FindWidget(top, [](GtkWidget* w) {
                   return GTK_IS_LABEL(w) && std::string(gtk_label_get_text(GTK_LABEL(w))) == "Web ID: 123-456-7";
               }) != nullptr;
    }));
    // Another program changes the code: a new request within a second or so.
    m_facts->classCode = L"abc";
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return script->posts.size() == 2u; }));
    // The body is searched and not compared whole, as the new code is the one thing that differs
    // from the first request.
    EXPECT_NE(script->posts[1].find("\"accessCode\":\"abc\""), std::string::npos);
    // Nothing changes: nothing more is sent (the failure retries only later).
    yoreltest::PumpFor(std::chrono::milliseconds(2500));
    // The wait covers about two refreshes of the window but is far shorter than the 30 seconds
    // before a retry, so a third post here could only come from facts wrongly taken as changed.
    EXPECT_EQ(script->posts.size(), 2u);
    // No class: the id goes and the texts say so.
    m_facts->className.clear();
    // An empty name makes the source report no class, and the id shown so far must go with it,
    // since it stood for a class that is no longer there.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_window->GetWebID().empty(); }));
    EXPECT_TRUE(yoreltest::PumpUntil([&] {
        return yoreltest::FindWidget(top, [](GtkWidget* w) {
                   return GTK_IS_LABEL(w) && std::string(gtk_label_get_text(GTK_LABEL(w))) == "Web ID: Not available";
               }) != nullptr;
    }));
    // The window goes before the log its requester writes to.
    m_window.Release();
}
} // namespace
