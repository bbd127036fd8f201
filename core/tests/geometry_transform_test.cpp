// Affine transforms and the geometry factory's transform creators.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "YOSGeometryFactoryImpl.h"
#include "YOSTransformImpl.h"
#include "YOSValueObjects.h"
#include "YorelTestSupport.h"

namespace
{
// Checks affine transforms made through the geometry factory: how they map points, compose,
// invert, compare and copy. Each fixture test gets a fresh factory, draws transforms from it, and
// compares mapped points or matrix elements with values worked out by hand. Objects are reference
// counted: a test releases what it creates, and teardown expects the factory's own count to fall
// to zero, so a reference left on the factory fails the test. The helpers keep two precisions
// apart, a loose tolerance for mapped points and a much tighter one for matrix elements.
class GeometryTransformTest : public ::testing::Test
{
protected:
    void SetUp() override { m_factory = new YOSGeometryFactoryImpl(); }
    void TearDown() override { EXPECT_EQ(m_factory->Release(), 0); }

    // The caller owns the returned reference and must release it. The check is EXPECT because
    // gtest's ASSERT macros need a function returning void; a failed creation is therefore
    // reported and the test carries on with whatever the out pointer holds.
    YOSTransform* Matrix(const YOSMATRIX& m)
    {
        YOSTransform* t = nullptr;
        EXPECT_TRUE(m_factory->CreateFromMatrix(m, &t));
        return t;
    }

    YOSGeometryFactory* m_factory = nullptr;
};

// TransformPoint overwrites its argument, so the mapping runs on a local point and the caller's
// coordinates stay usable for further cases.
YOSPOINT Map(YOSTransform* t, float x, float y)
{
    YOSPOINT p{x, y};
    t->TransformPoint(p);
    return p;
}

void ExpectPoint(const YOSPOINT& got, float x, float y, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, x, tolerance);
    EXPECT_NEAR(got.y, y, tolerance);
}

// Elements are compared one by one, so a failure names the element that is off. A tolerance of 0
// demands exact equality.
void ExpectMatrix(YOSTransform* t, const YOSMATRIX& want, double tolerance = 1e-9)
{
    YOSMATRIX m;
    t->GetMatrix(m);
    EXPECT_NEAR(m.M11, want.M11, tolerance);
    EXPECT_NEAR(m.M21, want.M21, tolerance);
    EXPECT_NEAR(m.DX, want.DX, tolerance);
    EXPECT_NEAR(m.M12, want.M12, tolerance);
    EXPECT_NEAR(m.M22, want.M22, tolerance);
    EXPECT_NEAR(m.DY, want.DY, tolerance);
}

// Comparison results, like those of memcmp, are meaningful only by sign, so they are reduced to
// -1, 0 or 1 before being compared: -7 and -1 both become -1.
int TransformSign(int32_t v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Initializers run M11, M21, DX, M12, M22, DY, so the ones stand first and fifth; every matrix
// literal here follows this order.
const YOSMATRIX kIdentity{1, 0, 0, 0, 1, 0};
} // namespace

TEST_F(GeometryTransformTest, InterfaceContractAndElementOrder)
{
    yoreltest::ExpectInterfaceContract(m_factory, {IID_YOSGeometryFactory});
    // Six different values make any swap of elements visible. With M21 and M12 exchanged, the
    // point (1, 10) would map to x = 1 + 40 + 3 = 44 instead of 24.
    YOSTransform* t = Matrix(YOSMATRIX{1, 2, 3, 4, 5, 6});
    yoreltest::ExpectInterfaceContract(t, {IID_YOSTransform, IID_YOSObject});
    // The out pointer starts as a non-null dummy, so the null check below proves that the failed
    // query itself cleared it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(t->QueryInterface(IID_YOSShape, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(YOSIsEqualId(*t->GetTypeId(), IID_YOSTransform));

    EXPECT_EQ(t->GetM11(), 1);
    EXPECT_EQ(t->GetM21(), 2);
    EXPECT_EQ(t->GetDX(), 3);
    EXPECT_EQ(t->GetM12(), 4);
    EXPECT_EQ(t->GetM22(), 5);
    EXPECT_EQ(t->GetDY(), 6);
    // x' = M11 x + M21 y + DX, y' = M12 x + M22 y + DY.
    ExpectPoint(Map(t, 1, 10), 1 + 20 + 3, 4 + 50 + 6);

    YOSTransform* identity = nullptr;
    ASSERT_TRUE(m_factory->CreateTransform(&identity));
    EXPECT_TRUE(identity->IsIdentity());
    ExpectMatrix(identity, kIdentity, 0);
    identity->Release();
    EXPECT_EQ(t->Release(), 0);
}

