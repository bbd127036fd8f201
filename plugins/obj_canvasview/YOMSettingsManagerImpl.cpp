/*
 * Keeps the options and the grid settings under one mutex and tells others when they change. A
 * setter first takes the message object for a local change, then the mutex just long enough to
 * compare and store; hook, publication and event follow with the mutex free. A value that comes
 * from the message manager itself is stored and announced by event, but not published back.
 * Options also convert to and from a flags word through one table, which decides their equality
 * too.
 */
#include "YOMSettingsManagerImpl.h"

#include "YDKGlobals.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMEvents.h"
#include "YOMMessageManager.h"

namespace
{
// Option bits of the flags word, in the order of YOM_OPTIONS.
constexpr uint32_t kOptionBits[] = {1, 3, 0, 16, 2, 6, 7, 8, 9, 11};

// The order must match kOptionBits, entry for entry: antialiasing is index 0 and so bit 1,
// audioFeedback is index 2 and so bit 0. The index is not checked.
bool* OptionFields(YOM_OPTIONS& o, size_t index)
{
    bool* const fields[] = {&o.antialiasing,   &o.autoRecovery,    &o.audioFeedback,     &o.fullscreenBorder,
                            &o.connectOnNew,   &o.wakeOnWrite,     &o.autoDownloadInk,   &o.clearLocalStorage,
                            &o.trashcan,       &o.option10};
    return fields[index];
}
} // namespace

bool operator==(const YOM_OPTIONS& a, const YOM_OPTIONS& b)
{
    // Compares exactly the fields that have a bit. An option added without one would never count
    // as a change, and SetOptions would drop it.
    return YOMEncodeOptions(a) == YOMEncodeOptions(b);
}

// A new grid field must be compared here too, or SetGrid would return before storing it.
bool operator==(const YOM_GRID_SETTINGS& a, const YOM_GRID_SETTINGS& b)
{
    return a.snapToGrid == b.snapToGrid && a.snapToAngle == b.snapToAngle && a.displayGrid == b.displayGrid &&
           a.spacing == b.spacing;
}

int32_t YOMClampGridSpacing(int32_t spacing)
{
    return spacing < YOM_GRID_SPACING_MIN ? YOM_GRID_SPACING_MIN
                                          : (spacing > YOM_GRID_SPACING_MAX ? YOM_GRID_SPACING_MAX : spacing);
}

uint32_t YOMEncodeOptions(const YOM_OPTIONS& options)
{
    // OptionFields hands out writable pointers, so it needs a copy of the const argument.
    YOM_OPTIONS copy = options;
    uint32_t flags = 0;
    // Antialiasing and fullscreenBorder alone give 1 << 1 plus 1 << 16, which is 0x10002.
    for (size_t i = 0; i < sizeof(kOptionBits) / sizeof(kOptionBits[0]); ++i)
        if (*OptionFields(copy, i))
            flags |= 1u << kOptionBits[i];
    return flags;
}

YOM_OPTIONS YOMDecodeOptions(uint32_t flags)
{
    YOM_OPTIONS options;
    // Bits outside the table are ignored and do not survive a round trip: 0x12 sets only
    // antialiasing and encodes back to 0x02.
    for (size_t i = 0; i < sizeof(kOptionBits) / sizeof(kOptionBits[0]); ++i)
        *OptionFields(options, i) = (flags >> kOptionBits[i] & 1u) != 0;
    return options;
}

YOMSettingsManagerImpl::YOMSettingsManagerImpl()
{
    // Without the event factory no source is created here, and GetEventSource reports failure for
    // a null one.
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(this, nullptr, &m_source);
}

YOMSettingsManagerImpl::~YOMSettingsManagerImpl() = default;

YOSBOOL YOMSettingsManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOMSettingsManager>(this, id, out);
}

YOM_OPTIONS YOMSettingsManagerImpl::Options()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_options;
}

YOM_GRID_SETTINGS YOMSettingsManagerImpl::Grid()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_grid;
}

void YOMSettingsManagerImpl::SetRecoveryHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // SetOptions calls a copy of the hook, so a call already under way may still run the previous
    // one.
    m_recoveryHook = std::move(hook);
}

