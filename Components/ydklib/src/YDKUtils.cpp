#include "YDKUtils.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOSEvents.h"

namespace
{
YDKPtr<YOSObjectFactory> FactoryOf(YOSRoot* root)
{
    YDKPtr<YOSObjectFactory> factory;
    if (root != nullptr)
        root->GetInterface(&factory);
    return factory;
}

bool IsSeparator(wchar_t ch)
{
    return ch == L' ' || ch == L'-';
}

template <class I> YDKPtr<I> As(YOSInterface* object)
{
    YDKPtr<I> result;
    if (object != nullptr)
        object->QueryInterface(YOSIdOf<I>(), reinterpret_cast<void**>(result.Receive()));
    return result;
}

// Every element of the collection, retained, in order.
std::vector<YDKPtr<YOSInterface>> ElementsOf(YOSCollection* collection)
{
    std::vector<YDKPtr<YOSInterface>> elements;
    YDKPtr<YOSEnumeration> enumeration;
    if (collection == nullptr || !collection->CreateEnumeration(&enumeration) || enumeration.IsNull())
        return elements;
    while (enumeration->HasMore())
    {
        YOSInterface* element = nullptr;
        enumeration->GetNext(&element);
        elements.emplace_back(element);
    }
    return elements;
}

// The element's deep copy when it is an object, else the element itself;
// retained either way.
YDKPtr<YOSInterface> CopyOfElement(YOSInterface* element)
{
    YDKPtr<YOSObject> object = As<YOSObject>(element);
    if (!object.IsNull())
    {
        YOSObject* copy = nullptr;
        if (YDKDeepCopy(object, &copy))
        {
            YDKPtr<YOSInterface> result;
            result.Attach(copy);
            return result;
        }
    }
    return YDKPtr<YOSInterface>(element);
}

template <class C, class Add> void SortCollection(C* collection, YDKLessFunction less, Add add)
{
    if (collection == nullptr || less == nullptr)
        return;
    std::vector<std::pair<YDKPtr<YOSInterface>, YDKPtr<YOSObject>>> items;
    for (YDKPtr<YOSInterface>& element : ElementsOf(collection))
    {
        YDKPtr<YOSObject> object = As<YOSObject>(element);
        items.emplace_back(std::move(element), std::move(object));
    }
    collection->RemoveAll();
    std::sort(items.begin(), items.end(),
              [less](const auto& a, const auto& b) { return less(a.second.Get(), b.second.Get()); });
    for (auto& item : items)
        add(collection, item.first.Get());
}
} // namespace

bool YDKSplitString(YOSRoot* root, const wchar_t* text, const wchar_t* delimiters, YOSList** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YOSObjectFactory> factory = FactoryOf(root);
    if (factory.IsNull() || text == nullptr)
        return false;
    const std::wstring separators = delimiters != nullptr ? delimiters : L",";
    const std::wstring all = text;
    size_t at = 0;
    while (at < all.size())
    {
        const size_t start = all.find_first_not_of(separators, at);
        if (start == std::wstring::npos)
            break;
        size_t end = all.find_first_of(separators, start);
        if (end == std::wstring::npos)
            end = all.size();
        if (*out == nullptr && !factory->CreateList(out))
            return false;
        YDKPtr<YOSString> piece;
        factory->CreateString(all.substr(start, end - start).c_str(), &piece);
        if (!piece.IsNull())
            (*out)->AddTail(piece);
        at = end;
    }
    return *out != nullptr;
}

void YDKStripProductName(YOSRoot* root, YOSString* string)
{
    YDKPtr<YOSObjectFactory> factory = FactoryOf(root);
    if (factory.IsNull() || string == nullptr)
        return;
    YDKPtr<YOSString> product;
    factory->GetMacroValue(L"%PRODUCT%", &product);
    // An empty name occurs everywhere and would never be removed.
    if (product.IsNull() || product->GetLength() == 0)
        return;
    const uint32_t length = product->GetLength();
    for (;;)
    {
        const uint32_t found = string->Find(product->GetBuffer(), 0);
        if (found == YOS_NPOS)
            return;
        const std::wstring copy = string->GetBuffer();
        std::wstring rebuilt;
        bool pending = false;
        for (size_t i = 0; i < copy.size(); ++i)
        {
            const wchar_t ch = copy[i];
            if (IsSeparator(ch))
            {
                pending = true;
                continue;
            }
            if (i >= found && i < size_t(found) + length)
                continue;
            if (!rebuilt.empty() && pending)
                rebuilt += L' ';
            pending = false;
            rebuilt += ch;
        }
        // A name of blanks or dashes alone may survive its own removal.
        if (rebuilt == copy)
            return;
        string->Assign(rebuilt.c_str());
    }
}

