/*
 * Keeps an affine map as six doubles and applies it to points and shapes. A point becomes x' =
 * M11*x + M21*y + DX and y' = M12*x + M22*y + DY, and the brace initialisers list the values in
 * that order. The setters replace the matrix, while Translate, Scale, Shear, Rotate and the Append
 * methods add a step that takes effect after the existing ones. Points are taken back by solving
 * these equations directly, shapes by appending an inverted copy.
 */
#include "YOSTransformImpl.h"

#include <cmath>
#include <cstring>

#include "YOSValueObjects.h"

namespace
{
// Cosine and sine of an angle in degrees, converted to radians as stored
// files and peers expect it.
struct YOSTransformTurn
{
    explicit YOSTransformTurn(double angle)
    {
        // 90 degrees gives pi/2, whose computed cosine is tiny but not exactly 0. A full turn
        // therefore need not pass IsIdentity, though Compare finds it equal to the identity.
        const double r = angle / 360.0 * 6.283185307179586;
        c = std::cos(r);
        s = std::sin(r);
    }
    double c;
    double s;
};

// Determinants smaller than this make Invert give up and reset.
constexpr double kYOSTransformSingular = 0.0005;
} // namespace

YOSBOOL YOSTransformImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSTransform, YOSObject>(this, id, out);
}

YOSBOOL YOSTransformImpl::Clone(YOSObject** out)
{
    *out = new YOSTransformImpl(m_matrix);
    return 1;
}

int32_t YOSTransformImpl::Compare(YOSObject* other)
{
    int32_t result;
    if (YOSComparePrologue(this, other, result))
        return result;
    // Equal type ids: the other object is a YOSTransform.
    YOSMATRIX theirs;
    static_cast<YOSTransform*>(other)->GetMatrix(theirs);
    const double mine[6] = {m_matrix.M11, m_matrix.M21, m_matrix.DX, m_matrix.M12, m_matrix.M22, m_matrix.DY};
    const double others[6] = {theirs.M11, theirs.M21, theirs.DX, theirs.M12, theirs.M22, theirs.DY};
    bool close = true;
    for (int i = 0; i < 6 && close; ++i)
        close = std::fabs(mine[i] - others[i]) < YOS_GEOMETRY_COMPARE_TOLERANCE;
    if (close)
        return 0;
    return std::memcmp(&m_matrix, &theirs, sizeof(YOSMATRIX));
}

void YOSTransformImpl::SetTranslation(double dx, double dy)
{
    m_matrix = YOSMATRIX{1.0, 0.0, dx, 0.0, 1.0, dy};
}

void YOSTransformImpl::SetScale(double sx, double sy)
{
    m_matrix = YOSMATRIX{sx, 0.0, 0.0, 0.0, sy, 0.0};
}

void YOSTransformImpl::SetShear(double shx, double shy)
{
    m_matrix = YOSMATRIX{1.0, shx, 0.0, shy, 1.0, 0.0};
}

void YOSTransformImpl::SetRotation(double angle)
{
    const YOSTransformTurn turn(angle);
    const double c = turn.c;
    const double s = turn.s;
    m_matrix = YOSMATRIX{c, -s, 0.0, s, c, 0.0};
}

void YOSTransformImpl::SetRotationAt(double angle, double px, double py)
{
    const YOSTransformTurn turn(angle);
    const double c = turn.c;
    const double s = turn.s;
    // The offsets keep the pivot in place. For 90 degrees about (10,0), cosine 0 and sine 1 give
    // DX = 10 and DY = -10, and (10,0) maps to (0 + 10, 10 - 10), itself.
    m_matrix = YOSMATRIX{c, -s, px - c * px + s * py, s, c, py - s * px - c * py};
}

void YOSTransformImpl::Invert()
{
    const YOSMATRIX m = m_matrix;
    const double det = m.M11 * m.M22 - m.M21 * m.M12;
    // A uniform scale of 0.02 has determinant 0.0004 and so ends as the identity instead of its
    // inverse; the caller gets no sign of this.
    if (std::fabs(det) < kYOSTransformSingular)
    {
        Reset();
        return;
    }
    m_matrix.M11 = m.M22 / det;
    m_matrix.M21 = -m.M21 / det;
    // The offset must be undone in the inverted axes: scale 2 with DX 10 has determinant 4 and
    // gives M11 = 0.5, DX = -20/4 = -5, so 12 goes back to 1.
    m_matrix.DX = (m.M21 * m.DY - m.M22 * m.DX) / det;
    m_matrix.M12 = -m.M12 / det;
    m_matrix.M22 = m.M11 / det;
    m_matrix.DY = (m.M12 * m.DX - m.M11 * m.DY) / det;
}

void YOSTransformImpl::SetInverse(YOSTransform* other)
{
    if (other == nullptr)
        return;
    Assign(other);
    Invert();
}

void YOSTransformImpl::Assign(YOSTransform* other)
{
    if (other == nullptr)
        return;
    YOSMATRIX m;
    other->GetMatrix(m);
    SetMatrix(m);
}

