// The font dialog: GTK's font selection lists, a colour button and the
// five style boxes, run modally. What the user leaves alone is answered as
// it was given, mixed values among it.
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "YDKCounted.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"

namespace
{
// Shows a modal font dialog and merges the user's changes into the values it was given. The
// constructor stores face, size, colour and style bits; _Run builds the widgets from them, runs
// the dialog and, on OK, writes back only what was changed; the getters then answer the merged
// state. A style bit missing from the mask stands for a mixed value and shows as an undecided box.
// The toggle and colour handlers record what the user touched, and Close may cancel the dialog
// from outside while it runs.
constexpr uint32_t kFontSizeMax = 1638;
constexpr const char* kFontDefault = "DejaVu Sans 12";
constexpr const char* kFontStyleBit = "yws-style-bit";

// The order matters: OnStyleToggled finds superscript at index 3 and subscript at 4, and the loops
// in _Run count on five entries.
const struct
{
    uint32_t bit;
    const char* label;
} kFontStyles[] = {
    {YWS_TEXT_BOLD, "_Bold"},
    {YWS_TEXT_ITALIC, "_Italic"},
    {YWS_TEXT_UNDERLINE, "_Underline"},
    {YWS_TEXT_SUPERSCRIPT, "Su_perscript"},
    {YWS_TEXT_SUBSCRIPT, "Su_bscript"},
};

class YWSFontDialogImpl final : public YDKCounted<YWSFontDialog>
{
public:
    // Value bits outside the mask are dropped, so bold set in values but not in mask starts as
    // undecided with a value of 0.
    YWSFontDialogImpl(YWSWindowSystemImpl* system, const wchar_t* face, uint32_t size, uint32_t argb, uint32_t values,
                      uint32_t mask)
        : m_pSystem(system), m_face(face != nullptr ? face : L""), m_nSize(size), m_nColor(argb),
          m_nValues(values & mask & YWS_TEXT_STYLES), m_nMask(mask & YWS_TEXT_STYLES)
    {
        m_pSystem->Retain();
    }

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YWSFontDialog>(this, id, out);
    }

    uint32_t DoModal(YWSWindow* parent) override
    {
        YWSWindowImpl* owner = YWSWindowImpl::From(parent);
        // The dialog outlives a Close and a release made while it runs.
        Retain();
        // The result is kept in a local, because the Release that follows may destroy this object.
        const uint32_t result = YWSOnGtkThread(L"FontDialog::DoModal", [&]() -> uint32_t { return _Run(owner); });
        Release();
        return result;
    }

    YOSBOOL Close() override
    {
        // Set before the switch to the GTK thread, hence atomic. Nothing resets it, so a Close
        // made before DoModal makes that later call cancel at once.
        m_bClosed = true;
        return YWSOnGtkThread(L"FontDialog::Close", [&]() -> YOSBOOL {
            // Non-null only while the dialog runs; the cancel response makes gtk_dialog_run
            // return.
            if (m_pDialog != nullptr)
                gtk_dialog_response(GTK_DIALOG(m_pDialog), GTK_RESPONSE_CANCEL);
            return 1;
        });
    }

    YOSBOOL GetFace(YOSString** out) override
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(m_face.c_str(), out);
    }
    uint32_t GetSize() override { return m_nSize; }
    uint32_t GetColor() override { return m_nColor; }
    // A bit clear in the mask means the style is still mixed, and its value bit is then 0. Either
    // pointer may be null.
    YOSBOOL GetStyle(uint32_t* values, uint32_t* mask) override
    {
        if (values != nullptr)
            *values = m_nValues;
        if (mask != nullptr)
            *mask = m_nMask;
        return 1;
    }

    void OnStyleToggled(GtkToggleButton* box)
    {
        // Changing a box from code emits the same signal again; the counter keeps those changes
        // from being handled as clicks.
        if (m_nQuiet > 0)
            return;
        const auto bit = static_cast<uint32_t>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(box), kFontStyleBit)));
        ++m_nQuiet;
        // The first click settles a mixed box for good.
        gtk_toggle_button_set_inconsistent(box, FALSE);
        m_nPickedMask |= bit;
        // Superscript and subscript exclude each other.
        const uint32_t other = bit == YWS_TEXT_SUPERSCRIPT ? YWS_TEXT_SUBSCRIPT
                               : bit == YWS_TEXT_SUBSCRIPT ? YWS_TEXT_SUPERSCRIPT
                                                           : 0;
        if (other != 0 && gtk_toggle_button_get_active(box))
        {
            GtkToggleButton* partner = m_boxes[other == YWS_TEXT_SUPERSCRIPT ? 3 : 4];
            gtk_toggle_button_set_inconsistent(partner, FALSE);
            gtk_toggle_button_set_active(partner, FALSE);
            // The partner counts as picked too, so its off state is written back. If superscript
            // was given and the user ticks subscript, the result gains subscript and loses
            // superscript.
            m_nPickedMask |= other;
        }
        --m_nQuiet;
    }

    // Without this mark the given colour is answered untouched, its alpha included.
    void OnColorSet() { m_bColorPicked = true; }

