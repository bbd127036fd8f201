/*
 * Supplies doubles for the graphics, window, multimedia, help and capture-device services, most of
 * which refuse their calls. RegisterFacilities turns a bit mask into ids through FacilityIds, has
 * CreateFacilityService build each one from the kMakers table and offers it to a root; the ids it
 * returns are what UnregisterFacilities takes. A few doubles work on state shared by the whole
 * process: SetMediaDevices and SetHeldKeys script what is enumerated and which keys are down, and
 * ShownHelpTopics reads what ShowHelp recorded. That state outlives the doubles, so a test sets
 * what it needs before using them.
 */
#include "YorelFacilityDouble.h"

#include <algorithm>
#include <map>

#include "YOSObject.h"
#include "YorelCounted.h"
#include "ycs/YCSDevices.h"
#include "ygs/YGSGraphics.h"
#include "yhs/YHSHelp.h"
#include "yms/YMSMultimedia.h"
#include "yws/YWSWindowSystem.h"

namespace yoreldouble
{
namespace
{
// Grows with each ShowHelp, in call order, and nothing here empties it; a test that runs after
// others should compare with the size it found at its start.
std::vector<std::wstring> g_shownTopics;
std::map<uint32_t, std::vector<std::wstring>> g_mediaDevices;
// A plain pointer on which no reference is taken: the factory given to SetMediaDevices must live
// as long as names are read from enumerations.
YOSObjectFactory* g_pMediaNameFactory = nullptr;

// A refused call: nothing handed out.
template <class T> YOSBOOL Refuse(T** out)
{
    // Clearing the slot means a caller that overlooks the answer finds null and not an old
    // pointer; a null slot is allowed.
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

// Adds nothing to Counted. The window manager and audio manager in kMakers are made straight from
// this alias, which compiles only while their interfaces declare no further pure virtual methods.
template <class Interface> using DoubleService = Counted<Interface>;

// Plays nothing and says so: no sound is made here.
class DoubleAudioPlayer final : public DoubleService<YMSAudioPlayer>
{
public:
    YOSBOOL Play(YMSAudioClip*, uint32_t) override { return 0; }
};

// Owns one player for its whole life and hands the same one to each caller. A caller that still
// holds the player when the system is deleted keeps it alive through its own reference.
class DoubleMultimediaSystem final : public DoubleService<YMSMultimediaSystem>
{
public:
    ~DoubleMultimediaSystem() override { m_pPlayer->Release(); }
    YOSBOOL GetAudioPlayer(YMSAudioPlayer** out) override
    {
        if (out == nullptr)
            return 0;
        // The caller receives a reference of its own and must release it; without this Retain,
        // that release would take away the one the system holds.
        m_pPlayer->Retain();
        *out = m_pPlayer;
        return 1;
    }

private:
    // A new object starts with a count of 1, and that reference belongs to the system until its
    // destructor releases it.
    YMSAudioPlayer* m_pPlayer = new DoubleAudioPlayer();
};

// Makes no clips: tests of callers see what happens without media support.
class DoubleMultimediaFactory final : public DoubleService<YMSMultimediaFactory>
{
public:
    YOSBOOL CreateClip(const wchar_t*, const wchar_t*, const wchar_t*, uint32_t, YMSMultimediaClip** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
};

// A cursor over a list of names, standing on the first name from the start. A caller therefore
// reads before it moves.
class DoubleDeviceEnumeration final : public DoubleService<YMSDeviceEnumeration>
{
public:
    // Takes the names by value, so a later SetMediaDevices does not alter an enumeration already
    // under way.
    explicit DoubleDeviceEnumeration(std::vector<std::wstring> names) : m_names(std::move(names)) {}
    YOSBOOL GetCurrentName(YOSString** out) override
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        // Past the last name, or before a factory has been set, the answer is false and the slot
        // stays null.
        if (m_nAt >= m_names.size() || g_pMediaNameFactory == nullptr)
            return 0;
        return g_pMediaNameFactory->CreateString(m_names[m_nAt].c_str(), out);
    }
    YOSBOOL MoveNext() override
    {
        if (m_nAt < m_names.size())
            ++m_nAt;
        // Answers 1 when the end has been reached, not when another name follows. With two names
        // the first call moves to 1 and answers 0, the second moves to 2 and answers 1, and
        // further calls stay at 2. An empty list answers 1 at once.
        return m_nAt >= m_names.size() ? 1 : 0;
    }

private:
    std::vector<std::wstring> m_names;
    // Ranges from 0 to the number of names, where the upper limit means past the end.
    size_t m_nAt = 0;
};

class DoubleMultimediaManager final : public DoubleService<YMSMultimediaManager>
{
public:
    // Succeeds for an unscripted kind too: the map lookup adds an empty list for it, and the
    // caller gets an enumeration without names. The new object's count of 1 passes to the caller,
    // who releases it.
    YOSBOOL EnumerateDevices(uint32_t kind, YMSDeviceEnumeration** out, uint32_t) override
    {
        if (out == nullptr)
            return 0;
        *out = new DoubleDeviceEnumeration(g_mediaDevices[kind]);
        return 1;
    }
};

class DoubleHelpManager final : public DoubleService<YHSHelpManager>
{
public:
    YOSBOOL ShowHelp(const wchar_t* topic) override
    {
        // A null topic is recorded as an empty string, because a std::wstring must not be built
        // from a null pointer; the call still counts as shown.
        g_shownTopics.push_back(topic != nullptr ? topic : L"");
        return 1;
    }
};

// The device system's doubles answer their ids and refuse every call; the
// capture device plug-in registers the same ids, so the two never load
// together.
class DoubleDeviceManager final : public DoubleService<YCSDeviceManager>
{
public:
    // The caller gets null and false here, not an empty list, so it must not walk the result
    // without testing it.
    YOSBOOL GetDevices(uint32_t, uint32_t, YOSList** out) override { return Refuse(out); }
    YOSBOOL HasKnownDevices() override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource** out) override { return Refuse(out); }
};

class DoublePenManager final : public DoubleService<YCSPenManager>
{
public:
    YOSBOOL GetPens(uint32_t, uint32_t, YOSList** out) override { return Refuse(out); }
    YOSBOOL GetEventSource(YOSEventSource** out) override { return Refuse(out); }
};

// The arguments that describe the device are ignored, valid or not; only the last one, the out
// slot, is touched. The long lists have to match the interface exactly, or override stops the
// build.
class DoubleDeviceFactory final : public DoubleService<YCSDeviceFactory>
{
public:
    YOSBOOL CreateVirtualDevice(const wchar_t*, const wchar_t*, YOSShape*, uint32_t, uint32_t, uint32_t,
                                YCSDevice** out) override
    {
        return Refuse(out);
    }
    YOSBOOL CreateSimpleDevice(const wchar_t*, const wchar_t*, YCSDeviceClass*, uint32_t, uint32_t, uint32_t,
                               YCSDevice** out) override
    {
        return Refuse(out);
    }
    YOSBOOL CreateDevice(uint32_t, uint32_t, uint32_t, YCSDevice** out) override { return Refuse(out); }
    YOSBOOL CreateDeviceClass(uint32_t, const wchar_t*, const wchar_t*, YOSObject*, YOSObject*, uint32_t, YOSShape*,
                              YOSShape*, YOSArray*, YOSArray*, uint32_t, YCSDeviceClass** out) override
    {
        return Refuse(out);
    }
    YOSBOOL CreateMountingStyle(const wchar_t*, uint32_t, YOSTransform*, YOSArray*, int32_t, float, float, float,
                                float, YCSMountingStyle** out) override
    {
        return Refuse(out);
    }
};

class DoublePenFactory final : public DoubleService<YCSPenFactory>
{
public:
    YOSBOOL CreatePen(uint32_t, uint32_t, uint32_t, YOSObject*, YCSPen** out) override { return Refuse(out); }
    YOSBOOL CreateStylus(uint32_t, uint32_t, uint32_t, YOSObject*, uint32_t, uint32_t, float,
                         YCSStylus** out) override
    {
        return Refuse(out);
    }
    YOSBOOL CreateEraser(uint32_t, uint32_t, uint32_t, YOSObject*, float, YCSEraser** out) override
    {
        return Refuse(out);
    }
};

// The graphics doubles refuse every operation, so code that runs without
// the graphics plug-in sees what it sees when an image cannot be made.
class DoubleGraphicsFactory final : public DoubleService<YGSGraphicsFactory>
{
public:
    YOSBOOL CreateGraphics(const YGS_GRAPHICS_INFO*, YGSGraphics** out) override { return Refuse(out); }
    YOSBOOL CreateImageGraphics(YGSBitmapImage*, YGSGraphics** out) override { return Refuse(out); }
    YOSBOOL CreateBitmapImage(uint32_t, uint32_t, YGSGraphics** out) override { return Refuse(out); }
    YOSBOOL CreateOffScreenGraphics(uint32_t, uint32_t, YGSOffScreenGraphics** out) override { return Refuse(out); }
    YOSBOOL CreatePrinterGraphics(const YGS_GRAPHICS_INFO*, YGSGraphics** out) override { return Refuse(out); }
    YOSBOOL CreateDefaultPrinterGraphics(YGSGraphics** out) override { return Refuse(out); }
    YOSBOOL CreateSystemGraphics(YGSGraphics** out) override { return Refuse(out); }
    YOSBOOL CreateGroupGraphics(uint32_t, uint32_t, YGSGraphics** out) override { return Refuse(out); }
    YOSBOOL LoadImage(YOSIO*, const wchar_t*, YGSBitmapImage** out) override { return Refuse(out); }
    YOSBOOL CreateBitmapImageFromData(uint32_t, uint32_t, const void*, YGSBitmapImage** out) override
    {
        return Refuse(out);
    }
    YOSBOOL LoadImageResource(uint32_t, YGSBitmapImage** out) override { return Refuse(out); }
    YOSBOOL GetResourceImage(const wchar_t*, YGSBitmapImage** out) override { return Refuse(out); }
    // Refuse works out its type from the slot, so the same helper serves this string result and
    // the image results above.
    YOSBOOL ConvertRichText(const wchar_t*, const wchar_t*, float, uint32_t, uint32_t, int32_t, YOSString** out) override
    {
        return Refuse(out);
    }
};

// The window-system doubles refuse every operation, as a process without a
// display would: no windows, no ids, no monitors.
template <class T> YOSBOOL RefuseWindowCall(T* out, T none)
{
    // Unlike Refuse, the value for nothing comes from the caller, so the helper also serves plain
    // structures such as a rectangle of zeros.
    if (out != nullptr)
        *out = none;
    return 0;
}

// Overriding CreateMessageBox would hide other overloads of that name in the interface; the using
// declaration keeps them callable through this class.
class DoubleWindowFactory final : public DoubleService<YWSWindowFactory>
{
public:
    using YWSWindowFactory::CreateMessageBox;
    YOSBOOL CreateWindow(const wchar_t*, float, float, float, float, uint32_t, uint32_t, YWSWindow*,
                         YWSWindow** out) override
    {
        // The type is spelled out because a bare nullptr would be deduced as std::nullptr_t, which
        // conflicts with the type taken from out.
        return RefuseWindowCall<YWSWindow*>(out, nullptr);
    }
    YOSBOOL CreateMessageBox(const wchar_t*, const wchar_t*, uint32_t, YWSMessageBox** out) override
    {
        return RefuseWindowCall<YWSMessageBox*>(out, nullptr);
    }
    uint32_t RegisterDataFormat(const YOSGUID&) override { return 0; }
    YOSBOOL CreateDataObject(uint32_t, YWSDataObject** out) override
    {
        return RefuseWindowCall<YWSDataObject*>(out, nullptr);
    }
    YOSBOOL CreateFileDialog(const wchar_t*, YWSWindow*, YWSFileDialog** out) override
    {
        return RefuseWindowCall<YWSFileDialog*>(out, nullptr);
    }
    YOSBOOL CreateSaveFileDialog(const wchar_t*, YWSWindow*, YWSFileDialog** out) override
    {
        return RefuseWindowCall<YWSFileDialog*>(out, nullptr);
    }
    YOSBOOL CreateColorDialog(uint32_t, YWSColorDialog** out) override
    {
        return RefuseWindowCall<YWSColorDialog*>(out, nullptr);
    }
    YOSBOOL CreatePrintDialog(uint32_t, uint32_t, uint32_t, YWSPrintDialog** out) override
    {
        return RefuseWindowCall<YWSPrintDialog*>(out, nullptr);
    }
    YOSBOOL CreateScrollWindow(const wchar_t*, float, float, float, float, uint32_t, uint32_t, YWSWindow*,
                               YWSScrollWindow** out) override
    {
        return RefuseWindowCall<YWSScrollWindow*>(out, nullptr);
    }
    YOSBOOL CreateVirtualScrollWindow(const wchar_t*, float, float, float, float, uint32_t, uint32_t, YWSWindow*,
                                      YWSVirtualScrollWindow** out) override
    {
        return RefuseWindowCall<YWSVirtualScrollWindow*>(out, nullptr);
    }
    YOSBOOL CreateDockWindow(const wchar_t*, uint32_t, float, float, float, float, uint32_t, uint32_t, YWSWindow*,
                             YWSWindow** out) override
    {
        return RefuseWindowCall<YWSWindow*>(out, nullptr);
    }
    YOSBOOL CreateStatusBar(const wchar_t*, uint32_t, YWSWindow*, YWSWindow** out) override
    {
        return RefuseWindowCall<YWSWindow*>(out, nullptr);
    }
    YOSBOOL CreateButtonWindow(const wchar_t*, float, float, float, float, uint32_t, uint32_t, YWSWindow*, uint16_t,
                               const wchar_t*, YWSWindow** out) override
    {
        return RefuseWindowCall<YWSWindow*>(out, nullptr);
    }
    YOSBOOL CreateRichEdit(const wchar_t*, float, float, float, float, uint32_t, uint32_t, YWSWindow*, const wchar_t*,
                           YOSTransform*, YWSRichEditWindow** out) override
    {
        return RefuseWindowCall<YWSRichEditWindow*>(out, nullptr);
    }
    YOSBOOL CreateSlider(const wchar_t*, float, float, float, float, uint32_t, YWSWindow*, int32_t, int32_t, int32_t,
                         YWSSliderWindow** out) override
    {
        return RefuseWindowCall<YWSSliderWindow*>(out, nullptr);
    }
    YOSBOOL CreateFontDialog(const wchar_t*, uint32_t, uint32_t, uint32_t, uint32_t, YWSFontDialog** out) override
    {
        return RefuseWindowCall<YWSFontDialog*>(out, nullptr);
    }
    YOSBOOL CreateToolbar(const wchar_t*, uint32_t, float, float, YWSWindow*, YWSWindow** out) override
    {
        return RefuseWindowCall<YWSWindow*>(out, nullptr);
    }
    YOSBOOL CreateTreeWindow(const wchar_t*, float, float, float, float, uint32_t, uint32_t, YWSWindow*,
                             YWSTreeWindow** out) override
    {
        return RefuseWindowCall<YWSTreeWindow*>(out, nullptr);
    }
};

// The list is built on first use, so it is ready even if called while other globals are still
// being set up. The reference lets SetHeldKeys replace the contents that IsKeyDown reads.
std::vector<uint32_t>& HeldKeys()
{
    static std::vector<uint32_t> keys;
    return keys;
}

// Only IsKeyDown can be scripted, through SetHeldKeys; the other answers are fixed.
class DoubleWindowSystem final : public DoubleService<YWSWindowSystem>
{
public:
    uint16_t CreateId() override { return YWS_ID_NONE; }
    YOSBOOL ReleaseId(uint16_t) override { return 0; }
    YOSBOOL PostCommand(YWSWindow*, uint16_t, uint32_t) override { return 0; }
    YOSBOOL SendCommand(YWSWindow*, uint16_t, uint32_t) override { return 0; }
    YOSBOOL GetMonitorRect(uint32_t, uint32_t, YOSRECT* out) override
    {
        // The type needs no spelling out here, since both arguments give YOSRECT. A caller that
        // ignores the refusal works with a rectangle of no size.
        return RefuseWindowCall(out, YOSRECT{0, 0, 0, 0});
    }
    YOSBOOL GetMonitorRectAt(float, float, YOSRECT* out) override { return RefuseWindowCall(out, YOSRECT{0, 0, 0, 0}); }
    uint32_t GetMonitorCount() override { return 0; }
    uint32_t GetPrimaryMonitor() override { return 0; }
    uint32_t GetCurrentMonitor() override { return 0; }
    uint32_t GetSystemColor(uint32_t) override { return 0; }
    YOSBOOL GetSystemSize(uint32_t, YOSSIZE* out) override { return RefuseWindowCall(out, YOSSIZE{0, 0}); }
    YOSBOOL CreateSystemWindow(YWSWindow** out) override { return RefuseWindowCall<YWSWindow*>(out, nullptr); }
    YOSBOOL GetSettingsWindow(YWSWindow** out) override { return RefuseWindowCall<YWSWindow*>(out, nullptr); }
    YOSBOOL GetClipboard(YWSDataObject** out) override { return RefuseWindowCall<YWSDataObject*>(out, nullptr); }
    YOSBOOL CaptureScreen(float, float, float, float, YGSBitmapImage** out) override
    {
        return RefuseWindowCall<YGSBitmapImage*>(out, nullptr);
    }
    // The pixel buffer is not written, so its former contents stay in place when this answers 0.
    YOSBOOL CaptureScreenPixels(float, float, float, float, uint32_t*) override { return 0; }
    YOSBOOL TypeText(const wchar_t*, uint32_t) override { return 0; }
    YOSBOOL ClientToScreen(YWSWindow*, YOSPOINT*) override { return 0; }
    uint32_t IsKeyDown(uint32_t code) override
    {
        // Codes are compared exactly: with 16 and 65 held, asking for 65 gives YWS_KEY_HELD and
        // asking for 17 gives 0.
        const std::vector<uint32_t>& keys = HeldKeys();
        return std::find(keys.begin(), keys.end(), code) != keys.end() ? YWS_KEY_HELD : 0;
    }
    uint32_t GetButtonState() override { return 0; }
    // Leaves both coordinates as they were; a caller that skips the answer reads its own old
    // values.
    YOSBOOL GetPointerPosition(float*, float*) override { return 0; }
    YOSBOOL GetFontNames(YOSList** out) override { return RefuseWindowCall<YOSList*>(out, nullptr); }
    YOSBOOL OpenURL(const wchar_t*) override { return 0; }
    YOSBOOL GetFileIcon(const wchar_t*, YGSBitmapImage** out) override
    {
        return RefuseWindowCall<YGSBitmapImage*>(out, nullptr);
    }
    uint32_t GetDoubleClickTime() override { return 0; }
    YOSBOOL SetActiveMonitor(int32_t) override { return 0; }
    int32_t GetActiveMonitor() override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource** out) override { return RefuseWindowCall<YOSEventSource*>(out, nullptr); }
    YOSBOOL GetPointerValues(float*, float*) override { return 0; }
    YOSBOOL SetPointerValues(float, float) override { return 0; }
    YOSBOOL PointerDown(uint32_t, float, float, uint32_t, uint32_t, uint32_t) override { return 0; }
    YOSBOOL PointerMove(uint32_t, float, float, uint32_t, uint32_t, uint32_t) override { return 0; }
    YOSBOOL PointerUp(uint32_t, float, float, uint32_t, uint32_t, uint32_t) override { return 0; }
    YOSBOOL KeyDown(uint32_t) override { return 0; }
    YOSBOOL KeyUp(uint32_t) override { return 0; }
};

class DoubleGraphicsManager final : public DoubleService<YGSGraphicsManager>
{
public:
    YOSBOOL Startup() override { return 0; }
    YOSBOOL Shutdown() override { return 0; }
    // The answer is 0 and not 1, so a caller that multiplies by it gets nothing and one that
    // divides by it gets no finite size.
    float GetScreenScale() override { return 0.0f; }
};

// Gives each service class a plain function of one common signature, which is what lets the table
// hold them side by side. The result carries the reference its caller has to release.
template <class Service> YOSInterface* Make()
{
    return new Service();
}

struct Maker
{
    // Holds the address and not a copy, so the ids are first read during a lookup and the table
    // does not depend on the order in which globals are set up.
    const YOSIID* id;
    YOSInterface* (*make)();
};

// Has to be kept in step with FacilityIds: an id listed only there yields no service and is
// skipped without a word, while one listed only here is reached through CreateFacilityService but
// not through a mask.
const Maker kMakers[] = {
    {&IID_YGSGraphicsFactory, Make<DoubleGraphicsFactory>},
    {&IID_YGSGraphicsManager, Make<DoubleGraphicsManager>},
    {&IID_YWSWindowFactory, Make<DoubleWindowFactory>},
    {&IID_YWSWindowManager, Make<DoubleService<YWSWindowManager>>},
    {&IID_YWSWindowSystem, Make<DoubleWindowSystem>},
    {&IID_YMSMultimediaFactory, Make<DoubleMultimediaFactory>},
    {&IID_YMSMultimediaManager, Make<DoubleMultimediaManager>},
    {&IID_YMSMultimediaSystem, Make<DoubleMultimediaSystem>},
    {&IID_YMSAudioManager, Make<DoubleService<YMSAudioManager>>},
    {&IID_YHSHelpManager, Make<DoubleHelpManager>},
    {&IID_YCSDeviceManager, Make<DoubleDeviceManager>},
    {&IID_YCSPenManager, Make<DoublePenManager>},
    {&IID_YCSDeviceFactory, Make<DoubleDeviceFactory>},
    {&IID_YCSPenFactory, Make<DoublePenFactory>},
};
} // namespace