namespace
{
// A change made in this process is stored and published in one hold of the
// message object: the owner's value arriving in between would otherwise be
// the one published, and this change lost everywhere.
class LocalChange
{
public:
    // Takes nothing when the change comes from the message manager. The raw pointer relies on the
    // caller holding the manager for longer than this object.
    LocalChange(YOMMessageManager* messages, YOSInterface* source)
        : m_pObject(messages != nullptr && source != static_cast<YOSInterface*>(messages) ? messages->GetLock()
                                                                                          : nullptr)
    {
        if (m_pObject != nullptr)
            m_pObject->Lock();
    }
    ~LocalChange()
    {
        if (m_pObject != nullptr)
            m_pObject->Unlock();
    }
    LocalChange(const LocalChange&) = delete;
    LocalChange& operator=(const LocalChange&) = delete;

private:
    YOSMessageObject* m_pObject;
};
} // namespace

bool YOMSettingsManagerImpl::SetOptions(const YOM_OPTIONS& options, YOSInterface* source)
{
    YDKPtr<YOMMessageManager> messages = YOMGetMessageManager();
    const LocalChange hold(messages.Get(), source);
    std::function<void()> hook;
    {
        // The GTK thread and the bus callback both set: the test and the
        // store are one step.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_options == options)
            return false;
        m_options = options;
        // Copied out so that it runs after the mutex is released: a hook that reads Options()
        // would otherwise block on the same mutex. It runs on any change of the options, not only
        // of autoRecovery.
        hook = m_recoveryHook;
    }
    if (hook)
        hook();
    if (!messages.IsNull() && source != static_cast<YOSInterface*>(messages.Get()))
        messages->OnSettingsChanged();
    PostSettingsEvent(m_source, YOM_SETTINGS_EVENT_OPTIONS);
    return true;
}

bool YOMSettingsManagerImpl::SetGrid(const YOM_GRID_SETTINGS& grid, YOSInterface* source)
{
    YOM_GRID_SETTINGS clamped = grid;
    // Clamped before the comparison, so a spacing above the maximum is no change when the maximum
    // is already stored.
    clamped.spacing = YOMClampGridSpacing(grid.spacing);
    YDKPtr<YOMMessageManager> messages = YOMGetMessageManager();
    const LocalChange hold(messages.Get(), source);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_grid == clamped)
            return false;
        m_grid = clamped;
    }
    if (!messages.IsNull() && source != static_cast<YOSInterface*>(messages.Get()))
        messages->OnGridSettingsChanged();
    PostSettingsEvent(m_source, YOM_SETTINGS_EVENT_GRID);
    return true;
}

void YOMSettingsManagerImpl::SetSettings(YOSBOOL antialiasing, YOSBOOL autoRecovery, YOSBOOL audioFeedback,
                                         YOSBOOL fullscreenBorder, YOSBOOL connectOnNew, YOSBOOL wakeOnWrite,
                                         YOSBOOL autoDownloadInk, YOSBOOL clearLocalStorage, YOSBOOL trashcan,
                                         YOSBOOL option10, YOSInterface* source)
{
    YOM_OPTIONS options;
    // Any nonzero value counts as true.
    options.antialiasing = antialiasing != 0;
    options.autoRecovery = autoRecovery != 0;
    options.audioFeedback = audioFeedback != 0;
    options.fullscreenBorder = fullscreenBorder != 0;
    options.connectOnNew = connectOnNew != 0;
    options.wakeOnWrite = wakeOnWrite != 0;
    options.autoDownloadInk = autoDownloadInk != 0;
    options.clearLocalStorage = clearLocalStorage != 0;
    options.trashcan = trashcan != 0;
    options.option10 = option10 != 0;
    SetOptions(options, source);
}

void YOMSettingsManagerImpl::SetGridSettings(YOSBOOL snapToGrid, YOSBOOL snapToAngle, YOSBOOL displayGrid,
                                             int32_t spacing, YOSInterface* source)
{
    YOM_GRID_SETTINGS grid;
    grid.snapToGrid = snapToGrid != 0;
    grid.snapToAngle = snapToAngle != 0;
    grid.displayGrid = displayGrid != 0;
    // Passed on as given; SetGrid brings it into range.
    grid.spacing = spacing;
    SetGrid(grid, source);
}

YOSBOOL YOMSettingsManagerImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_source.Get();
    // On success the caller receives a reference of its own and must release it.
    if (*out == nullptr)
        return 0;
    (*out)->Retain();
    return 1;
}
