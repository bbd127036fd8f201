// Mounting styles (derived sizes, transforms, clones, comparison) and device
// classes (one per product, shared, leaving the manager at their last
// outside release).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CaptureTestSupport.h"

namespace
{
using capturetest::CaptureTest;

// Builds styles and classes through the device factory with short argument lists, so that a test
// spells out only the values it is about. The creation helpers report a refused creation as a
// failed expectation and still return their pointer.
class DeviceClasses : public CaptureTest
{
protected:
    // The order of the rectangles is the order of the array, so a style's default shape index
    // counts along this list. An empty list gives an empty array, not null.
    static YDKPtr<YOSArray> Shapes(std::initializer_list<YOSRECT> rects)
    {
        YDKPtr<YOSArray> shapes;
        g_oObjectFactory->CreateArray(&shapes);
        for (const YOSRECT& rect : rects)
            shapes->Add(Rect(rect.left, rect.top, rect.right, rect.bottom));
        return shapes;
    }
    // Sizes left at 0 by 0 ask the style to derive them from its surface shapes. The default
    // alignment 0x22 is the value that a later SetAlignment must leave in place.
    YDKPtr<YCSMountingStyle> Style(const wchar_t* name, YOSArray* shapes, int32_t defaultShape = 0,
                                   YOSSIZE minimum = {0, 0}, YOSSIZE maximum = {0, 0},
                                   YOSTransform* transform = nullptr, uint32_t alignment = 0x22)
    {
        YDKPtr<YCSMountingStyle> style;
        EXPECT_TRUE(m_oDeviceFactory->CreateMountingStyle(name, alignment, transform, shapes, defaultShape,
                                                          minimum.width, minimum.height, maximum.width,
                                                          maximum.height, &style));
        return style;
    }
    // Also used for a product that already has a class: creation is expected to succeed then too,
    // and to hand out the existing class instead of one with these values.
    YDKPtr<YCSDeviceClass> Class(uint32_t productId, const wchar_t* name, YOSArray* styles = nullptr,
                                 YOSArray* pens = nullptr, uint32_t defaultStyle = 0, YOSObject* icon = nullptr)
    {
        YDKPtr<YCSDeviceClass> made;
        EXPECT_TRUE(m_oDeviceFactory->CreateDeviceClass(productId, name, L"About it", icon, nullptr, 0x2,
                                                        Rect(0, 0, 10, 10), nullptr, styles, pens, defaultStyle,
                                                        &made));
        return made;
    }
    // A style without a shape gives a rectangle of -1s, so the caller's comparison fails with a
    // readable value instead of calling through a null pointer.
    static YOSRECT BoundsOf(YCSMountingStyle* style)
    {
        YDKPtr<YOSShape> shape;
        EXPECT_TRUE(style->GetShape(&shape));
        return shape.IsNull() ? YOSRECT{-1, -1, -1, -1} : shape->GetBounds();
    }
    static std::wstring NameOf(YCSDeviceClass* deviceClass)
    {
        YDKPtr<YOSString> name;
        deviceClass->GetName(&name);
        return name->GetBuffer();
    }
};

TEST_F(DeviceClasses, MissingSizesComeFromTheSurfaceShapes)
{
    // The widths are 100, 200 and 150, the heights 50, 80 and 120. Each dimension is taken on its
    // own: the largest width comes from the second shape, the largest height from the third. The
    // second shape starts at 10, so its width is 210 - 10 = 200 and not its right edge.
    YDKPtr<YOSArray> shapes = Shapes({{0, 0, 100, 50}, {10, 10, 210, 90}, {0, 0, 150, 120}});
    // The index picks the current shape only and must not influence the derived sizes. With -1 the
    // first shape is current, so the right edge is 100.
    for (int32_t defaultShape : {-1, 0, 1, 2})
    {
        YDKPtr<YCSMountingStyle> style = Style(L"Wall", shapes, defaultShape);
        EXPECT_EQ(style->GetMinimumSize().width, 100) << defaultShape;
        EXPECT_EQ(style->GetMinimumSize().height, 50) << defaultShape;
        EXPECT_EQ(style->GetMaximumSize().width, 200) << defaultShape;
        EXPECT_EQ(style->GetMaximumSize().height, 120) << defaultShape;
        EXPECT_EQ(BoundsOf(style).right, defaultShape == 1 ? 210 : (defaultShape == 2 ? 150 : 100)) << defaultShape;
    }
    // Only a size whose width and height are both near 0 is derived.
    YDKPtr<YCSMountingStyle> given = Style(L"Wall", shapes, 0, {0, 30}, {0.00005f, -0.00005f});
    // The height of 30 makes the whole minimum count as given, so its width stays 0 instead of
    // becoming 100.
    EXPECT_EQ(given->GetMinimumSize().width, 0);
    EXPECT_EQ(given->GetMinimumSize().height, 30);
    // Both parts of the given maximum lie within the tolerance, one on each side of 0, so it is
    // derived like 0 by 0.
    EXPECT_EQ(given->GetMaximumSize().width, 200);
    EXPECT_EQ(given->GetMaximumSize().height, 120);
    // Without surface shapes nothing is derived and there is no current shape.
    YDKPtr<YOSArray> none = Shapes({});
    YDKPtr<YCSMountingStyle> bare = Style(L"Bare", none);
    EXPECT_EQ(bare->GetMaximumSize().width, 0);
    YDKPtr<YOSShape> shape;
    EXPECT_FALSE(bare->GetShape(&shape));
}

TEST_F(DeviceClasses, AnIdentityTransformIsStoredAsNone)
{
    YDKPtr<YOSArray> shapes = Shapes({{0, 0, 100, 50}});
    YDKPtr<YOSTransform> identity;
    g_oGeometryFactory->CreateTransform(&identity);
    // Given at creation it is kept as given.
    YDKPtr<YCSMountingStyle> style = Style(L"Wall", shapes, 0, {0, 0}, {0, 0}, identity);
    YDKPtr<YOSTransform> out;
    EXPECT_TRUE(style->GetTransform(&out));
    // A real translation goes in first, so that the identity set afterwards has something to
    // clear.
    style->SetTransform(Translation(3, 4));
    ASSERT_TRUE(style->GetTransform(&out));
    EXPECT_EQ(out->GetDX(), 3);
    style->SetTransform(identity);
    EXPECT_FALSE(style->GetTransform(&out));
    // The pointer still held the translation from the call before, so this also checks that a
    // failing getter empties its output.
    EXPECT_TRUE(out.IsNull());
    style->SetAlignment(0x11);
    EXPECT_EQ(style->GetAlignment(), 0x22u) << "the alignment comes from the package";
}

TEST_F(DeviceClasses, ACloneKeepsTheCurrentShapeOrFallsBackToTheFirst)
{
    YDKPtr<YOSArray> shapes = Shapes({{0, 0, 100, 50}, {0, 0, 200, 80}});
    // The current shape is the second one, so a clone that simply took the first would show 100
    // here and not 200.
    YDKPtr<YCSMountingStyle> style = Style(L"Wall", shapes, 1, {0, 0}, {0, 0}, Translation(1, 2));
    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(style->Clone(&copy));
    YDKPtr<YCSMountingStyle> clone;
    copy.QueryInterface(clone);
    ASSERT_FALSE(clone.IsNull());
    EXPECT_EQ(BoundsOf(clone).right, 200);
    EXPECT_EQ(clone->Compare(style), 0);
    // Compare ignores the name, so the 0 above says nothing about it and the clone's name needs
    // its own check.
    YDKPtr<YOSString> name;
    clone->GetName(&name);
    EXPECT_STREQ(name->GetBuffer(), L"Wall");

    // A style accepts a current shape that is not among its surface shapes, but a clone can only
    // take over one that is.
    style->SetShape(Rect(0, 0, 999, 999));
    ASSERT_TRUE(style->Clone(&copy));
    copy.QueryInterface(clone);
    EXPECT_EQ(BoundsOf(clone).right, 100) << "not among the surface shapes: the first";
    // The surface shapes can change; the current shape stays.
    style->SetSurfaceShapes(Shapes({{0, 0, 5, 5}}));
    EXPECT_EQ(BoundsOf(style).right, 999);
    YDKPtr<YOSArray> surfaces;
    ASSERT_TRUE(style->GetSurfaceShapes(&surfaces));
    EXPECT_EQ(surfaces->GetCount(), 1u);
}

TEST_F(DeviceClasses, StylesCompareByEverythingButTheirName)
{
    YDKPtr<YOSArray> shapes = Shapes({{0, 0, 100, 50}, {0, 0, 200, 80}});
    YDKPtr<YCSMountingStyle> base = Style(L"Wall", shapes, 0, {0, 0}, {0, 0}, Translation(1, 2));
    YDKPtr<YCSMountingStyle> renamed = Style(L"Table", shapes, 0, {0, 0}, {0, 0}, Translation(1, 2));
    EXPECT_EQ(base->Compare(renamed), 0);
    EXPECT_EQ(base->Compare(base), 0);

    // The entries vary, in order, the alignment, the minimum size, the transform, its presence,
    // the current shape and the surface shapes. The last one also derives another maximum, 100 by
    // 50 instead of 200 by 80.
    YDKPtr<YCSMountingStyle> different[] = {
        Style(L"Wall", shapes, 0, {0, 0}, {0, 0}, Translation(1, 2), 0x11),
        Style(L"Wall", shapes, 0, {10, 10}, {0, 0}, Translation(1, 2)),
        Style(L"Wall", shapes, 0, {0, 0}, {0, 0}, Translation(1, 3)),
        Style(L"Wall", shapes, 0, {0, 0}, {0, 0}, nullptr),
        Style(L"Wall", shapes, 1, {0, 0}, {0, 0}, Translation(1, 2)),
        Style(L"Wall", Shapes({{0, 0, 100, 50}}), 0, {0, 0}, {0, 0}, Translation(1, 2)),
    };
    for (size_t i = 0; i < std::size(different); ++i)
    {
        const int32_t order = base->Compare(different[i]);
        EXPECT_NE(order, 0) << i;
        // Swapping the two sides must negate the result. Which style sorts first is left open.
        EXPECT_EQ(different[i]->Compare(base), -order) << i;
    }
    // Another kind of object never compares equal.
    EXPECT_NE(base->Compare(shapes), 0);
}

TEST_F(DeviceClasses, AClassIsSharedPerProductAndLeavesAtItsLastOutsideRelease)
{
    YDKPtr<YOSArray> shapes = Shapes({{0, 0, 100, 50}});
    YDKPtr<YOSArray> styles;
    g_oObjectFactory->CreateArray(&styles);
    styles->Add(Style(L"Wall", shapes));
    styles->Add(Style(L"Table", shapes, 0, {5, 5}));
    YDKPtr<YOSString> icon;
    g_oObjectFactory->CreateString(L"ICON", &icon);

    YDKPtr<YCSDeviceClass> first = Class(2, L"Capture bar", styles, nullptr, 1, icon);
    // Product 2 already has a class, so the other name and the missing styles of this call have no
    // effect.
    YDKPtr<YCSDeviceClass> second = Class(2, L"Other name");
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(NameOf(second), L"Capture bar");
    YDKPtr<YCSDeviceClass> otherProduct = Class(3, L"Tablet");
    EXPECT_NE(otherProduct.Get(), first.Get());

    // What the class hands out: copies, and its own pictures unretained.
    EXPECT_EQ(first->GetProductID(), 2u);
    EXPECT_EQ(first->GetStyle(), 0x2u);
    YDKPtr<YOSArray> copies;
    ASSERT_TRUE(first->GetMountingStyles(&copies));
    ASSERT_EQ(copies->GetCount(), 2u);
    YDKPtr<YCSMountingStyle> defaultStyle;
    ASSERT_TRUE(first->GetDefaultMountingStyle(&defaultStyle));
    EXPECT_EQ(defaultStyle->GetMinimumSize().width, 5) << "the style at the default index";
    // A plain pointer, because GetIcon adds no reference and a YDKPtr would release one that is
    // not its own.
    YOSObject* picture = nullptr;
    ASSERT_TRUE(first->GetIcon(&picture));
    EXPECT_NE(picture, static_cast<YOSObject*>(icon.Get())) << "a copy";
    EXPECT_EQ(picture->Compare(icon), 0);
    EXPECT_FALSE(first->GetDisplayImage(&picture));
    YDKPtr<YOSShape> bounds;
    EXPECT_FALSE(first->GetBounds(&bounds));
    yoreltest::ExpectInterfaceContract(first, {IID_YCSDeviceClass, IID_YCSSimpleDeviceClass});
    yoreltest::ExpectInterfaceContract(defaultStyle, {IID_YCSMountingStyle, IID_YOSObject});
    EXPECT_FALSE(otherProduct->GetDefaultMountingStyle(&defaultStyle)) << "no styles";

    // The last outside release takes the class out of the manager.
    second.Release();
    first.Release();
    YDKPtr<YCSDeviceClass> remade = Class(2, L"Made again");
    EXPECT_EQ(NameOf(remade), L"Made again");
    // Product 3 is still held through otherProduct, so its class is found again and the new name
    // is ignored.
    YDKPtr<YCSDeviceClass> kept = Class(3, L"Not made");
    EXPECT_EQ(kept.Get(), otherProduct.Get());
}

// Threads that make and let go of one product's class at once: a release
// that leaves only the manager's reference takes the class out while
// another thread may find it again, and the class is freed exactly once.
TEST_F(DeviceClasses, ThreadsFindingAndLettingGoOfOneClassFreeItOnce)
{
    constexpr int kRounds = 20000;
    std::atomic<bool> start{false};
    // Both threads spin until the flag is set, so their rounds overlap. The pointer goes out of
    // scope in each round, which makes a round either create the class, find the other thread's,
    // or drop the last outside reference.
    auto churn = [&] {
        while (!start.load())
            std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i)
        {
            YDKPtr<YCSDeviceClass> made;
            m_oDeviceFactory->CreateDeviceClass(7, L"Shared", nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                                nullptr, 0, &made);
        }
    };
    std::thread first(churn);
    std::thread second(churn);
    start = true;
    first.join();
    second.join();
    // No outside holder remains after the joins. A class left behind in the manager would answer
    // here with the name "Shared".
    YDKPtr<YCSDeviceClass> remade = Class(7, L"After");
    EXPECT_EQ(NameOf(remade), L"After") << "the last release took the class out";
}
} // namespace
