// The ink memory of the bar: the download's start and end on the caller's
// side, the transfer and the decoding inside ReadEvent, and the events that
// carry progress, tools and strokes to the listeners.
#include <algorithm>
#include <cstring>
#include <vector>

#include "YBSBarCommands.h"
#include "YBSBarInk.h"
#include "YBSBarProtocolImpl.h"
#include "YBSClock.h"
#include "YBSGtkLoop.h"
#include "YCSDownloadWindow.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOSThread.h"

using namespace ybsbar;

namespace
{
constexpr int32_t kFillBudget = 10;

// Gives type 0 while there is no event factory. The posting methods test the factory themselves,
// so an id built on that 0 reaches no listener.
uint32_t StorageType()
{
    return g_oEventFactory.IsNull() ? 0 : g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_STORAGE);
}

// Splits the code into its upper part and its low byte: 0x0203 is passed on as 2 and 3.
YOS_EVENT_ID StorageId(uint32_t code) { return YOSMakeEventId(StorageType(), code >> 8, code & 0xFF); }

// Holds the run's list of pens until its end event is let go.
class YOSEventTriggerCallbackImpl final : public YOSEventTriggerCallback
{
public:
    explicit YOSEventTriggerCallbackImpl(YOSList* list) : m_list(list) {}
    // Frees the object itself, so it must come from new and must not be touched after the trigger
    // has fired.
    void OnTrigger() override { delete this; }

private:
    YDKPtr<YOSList> m_list;
};

// Items that do not offer T are left out, so a place in the result need not match the place in the
// collection. Code that needs true positions, such as the pen lookup in _InkPlacement, has to walk
// by index instead. A null collection or a failed enumeration gives an empty vector.
template <class T> std::vector<YDKPtr<T>> Items(YOSCollection* collection)
{
    std::vector<YDKPtr<T>> items;
    YDKPtr<YOSEnumeration> walk;
    if (collection == nullptr || !collection->CreateEnumeration(&walk) || walk.IsNull())
        return items;
    while (walk->HasMore())
    {
        YOSInterface* item = nullptr;
        YDKPtr<T> typed;
        if (walk->GetNext(&item) && item != nullptr && item->QueryInterface(YOSIdOf<T>(), typed.Receive()))
            items.push_back(typed);
    }
    return items;
}

// The decoder's findings as storage events of the protocol's source.
class StoredInkPoster final : public YBSBarInkSink
{
public:
    StoredInkPoster(YOSEventSource* source, uint32_t total, YDKPtr<YOSTransform> transform,
                    std::vector<YDKPtr<YCSPen>> pens)
        : m_source(source), m_total(total), m_transform(std::move(transform)), m_pens(std::move(pens))
    {
        // Without an object factory the list stays null: strokes are still posted, and the end
        // event then carries null as its data.
        if (!g_oObjectFactory.IsNull())
            g_oObjectFactory->CreateList(&m_list);
    }

    void OnTool(int32_t tool) override
    {
        YCS_STORAGE_VALUE_RECORD record = {};
        record.size = sizeof(record);
        record.id = StorageId(YCS_STORAGE_TOOL);
        record.value = uint32_t(tool);
        _Post(reinterpret_cast<YOS_EVENT_RECORD*>(&record));
    }

