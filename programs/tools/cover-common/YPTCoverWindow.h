// What the two cover windows (the spotlight and the screen shade) share: a
// full-screen top-level in the cover's grey, kept above the others and on
// every desktop, that cannot be minimised, with a menu button and an exit
// button in a fixed box, and the popup menus built from the string table.
#pragma once

#include <gdkmm/cursor.h>
#include <gtkmm/fixed.h>
#include <gtkmm/menu.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <memory>
#include <string>

#include "YOSGeometry.h"
#include "YPTGtkButton.h"

class YWSWindowSystem;

// The window system of the cover program; null in tests without one.
extern YWSWindowSystem* g_pWndSystem;

// The cover's grey, 80/255 in each channel.
constexpr double YPT_COVER_GREY = 80.0 / 255.0;

// The GDK event filter that shows the cover again when a window manager
// hides it; the data is the cover's GDK window.
GdkFilterReturn hidden_filter(GdkXEvent* xevent, GdkEvent* event, gpointer data);

class YPTCoverWindow : public Gtk::Window
{
public:
    YPTCoverWindow();
    ~YPTCoverWindow() override;

    // Shows the cover over the area to cover; false without a GDK window.
    virtual bool ShowCover() = 0;

    // Asks the program to end, once the main loop is back from the caller.
    static void RequestShutdown();
    // The wide text as a mnemonic label: its first "&" marks the key.
    static std::string MakeMenuLabel(const wchar_t* text);
    // A string of the program's table, the key itself when it lacks one.
    static std::string MenuText(const wchar_t* key);

protected:
    // The area the cover spans (left, top, right, bottom).
    YOSRECT CoverArea() const;
    // Show's common steps: show_all, place and fullscreen over the area.
    bool ShowOver(const YOSRECT& area);
    // Configure's common steps after the window's own reaction.
    void ApplyCoverHints(GdkEventConfigure* event, double opacity);
    void SetCoverCursor(Gdk::CursorType type);
    void SetWindowOpacity(double opacity);
    // The pointer on this window now.
    YOSPOINT PointerNow();
    // True when the window system reports the key code held.
    static bool KeyHeld(uint32_t code);

    // The popup menu being built; shown by PopupMenu.
    Gtk::Menu* NewMenu();
    Gtk::Menu* AddSubmenu(Gtk::Menu* menu, const wchar_t* key, bool sensitive = true);
    void AddMenuItem(Gtk::Menu* menu, const std::string& label, uint32_t id, bool check, bool ticked);
    void AddSeparator(Gtk::Menu* menu);
    // The transparency entries of both covers: ids first .. first + 3.
    void AddOpacityMenu(Gtk::Menu* menu, uint32_t first, double opacity);
    void PopupMenu();
    virtual void OnCoverMenuCommand(uint32_t id) = 0;

    virtual void OnMenuButton() = 0;
    virtual void OnExitButton() = 0;
    // Moves both buttons; the exit button sits 4 pixels right of the menu button.
    void MoveButtons(float x, float y);

    // Button 1 presses and releases, button 3 releases and motion (the
    // queried position for a hint) go to the cover's state class; button 2
    // and presses of button 3 do nothing.
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_window_state_event(GdkEventWindowState* event) override;
    virtual void OnCoverPrimaryPress(const YOSPOINT& point) = 0;
    virtual void OnCoverPrimaryRelease(const YOSPOINT& point) = 0;
    virtual void OnCoverSecondaryRelease(const YOSPOINT& point) = 0;
    virtual void OnCoverMotion(const YOSPOINT& point) = 0;

    Gtk::Fixed m_box;
    std::unique_ptr<YPTGtkButton> m_pMenuButton;
    std::unique_ptr<YPTGtkButton> m_pExitButton;
    float m_fMenuWidth = 0;
    float m_fMenuHeight = 0;
    float m_fExitWidth = 0;
    float m_fExitHeight = 0;
    float m_fButtonsX = -1;
    float m_fButtonsY = -1;

private:
    std::unique_ptr<Gtk::Menu> m_pMenu;
    GdkWindow* m_pFiltered = nullptr;
};
