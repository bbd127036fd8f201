/*
 * Runs the in-place editing of one text object: a frame window with four corner handles holding a
 * rich edit drawn at the page's zoom. Create checks its arguments and _Build makes the windows,
 * loads the text and then hooks up the events. Style travels both ways between the rich edit and
 * the shared text editor: _PublishStyle sends the selection's style out, _ApplyStyle brings
 * changes in, and m_published holds what was last agreed so that echoes die out. Presses, text
 * changes and Escape go to the notify object, which may let go of the editor during the call.
 * Nothing is written to the object until CommitText is called with apply set.
 */
#include "YSATextObjectEditorWindowImpl.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCursorManager.h"
#include "YOMDocumentManager.h"
#include "YOMEvents.h"
#include "YOMPageObjects.h"
#include "YOMSettingsManagerImpl.h"
#include "YOMTextEditorImpl.h"
#include "YSAPageViewInterfaces.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace
{
const wchar_t* const kEditorFrameName = L"WINDOW_TEXT_OBJECT_EDITOR";
const wchar_t* const kEditorEditName = L"WINDOW_EDIT";
constexpr uint32_t kEditorFrameStyle = 0x204000;
// Rich edit styles: a fixed width, or one that follows the longest line.
constexpr uint32_t kEditorFixedStyle = 0x20001002;
constexpr uint32_t kEditorGrowingStyle = kEditorFixedStyle | YWS_RICH_EDIT_GROW;
// The two styles may differ only by the bit 0x10000000; other bits in YWS_RICH_EDIT_GROW must
// already be in the fixed style, or this stops the build.
static_assert(kEditorGrowingStyle == 0x30001002, "the growing edit's style");
// Input ids of presses on the frame: the mouse, and pen or touch.
constexpr uint32_t kEditorMouseInput = 0xFFFE;
// Both ids are handed unchanged to the notify object, which can tell a touch from the mouse by
// them.
constexpr uint32_t kEditorTouchInput = 0;
// Serves two comparisons: a font size this close to zero counts as none, and the object's corners
// must be out of order by more than this to count as mirrored.
constexpr float kEditorSizeTolerance = 0.0001f;
constexpr uint32_t kEditorMaxFontPoints = 1638;
// Cursor kinds of the cursor manager.
constexpr uint32_t kEditorCursorDiagonalDown = 1;
constexpr uint32_t kEditorCursorDiagonalUp = 2;
constexpr uint32_t kEditorCursorMove = 3;

// Recognises the text editor's style event by type, group and code. On false, bits is left
// untouched; on true it holds the changed properties.
bool EditorIsStyleEvent(YOSEvent* event, uint32_t* bits)
{
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != YOMEventType(YOM_TYPE_DOCUMENT) || YOSEventGroup(id) != 5 ||
        YOSEventCode(id) != 0)
        return false;
    // The size is checked before the cast. A record that is absent or too short to name the
    // properties is taken to mean that all of them changed.
    const YOS_EVENT_RECORD* record = event->GetData();
    *bits = record != nullptr && record->size >= sizeof(YOM_PROPERTY_EVENT_RECORD)
                ? reinterpret_cast<const YOM_PROPERTY_EVENT_RECORD*>(record)->value
                : YOM_TEXT_PROPERTIES_ALL;
    return true;
}

// Copies by length and not up to a terminator, and turns null into an empty string, so a missing
// text and an empty one compare equal.
std::wstring EditorTextOf(YOSString* string)
{
    return string != nullptr ? std::wstring(string->GetBuffer(), string->GetLength()) : std::wstring();
}

// The document holding the object, or null for an object outside one.
YDKPtr<YOMDocument> EditorDocumentOf(YOMObject* object)
{
    YDKPtr<YOMObject> at(object);
    while (!at.IsNull() && at->GetType() != YOM_OBJECT_DOCUMENT)
    {
        // A failed GetParent is treated as the top of the tree: the cleared pointer ends the loop
        // at its next test.
        YDKPtr<YOMObject> up;
        if (!at->GetParent(&up))
            up.Release();
        at = up;
    }
    return YOMAs<YOMDocument>(at.Get());
}

// A size in unscaled units as whole page units; the window system's own
// scaling leaves float noise behind.
float EditorWholeUnits(float value)
{
    // Takes off 0.001 before rounding up: 120.0004 becomes 120 and not 121, while 120.4 still
    // becomes 121.
    return std::ceil(value - 0.001f);
}

// The top byte is the alpha: 0xFF000000 is visible, 0x00FFFFFF is not.
bool EditorVisible(uint32_t color)
{
    return (color >> 24) != 0;
}

// One property from the text editor to the rich edit: set there when the
// text editor holds a usable value the rich edit does not show yet, or the
// rich edit's own value given back when the text editor holds none. True
// when something was done.
template <class Value, class Read, class Usable, class Show, class GiveBack>
bool EditorApplyProperty(bool holds, Value* shown, const Value& mixed, Read read, Usable usable, Show show,
                         GiveBack giveBack)
{
    if (holds)
    {
        const Value wanted = read();
        // The order matters: show changes the rich edit, so it runs last, and only for a usable
        // value that differs. When it fails, the shown value stays as it was and a later event can
        // try again.
        if (!usable(wanted) || wanted == *shown || !show(wanted))
            return false;
        *shown = wanted;
        return true;
    }
    // A mixed selection has no single value to give back, so the text editor is left without one.
    if (*shown == mixed)
        return false;
    giveBack(*shown);
    return true;
}
} // namespace

YSATextObjectEditorWindow* YSACreateTextObjectEditor(YOMObject* text, YWSWindow* parent, uint32_t outline,
                                                     uint32_t handle, YSATextObjectEditorNotify* notify,
                                                     YOMDocumentManager* manager)
{
    return YSATextObjectEditorWindowImpl::Create(text, parent, outline, handle, notify, manager);
}