    // Takes count pairs of x and y. The index is looked up in the pens gathered by _InkPlacement;
    // a negative index, one past the end or a gap in the list drops the whole stroke.
    void OnStroke(int32_t penIndex, const int32_t* points, size_t count) override
    {
        YCSPen* pen = penIndex >= 0 && size_t(penIndex) < m_pens.size() ? m_pens[size_t(penIndex)].Get() : nullptr;
        if (pen == nullptr)
            return;
        // Done before the point count is tested, so a pen whose stroke is too short for an event
        // is still handed over with the end event. Nothing here filters a pen that drew several
        // strokes.
        if (!m_list.IsNull())
            m_list->AddTail(pen);
        if (count < 2)
            return;
        // Up to 512 KiB: on the heap, never on the device thread's stack.
        const size_t size = YCS_STORAGE_ITEMS_OFFSET + count * YCS_STORAGE_ITEM_SIZE;
        // Built from 64-bit words so that the record at its start is suitably aligned, with the
        // size rounded up: 20 bytes need (20 + 7) / 8 = 3 words. The zero fill also covers the
        // record fields and item bytes not set below.
        std::vector<uint64_t> block((size + 7) / 8, 0);
        auto* record = reinterpret_cast<YCS_STORAGE_STROKE_RECORD*>(block.data());
        record->header.size = uint32_t(size);
        record->header.id = StorageId(YCS_STORAGE_STROKE);
        record->header.data = pen;
        record->header.dataAccessor = YOSEventValueAccessor;
        record->count = uint32_t(count);
        uint8_t* items = reinterpret_cast<uint8_t*>(block.data()) + YCS_STORAGE_ITEMS_OFFSET;
        for (size_t i = 0; i < count; ++i)
        {
            // Points arrive in hundredths, so 1234 becomes 12.34. The division comes first because
            // the transform works on the scaled values.
            YOSPOINT point{float(points[2 * i] / 100.0), float(points[2 * i + 1] / 100.0)};
            if (!m_transform.IsNull())
                m_transform->TransformPoint(point);
            const float xy[2] = {point.x, point.y};
            std::memcpy(items + i * YCS_STORAGE_ITEM_SIZE, xy, sizeof(xy));
        }
        _Post(&record->header);
    }

    void OnProgress(size_t position) override
    {
        YCS_STORAGE_PROGRESS_RECORD record = {};
        record.size = sizeof(record);
        record.id = StorageId(YCS_STORAGE_DECODE_PROGRESS);
        record.total = m_total;
        record.position = uint32_t(position);
        _Post(reinterpret_cast<YOS_EVENT_RECORD*>(&record));
        // A long run lets the other threads in.
        if (!g_oThreadManager.IsNull())
            g_oThreadManager->Yield(1);
    }

    // The end event, holding the list of the run's pens.
    void PostEnd(uint32_t code)
    {
        YOS_EVENT_RECORD record = {};
        record.size = YOS_EVENT_RECORD_LONG_SIZE;
        record.id = StorageId(code);
        record.sender = m_source;
        record.senderAccessor = YOSEventValueAccessor;
        record.data = m_list.Get();
        record.dataAccessor = YOSEventValueAccessor;
        // Tested before the trigger is allocated, so this early return leaves nothing to free.
        if (m_source == nullptr || g_oEventFactory.IsNull())
            return;
        // The trigger keeps its own reference to the list, because the poster, a local of _Decode,
        // is gone soon after this call and its reference with it.
        auto* trigger = new YOSEventTriggerCallbackImpl(m_list);
        YDKPtr<YOSEvent> event;
        if (!g_oEventFactory->CreateTriggerEvent(&record, trigger, &event) || event.IsNull())
        {
            // No event will fire this trigger, so it is deleted here; after a successful creation
            // OnTrigger does it.
            delete trigger;
            return;
        }
        m_source->Post(event);
    }

private:
    // Completes a record whose size and id the caller has set. Without a source or a factory, or
    // when creation fails, the event is dropped silently and decoding goes on.
    void _Post(YOS_EVENT_RECORD* record)
    {
        record->sender = m_source;
        record->senderAccessor = YOSEventValueAccessor;
        YDKPtr<YOSEvent> event;
        if (m_source != nullptr && !g_oEventFactory.IsNull() && g_oEventFactory->CreateEvent(record, &event) &&
            !event.IsNull())
            m_source->Post(event);
    }

    // A plain pointer that holds no reference: the source must outlive the poster. _Decode passes
    // m_events and keeps the poster on its stack.
    YOSEventSource* m_source;
    uint32_t m_total;
    YDKPtr<YOSTransform> m_transform;
    std::vector<YDKPtr<YCSPen>> m_pens;
    YDKPtr<YOSList> m_list;
};

