// Message boxes: the buttons and icons the flags name, the answer of a
// clicked button, closing, and a screenshot of a yes/no box.
#include "WindowTestSupport.h"

namespace
{
using yoreltest::PumpUntil;
using yoreltest::ShownMessageDialog;

// What the running box showed, and what the user did with it.
struct BoxVisit
{
    uint32_t click = 0; // the button to click; 0 closes the box instead
    // File name for a picture of the box; empty takes none.
    std::string screenshot;
    uint32_t buttons = 0; // bits of the buttons shown
    GtkMessageType type = GTK_MESSAGE_OTHER;
    // The GTK stock id of the icon, or empty when the box shows no stock image.
    std::string icon;
    std::string title;
    std::string text;
    // Set once the box was found. RunBox relies on it to know whether the timer has already ended.
    bool visited = false;
};

// Runs from the box's own main loop: waits for the box to show, reads it,
// then clicks or closes it.
gboolean VisitBox(gpointer data)
{
    BoxVisit* visit = static_cast<BoxVisit*>(data);
    GtkWidget* dialog = ShownMessageDialog();
    // TRUE keeps the timer, so the search is repeated at the next tick. Both later returns give
    // FALSE, which ends it after one visit.
    if (dialog == nullptr)
        return TRUE;
    visit->visited = true;
    // The dialog's response ids are the button bits themselves, so each bit can be looked up
    // directly.
    for (uint32_t bit : {YWS_MB_OK, YWS_MB_CANCEL, YWS_MB_YES, YWS_MB_NO})
        if (gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), static_cast<gint>(bit)) != nullptr)
            visit->buttons |= bit;
    g_object_get(dialog, "message-type", &visit->type, nullptr);
    gchar* stock = nullptr;
    GtkWidget* image = gtk_message_dialog_get_image(GTK_MESSAGE_DIALOG(dialog));
    // The storage type is checked first because gtk_image_get_stock is only valid for a stock
    // image. The id it returns belongs to the image and is not freed, unlike the text copied by
    // g_object_get below.
    if (GTK_IS_IMAGE(image) && gtk_image_get_storage_type(GTK_IMAGE(image)) == GTK_IMAGE_STOCK)
        gtk_image_get_stock(GTK_IMAGE(image), &stock, nullptr);
    visit->icon = stock != nullptr ? stock : "";
    visit->title = gtk_window_get_title(GTK_WINDOW(dialog));
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    visit->text = text != nullptr ? text : "";
    g_free(text);
    if (!visit->screenshot.empty())
    {
        gint x = 0, y = 0, width = 0, height = 0;
        gdk_window_get_origin(dialog->window, &x, &y);
        gdk_drawable_get_size(dialog->window, &width, &height);
        yoreltest::SaveScreen(visit->screenshot, x, y, width, height);
    }
    if (visit->click == 0)
    {
        // Closes the box with a delete event, as a window manager would. The event takes its own
        // reference to the window because gdk_event_free drops one, and gdk_event_put queues a
        // copy, so freeing it here is fine.
        GdkEvent* request = gdk_event_new(GDK_DELETE);
        request->any.window = GDK_WINDOW(g_object_ref(dialog->window));
        gdk_event_put(request);
        gdk_event_free(request);
        return FALSE;
    }
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), static_cast<gint>(visit->click));
    GtkAllocation area;
    gtk_widget_get_allocation(button, &area);
    // Clicks the middle of the button: 80 by 30 gives 40, 15. A GtkButton receives its input on
    // event_window, not on the window it is drawn in.
    yoreltest::Click(GTK_BUTTON(button)->event_window, area.width / 2, area.height / 2, 1);
    return FALSE;
}

uint32_t RunBox(uint32_t flags, BoxVisit& visit, YWSWindow* parent = nullptr)
{
    YDKPtr<YWSMessageBox> box;
    EXPECT_TRUE(g_oWindowFactory->CreateMessageBox(L"Caption", L"Are you sure?", flags, &box));
    if (box.IsNull())
        return 0;
    EXPECT_EQ(box->GetKind(), YWS_KIND_MESSAGE_BOX);
    // Started before RunModal, which blocks until the box is answered. The visitor writes to visit
    // while the box's loop runs.
    const guint visitor = g_timeout_add(20, &VisitBox, &visit);
    const uint32_t answer = box->RunModal(parent);
    // A visitor that ran has removed its own timer. One that did not must be stopped here, or it
    // would later write to a visit that is gone.
    if (!visit.visited)
        g_source_remove(visitor);
    // A box is destroyed once it has run.
    EXPECT_TRUE(box->IsDestroyed());
    EXPECT_EQ(ShownMessageDialog(), nullptr);
    return answer;
}

