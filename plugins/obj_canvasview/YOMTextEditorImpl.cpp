/*
 * Keeps one text style in m_style under m_lock and casts each change to the listeners once the
 * lock is free. The single setters store a value with its flag bit and announce that bit, while
 * SetAllProperties replaces the whole record and announces all of them; a call that changes
 * nothing announces nothing. The formatting bar is separate from the style: a process-wide factory
 * makes it when it is first shown, and it is kept until EndEdit. The factory must therefore be set
 * before the first show for a bar to appear.
 */
#include "YOMTextEditorImpl.h"

#include <atomic>

#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YOMEvents.h"
#include "YOSObject.h"

namespace
{
// Null means that this program has no bar. Atomic, as it may be set on one thread and read on
// another.
std::atomic<YOMTextControlFactory> g_textControlFactory{nullptr};
// Never goes back to false here, so the message comes at most once per process, even if a factory
// is set and taken away again later.
std::atomic<bool> g_bTextControlMissingLogged{false};

// The sizes the bar offers are whole points; a float that came through a
// conversion may differ in its last bits.
constexpr float kTextEditorSizeTolerance = 0.0001f;

// Strict on both sides: with 12 held, 12.00005 counts as the same size and 12.5 as a new one. A
// NaN fails both comparisons and so counts as a change each time.
bool SameTextEditorSize(float held, float size)
{
    return held > size - kTextEditorSizeTolerance && held < size + kTextEditorSizeTolerance;
}

void LogNoTextControlOnce()
{
    // exchange hands the old value to exactly one caller as false, so two threads arriving
    // together still log one line.
    if (!g_bTextControlMissingLogged.exchange(true))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"No formatting bar can be made in this program: text is edited without one");
}
} // namespace

void YOMSetTextControlFactory(YOMTextControlFactory factory)
{
    g_textControlFactory.store(factory);
}

YOMTextControlFactory YOMGetTextControlFactory()
{
    return g_textControlFactory.load();
}

YOMTextEditorImpl::YOMTextEditorImpl()
{
    // Without the event factory the caster stays null, and the three listener methods below then
    // answer 0.
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventCasterControl(&m_caster);
    m_style.fontFace = YDKGetDefaultFontName().GetBuffer();
}

YOMTextEditorImpl::~YOMTextEditorImpl()
{
    m_bar.Release();
    m_caster.Release();
}

YOSBOOL YOMTextEditorImpl::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    if (YOSIsEqualId(id, IID_YOMEditor) || YOSIsEqualId(id, IID_YOSInterface))
    {
        // The reference added here belongs to the caller, who has to release it.
        Retain();
        *out = static_cast<YOMEditor*>(this);
        return 1;
    }
    *out = nullptr;
    return 0;
}

YOSBOOL YOMTextEditorImpl::AddListener(YOSEventListener* listener)
{
    return m_caster.IsNull() ? 0 : m_caster->AddListener(listener);
}

YOSBOOL YOMTextEditorImpl::RemoveListener(YOSEventListener* listener)
{
    return m_caster.IsNull() ? 0 : m_caster->RemoveListener(listener);
}

YOSBOOL YOMTextEditorImpl::HasListener(YOSEventListener* listener)
{
    return m_caster.IsNull() ? 0 : m_caster->HasListener(listener);
}

// ---- getters

uint32_t YOMTextEditorImpl::GetStyleMask()
{
    // Each getter locks for its own value only. Two getters in a row may straddle a change from
    // another thread; GetAllProperties gives values that belong together.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_style.styleMask;
}

uint32_t YOMTextEditorImpl::GetStyleFlags()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_style.styleFlags;
}

YOSBOOL YOMTextEditorImpl::GetFontFace(YOSString** out)
{
    std::wstring face;
    {
        // Only the copy is made under the lock; the string object is created from it afterwards,
        // so no outside call runs with the lock held.
        std::lock_guard<std::mutex> guard(m_lock);
        face = m_style.fontFace;
    }
    // A null out turns the call into a question: 1 when there is a uniform face, 0 when there is
    // none.
    if (out == nullptr)
        return face.empty() ? 0 : 1;
    *out = nullptr;
    if (face.empty() || g_oObjectFactory.IsNull())
        return 0;
    return g_oObjectFactory->CreateString(face.c_str(), out) && *out != nullptr;
}