// The offset of the device's mounting style, as the capture device system
// maps the bar's live points: the outline of the product aligned on the
// device's current surface.
void AppendMounting(YCSDevice* device, YCSDeviceClass* product, YOSTransform* transform)
{
    YDKPtr<YCSSimpleDevice> simple;
    YDKPtr<YCSMountingStyle> style;
    // A device without a mounting style leaves the caller's transform as it was.
    if (!device->QueryInterface(IID_YCSSimpleDevice, simple.Receive()) || simple.IsNull() ||
        !simple->GetMountingStyle(&style) || style.IsNull() || g_oGeometryFactory.IsNull())
        return;
    YDKPtr<YOSTransform> mapping;
    if (!g_oGeometryFactory->CreateTranslation(0, 0, &mapping) || mapping.IsNull())
        return;
    YDKPtr<YOSTransform> own;
    // The style's own transform goes in ahead of the alignment offset; swapping the two would let
    // the style's transform act on the offset as well.
    if (style->GetTransform(&own) && !own.IsNull())
        mapping->Append(own);
    YDKPtr<YOSShape> outline, surface;
    // Both shapes are needed for the offset. If either is missing, the style's own transform is
    // still applied.
    if (product->GetShape(&outline) && !outline.IsNull() && device->GetShape(&surface) && !surface.IsNull())
    {
        double dx = 0, dy = 0;
        YCSAlignmentOffset(style->GetAlignment(), outline->GetBounds(), surface->GetBounds(), &dx, &dy);
        mapping->Translate(dx, dy);
    }
    transform->Append(mapping);
}
} // namespace

uint32_t YBSBarProtocolImpl::GetCapacity()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return uint32_t(m_capacity);
}

uint32_t YBSBarProtocolImpl::GetUsedSize()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return uint32_t(m_memoryUsed);
}

uint32_t YBSBarProtocolImpl::GetDownloadedSize()
{
    // The count restarts at 0 in _BeginDownload and again in _Transfer, and stands still while a
    // cancelled transfer is being drained.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bytesReceived;
}

// Bytes per second since the start: 3000 bytes after 1500 ms give 2000. The result is at least 1,
// also before the first byte, so it can serve as a divisor.
uint32_t YBSBarProtocolImpl::GetDownloadRate()
{
    uint32_t bytes = 0, start = 0;
    {
        // Both values are copied under one lock so that they belong to the same download.
        std::lock_guard<std::mutex> guard(m_lock);
        bytes = m_bytesReceived;
        start = m_downloadStart;
    }
    if (bytes == 0)
        return 1;
    // A transfer within its first millisecond counts as one.
    const uint32_t elapsed = std::max<uint32_t>(m_clock->GetTickCount() - start, 1);
    const double rate = bytes / (elapsed / 1000.0);
    if (rate < 1.0)
        return 1;
    // Converting a double beyond the range of uint32_t is undefined, so larger rates are capped.
    return rate < 4294967295.0 ? uint32_t(rate) : 0xFFFFFFFFu;
}

YOSBOOL YBSBarProtocolImpl::CancelDownload()
{
    // Just a flag: _Transfer looks at it before each block and the decoder is given its address,
    // so the download ends some time after this call returns.
    m_cancelRequested.store(true);
    return 1;
}

// Claims the one download slot. It refuses while a transfer runs or while an earlier request is
// still within its reply time, and otherwise resets the state left by the previous download.
bool YBSBarProtocolImpl::_BeginDownload()
{
    std::lock_guard<std::mutex> guard(m_lock);
    const uint32_t now = m_clock->GetTickCount();
    // A request the bar never answered does not block the next one.
    if (m_downloadInProgress && (m_transferRunning || now - m_downloadStart < YBS_BAR_REPLY_WAIT_MS))
        return false;
    m_downloadInProgress = true;
    m_transferRunning = false;
    m_bytesReceived = 0;
    m_downloadEnd = 0;
    // Cleared so that a cancel meant for an earlier download, or the one set by
    // _AbandonUnanswered, does not stop this one.
    m_cancelRequested.store(false);
    m_downloadStart = now;
    // Both signals are reset before the request goes out. Left set from the previous run, they
    // would let Download pass its waits at once and read a result that is not there yet.
    if (!m_transferBegun.IsNull())
        m_transferBegun->Reset();
    if (!m_downloadEnded.IsNull())
        m_downloadEnded->Reset();
    return true;
}

