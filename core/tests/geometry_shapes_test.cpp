// Shapes: normalisation, point and rectangle tests, bounds under transforms,
// copies, comparison and the complex shape's ownership of its members.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "YOSGeometryFactoryImpl.h"
#include "YOSShapeImpl.h"
#include "YOSValueObjects.h"
#include "YorelTestSupport.h"

namespace
{
// A point and whether the shape under test should contain it.
struct Probe
{
    float x, y;
    bool inside;
};

// Makes shapes, arrays and transforms through short helpers and keeps every one in m_owned. Tests
// can therefore nest the calls freely, and TearDown still proves that nothing leaked a reference.
class GeometryShapesTest : public ::testing::Test
{
protected:
    void SetUp() override { m_factory = new YOSGeometryFactoryImpl(); }
    void TearDown() override
    {
        // Newest first: arrays and complex shapes let go of what they hold.
        for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it)
            EXPECT_EQ((*it)->Release(), 0);
        // The factory goes last; a count of 0 shows that no object it made still holds it.
        EXPECT_EQ(m_factory->Release(), 0);
    }

    // Objects made here are released (and checked to be the last reference)
    // at the end of the test.
    template <class T> T* Own(T* object)
    {
        // Takes over the caller's reference without adding one. An object passed here must not be
        // released by the test as well.
        m_owned.push_back(object);
        return object;
    }
    // Passes the edges on unsorted, so tests can hand in swapped ones. A null transform means the
    // shape has none.
    YOSRectShape* Rect(float l, float t, float r, float b, YOSTransform* transform = nullptr)
    {
        YOSRectShape* s = nullptr;
        EXPECT_TRUE(m_factory->CreateRectShape(l, t, r, b, transform, &s));
        return Own(s);
    }
    YOSEllipticShape* Ellipse(float l, float t, float r, float b, YOSTransform* transform = nullptr)
    {
        YOSEllipticShape* s = nullptr;
        EXPECT_TRUE(m_factory->CreateEllipticShape(l, t, r, b, transform, &s));
        return Own(s);
    }
    YOSPolygonShape* Polygon(const std::vector<YOSPOINT>& points, YOSTransform* transform = nullptr)
    {
        YOSPolygonShape* s = nullptr;
        // An empty vector is allowed and gives a polygon with a count of 0.
        EXPECT_TRUE(m_factory->CreatePolygonShape(points.data(), static_cast<uint32_t>(points.size()), transform,
                                                  &s));
        return Own(s);
    }
    // Elements are made, and so recorded, before the array that holds them. TearDown walks
    // backwards and releases the array first, after which each element's own Release can reach 0.
    YOSArray* Array(std::initializer_list<YOSInterface*> elements)
    {
        YOSArray* a = new YOSArrayImpl();
        for (YOSInterface* e : elements)
            a->Add(e);
        return Own(a);
    }
    YOSComplexShape* Complex(YOSArray* members, YOSTransform* transform = nullptr)
    {
        YOSComplexShape* s = nullptr;
        EXPECT_TRUE(m_factory->CreateComplexShape(members, transform, &s));
        return Own(s);
    }
    YOSTransform* Translation(double dx, double dy)
    {
        YOSTransform* t = nullptr;
        EXPECT_TRUE(m_factory->CreateTranslation(dx, dy, &t));
        return Own(t);
    }
    YOSTransform* RotationAt(double angle, double px, double py)
    {
        YOSTransform* t = nullptr;
        EXPECT_TRUE(m_factory->CreateRotationAt(angle, px, py, &t));
        return Own(t);
    }

    YOSGeometryFactory* m_factory = nullptr;
    // The order of creation is part of the contract with TearDown, so entries are only appended.
    std::vector<YOSInterface*> m_owned;
};

