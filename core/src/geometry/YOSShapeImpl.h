// The core's shapes: rectangle, ellipse, polygon and complex (union) shapes.
// Plain counts and an unlocked bounds cache: one thread at a time.
#pragma once

#include <vector>

#include "YDKGeometry.h"
#include "YOSTransformImpl.h"
#include "YOSValueObjects.h"

// Left and right, then top and bottom, swapped when out of order; equal and
// NaN pairs stay.
inline YOSRECT YOSNormalizeRect(const YOSRECT& rect)
{
    return YDKNormalizeRect(rect);
}

// What every shape kind shares: the transform, the bounds cache and the
// point test that goes through both.
class YOSShapeCoreImpl
{
public:
    virtual ~YOSShapeCoreImpl();
    // The test on the untransformed shape.
    virtual YOSBOOL ContainsLocalPoint(float x, float y) = 0;
    // The bounds of the untransformed shape.
    virtual void GetLocalBounds(YOSRECT& out) = 0;

protected:
    // Keeps a copy of `transform` (even the identity), as the creators do.
    explicit YOSShapeCoreImpl(YOSTransform* transform);

    const YOSRECT& _Bounds();
    YOSBOOL _ContainsPoint(float x, float y);
    void _SetTransform(YOSTransform* transform);
    YOSBOOL _GetTransform(YOSTransform** out);
    // Null-safe comparison of this shape's transform with `other`'s.
    int32_t _CompareTransforms(YOSShape* other);
    void _InvalidateBounds() { m_bBoundsValid = false; }
    YOSTransform* _Transform() const { return m_pTransform; }

private:
    YOSRECT m_bounds{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_bBoundsValid = false;
    YOSTransform* m_pTransform = nullptr;
};

// The shape operations common to every kind; `Kind` is the kind interface.
template <class Kind, uint32_t ShapeType> class YOSShapeImplBase : public Kind, public YOSShapeCoreImpl
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<Kind, YOSShape, YOSObject>(this, id, out);
    }
    const YOSIID* GetTypeId() override { return &YOSIdOf<Kind>(); }
    int32_t Compare(YOSObject* other) override
    {
        int32_t result;
        if (YOSComparePrologue(this, other, result))
            return result;
        // Equal type ids: the other object is a Kind.
        Kind* theirs = static_cast<Kind*>(other);
        result = _CompareTransforms(theirs);
        return result != 0 ? result : _CompareKind(theirs);
    }
    uint32_t GetShapeType() override { return ShapeType; }
    YOSBOOL ContainsPoint(float x, float y) override { return _ContainsPoint(x, y); }
    YOSBOOL ContainsRect(YOSRECT rect) override
    {
        return (_ContainsPoint(rect.right, rect.bottom) && _ContainsPoint(rect.left, rect.top) &&
                _ContainsPoint(rect.right, rect.top) && _ContainsPoint(rect.left, rect.bottom))
                   ? 1
                   : 0;
    }
    YOSRECT GetBounds() override { return _Bounds(); }
    void SetTransform(YOSTransform* transform) override { _SetTransform(transform); }
    YOSBOOL GetTransform(YOSTransform** out) override { return _GetTransform(out); }

protected:
    explicit YOSShapeImplBase(YOSTransform* transform) : YOSShapeCoreImpl(transform) {}
    // The kind's own comparison, after the transforms compared equal.
    virtual int32_t _CompareKind(Kind* other) = 0;
};

// Rectangle and ellipse keep one normalised rectangle.
template <class Kind, uint32_t ShapeType> class YOSBoxShapeImplBase : public YOSShapeImplBase<Kind, ShapeType>
{
public:
    void SetRect(float left, float top, float right, float bottom) override
    {
        m_rect = YOSNormalizeRect(YOSRECT{left, top, right, bottom});
        this->_InvalidateBounds();
    }
    YOSRECT GetRect() override { return m_rect; }
    void GetLocalBounds(YOSRECT& out) override { out = m_rect; }

protected:
    YOSBoxShapeImplBase(const YOSRECT& rect, YOSTransform* transform)
        : YOSShapeImplBase<Kind, ShapeType>(transform), m_rect(YOSNormalizeRect(rect))
    {
    }
    int32_t _CompareKind(Kind* other) override;

    YOSRECT m_rect;
};

class YOSRectShapeImpl final : public YOSBoxShapeImplBase<YOSRectShape, YOS_SHAPE_RECTANGLE>
{
public:
    YOSRectShapeImpl(const YOSRECT& rect, YOSTransform* transform) : YOSBoxShapeImplBase(rect, transform) {}
    YOSBOOL Clone(YOSObject** out) override;
    YOSBOOL ContainsLocalPoint(float x, float y) override;
};

class YOSEllipticShapeImpl final : public YOSBoxShapeImplBase<YOSEllipticShape, YOS_SHAPE_ELLIPSE>
{
public:
    YOSEllipticShapeImpl(const YOSRECT& rect, YOSTransform* transform) : YOSBoxShapeImplBase(rect, transform) {}
    YOSBOOL Clone(YOSObject** out) override;
    YOSBOOL ContainsLocalPoint(float x, float y) override;
};

class YOSPolygonShapeImpl final : public YOSShapeImplBase<YOSPolygonShape, YOS_SHAPE_POLYGON>
{
public:
    YOSPolygonShapeImpl(const YOSPOINT* points, uint32_t count, YOSTransform* transform);
    YOSBOOL Clone(YOSObject** out) override;
    void SetPoints(const YOSPOINT* points, uint32_t count) override;
    uint32_t GetPoints(YOSPOINT* buffer, uint32_t end, uint32_t first) override;
    YOSBOOL ContainsLocalPoint(float x, float y) override;
    void GetLocalBounds(YOSRECT& out) override;

private:
    int32_t _CompareKind(YOSPolygonShape* other) override;

    std::vector<YOSPOINT> m_points;
};

class YOSComplexShapeImpl final : public YOSShapeImplBase<YOSComplexShape, YOS_SHAPE_COMPLEX>
{
public:
    YOSComplexShapeImpl(YOSArray* shapes, YOSTransform* transform);
    ~YOSComplexShapeImpl() override;
    YOSBOOL Clone(YOSObject** out) override;
    void SetShapes(YOSArray* shapes) override;
    YOSBOOL GetShapes(YOSArray** out) override;
    YOSBOOL ContainsLocalPoint(float x, float y) override;
    void GetLocalBounds(YOSRECT& out) override;

private:
    int32_t _CompareKind(YOSComplexShape* other) override;

    // Each element is a YOSShape the array owns.
    YOSArrayImpl* m_pMembers;
};