YDKAnsiBuffer::YDKAnsiBuffer(const wchar_t* text)
{
    if (text != nullptr)
    {
        const int size = std::snprintf(nullptr, 0, "%ls", text);
        if (size > 0)
        {
            m_pText = new char[size + 1];
            std::snprintf(m_pText, size + 1, "%ls", text);
            return;
        }
    }
    m_pText = new char[1]{0};
}

YDKWideBuffer::YDKWideBuffer(const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    m_pText = new wchar_t[length + 1]{};
    if (length == 0)
        return;
    std::mbstate_t state{};
    const char* source = text;
    const size_t converted = std::mbsrtowcs(m_pText, &source, length + 1, &state);
    if (converted == static_cast<size_t>(-1))
    {
        // Bytes the locale cannot read come through one for one.
        for (size_t i = 0; i < length; ++i)
            m_pText[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
        m_pText[length] = 0;
    }
}

void YDKSortArray(YOSArray* array, YDKLessFunction less)
{
    SortCollection(array, less, [](YOSArray* a, YOSInterface* e) { a->Add(e); });
}

void YDKSortList(YOSList* list, YDKLessFunction less)
{
    SortCollection(list, less, [](YOSList* l, YOSInterface* e) { l->AddTail(e); });
}

bool YDKDeepCopy(YOSObject* object, YOSObject** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (object == nullptr)
        return false;
    if (!g_oObjectFactory.IsNull())
    {
        if (YDKPtr<YOSArray> array = As<YOSArray>(object); !array.IsNull())
        {
            YOSArray* copy = nullptr;
            if (g_oObjectFactory->CreateArray(&copy) && copy != nullptr)
            {
                for (YDKPtr<YOSInterface>& element : ElementsOf(array))
                    copy->Add(CopyOfElement(element));
                *out = copy;
                return true;
            }
        }
        else if (YDKPtr<YOSList> list = As<YOSList>(object); !list.IsNull())
        {
            YOSList* copy = nullptr;
            if (g_oObjectFactory->CreateList(&copy) && copy != nullptr)
            {
                for (YDKPtr<YOSInterface>& element : ElementsOf(list))
                    copy->AddTail(CopyOfElement(element));
                *out = copy;
                return true;
            }
        }
        else if (YDKPtr<YOSMap> map = As<YOSMap>(object); !map.IsNull())
        {
            YOSMap* copy = nullptr;
            if (g_oObjectFactory->CreateMap(&copy) && copy != nullptr)
            {
                for (YDKPtr<YOSInterface>& element : ElementsOf(map))
                {
                    YDKPtr<YOSObject> key = As<YOSObject>(element);
                    // Lookup hands the value out without a reference.
                    YOSInterface* value = nullptr;
                    if (key.IsNull() || !map->Lookup(key, &value))
                        continue;
                    YDKPtr<YOSInterface> copied = value != nullptr ? CopyOfElement(value) : YDKPtr<YOSInterface>();
                    copy->SetAt(key, copied.Get());
                }
                *out = copy;
                return true;
            }
        }
        else if (YDKPtr<YOSMetadata> metadata = As<YOSMetadata>(object); !metadata.IsNull())
        {
            YOSMetadata* copy = nullptr;
            if (g_oObjectFactory->CreateMetadata(&copy) && copy != nullptr)
            {
                for (YDKPtr<YOSInterface>& element : ElementsOf(metadata))
                {
                    YDKPtr<YOSString> name = As<YOSString>(element);
                    YDKPtr<YOSObject> value;
                    if (name.IsNull() || !metadata->GetValue(name->GetBuffer(), &value))
                        continue;
                    copy->SetValue(name->GetBuffer(), value);
                }
                *out = copy;
                return true;
            }
        }
    }
    return object->Clone(out) && *out != nullptr;
}

uint32_t YDKMessageBox(YWSWindow* parent, const wchar_t* text, const wchar_t* caption, uint32_t flags)
{
    if (g_oWindowFactory.IsNull())
        return 0;
    YWSMessageBox* box = nullptr;
    if (!g_oWindowFactory->CreateMessageBox(caption, text, flags, &box) || box == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The message box \"%ls\" could not be shown", caption != nullptr ? caption : L"");
        return 0;
    }
    const uint32_t result = box->RunModal(parent);
    box->Release();
    return result;
}

