/*
 * Builds the core's shapes and transforms and hands each one out through an out pointer. The
 * transform creators, apart from CreateComposition, share one helper that makes a YOSTransformImpl
 * and lets a lambda set its matrix. Shape constructors copy the transform, points or member shapes
 * they are given, so later changes to the arguments do not reach the new shape. Among the
 * creators, only CreateInverse and CreateComposition can answer 0, and both then leave *out null.
 */
#include "YOSGeometryFactoryImpl.h"

#include "YOSShapeImpl.h"

namespace
{
// Hands a new transform out after `setUp` has shaped it.
template <class SetUp> YOSBOOL YOSGeometryHandOutTransform(YOSTransform** out, SetUp setUp)
{
    YOSTransformImpl* transform = new YOSTransformImpl();
    // The transform is the identity at this point, so a setUp that does nothing, as in
    // CreateTransform, hands out the identity.
    setUp(*transform);
    *out = transform;
    return 1;
}
} // namespace

YOSBOOL YOSGeometryFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSGeometryFactory>(this, id, out);
}

// The corners may come in either order: 10, 0, 0, 5 is kept as left 0, top 0, right 10, bottom 5.
YOSBOOL YOSGeometryFactoryImpl::CreateRectShape(float left, float top, float right, float bottom,
                                                YOSTransform* transform, YOSRectShape** out)
{
    *out = new YOSRectShapeImpl(YOSRECT{left, top, right, bottom}, transform);
    return 1;
}

YOSBOOL YOSGeometryFactoryImpl::CreateEllipticShape(float left, float top, float right, float bottom,
                                                    YOSTransform* transform, YOSEllipticShape** out)
{
    *out = new YOSEllipticShapeImpl(YOSRECT{left, top, right, bottom}, transform);
    return 1;
}

YOSBOOL YOSGeometryFactoryImpl::CreatePolygonShape(const YOSPOINT* points, uint32_t count, YOSTransform* transform,
                                                   YOSPolygonShape** out)
{
    *out = new YOSPolygonShapeImpl(points, count, transform);
    return 1;
}

YOSBOOL YOSGeometryFactoryImpl::CreateComplexShape(YOSArray* shapes, YOSTransform* transform, YOSComplexShape** out)
{
    *out = new YOSComplexShapeImpl(shapes, transform);
    return 1;
}

YOSBOOL YOSGeometryFactoryImpl::CreateTranslation(double dx, double dy, YOSTransform** out)
{
    return YOSGeometryHandOutTransform(out, [&](YOSTransformImpl& t) { t.SetTranslation(dx, dy); });
}

YOSBOOL YOSGeometryFactoryImpl::CreateScaling(double sx, double sy, YOSTransform** out)
{
    return YOSGeometryHandOutTransform(out, [&](YOSTransformImpl& t) { t.SetScale(sx, sy); });
}

YOSBOOL YOSGeometryFactoryImpl::CreateShearing(double shx, double shy, YOSTransform** out)
{
    return YOSGeometryHandOutTransform(out, [&](YOSTransformImpl& t) { t.SetShear(shx, shy); });
}

YOSBOOL YOSGeometryFactoryImpl::CreateRotation(double angle, YOSTransform** out)
{
    return YOSGeometryHandOutTransform(out, [&](YOSTransformImpl& t) { t.SetRotation(angle); });
}

YOSBOOL YOSGeometryFactoryImpl::CreateRotationAt(double angle, double px, double py, YOSTransform** out)
{
    return YOSGeometryHandOutTransform(out, [&](YOSTransformImpl& t) { t.SetRotationAt(angle, px, py); });
}

YOSBOOL YOSGeometryFactoryImpl::CreateFromMatrix(const YOSMATRIX& matrix, YOSTransform** out)
{
    return YOSGeometryHandOutTransform(out, [&](YOSTransformImpl& t) { t.SetMatrix(matrix); });
}

// Answers 1 even when the matrix has no usable inverse: scaling by 0 and 5 has determinant 0, and
// the result is then the identity.
YOSBOOL YOSGeometryFactoryImpl::CreateInverse(YOSTransform* transform, YOSTransform** out)
{
    *out = nullptr;
    if (transform == nullptr)
        return 0;
    return YOSGeometryHandOutTransform(out, [&](YOSTransformImpl& t) { t.SetInverse(transform); });
}

// Points go through first and then second, so the order matters: a translation by 10 followed by a
// scaling by 2 takes x = 1 to 22, the reverse takes it to 12. The work is done on a clone, which
// leaves both arguments unchanged.
YOSBOOL YOSGeometryFactoryImpl::CreateComposition(YOSTransform* first, YOSTransform* second, YOSTransform** out)
{
    *out = YOSCloneAs<YOSTransform>(first);
    if (*out == nullptr)
        return 0;
    (*out)->Append(second);
    return 1;
}

YOSBOOL YOSGeometryFactoryImpl::CreateTransform(YOSTransform** out)
{
    return YOSGeometryHandOutTransform(out, [](YOSTransformImpl&) {});
}