void YOSTransformImpl::Reset()
{
    m_matrix = YOSMATRIX{1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
}

void YOSTransformImpl::Translate(double dx, double dy)
{
    m_matrix.DX += dx;
    m_matrix.DY += dy;
}

void YOSTransformImpl::Scale(double sx, double sy)
{
    // The offsets are scaled too, because the new step acts on points that have already been
    // moved.
    m_matrix.M11 *= sx;
    m_matrix.M21 *= sx;
    m_matrix.DX *= sx;
    m_matrix.M12 *= sy;
    m_matrix.M22 *= sy;
    m_matrix.DY *= sy;
}

void YOSTransformImpl::Shear(double shx, double shy)
{
    AppendMatrix(YOSMATRIX{1.0, shx, 0.0, shy, 1.0, 0.0});
}

void YOSTransformImpl::Rotate(double angle)
{
    const YOSTransformTurn turn(angle);
    const double c = turn.c;
    const double s = turn.s;
    AppendMatrix(YOSMATRIX{c, -s, 0.0, s, c, 0.0});
}

void YOSTransformImpl::RotateAt(double angle, double px, double py)
{
    const YOSTransformTurn turn(angle);
    const double c = turn.c;
    const double s = turn.s;
    // Rotate also turns the existing offset; the pivot terms are added afterwards, giving the same
    // result as appending the SetRotationAt matrix.
    Rotate(angle);
    m_matrix.DX += px - c * px + s * py;
    m_matrix.DY += py - s * px - c * py;
}

void YOSTransformImpl::Append(YOSTransform* other)
{
    if (other == nullptr)
        return;
    YOSMATRIX r;
    other->GetMatrix(r);
    AppendMatrix(r);
}

void YOSTransformImpl::AppendMatrix(const YOSMATRIX& r)
{
    // Works from a copy because later lines need values that earlier ones overwrite.
    const YOSMATRIX m = m_matrix;
    m_matrix.M11 = r.M11 * m.M11 + r.M21 * m.M12;
    m_matrix.M21 = r.M11 * m.M21 + r.M21 * m.M22;
    m_matrix.DX = r.M11 * m.DX + r.M21 * m.DY + r.DX;
    m_matrix.M12 = r.M12 * m.M11 + r.M22 * m.M12;
    m_matrix.M22 = r.M12 * m.M21 + r.M22 * m.M22;
    m_matrix.DY = r.M12 * m.DX + r.M22 * m.DY + r.DY;
}

void YOSTransformImpl::TransformPoint(YOSPOINT& point)
{
    // Both coordinates are read first, since the new y depends on the old x.
    const double x = point.x;
    const double y = point.y;
    point.x = static_cast<float>(m_matrix.M11 * x + m_matrix.M21 * y + m_matrix.DX);
    point.y = static_cast<float>(m_matrix.M12 * x + m_matrix.M22 * y + m_matrix.DY);
}

void YOSTransformImpl::TransformPoints(YOSPOINT* points, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        TransformPoint(points[i]);
}

void YOSTransformImpl::TransformShape(YOSShape* shape)
{
    if (shape == nullptr)
        return;
    YOSTransform* own = nullptr;
    if (shape->GetTransform(&own) && own != nullptr)
    {
        // The shape's own transform acts first and this one after it. GetTransform handed out a
        // copy, so the result must be set back and the copy released.
        own->Append(this);
        shape->SetTransform(own);
        own->Release();
        return;
    }
    shape->SetTransform(this);
}

void YOSTransformImpl::InverseTransformPoint(YOSPOINT& point)
{
    // Unlike Invert, this has no lower limit on the determinant: a scale of 0.02 is undone here,
    // while Invert resets it to the identity.
    const YOSMATRIX& m = m_matrix;
    const double det = m.M11 * m.M22 - m.M21 * m.M12;
    const double x = point.x - m.DX;
    const double y = point.y - m.DY;
    point.x = static_cast<float>((m.M22 * x - m.M21 * y) / det);
    point.y = static_cast<float>((m.M11 * y - m.M12 * x) / det);
}

void YOSTransformImpl::InverseTransformPoints(YOSPOINT* points, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        InverseTransformPoint(points[i]);
}

void YOSTransformImpl::InverseTransformShape(YOSShape* shape)
{
    if (shape == nullptr)
        return;
    // Inverts a temporary so that this transform stays unchanged. If Invert resets it, the
    // identity is appended and the shape keeps its place.
    YOSTransformImpl* inverse = new YOSTransformImpl(m_matrix);
    inverse->Invert();
    inverse->TransformShape(shape);
    inverse->Release();
}

YOSBOOL YOSTransformImpl::IsIdentity()
{
    const YOSMATRIX& m = m_matrix;
    // Exact, without the tolerance of Compare: an M11 of 1.00001 compares equal to the identity
    // yet is not one here.
    return (m.M11 == 1.0 && m.M21 == 0.0 && m.DX == 0.0 && m.M12 == 0.0 && m.M22 == 1.0 && m.DY == 0.0) ? 1 : 0;
}