void YBSBarProtocolImpl::_EndDownload(uint32_t code)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_downloadInProgress = false;
        m_transferRunning = false;
        // Stored before the signals are set, since a woken Download reads it straight away.
        m_downloadEnd = code;
    }
    // Set here too, so that a caller still waiting for the transfer to begin is released by its
    // end.
    if (!m_transferBegun.IsNull())
        m_transferBegun->Set();
    if (!m_downloadEnded.IsNull())
        m_downloadEnded->Set();
}

// Returns once the commands are sent; the ink and the outcome arrive later as events. Download
// adds the waiting.
YOSBOOL YBSBarProtocolImpl::StartDownload()
{
    if (!_BeginDownload())
        return 0;
    // One command sequence at a time with the programming.
    bool sent = false;
    {
        std::lock_guard<std::mutex> control(m_controlLock);
        // Reporting is stopped first, and the ink is requested only if that command went out.
        sent =
            _SendNow(YBSBarMakePacket({kStopReporting, kFiller})) && _SendNow(YBSBarMakePacket({kSendInk, kFiller, 0}));
    }
    if (!sent)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The slot is freed again after a failed send, unless a transfer has begun meanwhile: that
        // one owns the slot until _EndDownload.
        if (!m_transferRunning)
            m_downloadInProgress = false;
    }
    return sent ? 1 : 0;
}

// Returns true if the request was given up here, false if a transfer is running or has already
// ended and its result should be used. The test and the change share the lock under which
// _Transfer marks itself running, so the two cannot both claim the request.
bool YBSBarProtocolImpl::_AbandonUnanswered()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_transferRunning || m_downloadEnd != 0)
            return false;
        m_downloadInProgress = false;
        // A transfer that comes after all is taken and dropped.
        m_cancelRequested.store(true);
    }
    // Posted after the lock is released, so a listener may call the size and rate getters.
    _PostStorage(YCS_STORAGE_TRANSFER_FAILED);
    return true;
}

// With a parent the download runs behind a dialog on the GTK loop; without one the caller is
// blocked. It must not be called on the thread that runs ReadEvent, because the signals it waits
// for are set there by _Transfer.
YOSBOOL YBSBarProtocolImpl::Download(YOSInterface* parent)
{
    if (m_transferBegun.IsNull() || m_downloadEnded.IsNull())
        return 0;
    if (parent != nullptr)
    {
        if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull())
            return 0;
        YDKPtr<YWSWindow> window;
        parent->QueryInterface(IID_YWSWindow, window.Receive());
        bool started = false;
        const uint32_t result = YBSRunOnGtkLoop(
            [&] {
                YCSDownloadWindow dialog(static_cast<YCSLocalStorage*>(this), m_clock);
                const uint32_t ended = dialog.Run(window);
                started = dialog.WasStarted();
                return ended;
            },
            YWS_RESULT_CANCEL);
        // A dialog that did not start a download leaves nothing to wait for or to give up.
        return started ? _FinishWindowedDownload(result) : 0;
    }
    if (!StartDownload())
        return 0;
    // A time-out alone does not end the call: if the transfer began just as the wait ran out,
    // _AbandonUnanswered returns false and the end is awaited as usual.
    if (!m_clock->Wait(m_transferBegun, YBS_BAR_REPLY_WAIT_MS) && _AbandonUnanswered())
        return 0;
    // ReadEvent ends every transfer it began.
    m_downloadEnded->Wait(0);
    std::lock_guard<std::mutex> guard(m_lock);
    // Success means decoded ink. A transfer that arrived whole but could not be decoded gives 0.
    return m_downloadEnd == YCS_STORAGE_DECODE_FINISHED ? 1 : 0;
}

YOSBOOL YBSBarProtocolImpl::_FinishWindowedDownload(uint32_t result)
{
    // The dialog ended before the bar answered (its cancel, its own
    // time-out): the request is given up, as an unanswered one is.
    if (_AbandonUnanswered())
        return 0;
    // Cancelled midway, the transfer is still being taken; its end (and
    // with it the failure the other programs hear of) is waited for.
    m_downloadEnded->Wait(0);
    std::lock_guard<std::mutex> guard(m_lock);
    // Both must hold: a dialog closed with another result gives 0 even if the decoding finished.
    return result == YWS_RESULT_OK && m_downloadEnd == YCS_STORAGE_DECODE_FINISHED ? 1 : 0;
}