TEST_F(GeometryTransformTest, BasicTransformsMapPoints)
{
    // Each case sets one basic transform and gives a point with its expected image. For the shear
    // (0.5, 2), the point (2, 4) gives x = 2 + 0.5 * 4 = 4 and y = 2 * 2 + 4 = 8. For 90 degrees
    // at (1, 1), the offset (1, 0) turns into (0, 1), so (2, 1) lands on (1, 2).
    struct Case
    {
        const char* name;
        std::function<void(YOSTransform*)> set;
        float x, y, wantX, wantY;
    };
    const Case cases[] = {
        {"translation", [](YOSTransform* t) { t->SetTranslation(10, -2); }, 1, 1, 11, -1},
        {"scale", [](YOSTransform* t) { t->SetScale(2, 3); }, 1, 1, 2, 3},
        {"shear", [](YOSTransform* t) { t->SetShear(0.5, 2); }, 2, 4, 4, 8},
        {"rotation 90 of x", [](YOSTransform* t) { t->SetRotation(90); }, 1, 0, 0, 1},
        {"rotation 90 of y", [](YOSTransform* t) { t->SetRotation(90); }, 0, 1, -1, 0},
        {"rotation 180 at (5,5)", [](YOSTransform* t) { t->SetRotationAt(180, 5, 5); }, 0, 0, 10, 10},
        {"rotation 90 at (1,1)", [](YOSTransform* t) { t->SetRotationAt(90, 1, 1); }, 2, 1, 1, 2},
        {"reset", [](YOSTransform* t) { t->SetScale(4, 4); t->Reset(); }, 3, 7, 3, 7},
    };
    YOSTransform* t = nullptr;
    ASSERT_TRUE(m_factory->CreateTransform(&t));
    // One transform serves all the cases, so a setter must replace the whole matrix. If SetScale
    // kept the translation set before it, (1, 1) would map to x = 12 instead of 2.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.set(t);
        ExpectPoint(Map(t, c.x, c.y), c.wantX, c.wantY);
    }
    t->Release();

    // The factory creators make the same transforms.
    YOSTransform* made = nullptr;
    ASSERT_TRUE(m_factory->CreateRotationAt(180, 5, 5, &made));
    ExpectPoint(Map(made, 0, 0), 10, 10);
    made->Release();
    ASSERT_TRUE(m_factory->CreateShearing(0.5, 2, &made));
    ExpectPoint(Map(made, 2, 4), 4, 8);
    made->Release();
    ASSERT_TRUE(m_factory->CreateScaling(2, 3, &made));
    ExpectPoint(Map(made, 1, 1), 2, 3);
    made->Release();
    ASSERT_TRUE(m_factory->CreateRotation(90, &made));
    ExpectPoint(Map(made, 1, 0), 0, 1);
    made->Release();
}

