// The core's affine transform and the copy helpers geometry shares.
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSGeometry.h"

// Coordinates closer than this compare equal (shapes and transforms).
constexpr double YOS_GEOMETRY_COMPARE_TOLERANCE = 0.0001;

// A Clone of `object` asked for interface T; null when there is nothing to
// copy or the copy does not answer T.
template <class T> T* YOSCloneAs(YOSObject* object)
{
    // Lets callers pass an optional object straight through, such as a shape's missing transform.
    if (object == nullptr)
        return nullptr;
    YOSObject* copy = nullptr;
    if (!object->Clone(&copy) || copy == nullptr)
        return nullptr;
    T* result = nullptr;
    // Whatever a refused query left in the pointer is discarded, so callers need to test only for
    // null.
    if (!copy->QueryInterface(YOSIdOf<T>(), reinterpret_cast<void**>(&result)))
        result = nullptr;
    // Drops the reference from Clone. On success the one from QueryInterface keeps the copy alive
    // and passes to the caller, who must release it; after a refused query this lets the copy go.
    copy->Release();
    return result;
}

class YOSTransformImpl final : public YOSTransform
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    // The matrix has no initialiser of its own, so Reset supplies the identity that the factory's
    // creators start from.
    YOSTransformImpl() { Reset(); }
    explicit YOSTransformImpl(const YOSMATRIX& matrix) : m_matrix(matrix) {}

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    // Names the interface, not this class, so Compare may read the other object only through
    // YOSTransform's methods.
    const YOSIID* GetTypeId() override { return &IID_YOSTransform; }

    void SetTranslation(double dx, double dy) override;
    void SetScale(double sx, double sy) override;
    void SetShear(double shx, double shy) override;
    void SetRotation(double angle) override;
    void SetRotationAt(double angle, double px, double py) override;
    // Takes any matrix as it is, including one without an inverse; the determinant is looked at
    // only when inverting.
    void SetMatrix(const YOSMATRIX& matrix) override { m_matrix = matrix; }
    void Invert() override;
    void SetInverse(YOSTransform* other) override;
    void Assign(YOSTransform* other) override;
    void Reset() override;
    void Translate(double dx, double dy) override;
    void Scale(double sx, double sy) override;
    void Shear(double shx, double shy) override;
    void Rotate(double angle) override;
    void RotateAt(double angle, double px, double py) override;
    void Append(YOSTransform* other) override;
    void AppendMatrix(const YOSMATRIX& matrix) override;
    void GetMatrix(YOSMATRIX& out) override { out = m_matrix; }
    double GetDX() override { return m_matrix.DX; }
    double GetDY() override { return m_matrix.DY; }
    double GetM11() override { return m_matrix.M11; }
    double GetM22() override { return m_matrix.M22; }
    double GetM21() override { return m_matrix.M21; }
    double GetM12() override { return m_matrix.M12; }
    void TransformPoint(YOSPOINT& point) override;
    void TransformPoints(YOSPOINT* points, uint32_t count) override;
    void TransformShape(YOSShape* shape) override;
    void InverseTransformPoint(YOSPOINT& point) override;
    void InverseTransformPoints(YOSPOINT* points, uint32_t count) override;
    void InverseTransformShape(YOSShape* shape) override;
    YOSBOOL IsIdentity() override;

private:
    // Brace initialisers depend on the member order M11, M21, DX, M12, M22, DY: a translation by 3
    // and 4 is {1, 0, 3, 0, 1, 4}. Compare also falls back on the raw bytes of this structure.
    YOSMATRIX m_matrix;
};