YOSBOOL YBSBarProtocolImpl::Erase()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The same test as in _BeginDownload: the memory is not cleared under a running transfer
        // or a request the bar may still answer.
        if (m_downloadInProgress &&
            (m_transferRunning || m_clock->GetTickCount() - m_downloadStart < YBS_BAR_REPLY_WAIT_MS))
            return 0;
        m_downloadInProgress = false;
        m_memoryUsed = 0;
    }
    _PostStorage(YCS_STORAGE_CLEARED);
    // m_lock has been released by now. StartDownload also takes the two locks one after the other;
    // nesting them in differing orders could deadlock.
    std::lock_guard<std::mutex> control(m_controlLock);
    return _SendNow(YBSBarMakePacket({kClearInk, kFiller, 0})) ? 1 : 0;
}

void YBSBarProtocolImpl::_PostStorage(uint32_t code)
{
    YOS_EVENT_RECORD record = {};
    _Header(&record, YOS_EVENT_RECORD_SHORT_SIZE, StorageId(code));
    YDKPtr<YOSEvent> event;
    if (!m_events.IsNull() && !g_oEventFactory.IsNull() && g_oEventFactory->CreateEvent(&record, &event))
        m_events->Post(event);
}

void YBSBarProtocolImpl::_PostStorageProgress(uint32_t code, uint32_t total, uint32_t position)
{
    YCS_STORAGE_PROGRESS_RECORD record = {};
    _Header(reinterpret_cast<YOS_EVENT_RECORD*>(&record), sizeof(record), StorageId(code));
    record.total = total;
    record.position = position;
    YDKPtr<YOSEvent> event;
    if (!m_events.IsNull() && !g_oEventFactory.IsNull() &&
        g_oEventFactory->CreateEvent(reinterpret_cast<YOS_EVENT_RECORD*>(&record), &event))
        m_events->Post(event);
}

// Returns the number of bytes taken, which may be less than asked for, 0 if none came, or -1 if
// there is no stream or the read failed. _Transfer treats 0 and -1 alike as a failure.
int32_t YBSBarProtocolImpl::_TakeData(uint8_t* into, size_t most)
{
    // Bytes already in the ring come first: they arrived earlier, and reading the device before
    // them would only add delay.
    size_t taken = m_ring.TakeBytes(into, most);
    if (taken > 0)
        return int32_t(taken);
    YDKPtr<YBSDeviceIO> device;
    const YDKPtr<YOSIO> stream = _Stream(device);
    if (stream.IsNull())
        return -1;
    YBSBarReady ready;
    // The raw pointer is good for as long as the local device reference lives, which covers the
    // Fill call below. Without a device the function stays empty.
    if (!device.IsNull())
        ready = [raw = device.Get()] { return size_t(raw->GetReadyBytes()); };
    if (!m_ring.Fill(_Reader(stream), m_retryPause, std::min(most, YBS_BAR_MAX_WANTED), kFillBudget, ready))
        return -1;
    return int32_t(m_ring.TakeBytes(into, most));
}

// Brings the link back in step after a broken transfer by sending hello until the reply turns up.
// A missing stream, a failed send or a failed read gives up at once; further attempts are for
// reads that brought no whole packet.
bool YBSBarProtocolImpl::_Rehello()
{
    const YDKPtr<YOSIO> stream = _Stream();
    if (stream.IsNull())
        return false;
    for (int32_t attempt = 0; attempt < kHelloAttempts; ++attempt)
    {
        if (!_Send(stream, YBSBarMakePacket({kHello, kFiller})))
            return false;
        for (;;)
        {
            // Packets already buffered are worked off before the next read, since the reply may
            // lie behind others.
            const YBSBarPacket* packet = m_ring.TakePacket();
            if (packet == nullptr)
            {
                if (!m_ring.Receive(_Reader(stream), m_retryPause, true))
                    return false;
                packet = m_ring.TakePacket();
            }
            // The read worked but held no complete packet, so the next attempt sends another
            // hello.
            if (packet == nullptr)
                break;
            if (packet->Command() == YBS_BAR_HELLO_REPLY)
                return true;
            // A waiting command may still get its reply.
            _OfferReply(*packet);
        }
    }
    return false;
}