// One run: the flags passed, the buttons expected, the button clicked (0 closes the box) and the
// expected answer.
struct ButtonsCase
{
    uint32_t flags;
    uint32_t shown;
    uint32_t click;
    uint32_t answer;
};

TEST(MessageBox, TheFlagsChooseTheButtonsAndAClickAnswersItsBit)
{
    YDKPtr<YWSWindow> owner;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Owner", 0, 0, 400, 300, 0, 0, nullptr, &owner));
    owner->Show(1);
    // Flags are sums of button bits: 3 is OK with Cancel, 12 is Yes with No, and adding Cancel's 2
    // to that gives 14.
    const ButtonsCase cases[] = {
        {1, YWS_MB_OK, YWS_MB_OK, YWS_MB_OK},
        {3, YWS_MB_OK | YWS_MB_CANCEL, YWS_MB_CANCEL, YWS_MB_CANCEL},
        {12, YWS_MB_YES | YWS_MB_NO, YWS_MB_YES, YWS_MB_YES},
        {12, YWS_MB_YES | YWS_MB_NO, YWS_MB_NO, YWS_MB_NO},
        {14, YWS_MB_YES | YWS_MB_NO | YWS_MB_CANCEL, YWS_MB_NO, YWS_MB_NO},
        // Closing answers Cancel, else No, else OK.
        {14, YWS_MB_YES | YWS_MB_NO | YWS_MB_CANCEL, 0, YWS_MB_CANCEL},
        {12, YWS_MB_YES | YWS_MB_NO, 0, YWS_MB_NO},
        {1, YWS_MB_OK, 0, YWS_MB_OK},
        // No button bit shows OK.
        {0x40000, YWS_MB_OK, YWS_MB_OK, YWS_MB_OK},
    };
    for (const ButtonsCase& c : cases)
    {
        BoxVisit visit;
        visit.click = c.click;
        // Two other cases also use 12, so the click is compared too and the picture is taken once.
        if (c.flags == 12 && c.click == YWS_MB_YES)
            visit.screenshot = "message_box_yes_no.png";
        EXPECT_EQ(RunBox(c.flags, visit, owner), c.answer) << c.flags << " click " << c.click;
        EXPECT_TRUE(visit.visited);
        EXPECT_EQ(visit.buttons, c.shown) << c.flags;
        EXPECT_EQ(visit.title, "Caption");
        EXPECT_EQ(visit.text, "Are you sure?");
    }
    // The fallback to OK is also logged, with the flags in hex.
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_STATUS, "Message box flags 0x40000 name no button").empty());
    owner->Destroy();
    EXPECT_EQ(yoreltest::Process().gtkWarnings, 0);
}

TEST(MessageBox, TheIconBitsShowTheirIcons)
{
    // Each icon bit is combined with the OK bit 1, as in 0x40000 + 1 = 0x40001. With no icon bit
    // the type is GTK_MESSAGE_OTHER and there is no stock image.
    const struct
    {
        uint32_t flags;
        GtkMessageType type;
        const char* icon;
    } cases[] = {
        {0x40001, GTK_MESSAGE_WARNING, GTK_STOCK_DIALOG_WARNING},
        {0x80001, GTK_MESSAGE_ERROR, GTK_STOCK_DIALOG_ERROR},
        {1, GTK_MESSAGE_OTHER, ""},
    };
    for (const auto& c : cases)
    {
        BoxVisit visit;
        visit.click = YWS_MB_OK;
        EXPECT_EQ(RunBox(c.flags, visit), YWS_MB_OK);
        EXPECT_EQ(visit.type, c.type) << std::hex << c.flags;
        EXPECT_EQ(visit.icon, c.icon) << std::hex << c.flags;
    }
    // A box that never ran can still be destroyed; it runs only once.
    YDKPtr<YWSWindow> box;
    ASSERT_TRUE(g_oWindowFactory->CreateMessageBox(L"Caption", L"Text", 1, &box));
    void* asBox = nullptr;
    EXPECT_TRUE(box->QueryInterface(IID_YWSMessageBox, &asBox));
    // QueryInterface hands out a reference of its own, which is given back here.
    static_cast<YWSMessageBox*>(asBox)->Release();
    EXPECT_TRUE(box->Destroy());
    // Run on the destroyed box returns 0 at once, a value that is no button's bit.
    EXPECT_EQ(box->Run(nullptr), 0u);
    EXPECT_EQ(yoreltest::Process().gtkWarnings, 0);
}
} // namespace
