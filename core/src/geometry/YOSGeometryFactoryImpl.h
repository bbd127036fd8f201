/*
 * Declares the factory whose creators take plain values or existing objects and hand a new shape
 * or transform out through their last parameter. A null transform given to a shape creator means
 * an untransformed shape.
 */
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSGeometry.h"

// Makes shapes and transforms; stateless apart from its count, so any
// thread may call it.
class YOSGeometryFactoryImpl final : public YOSGeometryFactory
{
    // Atomic because threads may share the factory, whereas the shapes it makes keep plain counts
    // and belong to one thread at a time.
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateRectShape(float left, float top, float right, float bottom, YOSTransform* transform,
                            YOSRectShape** out) override;
    YOSBOOL CreateEllipticShape(float left, float top, float right, float bottom, YOSTransform* transform,
                                YOSEllipticShape** out) override;
    YOSBOOL CreatePolygonShape(const YOSPOINT* points, uint32_t count, YOSTransform* transform,
                               YOSPolygonShape** out) override;
    // Null elements and elements that are not shapes are left out; a null array gives a shape
    // without members.
    YOSBOOL CreateComplexShape(YOSArray* shapes, YOSTransform* transform, YOSComplexShape** out) override;
    YOSBOOL CreateTranslation(double dx, double dy, YOSTransform** out) override;
    YOSBOOL CreateScaling(double sx, double sy, YOSTransform** out) override;
    YOSBOOL CreateShearing(double shx, double shy, YOSTransform** out) override;
    YOSBOOL CreateRotation(double angle, YOSTransform** out) override;
    YOSBOOL CreateRotationAt(double angle, double px, double py, YOSTransform** out) override;
    YOSBOOL CreateFromMatrix(const YOSMATRIX& matrix, YOSTransform** out) override;
    YOSBOOL CreateInverse(YOSTransform* transform, YOSTransform** out) override;
    YOSBOOL CreateComposition(YOSTransform* first, YOSTransform* second, YOSTransform** out) override;
    YOSBOOL CreateTransform(YOSTransform** out) override;
};
