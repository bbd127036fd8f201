// Geometry records, hit-testable shapes, affine transforms and the geometry
// factory.
//
// Shapes and transforms are value objects: plain counts, no locks, one thread
// at a time (even ContainsPoint and GetBounds may fill a shape's bounds
// cache). The factory may be called from any thread.
//
// Compare of shapes and transforms treats coordinates closer than 0.0001 as
// equal. That tolerance makes the order NOT transitive (a ~ b and b ~ c does
// not give a ~ c), so a shape or transform must never be the key of a
// YOSMap, an element of a YOSSet or the key of any other ordered container.
// Use Compare only to ask "the same within tolerance?".
#pragma once

#include "YOSObject.h"

struct YOSPOINT
{
    float x;
    float y;
};

struct YOSSIZE
{
    float width;
    float height;
};

// Normalised means left <= right and top <= bottom.
struct YOSRECT
{
    float left;
    float top;
    float right;
    float bottom;
};

// x' = M11 x + M21 y + DX, y' = M12 x + M22 y + DY.
struct YOSMATRIX
{
    double M11;
    double M21;
    double DX;
    double M12;
    double M22;
    double DY;
};

class YOSArray;
class YOSTransform;

// Shape kinds answered by GetShapeType.
enum : uint32_t
{
    YOS_SHAPE_RECTANGLE = 0,
    YOS_SHAPE_ELLIPSE = 1,
    YOS_SHAPE_POLYGON = 2,
    YOS_SHAPE_COMPLEX = 3
};

// A shape holds its own copies of its rectangle, points, members and
// transform; nothing it holds is shared with the caller.
class YOSShape : public YOSObject
{
public:
    virtual uint32_t GetShapeType() = 0;
    // Edges count as inside. The point is tested against the bounds first,
    // then mapped back through the transform and tested on the local shape.
    virtual YOSBOOL ContainsPoint(float x, float y) = 0;
    // True when every corner of the rectangle is inside: exact for convex
    // shapes (rectangles, ellipses, convex polygons, under any transform).
    virtual YOSBOOL ContainsRect(YOSRECT rect) = 0;
    // Axis-aligned, normalised bounds after the transform.
    virtual YOSRECT GetBounds() = 0;
    // Keeps a copy of a non-identity transform; null or the identity removes it.
    virtual void SetTransform(YOSTransform* transform) = 0;
    // A copy of the transform; null and 0 when the shape has none.
    virtual YOSBOOL GetTransform(YOSTransform** out) = 0;
};

class YOSRectShape : public YOSShape
{
public:
    virtual void SetRect(float left, float top, float right, float bottom) = 0;
    virtual YOSRECT GetRect() = 0;
};

// The ellipse inscribed in its rectangle; zero width or height contains nothing.
class YOSEllipticShape : public YOSShape
{
public:
    virtual void SetRect(float left, float top, float right, float bottom) = 0;
    virtual YOSRECT GetRect() = 0;
};

// Even-odd filled polygon.
class YOSPolygonShape : public YOSShape
{
public:
    virtual void SetPoints(const YOSPOINT* points, uint32_t count) = 0;
    // With a null buffer answers the count. Otherwise copies the points with
    // indexes first up to min(end, count), exclusive, to the buffer's start
    // and answers how many it copied.
    virtual uint32_t GetPoints(YOSPOINT* buffer, uint32_t end, uint32_t first) = 0;
};

// The union of member shapes, each with its own transform.
class YOSComplexShape : public YOSShape
{
public:
    // Members become copies of the array's shapes; other elements are skipped.
    virtual void SetShapes(YOSArray* shapes) = 0;
    // A new array with copies of the members, in order.
    virtual YOSBOOL GetShapes(YOSArray** out) = 0;
};

