// Simple devices made from device packages: identity, state word and name,
// the device mapping, the stored mounting style and what a refused class
// leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "CaptureReplay.h"
#include "FileTestHelpers.h"
#include "RecordingLogger.h"
#include "YCSSimpleDeviceImpl.h"

namespace
{
using capturetest::DeviceTest;

// The reference taken by QueryInterface is given back on return, so the raw pointer is good for as
// long as the caller holds the device. A null device, or one without the interface, gives null, so
// a failed Make can be passed straight in.
YCSSimpleDeviceImpl* SimpleOf(YCSDevice* device)
{
    YDKPtr<YCSSimpleDevice> simple;
    if (device == nullptr || !device->QueryInterface(IID_YCSSimpleDevice, simple.Receive()))
        return nullptr;
    return static_cast<YCSSimpleDeviceImpl*>(simple.Get());
}

// A missing shape gives -1 on all four sides, so a comparison with a real size fails the
// expectation instead of crashing the run.
YOSRECT BoundsOf(YOSShape* shape)
{
    return shape != nullptr ? shape->GetBounds() : YOSRECT{-1, -1, -1, -1};
}

class SimpleDevices : public DeviceTest
{
protected:
    // Device 5 of product 2 with the class's wall style at 1600 x 1200, and
    // the device's shape that size, saved.
    YDKPtr<YCSDevice> MakeOnTheWall(YCSMountingStyle** styleOut = nullptr)
    {
        YDKPtr<YCSDevice> device = Make(2, 5);
        YDKPtr<YCSMountingStyle> style;
        if (SimpleOf(device) == nullptr || !SimpleOf(device)->GetMountingStyle(&style) || style.IsNull())
            return {};
        style->SetShape(Rect(0, 0, 1600, 1200));
        EXPECT_TRUE(SimpleOf(device)->SetMountingStyle(style));
        // The device's shape is set on its own because a mounting style does not change it.
        EXPECT_TRUE(device->SetShape(Rect(0, 0, 1600, 1200)));
        // The record is saved on the event thread, so the queue has to run dry before a test looks
        // at the stored values or restarts.
        capturetest::Drain();
        if (styleOut != nullptr)
            *styleOut = style.Detach();
        return device;
    }
};

TEST_F(SimpleDevices, CreateDeviceNamesAndFlagsTheDeviceAfterItsIdentity)
{
    YDKPtr<YCSDevice> direct = Make(2, 7);
    ASSERT_FALSE(direct.IsNull());
    EXPECT_EQ(direct->GetFlags(), 0x13u);
    EXPECT_EQ(NameOf(direct), L"Capture bar (#00000007)");
    YDKPtr<YCSDeviceClass> owner;
    ASSERT_TRUE(direct->GetOwner(&owner));
    EXPECT_EQ(owner->GetProductID(), 2u);

    YDKPtr<YCSDevice> again = Make(2, 7);
    EXPECT_EQ(again.Get(), direct.Get()) << "the registered device is handed out again";

    YDKPtr<YCSDevice> behindHub = Make(2, 7, 9);
    ASSERT_FALSE(behindHub.IsNull());
    EXPECT_NE(behindHub.Get(), direct.Get());
    // Compared with 0x13 above, the bit 0x02 is gone: it is set for the device made without a
    // third number and clear for the one made with 9.
    EXPECT_EQ(behindHub->GetFlags(), 0x11u);
    EXPECT_EQ(NameOf(behindHub), L"Capture bar (#00000007) (#00000009)");
    YDKPtr<YCSDeviceClass> shared;
    behindHub->GetOwner(&shared);
    EXPECT_EQ(shared.Get(), owner.Get()) << "one class per ProductID";

    // The record is keyed with the ProductID first.
    EXPECT_FALSE(Record(L"Simple\\0x00000002-0x00000007-0x00000000").IsNull());
    EXPECT_FALSE(Record(L"Simple\\0x00000002-0x00000007-0x00000009").IsNull());
}

TEST_F(SimpleDevices, ThePackageAndTheAlignmentGiveTheMapping)
{
    YDKPtr<YCSDevice> centred = Make(2, 1);
    ASSERT_NE(SimpleOf(centred), nullptr);
    YDKPtr<YOSShape> shape;
    ASSERT_TRUE(centred->GetShape(&shape));
    const YOSRECT surface = BoundsOf(shape);
    EXPECT_EQ(surface.right, 1200);
    EXPECT_EQ(surface.bottom, 900);
    YDKPtr<YOSTransform> mapping = SimpleOf(centred)->GetMapping();
    ASSERT_FALSE(mapping.IsNull());
    YOSMATRIX matrix = {};
    mapping->GetMatrix(matrix);
    EXPECT_EQ(matrix.DX, 100);
    EXPECT_EQ(matrix.DY, 200);
    EXPECT_EQ(matrix.M11, 1);
    EXPECT_EQ(matrix.M22, 1);

    // The other surface of the style moves the outline's centre with it.
    ASSERT_TRUE(centred->SetShape(Rect(0, 0, 1600, 1200)));
    mapping = SimpleOf(centred)->GetMapping();
    ASSERT_FALSE(mapping.IsNull());
    // The surface grew from 1200 x 900 to 1600 x 1200, so its centre moved by 200 and 150: 100 +
    // 200 = 300 and 200 + 150 = 350.
    EXPECT_EQ(mapping->GetDX(), 300);
    EXPECT_EQ(mapping->GetDY(), 350);

    YDKPtr<YCSDevice> atOrigin = Make(3, 1);
    ASSERT_NE(SimpleOf(atOrigin), nullptr);
    EXPECT_TRUE(SimpleOf(atOrigin)->GetMapping().IsNull()) << "alignment 0x11 at the origin maps nothing";
}

TEST_F(SimpleDevices, AStoredStyleRestoresItsSurfaceShapes)
{
    {
        YDKRegistryKey style = Record(L"Simple\\0x00000002-0x00000004-0x00000000\\Mounting Style", true);
        ASSERT_FALSE(style.IsNull());
        const std::wstring name = L"Stored";
        YCSSetBytes(style, L"Name", name.c_str(), static_cast<uint32_t>((name.size() + 1) * sizeof(wchar_t)));
        style.SetUInt(L"Alignment", 0x11);
        YCSSetTransform(style, L"Transform", nullptr);
        // Neither this size nor the default fits the folders written below. Reading goes through
        // Shape-0 and Shape-1, ends at the missing Shape-2 and so leaves out Shape-3. With 2
        // shapes read, index 5 is out of range and index 0, 800 wide, becomes the current one.
        style.SetUInt(L"Size", 0);
        style.SetUInt(L"Default", 5);
        YCSWriteShapeFolder(style, L"Shape-0", Rect(0, 0, 800, 600));
        YCSWriteShapeFolder(style, L"Shape-1", Rect(0, 0, 900, 700));
        YCSWriteShapeFolder(style, L"Shape-3", Rect(0, 0, 1, 1));
    }
    YDKPtr<YCSDevice> device = Make(2, 4);
    ASSERT_NE(SimpleOf(device), nullptr);
    YDKPtr<YCSMountingStyle> style;
    ASSERT_TRUE(SimpleOf(device)->GetMountingStyle(&style));
    YDKPtr<YOSString> name;
    style->GetName(&name);
    EXPECT_STREQ(name->GetBuffer(), L"Stored");
    YDKPtr<YOSArray> shapes;
    ASSERT_TRUE(style->GetSurfaceShapes(&shapes));
    EXPECT_EQ(shapes->GetCount(), 2u) << "Size 0 reads up to the first missing folder";
    YDKPtr<YOSShape> current;
    ASSERT_TRUE(style->GetShape(&current));
    EXPECT_EQ(BoundsOf(current).right, 800) << "a default past the shapes read is the first";
    EXPECT_EQ(style->GetAlignment(), 0x11u);
}

TEST_F(SimpleDevices, AStyleAndShapeStoredWithTheRecordComeBack)
{
    ASSERT_NE(SimpleOf(MakeOnTheWall()), nullptr);
    YDKRegistryKey stored = Record(L"Simple\\0x00000002-0x00000005-0x00000000\\Mounting Style");
    ASSERT_FALSE(stored.IsNull());
    // Size is the number of surfaces in the style and Default the index of the chosen one: 1200 x
    // 900 is index 0 and 1600 x 1200 is index 1.
    EXPECT_EQ(Value(stored, L"Size"), Bytes(uint32_t(2)));
    EXPECT_EQ(Value(stored, L"Default"), Bytes(uint32_t(1)));
    EXPECT_EQ(Value(stored, L"Name"), WideBytes(L"Wall"));

    Restart();
    YDKPtr<YCSDevice> device = Make(2, 5);
    ASSERT_NE(SimpleOf(device), nullptr);
    YDKPtr<YCSMountingStyle> style;
    SimpleOf(device)->GetMountingStyle(&style);
    YDKPtr<YOSShape> current;
    ASSERT_TRUE(style->GetShape(&current));
    // A new device of this product starts at 1200 x 900, so the 1600 here, the 1200 below and the
    // shift of 300 have to come from the record.
    EXPECT_EQ(BoundsOf(current).right, 1600);
    YDKPtr<YOSShape> shape;
    device->GetShape(&shape);
    EXPECT_EQ(BoundsOf(shape).bottom, 1200);
    EXPECT_EQ(SimpleOf(device)->GetMapping()->GetDX(), 300);
}

TEST_F(SimpleDevices, ASaveWritesOnlyWhatChanged)
{
    // Every change event saves the record on the event thread, and each
    // write transaction is a disk sync: an unchanged style or shape is not
    // written again.
    YDKPtr<YCSMountingStyle> style;
    YDKPtr<YCSDevice> device = MakeOnTheWall(&style);
    ASSERT_NE(SimpleOf(device), nullptr);
    const std::string file = m_installation.GlobalDir() + "/global.reg";
    // SQLite raises this counter once for a transaction that changes the file, so a rewrite of
    // equal values would show too. It is read after MakeOnTheWall has drained its own saves.
    const uint32_t before = yoreltest::SQLiteChangeCounter(file);
    device->SetDescription(L"Front board");
    capturetest::Drain();
    // One transaction is allowed for the description. Rewriting the style or the shape in a
    // transaction of its own would push the count past before + 1.
    EXPECT_EQ(yoreltest::SQLiteChangeCounter(file), before + 1);
    YDKRegistryKey record = Record(L"Simple\\0x00000002-0x00000005-0x00000000");
    EXPECT_EQ(Value(record, L"Description"), WideBytes(L"Front board"));
    EXPECT_EQ(Value(record.GetSubKey(L"Mounting Style", false), L"Default"), Bytes(uint32_t(1)));

    // A changed style is written again, whole.
    style->SetShape(Rect(0, 0, 1200, 900));
    ASSERT_TRUE(SimpleOf(device)->SetMountingStyle(style));
    capturetest::Drain();
    EXPECT_EQ(Value(record.GetSubKey(L"Mounting Style", false), L"Default"), Bytes(uint32_t(0)));
}

TEST_F(SimpleDevices, AClassWithOneStyleOfOneSurfaceStoresNeitherStyleNorShape)
{
    YDKPtr<YCSDevice> device = Make(3, 8);
    ASSERT_FALSE(device.IsNull());
    YDKRegistryKey record = Record(L"Simple\\0x00000003-0x00000008-0x00000000");
    // The record itself must exist, otherwise the two missing folders below would prove no more
    // than that nothing was saved at all.
    ASSERT_FALSE(record.IsNull());
    EXPECT_EQ(Value(record, L"Style"), Bytes(uint32_t(0x13)));
    EXPECT_TRUE(record.GetSubKey(L"Mounting Style", false).IsNull());
    EXPECT_TRUE(record.GetSubKey(L"Shape", false).IsNull());
}

TEST_F(SimpleDevices, OnlyADifferentStyleIsPosted)
{
    YDKPtr<YCSDevice> device = Make(2, 6);
    ASSERT_NE(SimpleOf(device), nullptr);
    capturetest::EventRecorder recorder;
    recorder.Listen(SourceOf(device));
    YDKPtr<YCSMountingStyle> style;
    SimpleOf(device)->GetMountingStyle(&style);
    EXPECT_TRUE(SimpleOf(device)->SetMountingStyle(style));
    style->SetShape(Rect(0, 0, 1600, 1200));
    // The same object is given a second time, but its surface is now 1600 x 1200 and differs from
    // the style the device has. The first call changed nothing and posted nothing, hence the count
    // of 1.
    EXPECT_TRUE(SimpleOf(device)->SetMountingStyle(style));
    capturetest::Drain();
    EXPECT_EQ(recorder.Count(YCS_DEVICE_CHANGED_MOUNTING_STYLE), 1u);
    YDKPtr<YOSShape> shape;
    device->GetShape(&shape);
    EXPECT_EQ(BoundsOf(shape).right, 1200) << "a style leaves the device shape as it is";
}

TEST_F(SimpleDevices, AClassWithoutSurfaceGetsNoDeviceAndSaysSo)
{
    yoreltest::RecordingLogger logger;
    YDKPtr<YOSDebug> kept = g_oDebug;
    g_oDebug.Assign(&logger);
    YDKPtr<YCSDevice> device;
    EXPECT_FALSE(m_oDeviceFactory->CreateDevice(5, 1, 0, &device));
    EXPECT_TRUE(device.IsNull());
    EXPECT_FALSE(m_oDeviceFactory->CreateDevice(0x77, 1, 0, &device)) << "no package at all";
    // Put back before the first ASSERT, which leaves the test on failure and would leave g_oDebug
    // pointing at a logger that is gone from the stack. The checks up to here are EXPECTs, which
    // go on.
    g_oDebug = kept;
    EXPECT_EQ(logger.Count(L"2 Device class 0x00000005 has no default mounting style"), 1u);
    YOSList* list = nullptr;
    ASSERT_TRUE(m_oDevices->GetDevices(0, 0, &list));
    EXPECT_EQ(list->GetCount(), 0u);
    list->Release();
}

// A hook of the device's source that asks the device for its shape from
// another thread, as the location wizard's hook does on a device thread
// while the interactive manager changes the device's flags: the change is
// posted with the device free (it was posted under the device's lock, and
// the two threads held each other up for good).
class ShapeAskingHook final : public YOSEventHook
{
public:
    // The device is held without a reference, so it has to outlive the hook.
    explicit ShapeAskingHook(YCSDevice* device) : m_device(device) {}
    int32_t Retain() override { return ++m_count; }
    // The hook lives on the test's stack, so reaching 0 deletes nothing. The count starts at 1 for
    // that owner.
    int32_t Release() override { return --m_count; }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSEventHook>(this, id, out);
    }
    YOSBOOL HookEvent(YOSEvent*) override
    {
        // Kept past the call: a future let go here would wait for the ask.
        m_asked.push_back(std::async(std::launch::async, [this] {
            YDKPtr<YOSShape> shape;
            m_device->GetShape(&shape);
        }));
        // The limit turns a deadlock into a heldUp count, so the test fails instead of hanging. An
        // ask still blocked then can finish once the device is free, and its future waits for it
        // when the hook is destroyed.
        if (m_asked.back().wait_for(std::chrono::seconds(30)) == std::future_status::ready)
            ++answered;
        else
            ++heldUp;
        return 1;
    }
    int answered = 0;
    int heldUp = 0;

private:
    YCSDevice* m_device;
    std::vector<std::future<void>> m_asked;
    int32_t m_count = 1;
};