TEST_F(GeometryTransformTest, ComposingAppliesAfterThePresentTransform)
{
    YOSTransform* t = nullptr;
    ASSERT_TRUE(m_factory->CreateTransform(&t));
    t->SetScale(2, 2);
    t->Translate(10, 0);
    // Scaling comes first: 1 * 2 + 10 = 12. The reverse order below gives (1 + 10) * 2 = 22, so
    // the two results tell the orders apart.
    ExpectPoint(Map(t, 1, 1), 12, 2);
    t->SetTranslation(10, 0);
    t->Scale(2, 2);
    ExpectPoint(Map(t, 1, 1), 22, 2);

    YOSTransform* scaling = nullptr;
    ASSERT_TRUE(m_factory->CreateScaling(2, 2, &scaling));
    t->SetTranslation(10, 0);
    t->Append(scaling);
    ExpectPoint(Map(t, 1, 0), 22, 0);

    // Every composing operation equals "map through the old matrix, then
    // through the basic transform", for a general starting matrix.
    const YOSMATRIX start{1.5, -0.25, 7, 0.5, 2, -3};
    // Pairs a composing call with the setter that takes the same arguments; both must use the same
    // numbers or the comparison below means nothing.
    struct Case
    {
        const char* name;
        std::function<void(YOSTransform*)> compose;
        std::function<void(YOSTransform*)> basic;
    };
    const Case cases[] = {
        {"Translate", [](YOSTransform* x) { x->Translate(4, -6); }, [](YOSTransform* x) { x->SetTranslation(4, -6); }},
        {"Scale", [](YOSTransform* x) { x->Scale(3, 0.5); }, [](YOSTransform* x) { x->SetScale(3, 0.5); }},
        {"Shear", [](YOSTransform* x) { x->Shear(0.3, -1.2); }, [](YOSTransform* x) { x->SetShear(0.3, -1.2); }},
        {"Rotate", [](YOSTransform* x) { x->Rotate(33); }, [](YOSTransform* x) { x->SetRotation(33); }},
        {"RotateAt", [](YOSTransform* x) { x->RotateAt(-71, 4, 9); },
         [](YOSTransform* x) { x->SetRotationAt(-71, 4, 9); }},
        {"AppendMatrix", [](YOSTransform* x) { x->AppendMatrix(YOSMATRIX{2, 1, -1, 0.5, 3, 4}); },
         [](YOSTransform* x) { x->SetMatrix(YOSMATRIX{2, 1, -1, 0.5, 3, 4}); }},
    };
    YOSTransform* basic = nullptr;
    ASSERT_TRUE(m_factory->CreateTransform(&basic));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        t->SetMatrix(start);
        c.compose(t);
        c.basic(basic);
        YOSTransform* before = Matrix(start);
        // The origin and the two unit points fix an affine map completely: the origin shows the
        // translation, the others add one column each. The last point checks a general position.
        for (const YOSPOINT& p : {YOSPOINT{0, 0}, YOSPOINT{1, 0}, YOSPOINT{0, 1}, YOSPOINT{-3.5f, 8}})
        {
            YOSPOINT expected = p;
            before->TransformPoint(expected);
            basic->TransformPoint(expected);
            // The expected point goes through two mappings and the composed one through a single
            // mapping, so rounding differs and the tolerance is wider than the default.
            ExpectPoint(Map(t, p.x, p.y), expected.x, expected.y, 1e-3f);
        }
        before->Release();
    }
    basic->Release();
    scaling->Release();
    t->Release();
}

TEST_F(GeometryTransformTest, InvertResetsNearlySingularMatrices)
{
    YOSTransform* t = nullptr;
    ASSERT_TRUE(m_factory->CreateTransform(&t));
    t->SetScale(0.01, 0.01); // det 0.0001
    t->Invert();
    EXPECT_TRUE(t->IsIdentity());
    t->SetScale(-0.02, 0.02); // det -0.0004, small in size
    t->Invert();
    EXPECT_TRUE(t->IsIdentity());
    // Together these cases place the limit on the determinant's size above 0.0004 and at most
    // 0.001: the smaller ones reset to identity, this one is really inverted, to 1 / 0.1 = 10 and
    // 1 / 0.01 = 100.
    t->SetScale(0.1, 0.01); // det 0.001
    t->Invert();
    ExpectMatrix(t, YOSMATRIX{10, 0, 0, 0, 100, 0}, 1e-9);

    // A general matrix composed with its inverse gives the identity.
    const YOSMATRIX m{1.5, -0.25, 7, 0.5, 2, -3};
    t->SetMatrix(m);
    YOSTransform* inverse = nullptr;
    ASSERT_TRUE(m_factory->CreateInverse(t, &inverse));
    t->Append(inverse);
    ExpectMatrix(t, kIdentity, 1e-12);
    // The determinant is 1.5 * 2 - (-0.25 * 0.5) = 3.125. The inverse's DX is (0.75 - 14) / 3.125
    // = -4.24 and its DY is (3.5 + 4.5) / 3.125 = 2.56.
    ExpectMatrix(inverse, YOSMATRIX{2 / 3.125, 0.25 / 3.125, (-0.25 * -3 - 2 * 7) / 3.125, -0.5 / 3.125,
                                    1.5 / 3.125, (0.5 * 7 - 1.5 * -3) / 3.125});
    inverse->Release();

    YOSTransform* translation = nullptr;
    ASSERT_TRUE(m_factory->CreateTranslation(3, 4, &translation));
    ASSERT_TRUE(m_factory->CreateInverse(translation, &inverse));
    ExpectMatrix(inverse, YOSMATRIX{1, 0, -3, 0, 1, -4});
    // SetInverse leaves its argument alone.
    t->SetInverse(translation);
    ExpectMatrix(t, YOSMATRIX{1, 0, -3, 0, 1, -4});
    ExpectMatrix(translation, YOSMATRIX{1, 0, 3, 0, 1, 4});
    inverse->Release();
    translation->Release();

    // Without a transform to invert the creator fails.
    inverse = reinterpret_cast<YOSTransform*>(1);
    EXPECT_FALSE(m_factory->CreateInverse(nullptr, &inverse));
    EXPECT_EQ(inverse, nullptr);
    t->Release();
}