// With the default tolerance of 0 the edges must match exactly. Tests pass a tolerance where
// rotation or inversion rounds.
void ExpectRect(const YOSRECT& got, float l, float t, float r, float b, float tolerance = 0.0f)
{
    EXPECT_NEAR(got.left, l, tolerance);
    EXPECT_NEAR(got.top, t, tolerance);
    EXPECT_NEAR(got.right, r, tolerance);
    EXPECT_NEAR(got.bottom, b, tolerance);
}

void ExpectProbes(YOSShape* shape, std::initializer_list<Probe> probes)
{
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ")");
        // ContainsPoint returns a number, so it is turned into a bool before it is compared.
        EXPECT_EQ(shape->ContainsPoint(p.x, p.y) != 0, p.inside);
    }
}

// Reduces a comparison result to its direction, since memcmp promises only the sign and not the
// size.
int Sign(int32_t v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}
} // namespace

TEST_F(GeometryShapesTest, EveryKindKeepsTheInterfaceContract)
{
    // The order matters: the index of each shape is also its expected type number, and the index
    // into the ids below.
    YOSShape* shapes[] = {Rect(0, 0, 1, 1), Ellipse(0, 0, 1, 1), Polygon({{0, 0}, {1, 0}, {0, 1}}),
                          Complex(Array({}))};
    const YOSIID kinds[] = {IID_YOSRectShape, IID_YOSEllipticShape, IID_YOSPolygonShape, IID_YOSComplexShape};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        yoreltest::ExpectInterfaceContract(shapes[i], {kinds[i], IID_YOSShape, IID_YOSObject});
        EXPECT_EQ(shapes[i]->GetShapeType(), static_cast<uint32_t>(i));
        EXPECT_TRUE(YOSIsEqualId(*shapes[i]->GetTypeId(), kinds[i]));
        // No kind answers another kind's id.
        void* out = reinterpret_cast<void*>(1);
        // The remainder wraps round, so the complex shape, number 3, is asked for the rectangle's
        // id.
        EXPECT_FALSE(shapes[i]->QueryInterface(kinds[(i + 1) % 4], &out));
        // The pointer started as a non-null value, so null here means that the failed query
        // cleared it.
        EXPECT_EQ(out, nullptr);
        EXPECT_FALSE(shapes[i]->QueryInterface(IID_YOSCollection, &out));
    }
}

TEST_F(GeometryShapesTest, RectanglesAreStoredNormalised)
{
    // Left 10 and right 0 change places, and so do top 20 and bottom 5, which gives 0, 5, 10, 20.
    ExpectRect(Rect(10, 20, 0, 5)->GetRect(), 0, 5, 10, 20);
    ExpectRect(Ellipse(10, 20, 0, 5)->GetRect(), 0, 5, 10, 20);
    YOSRectShape* r = Rect(0, 0, 1, 1);
    // The setter has to sort the edges just as the creator does.
    r->SetRect(3, 8, -1, 2);
    ExpectRect(r->GetRect(), -1, 2, 3, 8);
    ExpectRect(r->GetBounds(), -1, 2, 3, 8);
}