float YOMTextEditorImpl::GetFontSize()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_style.fontSize;
}

uint32_t YOMTextEditorImpl::GetTextColor()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_style.textColor;
}

uint32_t YOMTextEditorImpl::GetTextStyle()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_style.textStyle;
}

uint32_t YOMTextEditorImpl::GetTextStyleMask()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_style.textStyleMask;
}

int32_t YOMTextEditorImpl::GetTextAlignment()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_style.alignment;
}

int32_t YOMTextEditorImpl::GetBullet()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_style.bullet;
}

YOM_TEXT_STYLE YOMTextEditorImpl::GetAllProperties()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_style;
}

// ---- setters

template <class T, class Same>
bool YOMTextEditorImpl::_Set(uint32_t bit, T YOM_TEXT_STYLE::*field, const T& value, Same same)
{
    // The test and the store share one lock, so of two threads setting the same new value only one
    // gets true and announces it. An equal value whose bit is clear still counts as a change,
    // because the bit has to be set. styleMask is left alone.
    std::lock_guard<std::mutex> guard(m_lock);
    if ((m_style.styleFlags & bit) != 0 && same(m_style.*field, value))
        return false;
    m_style.styleFlags |= bit;
    m_style.*field = value;
    return true;
}

namespace
{
// The exact comparison for _Set; the font size alone passes the tolerant one instead.
template <class T> bool EqualTextEditorValues(const T& held, const T& value)
{
    return held == value;
}
} // namespace

void YOMTextEditorImpl::SetFontFace(const wchar_t* face)
{
    // Null and the empty string are the same here: both store an empty face, and its flag bit is
    // set all the same.
    const std::wstring text = face != nullptr ? face : L"";
    if (_Set(YOM_TEXT_PROPERTY_FACE, &YOM_TEXT_STYLE::fontFace, text, &EqualTextEditorValues<std::wstring>))
        _Announce(YOM_TEXT_PROPERTY_FACE);
}

void YOMTextEditorImpl::SetFontSize(float size)
{
    if (_Set(YOM_TEXT_PROPERTY_SIZE, &YOM_TEXT_STYLE::fontSize, size, &SameTextEditorSize))
        _Announce(YOM_TEXT_PROPERTY_SIZE);
}

void YOMTextEditorImpl::SetTextColor(uint32_t color)
{
    if (_Set(YOM_TEXT_PROPERTY_COLOR, &YOM_TEXT_STYLE::textColor, color, &EqualTextEditorValues<uint32_t>))
        _Announce(YOM_TEXT_PROPERTY_COLOR);
}

void YOMTextEditorImpl::SetTextStyle(uint32_t style, uint32_t mask)
{
    bool changed = false;
    {
        // Both words are one property.
        std::lock_guard<std::mutex> guard(m_lock);
        // _Set handles one field, so the pair is compared and stored by hand under a single lock.
        // With style 1 and mask 1 held, a call with 1 and 3 is a change, though the style word is
        // the same.
        if ((m_style.styleFlags & YOM_TEXT_PROPERTY_STYLE) == 0 || m_style.textStyle != style ||
            m_style.textStyleMask != mask)
        {
            m_style.styleFlags |= YOM_TEXT_PROPERTY_STYLE;
            m_style.textStyle = style;
            m_style.textStyleMask = mask;
            changed = true;
        }
    }
    if (changed)
        _Announce(YOM_TEXT_PROPERTY_STYLE);
}

void YOMTextEditorImpl::SetTextAlignment(int32_t alignment)
{
    if (_Set(YOM_TEXT_PROPERTY_ALIGNMENT, &YOM_TEXT_STYLE::alignment, alignment, &EqualTextEditorValues<int32_t>))
        _Announce(YOM_TEXT_PROPERTY_ALIGNMENT);
}