void YDKShutdownWhenIdle()
{
    g_idle_add(
        [](gpointer) -> gboolean {
            if (!g_oSystem.IsNull())
                g_oSystem->Shutdown(0);
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

void YDKKeepWindowOnScreen(YWSWindow* window, float x, float y)
{
    if (window == nullptr || g_oWindowSystem.IsNull())
        return;
    float left = 0, top = 0, width = 0, height = 0;
    YOSRECT monitor{};
    if (!window->GetPosition(&left, &top) || !window->GetSize(&width, &height) ||
        !g_oWindowSystem->GetMonitorRectAt(x, y, &monitor))
        return;
    float newX = left + width > monitor.right ? monitor.right - width : left;
    float newY = top + height > monitor.bottom ? monitor.bottom - height : top;
    newX = std::max(newX, monitor.left);
    newY = std::max(newY, monitor.top);
    window->SetPosition(newX, newY);
}

void YDKKeepWindowOnMonitor(YWSWindow* window, uint32_t mode, uint32_t selector)
{
    if (window == nullptr || g_oWindowSystem.IsNull())
        return;
    float left = 0, top = 0, width = 0, height = 0;
    YOSRECT monitor{};
    if (!window->GetPosition(&left, &top) || !window->GetSize(&width, &height) ||
        !g_oWindowSystem->GetMonitorRect(mode, selector, &monitor))
        return;
    float newX = std::min(left, monitor.right - width);
    float newY = std::min(top, monitor.bottom - height);
    newX = std::max(monitor.left, newX);
    newY = std::max(monitor.top, newY);
    window->Move(newX, newY);
}

uint32_t GetWindowMonitor(YWSWindow* window)
{
    if (g_oWindowSystem.IsNull())
        return 0;
    uint32_t answer = g_oWindowSystem->GetCurrentMonitor();
    float x = 0, y = 0, width = 0, height = 0;
    if (window == nullptr || !window->GetPosition(&x, &y) || !window->GetSize(&width, &height))
        return answer;
    const YOSRECT frame{x, y, x + width, y + height};
    float best = 0;
    const uint32_t count = g_oWindowSystem->GetMonitorCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        YOSRECT monitor{};
        if (!g_oWindowSystem->GetMonitorRect(0u, i, &monitor) || !YDKRectsIntersect(frame, monitor))
            continue;
        const YOSRECT both = YDKIntersectRect(frame, monitor);
        const float area = (both.right - both.left) * (both.bottom - both.top);
        if (area > best)
        {
            best = area;
            answer = i;
        }
    }
    return answer;
}

bool GetMonitorArea(YOSPOINT* position, YOSSIZE* size, uint32_t mode)
{
    YOSRECT area{};
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->GetMonitorRect(mode, YWS_AREA_CURRENT_MONITOR, &area);
    if (position != nullptr)
        *position = YOSPOINT{area.left, area.top};
    if (size != nullptr)
        *size = YOSSIZE{area.right - area.left, area.bottom - area.top};
    return true;
}

void YDKCenterWindowOnScreen(YWSWindow* window, float x, float y)
{
    if (window == nullptr || g_oWindowSystem.IsNull())
        return;
    float width = 0, height = 0;
    YOSRECT monitor{};
    if (!window->GetSize(&width, &height) || !g_oWindowSystem->GetMonitorRectAt(x, y, &monitor))
        return;
    window->SetPosition(monitor.left + (monitor.right - monitor.left - width) * 0.5f,
                        monitor.top + (monitor.bottom - monitor.top - height) * 0.5f);
    YDKKeepWindowOnScreen(window, x, y);
}

YWSWindow* YDKGetTopLevelWindow(YWSWindow* window)
{
    if (window == nullptr)
        return nullptr;
    window->Retain();
    YWSWindow* parent = nullptr;
    while (window->GetParent(&parent) && parent != nullptr)
    {
        window->Release();
        window = parent;
        parent = nullptr;
    }
    return window;
}

namespace
{
// The hardware behind a device; null for a virtual device.
YDKPtr<YCSHardware> HardwareOf(YCSDevice* device)
{
    YDKPtr<YCSHardware> hardware;
    void* found = nullptr;
    if (device->QueryHardwareInterface(IID_YCSHardware, &found) && found != nullptr)
        hardware.Attach(static_cast<YCSHardware*>(found));
    return hardware;
}

// The position among the parent's children; 0 for a device without parent.
uint32_t DeviceIndex(YCSDevice* device)
{
    YDKPtr<YCSDevice> parent;
    YDKPtr<YOSArray> siblings;
    if (!device->GetParent(&parent) || parent.IsNull() || !parent->GetChildren(&siblings) || siblings.IsNull())
        return 0;
    const uint32_t count = siblings->GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        YOSInterface* element = nullptr;
        siblings->GetAt(i, &element);
        if (As<YCSDevice>(element).Get() == device)
            return i;
    }
    return 0;
}
} // namespace

bool YDKIsDeviceAvailable(YCSDevice* device, bool mustBeConnected)
{
    if (device == nullptr || (device->GetFlags() & 1) == 0)
        return false;
    if (mustBeConnected && !device->IsConnected())
        return false;
    return DeviceIndex(device) == 0;
}

int32_t YDKGetPenValue(YCSPen* pen)
{
    if (pen == nullptr)
        return -1;
    switch (pen->GetPenType())
    {
    case YCS_PEN_GENERIC:
        return 0;
    case YCS_PEN_STYLUS:
    {
        YDKPtr<YCSStylus> stylus = As<YCSStylus>(pen);
        return stylus.IsNull() ? -1 : static_cast<int32_t>(stylus->GetStylusID());
    }
    case YCS_PEN_ERASER:
    {
        YDKPtr<YCSEraser> eraser = As<YCSEraser>(pen);
        return eraser.IsNull() ? -1 : static_cast<int32_t>(std::ceil(eraser->GetSize()));
    }
    default:
        return -1;
    }
}

bool YDKHasMultimediaDevice(const wchar_t* name, uint32_t kind)
{
    if (name == nullptr || g_oMultimediaDevices.IsNull())
        return false;
    YDKPtr<YMSDeviceEnumeration> devices;
    if (!g_oMultimediaDevices->EnumerateDevices(kind, &devices, 1) || devices.IsNull())
        return false;
    do
    {
        YDKPtr<YOSString> current;
        if (devices->GetCurrentName(&current) && !current.IsNull() && current->IsEqual(name))
            return true;
    } while (!devices->MoveNext());
    return false;
}

bool YDKHasMultimediaDevice1(const wchar_t* name)
{
    return YDKHasMultimediaDevice(name, 1);
}

bool YDKHasMultimediaDevice2(const wchar_t* name)
{
    return YDKHasMultimediaDevice(name, 2);
}

namespace
{
// Calls f for each child device of the device, in order, until f answers true.
template <class F> void ForEachChild(YCSDevice* device, F f)
{
    YDKPtr<YOSArray> children;
    if (!device->GetChildren(&children) || children.IsNull())
        return;
    const uint32_t count = children->GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        YOSInterface* element = nullptr;
        children->GetAt(i, &element);
        YDKPtr<YCSDevice> child = As<YCSDevice>(element);
        if (!child.IsNull() && f(child.Get()))
            return;
    }
}
} // namespace