TEST_F(GeometryShapesTest, PointTestsByKind)
{
    SCOPED_TRACE("rectangle");
    // All four edges belong to the rectangle. NaN compares false with everything and must end up
    // outside.
    ExpectProbes(Rect(0, 0, 10, 10), {{0, 0, true}, {10, 10, true}, {5, 10, true}, {10.5f, 5, false},
                                      {-0.01f, 5, false}, {5, 10.01f, false}, {NAN, 5, false}});
    ExpectProbes(Rect(5, 0, 5, 10), {{5, 5, true}, {5.01f, 5, false}}); // zero width keeps its edge

    SCOPED_TRACE("ellipse");
    // The centre is (5, 10) and the radii are 5 and 10. The extreme points lie on the curve and
    // count as inside. For (9, 2) the sum is 0.64 + 0.64 = 1.28, more than 1, so it is outside
    // although the box contains it.
    ExpectProbes(Ellipse(0, 0, 10, 20), {{5, 0, true}, {5, 10, true}, {0, 10, true}, {10, 10, true},
                                         {0, 0, false}, {9, 2, false}, {5, 20.01f, false}});
    // A radius of zero is a case of its own: unlike the flat rectangle, the flat ellipse does not
    // even contain its centre.
    ExpectProbes(Ellipse(5, 0, 5, 10), {{5, 5, false}, {5, 0, false}}); // zero width contains nothing

    SCOPED_TRACE("triangle");
    YOSPolygonShape* triangle = Polygon({{0, 0}, {10, 0}, {0, 10}});
    // The slanted edge is x + y = 10, so the last two points, with sums of 9.8 and 10.2, lie just
    // on either side of it.
    ExpectProbes(triangle, {{1, 1, true}, {9, 9, false}, {4.9f, 4.9f, true}, {5.1f, 5.1f, false}});

    SCOPED_TRACE("concave");
    // A U open at the top: the notch is outside.
    ExpectProbes(Polygon({{0, 0}, {3, 0}, {3, 10}, {2, 10}, {2, 1}, {1, 1}, {1, 10}, {0, 10}}),
                 {{0.5f, 5, true}, {1.5f, 5, false}, {2.5f, 5, true}, {1.5f, 0.5f, true}});

    SCOPED_TRACE("star");
    // Even-odd: the centre of a five-pointed star is covered twice, so outside.
    std::vector<YOSPOINT> star;
    // Steps of 144 degrees are two fifths of a turn, so each edge skips a corner and the outline
    // crosses itself. The first corner is at (0, -10).
    for (int i = 0; i < 5; ++i)
    {
        const double a = (i * 144.0 - 90.0) * M_PI / 180.0;
        star.push_back(YOSPOINT{static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a))});
    }
    // (0, -8) lies in the tip below the first corner, which the outline covers only once.
    ExpectProbes(Polygon(star), {{0, 0, false}, {0, -8, true}});

    SCOPED_TRACE("empty polygon");
    YOSPolygonShape* empty = Polygon({});
    // The origin lies in the all-zero bounds, yet an empty polygon does not contain it.
    ExpectProbes(empty, {{0, 0, false}});
    ExpectRect(empty->GetBounds(), 0, 0, 0, 0);
}

TEST_F(GeometryShapesTest, TransformedBoundsAndPointTests)
{
    YOSRectShape* moved = Rect(0, 0, 10, 10, Translation(100, 0));
    ExpectRect(moved->GetBounds(), 100, 0, 110, 10);
    // Points are given in placed coordinates: 105 corresponds to 5 in the untransformed rectangle,
    // while 5 corresponds to -95.
    ExpectProbes(moved, {{105, 5, true}, {5, 5, false}, {110, 10, true}});

    // Rotated by 45 degrees about its centre: bounds are the box of the
    // turned corners, and points test against the diamond, not the box.
    const float h = 5.0f * std::sqrt(2.0f);
    // The corners are h, about 7.07, from the centre, so a point is inside when its x and y
    // distances from (5, 5) add up to no more than that.
    YOSRectShape* diamond = Rect(0, 0, 10, 10, RotationAt(45, 5, 5));
    ExpectRect(diamond->GetBounds(), 5 - h, 5 - h, 5 + h, 5 + h, 1e-4f);
    // (5, -1.5) has a distance sum of 6.5 and is inside, although it lies outside the unturned
    // square. (0.5, 0.5) has 9 and is outside, although it lies in the bounds.
    ExpectProbes(diamond, {{5, -1.5f, true}, {0.5f, 0.5f, false}, {5, 5, true}, {5 + h - 0.1f, 5, true}});

    // An ellipse scaled twice as wide.
    YOSTransform* wide = nullptr;
    ASSERT_TRUE(m_factory->CreateScaling(2, 1, &wide));
    Own(wide);
    YOSEllipticShape* e = Ellipse(-1, -1, 1, 1, wide);
    ExpectRect(e->GetBounds(), -2, -1, 2, 1);
    // The radii are now 2 and 1. For (1.5, 0.9) the sum is 0.5625 + 0.81, more than 1, so this
    // point of the box is outside.
    ExpectProbes(e, {{1.9f, 0, true}, {0, 0.9f, true}, {1.5f, 0.9f, false}});
}

