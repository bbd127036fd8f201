// Drawing, hit testing, handles, text boxes and the views' registries of
// model objects; the object classes forward to these.
#pragma once

#include <cmath>

#include "YOMNode.h"

// Radians per degree: angles are kept in degrees, clockwise.
constexpr double kYOMRadiansPerDegree = 3.14159265358979323846 / 180.0;

// An affine map: x' = a x + c y + e, y' = b x + d y + f.
struct YOMAffine
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static YOMAffine Translation(double dx, double dy) { return YOMAffine{1, 0, 0, 1, dx, dy}; }
    // Degrees, clockwise on screen (y down), about the point.
    static YOMAffine RotationAt(double degrees, double px, double py);
    static YOMAffine Of(YOSTransform* transform);
    YOSMATRIX Matrix() const { return YOSMATRIX{a, c, e, b, d, f}; }
    // this after other: maps through other first.
    YOMAffine operator*(const YOMAffine& other) const;
    YOSPOINT Map(double x, double y) const { return YOSPOINT{float(a * x + c * y + e), float(b * x + d * y + f)}; }
    // The linear part only.
    YOSPOINT MapVector(double x, double y) const { return YOSPOINT{float(a * x + c * y), float(b * x + d * y)}; }
    double Determinant() const { return a * d - b * c; }
    bool Invertible() const { return std::isfinite(Determinant()) && std::fabs(Determinant()) >= 1e-9; }
    YOMAffine Inverse() const;
    bool operator==(const YOMAffine& o) const
    {
        return a == o.a && b == o.b && c == o.c && d == o.d && e == o.e && f == o.f;
    }
};

// The frame a node's corners are given in, mapped to page coordinates: the
// frames of the groups above it.
YOMAffine YOMParentFrame(YOMNode* node);
// Maps a group's child coordinates into the group's own (parent) frame.
YOMAffine YOMGroupFrame(YOMNode* group);
// Maps the node's unrotated box into its parent frame.
YOMAffine YOMObjectRotation(YOMNode* node);

YOSBOOL YOMDrawNode(YOMNode* node, YGSGraphics* graphics, uint32_t flags);
uint32_t YOMHitTestNode(YOMNode* node, float x, float y, uint32_t mode, YOSTransform* transform);
YOSBOOL YOMObjectAtPoint(YOMNode* node, float x, float y, uint32_t mode, YOSTransform* transform, bool selectedOnly,
                         YOMObject** out);
YOSBOOL YOMHandlePoints(YOMNode* node, YOSTransform* transform, YOSPOINT* points);

// Text boxes.
YOSBOOL YOMSetTextInBox(YOMNode* node, const wchar_t* rtf, float width, float height);
YOSBOOL YOMGetTextBoxSize(YOMNode* node, float* width, float* height);
YOSBOOL YOMGetTextSize(YOMNode* node, float* width, float* height);

// The views' registries.
uint32_t YOMRegisterDrawFlag(const YOSGUID* id);
uint32_t YOMRegisterHitKind(const YOSGUID* id);
