// What an element keeps of its "transform" attribute. The fields say what
// this format writes (a rotation about a centre) and reads back (the first
// "rotate" and "translate"); the matrix holds the whole transform list that
// files from other whiteboards carry (matrix, translate, scale, rotate,
// skewX, skewY).
#pragma once

#include "YOSGeometry.h"
#include "YOSIWBObject.h"

class YOSSVGTransform : public YOSIWBObject
{
public:
    YOSSVGTransform();
    // A rotation by the angle (degrees) about 0, 0.
    explicit YOSSVGTransform(float angle);

    const YOSIID* GetTypeId() override { return &IID_YOSSVGTransform; }

    // False, and nothing changed, when the text holds no transform form
    // "name(...)". Otherwise the matrix becomes the product of every form
    // that reads, and the fields take the first "rotate(...)" as
    // "%f,%f,%f" (angle, centre; with only the angle the centre is 0, with
    // two values or none all three are 0) and the first "translate(...)" as
    // "%f,%f" (both 0 unless both read).
    bool Parse(const wchar_t* text);

    float GetAngle() const { return m_angle; }
    int32_t GetKind() const { return m_kind; }
    float GetTranslateX() const { return m_translateX; }
    float GetTranslateY() const { return m_translateY; }
    float GetCentreX() const { return m_centreX; }
    float GetCentreY() const { return m_centreY; }
    // The transform list read by the last successful Parse; the identity
    // before one (HasMatrix false).
    const YOSMATRIX& GetMatrix() const { return m_matrix; }
    bool HasMatrix() const { return m_hasMatrix; }

private:
    int32_t m_kind = 0;
    float m_translateX = 0.0f;
    float m_translateY = 0.0f;
    float m_angle = 0.0f;
    float m_centreX = 0.0f;
    float m_centreY = 0.0f;
    YOSMATRIX m_matrix;
    bool m_hasMatrix = false;
};