// Takes the announced number of bytes, then expects the closing packet, decodes, and lets the bar
// report pens again. The outcome goes out through events and _EndDownload; the return value just
// tells ReadEvent's side whether the device is still there.
int32_t YBSBarProtocolImpl::_Transfer(uint32_t length, uint32_t* index)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A transfer without a pending request gets its start time here. A requested one keeps the
        // time of the request, so its rate includes the wait for the answer.
        if (!m_downloadInProgress)
            m_downloadStart = m_clock->GetTickCount();
        m_downloadInProgress = true;
        m_transferRunning = true;
        m_bytesReceived = 0;
    }
    // Set after the state above, so that a woken caller finds the transfer marked as running.
    if (!m_transferBegun.IsNull())
        m_transferBegun->Set();

    // More than the memory holds cannot come from it: it is taken and
    // dropped, never stored.
    const bool refused = length > YBS_BAR_MEMORY_CAPACITY;
    std::vector<uint8_t> data;
    // Sized after the check on length, so a refused announcement does not lead to a large
    // allocation.
    if (!refused)
        data.resize(length);
    uint8_t dropped[YBS_BAR_MAX_WANTED];
    // An announced length of 0 counts as failed: the loop and the wait for the closing packet are
    // skipped and the link is greeted anew.
    bool failed = length == 0;
    // A refused transfer takes the path of a cancelled one. The data vector is empty then, so the
    // bytes must go to the dropped buffer.
    bool cancelled = refused;
    if (refused)
        YDK_LOG(YOS_LOG_ERROR, static_cast<YBSProtocol*>(this),
                L"The bar announced %u bytes of stored ink, more than its memory "
                L"holds: the transfer is refused",
                length);
    for (uint32_t p = 0; p < length && !failed;)
    {
        // Once set it stays set, so later blocks cannot land in data after a gap.
        cancelled = cancelled || m_cancelRequested.load();
        const size_t most = std::min<size_t>(length - p, YBS_BAR_MAX_WANTED);
        // The loop goes on after the stop command, to read off bytes already under way that would
        // otherwise be taken for packets. It ends when length is reached or no more bytes come.
        if (cancelled)
            _SendNow(YBSBarMakePacket({kStopTransfer, kFiller}));
        const int32_t got = _TakeData(cancelled ? dropped : data.data() + p, most);
        if (got <= 0)
        {
            failed = true;
            break;
        }
        p += uint32_t(got);
        if (cancelled)
            continue;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_bytesReceived = p;
        }
        _PostStorageProgress(YCS_STORAGE_TRANSFER_PROGRESS, length, p);
    }

    // Failure is the starting value; it is replaced once the closing packet has been seen and
    // _Decode has run.
    uint32_t end = YCS_STORAGE_TRANSFER_FAILED;
    if (!failed && !cancelled)
    {
        // The closing packet may have come in together with the last data, so the ring is asked
        // before the stream is read.
        const YBSBarPacket* closing = m_ring.TakePacket();
        if (closing == nullptr)
        {
            YDKPtr<YBSDeviceIO> device;
            const YDKPtr<YOSIO> stream = _Stream(device);
            if (!stream.IsNull() && m_ring.Receive(_Reader(stream), m_retryPause, true))
                closing = m_ring.TakePacket();
        }
        // Another packet in this place makes the transfer fail, even though the announced number
        // of bytes arrived.
        if (closing != nullptr && closing->Command() == YBS_BAR_TRANSFER_END)
        {
            _PostStorage(YCS_STORAGE_TRANSFER_COMPLETE);
            end = _Decode(data.data(), data.size());
        }
    }
    data.clear();
    data.shrink_to_fit();
    // A failed decoding has its own code and skips this block: the bytes and the closing packet
    // were received in order, so the link is still in step.
    if (end == YCS_STORAGE_TRANSFER_FAILED)
    {
        _PostStorage(YCS_STORAGE_TRANSFER_FAILED);
        if (!_Rehello())
        {
            // Ended before the resynchronising, so that a waiting Download is not held up by it.
            _EndDownload(end);
            const uint32_t oldProduct = m_productId.load(), oldDevice = m_deviceId.load();
            // The ids are compared because a different bar may answer after the resynchronising;
            // the old device is then reported as closed.
            if (!_Resynchronise(false) || m_productId.load() != oldProduct || m_deviceId.load() != oldDevice)
                return _Closed(index);
            return YBS_REPORT_NONE;
        }
    }
    // The bar reports pens again, after a failure too.
    _SendNow(YBSBarMakePacket({kStartReporting, kFiller}));
    _EndDownload(end);
    return YBS_REPORT_NONE;
}

