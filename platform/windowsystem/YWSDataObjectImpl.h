// Data objects: data by format, offers rendered by their owner window
// through 209/0, and, for the one clipboard object of the process, the X
// CLIPBOARD selection through GTK. Every operation runs on the GTK thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "yws/YWSDataTransfer.h"

class YWSWindowImpl;
class YWSWindowSystemImpl;
typedef struct _GtkClipboard GtkClipboard;
typedef struct _GtkSelectionData GtkSelectionData;

namespace ywsdata
{
// The X targets of a format (the first is the one asked for), empty for an
// unknown format. Any thread.
std::vector<std::string> TargetsOf(uint32_t format);
// The format of an X target, or false.
bool FormatOf(const std::string& target, uint32_t* format);
uint32_t Register(const YOSGUID& id);
// Object <-> bytes of a format; false when the object is not of the
// format's kind or the bytes are not data of it.
bool ToBytes(uint32_t format, YOSInterface* object, std::string* bytes);
bool FromBytes(uint32_t format, const std::string& bytes, YOSInterface** out);
// How long and how much a read from another client may take (and 2 s
// without progress).
constexpr int kReadTotalMilliseconds = 10000;
constexpr size_t kReadMaxBytes = size_t(256) << 20;
} // namespace ywsdata

class YWSDataObjectImpl final : public YWSDataObject, public YWSClipboard
{
public:
    // clipboard: the process's clipboard object (kind 0), backed by the X
    // selection.
    YWSDataObjectImpl(YWSWindowSystemImpl* system, uint32_t kind, bool clipboard);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    uint32_t GetKind() override { return m_nKind; }
    YOSBOOL HasFormat(uint32_t format) override;
    uint32_t HasFormats(const uint32_t* formats, uint32_t count) override;
    YOSBOOL GetData(uint32_t format, YOSInterface** out) override;
    YOSBOOL SetData(uint32_t format, YOSInterface* data) override;
    YOSBOOL SetFormatData(uint32_t format, YOSInterface* data, uint32_t flags) override;
    YOSBOOL Clear() override;
    YOSBOOL OfferFormat(uint32_t format, uint32_t flags, YWSWindow* owner) override;
    YOSBOOL SetOwner(YWSWindow* owner) override;

    YOSBOOL SetDataObject(YWSDataObject* data) override;
    YOSBOOL ReleaseOwner(YWSWindow* window) override;

    // GTK thread. The bytes of a format of this object (rendering an offer
    // first); false when it has none.
    bool BytesOf(uint32_t format, std::string* bytes);
    // The formats held or offered, in number order.
    std::vector<uint32_t> Formats() const;
    // For a drag: marks the object as this process's drag data.
    void SetKind(uint32_t kind) { m_nKind = kind; }
    // Data another client holds (a drop from another program): formats and
    // bytes come from these instead of the object's own entries.
    using RemoteHas = std::function<bool(uint32_t format)>;
    using RemoteRead = std::function<bool(uint32_t format, std::string* bytes)>;
    void SetRemote(RemoteHas has, RemoteRead read)
    {
        m_remoteHas = std::move(has);
        m_remoteRead = std::move(read);
    }
    // The clipboard's end: gives up the selection; the module's shutdown.
    void Shutdown();

    // GTK callbacks of the selection.
    void OnSelectionGet(GtkSelectionData* selection, uint32_t format);
    void OnSelectionCleared(uint64_t claim);

private:
    struct Entry
    {
        YOSInterface* data = nullptr; // retained; null while only offered
        YWSWindowImpl* owner = nullptr; // retained; renders the offer
    };

    ~YWSDataObjectImpl();
    static void _ReleaseEntry(Entry& entry);
    // The object of a local entry, rendering an offer first; null when none.
    YOSInterface* _LocalData(uint32_t format);
    void _Render(uint32_t format, YWSWindowImpl* owner);
    // On the clipboard: starts new contents unless this process already
    // owns the selection, then (re)claims it with every format.
    void _BeginChange();
    void _Claim();
    bool _IsLocal() const { return !m_remoteRead && (!m_bClipboard || m_bOwned); }
    // Another client's data of the format; false when none, too slow or too big.
    bool _ReadSelection(uint32_t format, std::string* bytes);
    // has[i]: another client offers one of sets[i]; its owner asked once.
    void _HasTargets(const std::vector<std::vector<std::string>>& sets, std::vector<bool>* has);

    std::atomic<int32_t> m_nRefCount{1};
    YWSWindowSystemImpl* m_pSystem;
    uint32_t m_nKind;
    const bool m_bClipboard;
    std::map<uint32_t, Entry> m_entries;
    YWSWindowImpl* m_pOwner = nullptr; // retained
    bool m_bOwned = false;      // this process owns the X selection
    uint64_t m_nClaim = 0;      // the latest claim; older ones' clears are ignored
    int m_nRendering = 0;
    RemoteHas m_remoteHas;
    RemoteRead m_remoteRead;
};