TEST_F(GeometryTransformTest, InverseMappingUndoesMapping)
{
    YOSTransform* t = nullptr;
    ASSERT_TRUE(m_factory->CreateRotationAt(37, 12, -4, &t));
    t->Scale(1.5, 0.75);
    t->Translate(-100, 250);
    YOSPOINT points[3] = {{0, 0}, {123.5f, -77.25f}, {-1000, 999}};
    // The points are transformed in place, so the originals are copied first for the comparison
    // after the round trip.
    const YOSPOINT original[3] = {points[0], points[1], points[2]};
    t->TransformPoints(points, 3);
    // Guards the round trip: if both calls did nothing, the points would still match their
    // originals at the end.
    EXPECT_GT(std::fabs(points[1].x - original[1].x), 1.0f);
    t->InverseTransformPoints(points, 3);
    for (int i = 0; i < 3; ++i)
        ExpectPoint(points[i], original[i].x, original[i].y, 1e-3f);

    // No test of the determinant: a singular matrix gives non-finite values.
    t->SetScale(0, 0);
    YOSPOINT p{1, 1};
    t->InverseTransformPoint(p);
    EXPECT_FALSE(std::isfinite(p.x));
    t->Release();
}

TEST_F(GeometryTransformTest, IdentityIsExact)
{
    YOSTransform* t = nullptr;
    ASSERT_TRUE(m_factory->CreateRotation(0, &t));
    EXPECT_TRUE(t->IsIdentity());
    // A full turn is not the identity in floating point, because the sine of the rounded 2 pi is a
    // tiny non-zero number, and IsIdentity allows no tolerance.
    t->SetRotation(360);
    EXPECT_FALSE(t->IsIdentity());
    t->SetTranslation(0, 0);
    EXPECT_TRUE(t->IsIdentity());
    // Such a small offset survives only in double precision; stored as a float it would become 0
    // and the matrix would pass as the identity.
    t->SetTranslation(1e-300, 0);
    EXPECT_FALSE(t->IsIdentity());
    // NaN is unequal to every number, including 1, so a matrix holding it must not count as the
    // identity.
    t->SetScale(NAN, 1);
    EXPECT_FALSE(t->IsIdentity());
    t->Release();
}