// A 2x3 affine matrix. Angles are degrees; a positive angle turns the x axis
// toward the y axis (clockwise on screen). Setters replace the matrix;
// Translate ... AppendMatrix apply a further transform after the present one.
class YOSTransform : public YOSObject
{
public:
    virtual void SetTranslation(double dx, double dy) = 0;
    virtual void SetScale(double sx, double sy) = 0;
    virtual void SetShear(double shx, double shy) = 0;
    virtual void SetRotation(double angle) = 0;
    virtual void SetRotationAt(double angle, double px, double py) = 0;
    virtual void SetMatrix(const YOSMATRIX& matrix) = 0;
    // A matrix whose determinant is below 0.0005 in size becomes the identity.
    virtual void Invert() = 0;
    virtual void SetInverse(YOSTransform* other) = 0;
    virtual void Assign(YOSTransform* other) = 0;
    virtual void Reset() = 0;
    virtual void Translate(double dx, double dy) = 0;
    virtual void Scale(double sx, double sy) = 0;
    virtual void Shear(double shx, double shy) = 0;
    virtual void Rotate(double angle) = 0;
    virtual void RotateAt(double angle, double px, double py) = 0;
    virtual void Append(YOSTransform* other) = 0;
    virtual void AppendMatrix(const YOSMATRIX& matrix) = 0;
    virtual void GetMatrix(YOSMATRIX& out) = 0;
    virtual double GetDX() = 0;
    virtual double GetDY() = 0;
    virtual double GetM11() = 0;
    virtual double GetM22() = 0;
    virtual double GetM21() = 0;
    virtual double GetM12() = 0;
    virtual void TransformPoint(YOSPOINT& point) = 0;
    virtual void TransformPoints(YOSPOINT* points, uint32_t count) = 0;
    // Places the shape through this transform after its own.
    virtual void TransformShape(YOSShape* shape) = 0;
    // Divides by the determinant whatever its size: a singular matrix gives
    // coordinates that are not finite.
    virtual void InverseTransformPoint(YOSPOINT& point) = 0;
    virtual void InverseTransformPoints(YOSPOINT* points, uint32_t count) = 0;
    virtual void InverseTransformShape(YOSShape* shape) = 0;
    // Exact comparison with the identity matrix.
    virtual YOSBOOL IsIdentity() = 0;
};

// Core service: makes shapes and transforms. Each creator hands out a new
// object (count 1). A transform given to a shape creator is copied, even the
// identity; the creator keeps no reference to its arguments.
class YOSGeometryFactory : public YOSInterface
{
public:
    virtual YOSBOOL CreateRectShape(float left, float top, float right, float bottom, YOSTransform* transform,
                                    YOSRectShape** out) = 0;
    virtual YOSBOOL CreateEllipticShape(float left, float top, float right, float bottom, YOSTransform* transform,
                                        YOSEllipticShape** out) = 0;
    virtual YOSBOOL CreatePolygonShape(const YOSPOINT* points, uint32_t count, YOSTransform* transform,
                                       YOSPolygonShape** out) = 0;
    virtual YOSBOOL CreateComplexShape(YOSArray* shapes, YOSTransform* transform, YOSComplexShape** out) = 0;
    virtual YOSBOOL CreateTranslation(double dx, double dy, YOSTransform** out) = 0;
    virtual YOSBOOL CreateScaling(double sx, double sy, YOSTransform** out) = 0;
    virtual YOSBOOL CreateShearing(double shx, double shy, YOSTransform** out) = 0;
    virtual YOSBOOL CreateRotation(double angle, YOSTransform** out) = 0;
    virtual YOSBOOL CreateRotationAt(double angle, double px, double py, YOSTransform** out) = 0;
    virtual YOSBOOL CreateFromMatrix(const YOSMATRIX& matrix, YOSTransform** out) = 0;
    // Fails (null) without a transform to invert.
    virtual YOSBOOL CreateInverse(YOSTransform* transform, YOSTransform** out) = 0;
    // Maps through first, then second. Fails (null) without a first transform.
    virtual YOSBOOL CreateComposition(YOSTransform* first, YOSTransform* second, YOSTransform** out) = 0;
    // The identity.
    virtual YOSBOOL CreateTransform(YOSTransform** out) = 0;
};