// Asks for the bounds before and after each setter, so a result kept from before a change would
// show up at once.
TEST_F(GeometryShapesTest, BoundsFollowEveryChange)
{
    YOSRectShape* r = Rect(0, 0, 10, 10);
    ExpectRect(r->GetBounds(), 0, 0, 10, 10);
    r->SetTransform(Translation(5, 5));
    ExpectRect(r->GetBounds(), 5, 5, 15, 15);
    r->SetRect(0, 0, 1, 1);
    // SetRect replaces only the edges. The translation by 5 stays and moves the new rectangle to
    // 5, 5, 6, 6.
    ExpectRect(r->GetBounds(), 5, 5, 6, 6);
    r->SetTransform(nullptr);
    ExpectRect(r->GetBounds(), 0, 0, 1, 1);

    YOSPolygonShape* p = Polygon({{0, 0}, {4, 2}});
    ExpectRect(p->GetBounds(), 0, 0, 4, 2);
    const YOSPOINT more[3] = {{-3, 1}, {2, 9}, {1, -1}};
    p->SetPoints(more, 3);
    ExpectRect(p->GetBounds(), -3, -1, 2, 9);
    // A count of 0 empties the polygon even though the pointer is valid.
    p->SetPoints(more, 0);
    ExpectRect(p->GetBounds(), 0, 0, 0, 0);
    EXPECT_EQ(p->GetPoints(nullptr, 0, 0), 0u);

    YOSComplexShape* c = Complex(Array({Rect(0, 0, 1, 1)}));
    ExpectRect(c->GetBounds(), 0, 0, 1, 1);
    // The new members replace the old one instead of joining it: the bounds no longer reach back
    // to the first rectangle.
    c->SetShapes(Array({Rect(2, 2, 3, 3), Ellipse(-1, 4, 0, 5)}));
    ExpectRect(c->GetBounds(), -1, 2, 3, 5);
    c->SetShapes(nullptr);
    ExpectRect(c->GetBounds(), 0, 0, 0, 0);
    // After null the shape has no members, so it contains nothing, not even the origin its zero
    // bounds touch.
    ExpectProbes(c, {{0, 0, false}});
}

TEST_F(GeometryShapesTest, TransformsAreCopiesAndTheIdentityIsDropped)
{
    YOSTransform* t = Translation(10, 0);
    YOSRectShape* r = Rect(0, 0, 1, 1, t);
    t->SetTranslation(50, 50); // the shape keeps its own copy
    ExpectRect(r->GetBounds(), 10, 0, 11, 1);

    YOSTransform* copy = nullptr;
    ASSERT_TRUE(r->GetTransform(&copy));
    EXPECT_EQ(copy->GetDX(), 10);
    copy->SetTranslation(99, 0); // and hands out copies
    ExpectRect(r->GetBounds(), 10, 0, 11, 1);
    // GetTransform gives the caller a reference. This copy was not passed to Own, so it is
    // released by hand.
    copy->Release();

    YOSTransform* identity = nullptr;
    ASSERT_TRUE(m_factory->CreateTransform(&identity));
    Own(identity);
    r->SetTransform(identity);
    YOSTransform* none = reinterpret_cast<YOSTransform*>(1);
    // Setting the identity is the same as having no transform: the getter fails and clears the
    // pointer, which held a non-null value before.
    EXPECT_FALSE(r->GetTransform(&none));
    EXPECT_EQ(none, nullptr);

    // A creator copies even the identity.
    YOSRectShape* created = Rect(0, 0, 1, 1, identity);
    // Here the getter succeeds. Whether a shape reports an identity transform therefore depends on
    // whether it came in through the creator or the setter.
    ASSERT_TRUE(created->GetTransform(&copy));
    EXPECT_TRUE(copy->IsIdentity());
    copy->Release();
}