TEST_F(GeometryTransformTest, CompareWithinTolerance)
{
    YOSTransform* a = nullptr;
    YOSTransform* b = nullptr;
    YOSTransform* c = nullptr;
    m_factory->CreateTranslation(10, 0, &a);
    // The offset differs from the first by 0.00005, which still compares equal, while the 0.001 of
    // the next one does not.
    m_factory->CreateTranslation(10.00005, 0, &b);
    m_factory->CreateTranslation(10.001, 0, &c);
    EXPECT_EQ(a->Compare(a), 0);
    EXPECT_EQ(a->Compare(b), 0);
    EXPECT_EQ(b->Compare(a), 0);
    EXPECT_NE(a->Compare(c), 0);
    EXPECT_EQ(TransformSign(a->Compare(c)), -TransformSign(c->Compare(a)));
    // Beyond the tolerance the order is the matrices' bytes.
    YOSMATRIX ma;
    YOSMATRIX mc;
    a->GetMatrix(ma);
    c->GetMatrix(mc);
    // Byte order need not follow numeric order for floating-point values, so the sign is checked
    // against memcmp and not against which DX is larger.
    EXPECT_EQ(TransformSign(a->Compare(c)), TransformSign(std::memcmp(&ma, &mc, sizeof(YOSMATRIX))));

    // The tolerance makes the order non-transitive: never a map key.
    YOSTransform* d = nullptr;
    // It lies 0.00006 from the second transform, within the tolerance, but 0.00011 from the first,
    // beyond it. So the first equals the second and the second equals this one, yet the first and
    // this one differ.
    m_factory->CreateTranslation(10.00011, 0, &d);
    EXPECT_EQ(b->Compare(d), 0);
    EXPECT_NE(a->Compare(d), 0);

    // Another kind orders by type id.
    YOSString* s = new YOSStringImpl(L"x");
    EXPECT_EQ(TransformSign(a->Compare(s)), TransformSign(YOSCompareIds(IID_YOSTransform, IID_YOSString)));
    EXPECT_EQ(TransformSign(s->Compare(a)), -TransformSign(a->Compare(s)));

    // The clone is a separate object with the same matrix.
    YOSObject* copy = nullptr;
    ASSERT_TRUE(a->Clone(&copy));
    EXPECT_NE(copy, static_cast<YOSObject*>(a));
    EXPECT_EQ(copy->Compare(a), 0);
    // The cast holds because the clone of a transform is itself a transform. Moving the copy must
    // leave the source's DX at 10, which shows that they share no matrix.
    static_cast<YOSTransform*>(copy)->Translate(1, 0);
    EXPECT_NE(copy->Compare(a), 0);
    EXPECT_EQ(a->GetDX(), 10);

    // Assign copies the matrix.
    d->Assign(c);
    EXPECT_EQ(d->Compare(c), 0);

    // A final count of zero for each object shows that comparing, cloning and assigning left no
    // extra reference behind.
    for (YOSInterface* o : std::initializer_list<YOSInterface*>{a, b, c, d, s, copy})
        EXPECT_EQ(o->Release(), 0);
}

TEST_F(GeometryTransformTest, CompositionCreator)
{
    YOSTransform* translation = nullptr;
    YOSTransform* scaling = nullptr;
    m_factory->CreateTranslation(10, 0, &translation);
    m_factory->CreateScaling(2, 2, &scaling);

    YOSTransform* both = nullptr;
    ASSERT_TRUE(m_factory->CreateComposition(translation, scaling, &both));
    // The first argument is applied first: (0 + 10) * 2 = 20. With the arguments exchanged it is 0
    // * 2 + 10 = 10.
    ExpectPoint(Map(both, 0, 0), 20, 0);
    both->Release();
    ASSERT_TRUE(m_factory->CreateComposition(scaling, translation, &both));
    ExpectPoint(Map(both, 0, 0), 10, 0);
    both->Release();
    // The arguments are left as they were.
    ExpectMatrix(translation, YOSMATRIX{1, 0, 10, 0, 1, 0});

    // Without a first transform nothing is made; without a second, a copy.
    both = reinterpret_cast<YOSTransform*>(1);
    EXPECT_FALSE(m_factory->CreateComposition(nullptr, scaling, &both));
    EXPECT_EQ(both, nullptr);
    ASSERT_TRUE(m_factory->CreateComposition(translation, nullptr, &both));
    // Equal by Compare but different by address: the result is a new object that the caller must
    // release separately.
    EXPECT_EQ(both->Compare(translation), 0);
    EXPECT_NE(both, translation);
    both->Release();

    // Null arguments of the operations taking another transform do nothing.
    translation->Append(nullptr);
    translation->Assign(nullptr);
    translation->SetInverse(nullptr);
    translation->TransformShape(nullptr);
    translation->InverseTransformShape(nullptr);
    ExpectMatrix(translation, YOSMATRIX{1, 0, 10, 0, 1, 0});

    translation->Release();
    scaling->Release();
}

// Needs no factory, so it stands outside the fixture and makes its transform directly. Null sorts
// before any object and equals itself, which gives -1, 1 and 0 without calling a method on a null
// pointer.
TEST(GeometryCompareObjects, NullSafe)
{
    YOSTransform* t = new YOSTransformImpl();
    EXPECT_EQ(YOSCompareObjects(nullptr, nullptr), 0);
    EXPECT_EQ(YOSCompareObjects(nullptr, t), -1);
    EXPECT_EQ(YOSCompareObjects(t, nullptr), 1);
    EXPECT_EQ(YOSCompareObjects(t, t), 0);
    EXPECT_EQ(t->Release(), 0);
}