// Construction is split in two so that a failure in _Build can be undone by an ordinary Release.
// The check that the object is a text object is made here once; _Build and CommitText use the cast
// result without testing it.
YSATextObjectEditorWindowImpl* YSATextObjectEditorWindowImpl::Create(YOMObject* text, YWSWindow* parent,
                                                                     uint32_t outline, uint32_t handle,
                                                                     YSATextObjectEditorNotify* notify,
                                                                     YOMDocumentManager* manager)
{
    if (text == nullptr || parent == nullptr || notify == nullptr || g_oWindowFactory.IsNull() ||
        g_oWindowSystem.IsNull() || YOMGlobals().textEditor.IsNull() || YOMAs<YOMTextObject>(text).IsNull())
        return nullptr;
    auto* editor = new YSATextObjectEditorWindowImpl(text, parent, outline, handle, notify, manager);
    if (!editor->_Build(parent))
    {
        editor->Release();
        return nullptr;
    }
    return editor;
}

// The parent is used only by _Build. The constructing thread is remembered because OnEvent
// compares against it when there is no event manager.
YSATextObjectEditorWindowImpl::YSATextObjectEditorWindowImpl(YOMObject* text, YWSWindow*, uint32_t outline,
                                                             uint32_t handle, YSATextObjectEditorNotify* notify,
                                                             YOMDocumentManager* manager)
    : m_object(text), m_textEditor(YOMGlobals().textEditor), m_nOutline(outline), m_nHandle(handle),
      m_pNotify(notify), m_pManager(manager), m_thread(std::this_thread::get_id())
{
}

// Fails only when the frame or the rich edit cannot be made. A missing view transform, event
// manager or style listener is tolerated, and the editor works with what it has.
bool YSATextObjectEditorWindowImpl::_Build(YWSWindow* parent)
{
    m_object->GetGeometry(&m_first, &m_second, &m_fAngle);
    m_centre = {(m_first.x + m_second.x) * 0.5f, (m_first.y + m_second.y) * 0.5f};

    // The page's zoom, as a pure scale the rich edit draws the text at.
    YDKPtr<YOSTransform> view;
    if (m_pNotify->GetViewTransform(2, &view) && !view.IsNull())
    {
        // Absolute values make a mirrored view count as plain zoom. A zero, tiny or non-finite
        // scale becomes 1, which matters because sizes are divided by these factors below and in
        // _UpdateGrowLimit.
        const double sx = std::fabs(view->GetM11()), sy = std::fabs(view->GetM22());
        m_fScaleX = sx > 1e-6 && std::isfinite(sx) ? static_cast<float>(sx) : 1.0f;
        m_fScaleY = sy > 1e-6 && std::isfinite(sy) ? static_cast<float>(sy) : 1.0f;
    }
    YDKPtr<YOSTransform> scale;
    if (!g_oGeometryFactory.IsNull() && g_oGeometryFactory->CreateTransform(&scale) && !scale.IsNull())
        scale->SetScale(m_fScaleX, m_fScaleY);

    // The position and the 100 by 100 size are placeholders; _FitFrame sets the real size once the
    // rich edit exists.
    if (!g_oWindowFactory->CreateWindow(kEditorFrameName, 0, 0, 100, 100, kEditorFrameStyle, 0, parent, &m_pWindow) ||
        m_pWindow == nullptr)
        return false;
    // Hidden until the page view has placed it: showing it brings the bar.
    m_pWindow->Show(0);
    m_pWindow->SetFocusable(1);

    YDKPtr<YOMTextObject> text = YOMAs<YOMTextObject>(m_object.Get());
    float boxWidth = 0, boxHeight = 0;
    text->GetTextBoxSize(&boxWidth, &boxHeight);
    // A negative or non-finite box counts as zero, and a zero width leads to the growing style
    // below.
    if (!std::isfinite(boxWidth) || boxWidth < 0)
        boxWidth = 0;
    if (!std::isfinite(boxHeight) || boxHeight < 0)
        boxHeight = 0;
    YDKPtr<YOSString> rich;
    m_object->GetText(&rich);
    // These are scaled sizes: a 100.5 by 20.1 box at zoom 1.5 gives w = 150 and h = 31. Both are
    // divided by the zoom again when the rich edit is made.
    const float w = std::floor(m_fScaleX * boxWidth), h = std::ceil(m_fScaleY * boxHeight);

    const bool drawn = m_object->GetAlpha() != 0;
    // OnWindowDraw centres the object's line on half the margin, so a line thicker than kMargin
    // needs a wider margin to fit. If 7.2 exceeds kMargin, the margin becomes 8 and the line's
    // outer half, 3.6, stays inside the 4 available.
    if (drawn && EditorVisible(m_object->GetLineColor()) && m_object->GetLineWidth() > kMargin)
        m_fMargin = std::ceil(m_object->GetLineWidth());

    // An object on a page keeps its width; a new one dragged out wider than
    // the font size keeps that width, a clicked one grows with its text.
    YDKPtr<YOMObject> parentObject;
    m_object->GetParent(&parentObject);
    // For an object without a parent, w = 8 with font size 12 grows, while w = 200 with the same
    // font keeps its width. A font size of practically zero gives nothing to compare with, so the
    // edit grows.
    const float size = m_textEditor->GetFontSize();
    if (w < 1)
        m_bGrowing = true;
    else if (parentObject.IsNull())
        m_bGrowing = size > w || std::fabs(size) < kEditorSizeTolerance;
    const uint32_t style = m_bGrowing ? kEditorGrowingStyle : kEditorFixedStyle;
    // The window system takes unscaled sizes and draws them at the scale.
    if (!g_oWindowFactory->CreateRichEdit(kEditorEditName, m_fMargin, m_fMargin, w / m_fScaleX, h / m_fScaleY, style, 0,
                                          m_pWindow, nullptr, scale, &m_edit) ||
        m_edit.IsNull())
        return false;
    const uint32_t fill = m_object->GetFillColor();
    // The colour is widened to 64 bits to stand beside the YWS_NO_BACKGROUND marker; OnWindowDraw
    // tests for the marker before narrowing it again. A fully transparent object shows no fill,
    // whatever its fill colour.
    m_nBackground = drawn && EditorVisible(fill) ? static_cast<int64_t>(fill) : YWS_NO_BACKGROUND;
    m_edit->SetBackgroundColor(m_nBackground);

    if (!m_edit->SetRichText(rich.IsNull() ? L"" : rich->GetBuffer()))
    {
        // Too large to edit: shown empty, and nothing goes back.
        m_bUnloadable = true;
        // The flag set above holds for the editor's whole life. It makes IsEmpty answer no, so the
        // empty display is not taken for an emptied text, and makes CommitText return before it
        // could overwrite or remove the object.
        m_edit->SetReadOnly(1);
        YDK_LOG(YOS_LOG_ERROR, static_cast<YSATextObjectEditorWindow*>(this),
                L"Text object %u is too large to edit; it is shown empty and left as it is", m_object->GetId());
    }
    m_edit->SetTextSelection(-1, -1);
    // The baseline must be read before the style is applied or published below, since both compare
    // against it or replace it.
    m_published = _ReadStyle();
    // Called by hand because the rich edit has no callback yet, so its size would not reach
    // OnWindowSize.
    _FitFrame();

    // A new text takes the formatting bar's style.
    if (!m_bUnloadable && IsEmpty())
        _ApplyStyle(0xFFFF);
    else
        _PublishStyle(true);

    // The press that opened the editor is no press on its frame.
    m_nIgnorePressesUntil = g_oSystem.IsNull()
                                ? 0
                                : g_oSystem->GetTickCount() + g_oWindowSystem->GetDoubleClickTime() / 2;

    // Callbacks are added last: loading the text and setting the first style above must not come
    // back through them as changes the user made.
    if (m_pListener != nullptr)
    {
        m_pWindow->AddCallback(m_pListener);
        m_edit->AddCallback(m_pListener);
        // Style changes reach the editor on the GTK thread, whichever thread
        // made them.
        m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
        // An event manager that did not come up is dropped, and the editor itself becomes the
        // listener's target. OnEvent then has to do the thread check.
        if (!m_pEventManager->IsValid())
        {
            m_pEventManager->Release();
            m_pEventManager = nullptr;
        }
        YOSEventListenerCallback* ear =
            m_pEventManager != nullptr ? static_cast<YOSEventListenerCallback*>(m_pEventManager) : this;
        if (!g_oEventFactory.IsNull() && g_oEventFactory->CreateEventListener(ear, 0, &m_pStyleListener) &&
            m_pStyleListener != nullptr)
            m_textEditor->AddListener(m_pStyleListener);
    }
    return true;
}