void YOMTextEditorImpl::SetBullet(int32_t bullet)
{
    if (_Set(YOM_TEXT_PROPERTY_BULLET, &YOM_TEXT_STYLE::bullet, bullet, &EqualTextEditorValues<int32_t>))
        _Announce(YOM_TEXT_PROPERTY_BULLET);
}

void YOMTextEditorImpl::SetAllProperties(uint32_t mask, uint32_t flags, const wchar_t* face, float size,
                                         uint32_t color, uint32_t textStyle, uint32_t textStyleMask,
                                         int32_t alignment, int32_t bullet)
{
    const std::wstring text = face != nullptr ? face : L"";
    {
        std::lock_guard<std::mutex> guard(m_lock);
        YOM_TEXT_STYLE& held = m_style;
        // The size is compared exactly here, unlike in SetFontSize, so a difference in the last
        // bits is announced.
        const bool sameValues = held.styleMask == mask && held.styleFlags == flags && held.fontSize == size &&
                                held.textColor == color && held.textStyle == textStyle &&
                                held.textStyleMask == textStyleMask && held.alignment == alignment &&
                                held.bullet == bullet;
        if (sameValues && held.fontFace == text)
            return;
        held.styleMask = mask;
        // Replaces the flags instead of adding to them: a bit that a single setter had set is gone
        // unless the caller passes it again.
        held.styleFlags = flags;
        held.fontFace = text;
        held.fontSize = size;
        held.textColor = color;
        held.textStyle = textStyle;
        held.textStyleMask = textStyleMask;
        held.alignment = alignment;
        held.bullet = bullet;
    }
    // The bullet bit too: a bar that is not told keeps showing the old one.
    _Announce(YOM_TEXT_PROPERTIES_ALL);
}

// As the lock is free by now, another thread may have changed the style again before a listener
// reads it. The bits say what to read anew, and the value read may be newer than the change
// announced.
void YOMTextEditorImpl::_Announce(uint32_t bits)
{
    // Cast with the lock let go: the core's caster calls the listeners
    // directly, and one may read the style or wait for a thread setting it.
    PostTextPropertyEvent(m_caster.Get(), static_cast<YOMEditor*>(this), bits);
}

// ---- the formatting bar

void YOMTextEditorImpl::ShowTextControl(YOMDocumentManager* manager, YWSWindow* anchor)
{
    _ShowTextControl(manager, nullptr, anchor);
}

void YOMTextEditorImpl::ShowTextControl(YWSWindow* parent, YWSWindow* anchor)
{
    _ShowTextControl(nullptr, parent, anchor);
}

// One of manager and parent is null, depending on the overload. Both matter only when the bar is
// made: while one exists, later calls just move on to ShowAbove with their anchor, and a different
// parent takes effect only after EndEdit.
void YOMTextEditorImpl::_ShowTextControl(YOMDocumentManager* manager, YWSWindow* parent, YWSWindow* anchor)
{
    if (m_bar.IsNull())
    {
        const YOMTextControlFactory factory = YOMGetTextControlFactory();
        if (factory == nullptr)
        {
            LogNoTextControlOnce();
            return;
        }
        m_bar.Attach(factory(manager, parent, anchor));
        if (m_bar.IsNull())
        {
            // m_bar is still null, so the next call tries the factory again, and each failure is
            // logged, unlike a missing factory.
            YDK_LOG(YOS_LOG_ERROR, static_cast<YOMEditor*>(this), L"The formatting bar could not be made");
            return;
        }
    }
    m_bar->ShowAbove(anchor);
}

void YOMTextEditorImpl::HideTextControl()
{
    // With a factory set but no bar made yet there is nothing to hide, and nothing is logged.
    if (!m_bar.IsNull())
        m_bar->Hide();
    else if (YOMGetTextControlFactory() == nullptr)
        LogNoTextControlOnce();
}

void YOMTextEditorImpl::EndEdit()
{
    // Only the bar goes; the style and the listeners stay as they are for the next edit.
    m_bar.Release();
}