TEST_F(GeometryShapesTest, TransformShapePlacesAfterTheShapesOwnTransform)
{
    YOSTransform* scaling = nullptr;
    ASSERT_TRUE(m_factory->CreateScaling(2, 2, &scaling));
    Own(scaling);

    YOSRectShape* plain = Rect(0, 0, 1, 1);
    // The shape has no transform of its own, so it ends up with the scaling alone.
    scaling->TransformShape(plain);
    YOSTransform* t = nullptr;
    ASSERT_TRUE(plain->GetTransform(&t));
    EXPECT_EQ(t->Compare(scaling), 0);
    t->Release();

    YOSRectShape* moved = Rect(0, 0, 1, 1, Translation(5, 0));
    scaling->TransformShape(moved);
    ASSERT_TRUE(moved->GetTransform(&t));
    YOSPOINT p{0, 0};
    t->TransformPoint(p);
    // The shape's own transform comes first: 0 moves to 5 and is then doubled to 10. In the other
    // order the result would be 5.
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 0);
    t->Release();
    ExpectRect(moved->GetBounds(), 10, 0, 12, 2);

    // Undoing the placement leaves the identity, which the shape drops.
    scaling->InverseTransformShape(moved);
    ASSERT_TRUE(moved->GetTransform(&t));
    // The tolerance allows for rounding in the inverse.
    ExpectRect(moved->GetBounds(), 5, 0, 6, 1, 1e-5f);
    t->Release();
    YOSTransform* back = Translation(-5, 0);
    back->TransformShape(moved);
    EXPECT_FALSE(moved->GetTransform(&t));
}

TEST_F(GeometryShapesTest, ContainsRectNeedsEveryCorner)
{
    YOSRectShape* r = Rect(0, 0, 10, 10);
    EXPECT_TRUE(r->ContainsRect(YOSRECT{1, 1, 9, 9}));
    EXPECT_TRUE(r->ContainsRect(YOSRECT{0, 0, 10, 10}));
    EXPECT_FALSE(r->ContainsRect(YOSRECT{1, 1, 11, 9}));
    EXPECT_FALSE(r->ContainsRect(YOSRECT{-1, 1, 9, 9}));

    // Two opposite corners inside the ellipse, the top-right one outside.
    YOSEllipticShape* e = Ellipse(0, 0, 10, 10);
    ASSERT_TRUE(e->ContainsPoint(9.5f, 5));
    ASSERT_TRUE(e->ContainsPoint(5, 0.5f));
    ASSERT_FALSE(e->ContainsPoint(9.5f, 0.5f));
    // Top-left (5, 0.5) and bottom-right (9.5, 5) each give 0.81 and are inside, but top-right
    // gives 1.62. A test of two opposite corners would wrongly accept this rectangle.
    EXPECT_FALSE(e->ContainsRect(YOSRECT{5, 0.5f, 9.5f, 5}));
    EXPECT_TRUE(e->ContainsRect(YOSRECT{3, 3, 7, 7}));

    // Under a rotation the axis-aligned corners are tested on the diamond.
    YOSRectShape* diamond = Rect(0, 0, 10, 10, RotationAt(45, 5, 5));
    EXPECT_TRUE(diamond->ContainsRect(YOSRECT{3, 3, 7, 7}));
    // The corner (5, -1.5) is inside with a distance sum of 6.5, but (7, -1.5) has 8.5, beyond
    // 7.07.
    EXPECT_FALSE(diamond->ContainsRect(YOSRECT{5, -1.5f, 7, 2}));
}