YSATextObjectEditorWindowImpl::~YSATextObjectEditorWindowImpl()
{
    // Let go of while shown: the bar goes with the frame it stood over.
    if (m_pWindow != nullptr && m_pWindow->IsVisible() && !m_textEditor.IsNull())
        m_textEditor->HideTextControl();
    // The listener goes before the event manager because it was created with the manager, or this
    // object, as its target; no style event may arrive while either is being torn down.
    if (m_pStyleListener != nullptr)
    {
        m_textEditor->RemoveListener(m_pStyleListener);
        m_pStyleListener->Release();
        m_pStyleListener = nullptr;
    }
    // The windows can outlive this object through other references, so they must not keep a
    // callback into it.
    if (m_pListener != nullptr)
    {
        if (m_pWindow != nullptr)
            m_pWindow->RemoveCallback(m_pListener, 1);
        if (!m_edit.IsNull())
            m_edit->RemoveCallback(m_pListener, 1);
    }
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
    m_fontDialog.Release();
    m_object.Release();
    m_edit.Release();
    if (m_pWindow != nullptr)
    {
        // The frame takes its rich edit with it.
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
}

// Adds one case to plain counting: ending a font dialog that is still running when the last
// outside reference goes.
int32_t YSATextObjectEditorWindowImpl::Release()
{
    const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    // Only ShowFontDialog's own reference is left: the page view has let go
    // (and may go itself); the dialog ends, so that the call returns and the
    // editor goes after it.
    if (count == 1 && !m_fontDialog.IsNull())
    {
        // The notify object may disappear along with the reference just released, so it is
        // forgotten before Close, which can lead to further events. The handlers that use it test
        // for null.
        m_pNotify = nullptr;
        m_fontDialog->Close();
    }
    // A separate test on the local count: the member must not be read again, since Close may
    // already have led to further releases.
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YSATextObjectEditorWindowImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(static_cast<YSATextObjectEditorWindow*>(this), id, out);
}

// The frame comes back with a reference the caller must release. On failure the result is null.
YOSBOOL YSATextObjectEditorWindowImpl::GetFrame(YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = m_pWindow;
    if (m_pWindow == nullptr)
        return 0;
    m_pWindow->Retain();
    return 1;
}

// ---- the text

YOSBOOL YSATextObjectEditorWindowImpl::IsEmpty()
{
    // An unloadable text is shown empty but is not empty, so it must not be treated as one the
    // user cleared.
    if (m_bUnloadable)
        return 0;
    YDKPtr<YOSString> plain;
    return !_Ready() || !m_edit->GetText(&plain) || plain.IsNull() || plain->GetLength() == 0 ? 1 : 0;
}

YOSBOOL YSATextObjectEditorWindowImpl::HasTextChanged()
{
    if (m_bUnloadable || !_Ready())
        return 0;
    YDKPtr<YOSString> rich, old;
    m_edit->GetRichText(&rich);
    m_object->GetText(&old);
    // The rich text is compared, so a change of formatting alone counts as a change.
    return EditorTextOf(rich) != EditorTextOf(old) ? 1 : 0;
}

// Returns 1 with a reference to the object even when nothing is written, whether because apply is
// zero, the text is unloadable or it is unchanged. Only a null out gives 0.
YOSBOOL YSATextObjectEditorWindowImpl::CommitText(YOSBOOL apply, YOMObject** out)
{
    if (out == nullptr)
        return 0;
    *out = YDKPtr<YOMObject>(m_object).Detach();
    if (!apply || m_bUnloadable || !_Ready())
        return 1;
    YDKPtr<YOSString> rich, old;
    if (!m_edit->GetRichText(&rich) || rich.IsNull())
        return 1;
    m_object->GetText(&old);
    // An untouched text comes back byte for byte: nothing is written.
    if (EditorTextOf(rich) == EditorTextOf(old))
        return 1;
    YDKPtr<YOMObject> parent;
    m_object->GetParent(&parent);
    float clientWidth = 0, clientHeight = 0;
    m_edit->GetClientSize(&clientWidth, &clientHeight);
    // The client size is already unscaled, so it goes to the object without the zoom, only cleared
    // of float noise and rounded up.
    float boxWidth = EditorWholeUnits(clientWidth), boxHeight = EditorWholeUnits(clientHeight);
    YDKPtr<YOMTextObject> text = YOMAs<YOMTextObject>(m_object.Get());
    const bool empty = IsEmpty() != 0;
    // One undo gives back the old text, or the removed object.
    YDKPtr<YOMDocument> document = EditorDocumentOf(m_object);
    // The old state must be captured in one group: the begin here and the end below depend on the
    // same pointer, so they stay paired.
    if (!document.IsNull())
        document->BeginChangeGroup(0);
    if (!parent.IsNull())
    {
        // An object on a page never gets narrower through editing: a client width of 118.2 becomes
        // 119, but a current box of 150 wins. An object without a parent takes the rich edit's
        // width as it is.
        float current = 0;
        if (text->GetTextBoxSize(&current, nullptr) && std::isfinite(current))
            boxWidth = std::max(boxWidth, current);
    }
    // An emptied object is removed only when it has a parent to be removed from; otherwise it
    // takes the empty text. After removal it is still held by m_object and by the caller's out.
    if (!parent.IsNull() && empty)
        parent->RemoveChild(m_object);
    else
        text->SetText(rich->GetBuffer(), boxWidth, boxHeight);
    if (!document.IsNull())
        document->EndChangeGroup(0);
    return 1;
}

// This and the commands after it act on the rich edit alone and do nothing unless _Ready holds;
// the object sees the result only through CommitText.
void YSATextObjectEditorWindowImpl::Copy()
{
    if (_Ready())
        m_edit->Copy();
}

void YSATextObjectEditorWindowImpl::Cut()
{
    if (_Ready())
        m_edit->Cut();
}

void YSATextObjectEditorWindowImpl::Paste()
{
    if (_Ready())
        m_edit->Paste();
}

void YSATextObjectEditorWindowImpl::Clear()
{
    if (_Ready())
        m_edit->Clear();
}

void YSATextObjectEditorWindowImpl::SelectAll()
{
    if (_Ready())
        m_edit->SetTextSelection(0, -1);
}

void YSATextObjectEditorWindowImpl::Undo()
{
    if (_Ready())
        m_edit->Undo();
}

void YSATextObjectEditorWindowImpl::Redo()
{
    if (_Ready())
        m_edit->Redo();
}

YOSBOOL YSATextObjectEditorWindowImpl::CanPaste()
{
    return _Ready() && !m_bUnloadable ? m_edit->CanPaste() : 0;
}

YOSBOOL YSATextObjectEditorWindowImpl::CanUndo()
{
    return _Ready() ? m_edit->CanUndo() : 0;
}

YOSBOOL YSATextObjectEditorWindowImpl::CanRedo()
{
    return _Ready() ? m_edit->CanRedo() : 0;
}

YOSBOOL YSATextObjectEditorWindowImpl::HasSelectionRange()
{
    int32_t start = 0, end = 0;
    // A bare caret has equal ends: (4, 4) is no range, (4, 9) is one. A failed query counts as no
    // range.
    return _Ready() && m_edit->GetTextSelection(&start, &end) && start != end ? 1 : 0;
}

int32_t YSATextObjectEditorWindowImpl::GetParagraphAlignment()
{
    // Without a rich edit the answer is the same as for a selection with several alignments.
    return _Ready() ? m_edit->GetParagraphAlignment() : YWS_MIXED;
}

void YSATextObjectEditorWindowImpl::SetParagraphAlignment(int32_t alignment)
{
    if (_Ready())
        m_edit->SetParagraphAlignment(alignment);
}

void YSATextObjectEditorWindowImpl::ShowFontDialog()
{
    // A dialog already running makes a second call do nothing, as DoModal may process events that
    // lead here again.
    if (!_Ready() || !m_fontDialog.IsNull() || m_bUnloadable || g_oWindowFactory.IsNull())
        return;
    // The editor outlives the dialog, whoever lets go of it meanwhile.
    YDKPtr<YSATextObjectEditorWindow> hold(this);
    const YSA_TEXT_EDITOR_STYLE now = _ReadStyle();
    YDKPtr<YWSFontDialog> dialog;
    if (!g_oWindowFactory->CreateFontDialog(now.face.c_str(), now.size, now.color, now.values, now.mask, &dialog) ||
        dialog.IsNull())
        return;
    YDKPtr<YWSWindow> owner;
    if (m_pManager != nullptr)
        m_pManager->GetParentWindow(&owner);
    // Must be set before DoModal: it is how Release finds the dialog to close and how a second
    // call is refused.
    m_fontDialog = dialog;
    const uint32_t result = dialog->DoModal(owner);
    // Cleared as soon as the dialog ends, so that the release of hold at the end does not try to
    // close it again. The local pointer keeps it alive for reading the results below.
    m_fontDialog.Release();
    // A count of 1 means only hold is left: the editor has been let go of meanwhile, so the choice
    // is dropped even if the user confirmed it.
    if (result != YWS_RESULT_OK || m_nRefCount.load() <= 1)
        return;
    YDKPtr<YOSString> face;
    if (dialog->GetFace(&face) && !face.IsNull() && face->GetLength() > 0)
        m_edit->SetFontFace(face->GetBuffer());
    // A size of zero, like an empty face or the mixed colour, means there is no single choice, and
    // the text keeps what it has.
    if (const uint32_t size = dialog->GetSize())
        m_edit->SetFontSize(size);
    const uint32_t color = dialog->GetColor();
    if (color != YWS_MIXED_COLOR)
        m_edit->SetTextColor(color);
    uint32_t values = 0, mask = 0;
    // Only the styles in mask are changed, so one left undecided in the dialog stays mixed in the
    // selection.
    if (dialog->GetStyle(&values, &mask))
        m_edit->SetTextStyle(values, mask);
    m_edit->SetFocus();
}

// ---- the style between the rich edit and the text editor

YSA_TEXT_EDITOR_STYLE YSATextObjectEditorWindowImpl::_ReadStyle()
{
    YSA_TEXT_EDITOR_STYLE style;
    if (!_Ready())
        return style;
    // These getters describe the current selection; where it holds several values they give the
    // mixed markers that _PublishStyle looks for.
    style.color = m_edit->GetTextColor();
    YDKPtr<YOSString> face;
    if (m_edit->GetFontFace(&face))
        style.face = EditorTextOf(face);
    m_edit->GetTextStyle(&style.values, &style.mask);
    style.size = m_edit->GetFontSize();
    style.alignment = m_edit->GetParagraphAlignment();
    style.bullets = m_edit->GetBullets();
    return style;
}

// Sends the selection's style to the text editor. Without forced, an unchanged style is not sent,
// so plain typing causes no round of style events.
void YSATextObjectEditorWindowImpl::_PublishStyle(bool forced)
{
    if (!_Ready())
        return;
    // While this is set, _ApplyStyle returns at once, so listeners answering SetState cannot write
    // the same style back into the rich edit. Both ways out clear it.
    m_bBusy = true;
    const YSA_TEXT_EDITOR_STYLE style = _ReadStyle();
    if (!forced && style == m_published)
    {
        m_bBusy = false;
        return;
    }
    // A property the selection holds several values of loses its bit: text in two sizes and one
    // colour clears the size bit and keeps the colour bit. The style bit stays, since the mask
    // already says which styles count.
    uint32_t valid = YOM_TEXT_PROPERTIES_ALL;
    if (style.color == YWS_MIXED_COLOR)
        valid &= ~YOM_TEXT_PROPERTY_COLOR;
    if (style.size == YWS_MIXED_SIZE)
        valid &= ~YOM_TEXT_PROPERTY_SIZE;
    if (style.alignment == YWS_MIXED)
        valid &= ~YOM_TEXT_PROPERTY_ALIGNMENT;
    if (style.bullets == YWS_MIXED)
        valid &= ~YOM_TEXT_PROPERTY_BULLET;
    if (style.face.empty())
        valid &= ~YOM_TEXT_PROPERTY_FACE;
    // Remembered first: the text editor's listeners may answer at once.
    m_published = style;
    // All properties are passed as changed, even those without a valid value, so that the text
    // editor also learns which ones became mixed.
    m_textEditor->SetState(YOM_TEXT_PROPERTIES_ALL, valid, style.face.empty() ? nullptr : style.face.c_str(),
                           static_cast<float>(style.size), style.color, style.values, style.mask, style.alignment,
                           style.bullets);
    m_bBusy = false;
}

// The counterpart of _PublishStyle: takes the properties named in changed from the text editor
// into the rich edit. Several bits may be set, and each property is settled on its own.
void YSATextObjectEditorWindowImpl::_ApplyStyle(uint32_t changed)
{
    if (m_bBusy || !_Ready() || m_bUnloadable)
        return;
    m_applyThread = std::this_thread::get_id();
    // A value the rich edit shows already (the echo of the editor's own
    // publication among them) is not set again: setting it would count as
    // a change of the text.
    YOMTextEditorImpl* editor = m_textEditor.Get();
    const uint32_t flags = editor->GetStyleFlags();
    auto holds = [&](uint32_t bit) { return (flags & bit) != 0; };
    bool acted = false;
    // Giving a value back calls the text editor's setters, whose events could lead straight back
    // here; the nested call then ends at the check above.
    m_bBusy = true;
    if ((changed & YOM_TEXT_PROPERTY_FACE) != 0)
        acted |= EditorApplyProperty(
            holds(YOM_TEXT_PROPERTY_FACE), &m_published.face, std::wstring(),
            [&] {
                YDKPtr<YOSString> face;
                return editor->GetFontFace(&face) ? EditorTextOf(face) : std::wstring();
            },
            [](const std::wstring& face) { return !face.empty(); },
            [&](const std::wstring& face) { return m_edit->SetFontFace(face.c_str()) != 0; },
            [&](const std::wstring& face) { editor->SetFontFace(face.c_str()); });
    if ((changed & YOM_TEXT_PROPERTY_COLOR) != 0)
        acted |= EditorApplyProperty(
            holds(YOM_TEXT_PROPERTY_COLOR), &m_published.color, YWS_MIXED_COLOR, [&] { return editor->GetTextColor(); },
            [](uint32_t) { return true; }, [&](uint32_t color) { return m_edit->SetTextColor(color) != 0; },
            [&](uint32_t color) { editor->SetTextColor(color); });
    if ((changed & YOM_TEXT_PROPERTY_STYLE) != 0)
    {
        if (holds(YOM_TEXT_PROPERTY_STYLE))
        {
            const uint32_t values = editor->GetTextStyle(), mask = editor->GetTextStyleMask() & YWS_TEXT_STYLES;
            // Same means that each style asked for is uniform in the selection and already has
            // that value. Asking for values 1, mask 1 against published values 1, mask 3 is the
            // same; against published mask 2 it is not, as that style is still mixed.
            const bool same = (values & mask) == (m_published.values & m_published.mask & mask) &&
                              (mask & ~m_published.mask) == 0;
            if (!same && m_edit->SetTextStyle(values, mask))
            {
                // Only the bits in mask are replaced: published 101 with values 010 and mask 010
                // becomes 111. The mask then grows, as those styles are now uniform.
                m_published.values = (m_published.values & ~mask) | (values & mask);
                m_published.mask |= mask;
                acted = true;
            }
        }
        else
        {
            // Given back without comparing, mask included, because a partly mixed style can still
            // be expressed.
            editor->SetTextStyle(m_published.values, m_published.mask);
            acted = true;
        }
    }
    // Sizes the rich edit cannot take leave it as it is.
    if ((changed & YOM_TEXT_PROPERTY_SIZE) != 0)
        acted |= EditorApplyProperty(
            holds(YOM_TEXT_PROPERTY_SIZE), &m_published.size, YWS_MIXED_SIZE,
            [&] {
                // The range is tested before rounding, so a NaN or huge size never reaches lround.
                // 11.5 becomes 12 and 1638.4 becomes 1638; 0.4 and 1638.5 are turned away.
                const float size = editor->GetFontSize();
                return std::isfinite(size) && size >= 0.5f && size < kEditorMaxFontPoints + 0.5f
                           ? static_cast<uint32_t>(std::lround(size))
                           : YWS_MIXED_SIZE;
            },
            [](uint32_t points) { return points >= 1 && points <= kEditorMaxFontPoints; },
            [&](uint32_t points) { return m_edit->SetFontSize(points) != 0; },
            [&](uint32_t points) { editor->SetFontSize(static_cast<float>(points)); });
    if ((changed & YOM_TEXT_PROPERTY_ALIGNMENT) != 0)
        acted |= EditorApplyProperty(
            holds(YOM_TEXT_PROPERTY_ALIGNMENT), &m_published.alignment, YWS_MIXED,
            [&] { return editor->GetTextAlignment(); }, [](int32_t alignment) { return alignment >= 0 && alignment <= 2; },
            [&](int32_t alignment) { return m_edit->SetParagraphAlignment(alignment) != 0; },
            [&](int32_t alignment) { editor->SetTextAlignment(alignment); });
    if ((changed & YOM_TEXT_PROPERTY_BULLET) != 0)
        acted |= EditorApplyProperty(
            holds(YOM_TEXT_PROPERTY_BULLET), &m_published.bullets, YWS_MIXED, [&] { return editor->GetBullet(); },
            [](int32_t bullets) { return bullets == 0 || bullets == 1; },
            [&](int32_t bullets) { return m_edit->SetBullets(bullets) != 0; },
            [&](int32_t bullets) { editor->SetBullet(bullets); });
    m_bBusy = false;
    // Focus goes back to the editor only when something was done, so that the user can type on
    // after using the bar; an echo must not pull the focus away from a control in use.
    if (acted)
    {
        m_pWindow->Invalidate(1, nullptr);
        m_pWindow->SetFocus();
    }
}

// ---- the frame

void YSATextObjectEditorWindowImpl::_FitFrame()
{
    if (!_Ready())
        return;
    // The rich edit reports unscaled units and the frame needs scaled ones: 100 by 20 at zoom 1.5
    // with a margin of 6 gives a frame of 162 by 42.
    float w = 0, h = 0;
    m_edit->GetSize(&w, &h);
    m_pWindow->SetSize(std::round(w * m_fScaleX) + 2 * m_fMargin, std::round(h * m_fScaleY) + 2 * m_fMargin);
    m_pWindow->Invalidate(1, nullptr);
}

void YSATextObjectEditorWindowImpl::_UpdateGrowLimit()
{
    if (!m_bGrowing || !_Ready())
        return;
    // Up to the right edge of the window the frame lies in.
    YDKPtr<YWSWindow> parent;
    float parentWidth = 0, parentHeight = 0, x = 0, y = 0;
    if (!m_pWindow->GetParent(&parent) || parent.IsNull() || !parent->GetClientSize(&parentWidth, &parentHeight) ||
        !m_pWindow->GetPosition(&x, &y))
        return;
    // With a parent 800 wide, the frame at 650 and a margin of 6, 138 is left, which is 92
    // unscaled at zoom 1.5. A frame beyond the left edge counts as being at 0, and the minimum of
    // 1 keeps the limit positive beyond the right edge.
    const float room = std::max(1.0f, parentWidth - std::max(0.0f, x) - 2 * m_fMargin);
    m_edit->SetMaximumSize(room / m_fScaleX, 0);
}

// Gives the corner clockwise from the top left, 0 to 3, or -1 for none. Where handles overlap in a
// tiny frame, the lowest index wins.
int32_t YSATextObjectEditorWindowImpl::HitTestHandle(float x, float y) const
{
    if (m_pWindow == nullptr)
        return -1;
    float w = 0, h = 0;
    m_pWindow->GetSize(&w, &h);
    // Must match the centres OnWindowDraw paints the handles at, or presses would miss the visible
    // circles.
    const float b = m_fMargin / 2;
    const YOSPOINT centres[] = {{b, b}, {w - b, b}, {w - b, h - b}, {b, h - b}};
    for (int32_t i = 0; i < 4; ++i)
        if (std::hypot(x - centres[i].x, y - centres[i].y) < kHandleRadius)
            return i;
    return -1;
}

// Turns a corner of the frame into the handle number of the object's own corner. The numbers go in
// steps of 2, and an index outside 0 to 3 counts as 0.
uint32_t YSATextObjectEditorWindowImpl::HandleKind(int32_t index) const
{
    static const uint32_t kinds[] = {0, 2, 4, 6};
    uint32_t kind = index >= 0 && index < 4 ? kinds[index] : 0;
    // An object dragged from right to left has its second point left of the first, so the frame's
    // top-left corner, kind 0, is the object's top right, kind 2. Equal coordinates are not
    // mirrored.
    const bool mirrorX = m_second.x < m_first.x - kEditorSizeTolerance;
    const bool mirrorY = m_second.y < m_first.y - kEditorSizeTolerance;
    // Halving the kind gives the index into the table, which works because the kinds are exactly
    // 0, 2, 4 and 6.
    auto swap = [&kind](const uint32_t (&to)[4]) { kind = to[kind / 2]; };
    if (mirrorX && !mirrorY)
        swap({2, 0, 6, 4});
    else if (mirrorX && mirrorY)
        swap({4, 6, 0, 2});
    else if (mirrorY)
        swap({6, 4, 2, 0});
    if (m_fAngle > 90 && m_fAngle < 270)
        swap({6, 4, 0, 2});
    return kind;
}

// Opposite corners share a cursor. The frame's own corner decides, not HandleKind, since the
// picture must fit the diagonal seen on screen.
uint32_t YSATextObjectEditorWindowImpl::CursorKindAt(float x, float y) const
{
    const int32_t handle = HitTestHandle(x, y);
    if (handle == 0 || handle == 2)
        return kEditorCursorDiagonalDown;
    if (handle == 1 || handle == 3)
        return kEditorCursorDiagonalUp;
    return kEditorCursorMove;
}

void YSATextObjectEditorWindowImpl::_SetCursorKind(uint32_t kind)
{
    // This runs on each mouse move over the frame, so an unchanged kind is left alone.
    if (kind == m_nCursorKind || m_pWindow == nullptr)
        return;
    YOMCursorManager* cursors = YOMGlobals().cursorManager.Get();
    float hot[2] = {0, 0};
    YGSImage* image = cursors != nullptr ? cursors->GetCursor(kind, hot) : nullptr;
    // Without a picture the remembered kind stays unchanged, so the next move tries again.
    if (image == nullptr)
        return;
    // The manager's pictures are bitmaps of its image table.
    m_pWindow->SetCursor(static_cast<YGSBitmapImage*>(image), hot[0], hot[1]);
    m_nCursorKind = kind;
}

// Reports a press on a handle or on the frame between them. The tick difference is read as signed,
// so a wrap of the counter does no harm: now 5 against a limit of 0xFFFFFFF0 is 21 past it.
void YSATextObjectEditorWindowImpl::_PressFrame(uint32_t input, float x, float y)
{
    if (m_pWindow == nullptr)
        return;
    // The press that opened the editor, and the second press of a double
    // click, are swallowed.
    if (m_pNotify == nullptr ||
        (!g_oSystem.IsNull() && static_cast<int32_t>(g_oSystem->GetTickCount() - m_nIgnorePressesUntil) < 0))
        return;
    // The press arrives in the frame's coordinates and is reported in its parent's: (5, 7) in a
    // frame at (200, 100) becomes (205, 107).
    float fx = 0, fy = 0;
    m_pWindow->GetPosition(&fx, &fy);
    // The notification is the last step, because it may end the edit; no member is used after it
    // returns.
    const int32_t handle = HitTestHandle(x, y);
    if (handle < 0)
        m_pNotify->OnTextEditorFramePressed(input, x + fx, y + fy);
    else
        m_pNotify->OnTextEditorHandlePressed(input, HandleKind(handle), x + fx, y + fy);
}

// ---- events

void YSATextObjectEditorWindowImpl::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // A handler may end the edit: the page view then lets go of the editor.
    YDKPtr<YSATextObjectEditorWindow> hold(this);
    // The event manager gets the first look; an event it does not take is then tried as a style
    // event and last as a window event.
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    uint32_t bits = 0;
    if (EditorIsStyleEvent(event, &bits))
    {
        // Only without an event manager does a style event come here
        // directly; one from another thread is then dropped.
        if (m_pEventManager == nullptr && std::this_thread::get_id() != m_thread)
            return;
        _ApplyStyle(bits);
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YSATextObjectEditorWindowImpl::OnWindowGroup160Code2(YWSWindow* window)
{
    // The focus is passed on only while the frame itself has it, so a call made as the focus
    // leaves does not pull it back.
    if (window == m_pWindow && _Ready() && m_pWindow->HasFocus())
        m_edit->SetFocus();
}

void YSATextObjectEditorWindowImpl::OnWindowSize(YWSWindow* window)
{
    // Only the rich edit's size counts. Reacting to the frame's own would loop, since _FitFrame
    // sets it.
    if (window == m_edit.Get())
        _FitFrame();
}

void YSATextObjectEditorWindowImpl::OnWindowGroup160Code6(YWSWindow* window)
{
    if (window != m_pWindow || !_Ready())
        return;
    if (m_pWindow->IsVisible())
    {
        // The limit depends on where the frame lies, so it is worked out on showing, after the
        // page view has placed it.
        _UpdateGrowLimit();
        if (m_pManager != nullptr)
            m_textEditor->ShowTextControl(m_pManager, m_pWindow);
        else
        {
            YDKPtr<YWSWindow> parent;
            m_pWindow->GetParent(&parent);
            m_textEditor->ShowTextControl(parent.Get(), m_pWindow);
        }
        // Comes after the bar is shown, so that typing goes to the text whatever showing the bar
        // did to the focus.
        m_edit->SetFocus();
    }
    else
        m_textEditor->HideTextControl();
}

void YSATextObjectEditorWindowImpl::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t,
                                                 int32_t)
{
    // Paints from back to front: window colour, the object's fill, its own line, then the editing
    // outline and the handles, which must stay on top to be seen and grabbed.
    if (window != m_pWindow || graphics == nullptr)
        return;
    float w = 0, h = 0;
    m_pWindow->GetSize(&w, &h);
    const float b = m_fMargin / 2;
    const uint32_t window1 = g_oWindowSystem->GetSystemColor(YWS_COLOR_WINDOW);
    graphics->FillRectangle(0, 0, w, h, window1);
    // The fill starts at half the margin, where the object's line runs, so the outer strip keeps
    // the window colour. A fill equal to that colour needs no second pass.
    if (m_nBackground != YWS_NO_BACKGROUND && static_cast<uint32_t>(m_nBackground) != window1)
        graphics->FillRectangle(b, b, w - b, h - b, static_cast<uint32_t>(m_nBackground));
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    graphics->SetAntialias(settings != nullptr ? settings->GetAntialiasing() : 1);
    if (m_object->GetAlpha() != 0 && EditorVisible(m_object->GetLineColor()))
        graphics->DrawRectangle(b, b, w - b, h - b, m_object->GetLineColor(), m_object->GetLineWidth(),
                                m_object->GetLineStyle(), YGS_LINE_JOIN_STYLE_MITER);
    // The fifth point closes the outline. The first four double as the handle centres below, in
    // the same order as HitTestHandle counts them.
    const YOSPOINT line[] = {{b, b}, {w - b, b}, {w - b, h - b}, {b, h - b}, {b, b}};
    graphics->DrawLines(line, 5, m_nOutline, 2, YGS_LINE_STYLE_SOLID, YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_CAP_STYLE_FLAT,
                        YGS_LINE_JOIN_STYLE_MITER);
    for (int i = 0; i < 4; ++i)
    {
        const YOSPOINT& c = line[i];
        graphics->FillEllipse(c.x - kHandleRadius, c.y - kHandleRadius, c.x + kHandleRadius, c.y + kHandleRadius,
                              m_nHandle);
        graphics->DrawEllipse(c.x - kHandleRadius, c.y - kHandleRadius, c.x + kHandleRadius, c.y + kHandleRadius,
                              m_nOutline, 1, YGS_LINE_STYLE_SOLID, YGS_LINE_JOIN_STYLE_MITER);
    }
}

void YSATextObjectEditorWindowImpl::OnWindowMouseMove(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t,
                                                      int32_t, int32_t, uint32_t)
{
    if (window == m_pWindow)
        _SetCursorKind(CursorKindAt(x, y));
}

void YSATextObjectEditorWindowImpl::OnWindowMouseDown(YWSWindow* window, uint8_t, float x, float y, int32_t,
                                                      int32_t, int32_t, int32_t, uint32_t)
{
    if (window == m_pWindow)
        _PressFrame(kEditorMouseInput, x, y);
}

void YSATextObjectEditorWindowImpl::OnWindowTouchBegin(YWSWindow* window, uint32_t, uint8_t kind, uint32_t count,
                                                       const YWS_TOUCH_POINT* points, uint32_t)
{
    if (window != m_pWindow || kind != 0 || points == nullptr)
        return;
    // Several points can be pressed at once and the first report may end the edit; the hold keeps
    // the members valid for the rest of the loop.
    YDKPtr<YSATextObjectEditorWindow> hold(this);
    for (uint32_t i = 0; i < std::min(count, YWS_TOUCH_POINT_MAX) && m_pWindow != nullptr; ++i)
        if ((points[i].state & YWS_TOUCH_PRESSED) != 0)
            _PressFrame(kEditorTouchInput, points[i].canvasCurrent.x, points[i].canvasCurrent.y);
}

void YSATextObjectEditorWindowImpl::OnWindowKeyDown(YWSWindow* window, uint8_t key)
{
    // Escape only tells the page view that the user is done; committing or dropping the text is
    // left to it.
    if (window == m_edit.Get() && key == YWS_KEY_ESCAPE && m_pNotify != nullptr)
        m_pNotify->OnTextEditorDone();
}

void YSATextObjectEditorWindowImpl::OnWindowTextChanged(YWSWindow* window)
{
    if (window != m_edit.Get())
        return;
    // This may end the edit too. _PublishStyle can still run afterwards because OnEvent holds a
    // reference while it dispatches.
    if (m_pNotify != nullptr)
        m_pNotify->OnTextEditorChanged();
    _PublishStyle(false);
}

// Handled like a change of the text: the owner is told, and the style is published if it now
// differs.
void YSATextObjectEditorWindowImpl::OnWindowGroup176Code1(YWSWindow* window)
{
    OnWindowTextChanged(window);
}