// Takes the number of the bit, not its value: the multimedia services are bit 2, which a mask
// expresses as 4. Numbers above 4 give an empty list.
std::vector<YOSIID> FacilityIds(uint32_t bit)
{
    switch (bit)
    {
    case 0:
        return {IID_YGSGraphicsFactory, IID_YGSGraphicsManager};
    case 1:
        return {IID_YWSWindowFactory, IID_YWSWindowManager, IID_YWSWindowSystem};
    case 2:
        return {IID_YMSMultimediaFactory, IID_YMSMultimediaManager, IID_YMSMultimediaSystem, IID_YMSAudioManager};
    case 3:
        return {IID_YHSHelpManager};
    case 4:
        return {IID_YCSDeviceManager, IID_YCSPenManager, IID_YCSDeviceFactory, IID_YCSPenFactory};
    default:
        return {};
    }
}

// Builds a new object on each call, so asking twice for an id gives two separate services. The
// caller owns the reference; an id that is not in the table gives null.
YOSInterface* CreateFacilityService(const YOSIID& id)
{
    for (const Maker& maker : kMakers)
        if (YOSIsEqualId(id, *maker.id))
            return maker.make();
    return nullptr;
}

// A mask of 9 has bits 0 and 3 set, so the two graphics services and the help manager are offered,
// and up to three ids come back in that order. A null root gives an empty list.
std::vector<YOSIID> RegisterFacilities(YOSRoot* root, uint32_t mask)
{
    std::vector<YOSIID> registered;
    if (root == nullptr)
        return registered;
    // Higher bits of the mask are ignored; a sixth group in FacilityIds would need this limit
    // raised as well.
    for (uint32_t bit = 0; bit < 5; ++bit)
    {
        if ((mask & (1u << bit)) == 0)
            continue;
        for (const YOSIID& id : FacilityIds(bit))
        {
            YOSInterface* service = CreateFacilityService(id);
            // Only ids the root accepted are noted, so handing the result to UnregisterFacilities
            // does not remove a service registered by someone else under a refused id.
            if (service != nullptr && root->RegisterInterface(id, service))
                registered.push_back(id);
            // Drops the creating reference whether or not the root accepted the service; one that
            // nobody has retained is deleted here.
            if (service != nullptr)
                service->Release();
        }
    }
    return registered;
}

// Meant to receive the list RegisterFacilities returned for the same root; an empty list or a null
// root does nothing.
void UnregisterFacilities(YOSRoot* root, const std::vector<YOSIID>& ids)
{
    if (root == nullptr)
        return;
    for (const YOSIID& id : ids)
        root->UnregisterInterface(id);
}

// Replaces the names of one kind and leaves the others alone, but the factory is shared by all
// kinds, so the latest one also serves enumerations created earlier.
void SetMediaDevices(YOSObjectFactory* factory, uint32_t kind, const std::vector<std::wstring>& names)
{
    g_pMediaNameFactory = factory;
    g_mediaDevices[kind] = names;
}

// Returns the live list and not a copy: a later ShowHelp adds to it and can invalidate references
// to its elements, so a test that wants to compare before and after should copy it.
const std::vector<std::wstring>& ShownHelpTopics()
{
    return g_shownTopics;
}
// Replaces the whole set and does not add to it; an empty list lets all keys go, which a test
// should do before it ends because the set outlasts it.
void SetHeldKeys(const std::vector<uint32_t>& codes)
{
    HeldKeys() = codes;
}
} // namespace yoreldouble