TEST_F(GeometryShapesTest, GetPointsCopiesARange)
{
    YOSPolygonShape* p = Polygon({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
    // A null buffer asks for the total number of points.
    EXPECT_EQ(p->GetPoints(nullptr, 0, 0), 5u);
    YOSPOINT buffer[8];
    for (YOSPOINT& b : buffer)
        b = YOSPOINT{-1, -1};
    // The second argument acts as an end index and the third as the start. The end 10 is clipped
    // to 5, so points 2, 3 and 4 are copied to the front of the buffer.
    EXPECT_EQ(p->GetPoints(buffer, 10, 2), 3u);
    EXPECT_EQ(buffer[0].x, 2.0f);
    EXPECT_EQ(buffer[2].x, 4.0f);
    // The slot after the copied points keeps its marker, so nothing is written past the returned
    // count.
    EXPECT_EQ(buffer[3].x, -1.0f);
    EXPECT_EQ(p->GetPoints(buffer, 10, 5), 0u);
    // Points 3 and 4 exist, but the end index 2 lies before the start 3, so nothing is copied and
    // the count does not wrap below zero.
    EXPECT_EQ(p->GetPoints(buffer, 2, 3), 0u);
    EXPECT_EQ(p->GetPoints(buffer, 2, 0), 2u);
    EXPECT_EQ(buffer[1].x, 1.0f);

    // The polygon keeps its own copy of the points.
    std::vector<YOSPOINT> source{{0, 0}, {5, 0}, {0, 5}};
    YOSPolygonShape* q = Polygon(source);
    source[1] = YOSPOINT{50, 0};
    ExpectRect(q->GetBounds(), 0, 0, 5, 5);
}

TEST_F(GeometryShapesTest, ComplexShapesOwnCopiesOfTheirMembers)
{
    YOSRectShape* left = Rect(0, 0, 10, 10);
    YOSEllipticShape* right = Ellipse(20, 0, 30, 10);
    // Not passed to Own, because the test releases the array itself to check its count while the
    // complex shape is still alive.
    YOSArray* members = new YOSArrayImpl();
    members->Add(left);
    members->Add(nullptr);
    YOSString* notAShape = new YOSStringImpl(L"not a shape");
    members->Add(notAShape);
    members->Add(right);
    YOSComplexShape* c = Complex(members, nullptr);
    // The array still holds the string after this; releasing the array lets it go.
    notAShape->Release();
    EXPECT_EQ(members->Release(), 0); // the shape holds nothing of the array

    ExpectRect(c->GetBounds(), 0, 0, 30, 10);
    // (15, 5) is in the bounds but in the gap between the members, and (20.5, 0.5) is in the
    // ellipse's box but not in the ellipse. Each point is put to the members, not to the bounds.
    ExpectProbes(c, {{5, 5, true}, {25, 5, true}, {15, 5, false}, {20.5f, 0.5f, false}});

    // Later changes of the given shapes do not reach the members.
    left->SetRect(0, 0, 1, 1);
    // (5, 5) is no longer in the rectangle that was given, but the member copy still has the old
    // size.
    ExpectProbes(c, {{5, 5, true}});

    YOSArray* copies = nullptr;
    ASSERT_TRUE(c->GetShapes(&copies));
    Own(copies);
    ASSERT_EQ(copies->GetCount(), 2u); // null and the string were skipped
    YOSInterface* first = nullptr;
    ASSERT_TRUE(copies->GetAt(0, &first));
    EXPECT_NE(first, static_cast<YOSInterface*>(left));
    // Changes a shape from the returned array, to show that GetShapes hands out copies as well.
    static_cast<YOSRectShape*>(static_cast<YOSShape*>(first))->SetRect(100, 100, 101, 101);
    ExpectProbes(c, {{5, 5, true}, {100.5f, 100.5f, false}});

    // A transform on the complex shape places the union; members keep theirs.
    YOSComplexShape* placed = Complex(Array({Rect(0, 0, 1, 1, Translation(10, 0))}), Translation(0, 20));
    ExpectRect(placed->GetBounds(), 10, 20, 11, 21);
    // A point passes through both transforms. (10.5, 0.5) is where the member alone would lie and
    // is outside, since the union has moved down by 20.
    ExpectProbes(placed, {{10.5f, 20.5f, true}, {0.5f, 0.5f, false}, {10.5f, 0.5f, false}});

    // Nested complex shapes.
    YOSComplexShape* outer = Complex(Array({placed, Rect(-5, -5, -4, -4)}));
    ExpectProbes(outer, {{10.5f, 20.5f, true}, {-4.5f, -4.5f, true}, {0, 0, false}});

    // An array holding the shape itself may be given back to it.
    YOSComplexShape* self = Complex(Array({Rect(0, 0, 1, 1)}));
    // The new members must be copied before the old ones are dropped. Otherwise the copy of this
    // shape would be empty and (0.5, 0.5) would be lost. Copying also keeps the shape from holding
    // a reference to itself.
    self->SetShapes(Array({self, Rect(5, 5, 6, 6)}));
    ExpectProbes(self, {{0.5f, 0.5f, true}, {5.5f, 5.5f, true}});

    YOSComplexShape* empty = Complex(nullptr);
    ExpectProbes(empty, {{0, 0, false}});
    ExpectRect(empty->GetBounds(), 0, 0, 0, 0);
}

TEST_F(GeometryShapesTest, ClonesAreDeepAndCompareEqual)
{
    YOSShape* shapes[] = {Rect(0, 0, 2, 3, Translation(1, 1)), Ellipse(0, 0, 2, 3),
                          Polygon({{0, 0}, {4, 0}, {0, 4}}, RotationAt(30, 0, 0)),
                          Complex(Array({Rect(0, 0, 1, 1), Polygon({{0, 0}, {2, 0}, {0, 2}})}), Translation(3, 0))};
    for (YOSShape* s : shapes)
    {
        SCOPED_TRACE(s->GetShapeType());
        YOSObject* copy = nullptr;
        ASSERT_TRUE(s->Clone(&copy));
        // Clone gives the caller a reference, which is handed over to the fixture.
        Own(copy);
        EXPECT_NE(copy, static_cast<YOSObject*>(s));
        EXPECT_EQ(copy->Compare(s), 0);
        EXPECT_EQ(s->Compare(copy), 0);
        YOSShape* shape = static_cast<YOSShape*>(copy);
        ExpectRect(shape->GetBounds(), s->GetBounds().left, s->GetBounds().top, s->GetBounds().right,
                   s->GetBounds().bottom);
        // Changing the copy's transform leaves the original alone.
        shape->SetTransform(Translation(1000, 0));
        EXPECT_NE(copy->Compare(s), 0);
        // The originals all lie near the origin, so a right edge near 1000 would mean that the
        // copy shares its transform with them.
        EXPECT_LT(s->GetBounds().right, 500.0f);
    }
}

TEST_F(GeometryShapesTest, CompareWithinToleranceThenByBytes)
{
    YOSRectShape* a = Rect(0, 0, 10, 10);
    YOSRectShape* near = Rect(0.00005f, 0, 10, 10.00005f);
    YOSRectShape* far = Rect(0.001f, 0, 10, 10);
    EXPECT_EQ(a->Compare(a), 0);
    // Differences of 0.00005 are ignored, while 0.001 is not. Further down 0.00009 still counts as
    // equal and 0.00012 does not.
    EXPECT_EQ(a->Compare(near), 0);
    EXPECT_NE(a->Compare(far), 0);
    EXPECT_EQ(Sign(a->Compare(far)), -Sign(far->Compare(a)));
    const YOSRECT ra = a->GetRect();
    const YOSRECT rf = far->GetRect();
    // Beyond the tolerance the order is that of the raw bytes, not of the numbers, so a smaller
    // rectangle need not sort first.
    EXPECT_EQ(Sign(a->Compare(far)), Sign(std::memcmp(&ra, &rf, sizeof(YOSRECT))));

    // Not transitive: a ~ b and b ~ c, yet a != c.
    YOSRectShape* b = Rect(0.00006f, 0, 10, 10);
    YOSRectShape* c = Rect(0.00012f, 0, 10, 10);
    EXPECT_EQ(a->Compare(b), 0);
    EXPECT_EQ(b->Compare(c), 0);
    // The two steps of 0.00006 are ignored, but together they make 0.00012. Code that sorts or
    // looks up by Compare cannot count on equal neighbours forming one group.
    EXPECT_NE(a->Compare(c), 0);

    // Transforms first: only one of two equal rectangles has one.
    YOSRectShape* placed = Rect(0, 0, 10, 10, Translation(1, 0));
    // A shape with a transform sorts after one without, and these results are exactly 1 and -1.
    EXPECT_EQ(placed->Compare(a), 1);
    EXPECT_EQ(a->Compare(placed), -1);
    EXPECT_NE(placed->Compare(Rect(0, 0, 10, 10, Translation(2, 0))), 0);
    // Transforms are compared with a tolerance too.
    EXPECT_EQ(placed->Compare(Rect(0, 0, 10, 10, Translation(1.00001, 0))), 0);

    // Kinds order by their type ids.
    YOSEllipticShape* e = Ellipse(0, 0, 10, 10);
    // The ids decide before any coordinates, so the equal edges of the two shapes play no part.
    EXPECT_EQ(Sign(a->Compare(e)), Sign(YOSCompareIds(IID_YOSRectShape, IID_YOSEllipticShape)));
    EXPECT_EQ(Sign(e->Compare(a)), -Sign(a->Compare(e)));
    EXPECT_EQ(e->Compare(Ellipse(0, 0, 10.00009f, 10)), 0);
}

TEST_F(GeometryShapesTest, PolygonCompare)
{
    YOSPolygonShape* tri = Polygon({{0, 0}, {1, 0}, {0, 1}});
    EXPECT_EQ(tri->Compare(Polygon({{0, 0}, {1.00005f, 0}, {0, 0.99995f}})), 0);
    EXPECT_NE(tri->Compare(Polygon({{0, 0}, {1, 0}, {0, 1.1f}})), 0);
    EXPECT_EQ(Polygon({})->Compare(Polygon({})), 0);

    // Different counts order by the counts' little-endian bytes: a polygon
    // of 1 point sorts after one of 256 points.
    std::vector<YOSPOINT> many(256, YOSPOINT{0, 0});
    YOSPolygonShape* one = Polygon({{0, 0}});
    YOSPolygonShape* big = Polygon(many);
    // The count 1 is stored as the bytes 01 00 00 00 and 256 as 00 01 00 00. The first byte
    // decides, so 1 comes after 256.
    EXPECT_GT(one->Compare(big), 0);
    EXPECT_LT(big->Compare(one), 0);
    // All bytes of a zero count are 0, so the empty polygon sorts before this one.
    EXPECT_LT(Polygon({})->Compare(one), 0);
}

TEST_F(GeometryShapesTest, ComplexCompareMemberByMember)
{
    YOSComplexShape* a = Complex(Array({Rect(0, 0, 1, 1), Ellipse(0, 0, 2, 2)}));
    // Members are compared by their own rules, so their tolerance applies inside a complex shape
    // as well.
    EXPECT_EQ(a->Compare(Complex(Array({Rect(0, 0, 1.00005f, 1), Ellipse(0, 0, 2, 2)}))), 0);
    EXPECT_NE(a->Compare(Complex(Array({Rect(0, 0, 1, 1), Ellipse(0, 0, 2, 3)}))), 0);
    // The same two members cover the same area, but their order counts.
    EXPECT_NE(a->Compare(Complex(Array({Ellipse(0, 0, 2, 2), Rect(0, 0, 1, 1)}))), 0);
    // The longer member list orders after the shorter.
    EXPECT_GT(a->Compare(Complex(Array({Rect(0, 0, 1, 1)}))), 0);
    // Created from null or from an empty array, the shape is equally empty.
    EXPECT_EQ(Complex(nullptr)->Compare(Complex(Array({}))), 0);
}