// Finds the pens and the mapping for the stored ink. Without a geometry factory the pens are still
// gathered; without a matching device the pens stay empty, and OnStroke then drops the strokes.
void YBSBarProtocolImpl::_InkPlacement(YDKPtr<YOSTransform>& transform, std::vector<YDKPtr<YCSPen>>& pens)
{
    YDKPtr<YOSTransform> made;
    if (!g_oGeometryFactory.IsNull() && g_oGeometryFactory->CreateTranslation(0, 0, &made) && !made.IsNull() &&
        !m_transform.IsNull())
        made->Append(m_transform);
    YDKPtr<YOSList> devices;
    const uint32_t kept = m_productId.load();
    // The device manager's entries are compared under the unknown product id when the bar has
    // given none.
    const uint32_t product = kept == YBS_BAR_PRODUCT_NONE ? YBS_PRODUCT_UNKNOWN : kept;
    if (!g_oDeviceManager.IsNull() && g_oDeviceManager->GetDevices(0, 0, &devices) && !devices.IsNull())
        for (const YDKPtr<YCSDevice>& device : Items<YCSDevice>(devices))
        {
            YDKPtr<YCSDeviceClass> owner;
            if (device->GetDeviceID() != m_deviceId.load() || !device->GetOwner(&owner) || owner.IsNull() ||
                owner->GetProductID() != product)
                continue;
            // The pen index is the place in the list: a gap stays a gap.
            YDKPtr<YOSArray> list;
            if (owner->GetPens(&list) && !list.IsNull())
                for (uint32_t i = 0; i < list->GetCount(); ++i)
                {
                    YOSInterface* item = nullptr;
                    YDKPtr<YCSPen> pen;
                    if (list->GetAt(i, &item) && item != nullptr)
                        item->QueryInterface(IID_YCSPen, pen.Receive());
                    // Pushed even when null: with pens A, none, C the index 2 must still find C,
                    // while strokes of index 1 are dropped.
                    pens.push_back(pen);
                }
            if (!made.IsNull())
                AppendMounting(device, owner, made);
            break;
        }
    // An identity is not handed on, so that OnStroke can skip the transform for each point.
    if (!made.IsNull() && !made->IsIdentity())
        transform = made;
}

uint32_t YBSBarProtocolImpl::_Decode(const uint8_t* data, size_t length)
{
    YDKPtr<YOSTransform> transform;
    std::vector<YDKPtr<YCSPen>> pens;
    _InkPlacement(transform, pens);
    StoredInkPoster poster(m_events, uint32_t(length), transform, std::move(pens));
    YBSBarInkDecoder decoder(m_functions);
    // Runs to its end on this thread, with the poster's events going out as the strokes are found.
    // The cancel flag goes along so that a cancel can reach the decoder too.
    const bool ok = decoder.Decode(data, length, poster, &m_cancelRequested);
    const uint32_t end = ok ? YCS_STORAGE_DECODE_FINISHED : YCS_STORAGE_DECODE_FAILED;
    // Sent after a failed decoding as well, with the pens met so far. _Transfer calls _EndDownload
    // later, so this event is posted before a waiting Download returns.
    poster.PostEnd(end);
    return end;
}