bool YDKDeviceTreeHasFlag(YCSDevice* device)
{
    if (device == nullptr)
        return false;
    YDKPtr<YCSHardware> hardware = HardwareOf(device);
    if (!hardware.IsNull())
        return (hardware->GetFeatures() & 0x8) != 0;
    bool found = false;
    ForEachChild(device, [&](YCSDevice* child) { return found = YDKDeviceTreeHasFlag(child); });
    return found;
}

int32_t YDKDeviceTreeGetType(YCSDevice* device)
{
    if (device == nullptr)
        return -1;
    YDKPtr<YCSHardware> hardware = HardwareOf(device);
    if (!hardware.IsNull())
        return static_cast<int32_t>(hardware->GetType() & 0xFF000000u);
    int32_t previous = -1;
    bool differ = false;
    ForEachChild(device, [&](YCSDevice* child) {
        const int32_t value = YDKDeviceTreeGetType(child);
        if (previous != -1 && value != previous)
        {
            differ = true;
            return true;
        }
        previous = value;
        return false;
    });
    return differ ? -1 : previous;
}

YOSBOOL YDKPostEventRecord(YOSEventSource* source, const YOS_EVENT_RECORD* record, YOSEventTriggerCallback* trigger)
{
    YDKPtr<YOSEvent> event;
    const bool made = source != nullptr && !g_oEventFactory.IsNull() &&
                      (trigger != nullptr ? g_oEventFactory->CreateTriggerEvent(record, trigger, &event)
                                          : g_oEventFactory->CreateEvent(record, &event)) &&
                      !event.IsNull();
    if (!made)
    {
        if (trigger != nullptr)
            trigger->OnTrigger();
        return 0;
    }
    return source->Post(event);
}