TEST_F(SimpleDevices, AFlagChangeIsPostedWithTheDeviceFreeForItsSourcesHooks)
{
    YDKPtr<YCSDevice> device = Make(2, 9);
    ASSERT_FALSE(device.IsNull());
    capturetest::Drain();
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(device->GetEventSource(&source) && !source.IsNull());
    YDKPtr<YOSEventProcessor> processor;
    ASSERT_TRUE(source->QueryInterface(IID_YOSEventProcessor, reinterpret_cast<void**>(processor.Receive())));
    ShapeAskingHook hook(device);
    ASSERT_TRUE(processor->AddHook(&hook));
    // The first argument clears flags and the second sets them. Setting and then clearing the same
    // flag makes two real changes, so at least two events must reach the hook.
    EXPECT_TRUE(device->ModifyFlags(0, YCS_DEVICE_USER));
    EXPECT_TRUE(device->ModifyFlags(YCS_DEVICE_USER, 0));
    // Taken out before the queue is drained and before the hook goes out of scope. The processor
    // must not keep a pointer to it, and both answers have to come from within the ModifyFlags
    // calls.
    processor->RemoveHook(&hook);
    capturetest::Drain();
    EXPECT_GE(hook.answered, 2);
    EXPECT_EQ(hook.heldUp, 0);
}

} // namespace