private:
    ~YWSFontDialogImpl() { m_pSystem->Release(); }

    uint32_t _Run(YWSWindowImpl* owner)
    {
        // A dialog that is already up means DoModal was called again from within its loop; that
        // second call cancels.
        if (!YWSWindowSystemImpl::HasDisplay() || m_pDialog != nullptr)
            return YWS_RESULT_CANCEL;
        if (m_bClosed)
            return YWS_RESULT_CANCEL;
        GtkWidget* dialog = gtk_dialog_new_with_buttons("Font", nullptr, GTK_DIALOG_MODAL, GTK_STOCK_CANCEL,
                                                        GTK_RESPONSE_CANCEL, GTK_STOCK_OK, GTK_RESPONSE_OK, nullptr);
        gtk_widget_set_name(dialog, "yws-font-dialog");
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        if (owner != nullptr && !owner->IsDead() && owner->GetClientWidget() != nullptr)
        {
            GtkWidget* top = gtk_widget_get_toplevel(owner->GetClientWidget());
            if (GTK_IS_WINDOW(top))
                gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(top));
        }
        GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
        GtkWidget* selection = gtk_font_selection_new();
        gtk_box_pack_start(GTK_BOX(content), selection, TRUE, TRUE, 0);
        const std::string face = YDKToUTF8(m_face.c_str());
        const bool known = !face.empty() && _KnownFace(face);
        const bool sized = m_nSize >= 1 && m_nSize <= kFontSizeMax;
        // Each part falls back by itself: an unknown face at size 20 shows as "DejaVu Sans 20",
        // and a known face with size 0 shows at 12.
        std::string shown = (known ? face : std::string("DejaVu Sans")) + " " + std::to_string(sized ? m_nSize : 12);
        if (!known && !sized)
            shown = kFontDefault;
        gtk_font_selection_set_font_name(GTK_FONT_SELECTION(selection), shown.c_str());
        // The starting point is what the widget reports after being set, not what was asked for,
        // so a later difference comes from the user and not from GTK's rewriting of the name.
        gchar* initial = gtk_font_selection_get_font_name(GTK_FONT_SELECTION(selection));
        const std::string initialName = initial != nullptr ? initial : "";
        g_free(initial);

        GtkWidget* row = gtk_hbox_new(FALSE, 6);
        // Widens 8-bit channels to 16 bits: 255 * 257 = 65535 and 128 * 257 = 32896, so full
        // intensity stays full.
        GdkColor color{0, static_cast<guint16>(((m_nColor >> 16) & 0xFF) * 257),
                       static_cast<guint16>(((m_nColor >> 8) & 0xFF) * 257),
                       static_cast<guint16>((m_nColor & 0xFF) * 257)};
        GtkWidget* colorButton = gtk_color_button_new_with_color(&color);
        g_signal_connect(colorButton, "color-set",
                         G_CALLBACK(+[](GtkColorButton*, gpointer self) {
                             static_cast<YWSFontDialogImpl*>(self)->OnColorSet();
                         }),
                         this);
        gtk_box_pack_start(GTK_BOX(row), colorButton, FALSE, FALSE, 0);
        for (size_t i = 0; i < 5; ++i)
        {
            GtkWidget* box = gtk_check_button_new_with_mnemonic(kFontStyles[i].label);
            g_object_set_data(G_OBJECT(box), kFontStyleBit, GUINT_TO_POINTER(kFontStyles[i].bit));
            m_boxes[i] = GTK_TOGGLE_BUTTON(box);
            if ((m_nMask & kFontStyles[i].bit) != 0)
                gtk_toggle_button_set_active(m_boxes[i], (m_nValues & kFontStyles[i].bit) != 0);
            else
                gtk_toggle_button_set_inconsistent(m_boxes[i], TRUE);
            // Connected after the initial state is set, so that filling the boxes does not count
            // as a pick.
            g_signal_connect(box, "toggled", G_CALLBACK(+[](GtkToggleButton* button, gpointer self) {
                                 static_cast<YWSFontDialogImpl*>(self)->OnStyleToggled(button);
                             }),
                             this);
            gtk_box_pack_start(GTK_BOX(row), box, FALSE, FALSE, 0);
        }
        gtk_box_pack_start(GTK_BOX(content), row, FALSE, FALSE, 6);
        gtk_widget_show_all(content);
        // Published once the widgets are complete; from here on Close can reach the dialog.
        m_pDialog = dialog;
        const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
        // Close is checked again, so it wins even over an OK that was already given.
        const bool ok = response == GTK_RESPONSE_OK && !m_bClosed;
        if (ok)
        {
            gchar* name = gtk_font_selection_get_font_name(GTK_FONT_SELECTION(selection));
            if (name != nullptr && initialName != name)
            {
                PangoFontDescription* picked = pango_font_description_from_string(name);
                const char* family = pango_font_description_get_family(picked);
                const std::string oldFamily = _Family(initialName);
                // The family is replaced only when it differs from the one first shown. A given
                // face that is not installed thus survives when the user changes the size alone.
                if (family != nullptr && oldFamily != family)
                    m_face = YDKFromUTF8(family);
                const int points =
                    static_cast<int>(std::lround(pango_font_description_get_size(picked) / double(PANGO_SCALE)));
                // Sizes are compared as whole points, so 10.5 counts as 11. A new size is held
                // within the limits: 2000 becomes 1638.
                if (points != _Points(initialName))
                    m_nSize = static_cast<uint32_t>(std::clamp<int>(points, 1, kFontSizeMax));
                pango_font_description_free(picked);
            }
            g_free(name);
            if (m_bColorPicked)
            {
                GdkColor picked{};
                gtk_color_button_get_color(GTK_COLOR_BUTTON(colorButton), &picked);
                // Takes the high byte of each channel, which undoes the widening above: 32896 >> 8
                // = 128. A picked colour is always opaque.
                m_nColor = 0xFF000000u | (uint32_t(picked.red >> 8) << 16) | (uint32_t(picked.green >> 8) << 8) |
                           uint32_t(picked.blue >> 8);
            }
            for (size_t i = 0; i < 5; ++i)
            {
                const uint32_t bit = kFontStyles[i].bit;
                // Boxes left alone keep their given value and mask, so a mixed style stays mixed.
                if ((m_nPickedMask & bit) == 0)
                    continue;
                m_nMask |= bit;
                m_nValues = gtk_toggle_button_get_active(m_boxes[i]) ? (m_nValues | bit) : (m_nValues & ~bit);
            }
        }
        // Cleared before the widgets are destroyed, so Close cannot respond to a dead dialog. All
        // reads from the widgets are done by now.
        m_pDialog = nullptr;
        gtk_widget_destroy(dialog);
        return ok ? YWS_RESULT_OK : YWS_RESULT_CANCEL;
    }

    static bool _KnownFace(const std::string& face)
    {
        PangoFontFamily** families = nullptr;
        int count = 0;
        pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
        bool found = false;
        // Font names are matched without regard to ASCII case.
        for (int i = 0; i < count && !found; ++i)
            found = g_ascii_strcasecmp(pango_font_family_get_name(families[i]), face.c_str()) == 0;
        // Only the array is ours to free; the families belong to the font map.
        g_free(families);
        return found;
    }
    static std::string _Family(const std::string& name)
    {
        PangoFontDescription* description = pango_font_description_from_string(name.c_str());
        const char* family = pango_font_description_get_family(description);
        // Copied out, because the family string belongs to the description freed next.
        std::string result = family != nullptr ? family : "";
        pango_font_description_free(description);
        return result;
    }
    static int _Points(const std::string& name)
    {
        PangoFontDescription* description = pango_font_description_from_string(name.c_str());
        const int points =
            static_cast<int>(std::lround(pango_font_description_get_size(description) / double(PANGO_SCALE)));
        pango_font_description_free(description);
        return points;
    }

    YWSWindowSystemImpl* m_pSystem; // retained
    std::wstring m_face;
    uint32_t m_nSize;
    uint32_t m_nColor;
    // Holds no bit outside m_nMask: the constructor masks it, and _Run sets the mask bit before
    // the value.
    uint32_t m_nValues;
    uint32_t m_nMask;
    uint32_t m_nPickedMask = 0;
    bool m_bColorPicked = false;
    std::atomic<bool> m_bClosed{false};
    int m_nQuiet = 0;
    GtkWidget* m_pDialog = nullptr;
    // Point at widgets of the running dialog and are stale once _Run has destroyed it.
    GtkToggleButton* m_boxes[5] = {};
};
} // namespace

YOSBOOL YWSWindowSystemImpl::CreateFontDialog(const wchar_t* face, uint32_t size, uint32_t argb, uint32_t values,
                                              uint32_t mask, YWSFontDialog** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // Without a display no object is made, and the caller's pointer stays null.
    if (!HasDisplay())
        return 0;
    *out = new YWSFontDialogImpl(this, face, size, argb, values, mask);
    return 1;
}
