/*
 * Turns the text of a transform list into one matrix and, beside it, into the plain angle, centre
 * and translation fields. Parse scans for a form name followed by a parenthesis, ReadArguments
 * collects its numbers, FormMatrix makes its matrix and Multiply adds that to the running product.
 * The first rotate and the first translate are read a second time by the stricter ReadPattern, so
 * the fields and the matrix can hold different values for the same text.
 */
#include "YOSSVGTransform.h"

#include <cmath>
#include <cstring>
#include <cwchar>

#include "YOSIWBText.h"

namespace
{
const YOSMATRIX kIdentity = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};

// a after b: a point goes through b first.
YOSMATRIX Multiply(const YOSMATRIX& a, const YOSMATRIX& b)
{
    // For translate(10,0) times scale(2), M11 is 2 and DX is 10, so x = 3 lands at 16: scaled
    // first, then moved.
    YOSMATRIX m;
    m.M11 = a.M11 * b.M11 + a.M21 * b.M12;
    m.M21 = a.M11 * b.M21 + a.M21 * b.M22;
    m.DX = a.M11 * b.DX + a.M21 * b.DY + a.DX;
    m.M12 = a.M12 * b.M11 + a.M22 * b.M12;
    m.M22 = a.M12 * b.M21 + a.M22 * b.M22;
    m.DY = a.M12 * b.DX + a.M22 * b.DY + a.DY;
    return m;
}

YOSMATRIX Translation(double x, double y)
{
    YOSMATRIX m = kIdentity;
    m.DX = x;
    m.DY = y;
    return m;
}

double Radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

// The order must match kForms, because Parse casts the table index to this type. kNoForm serves
// both as the number of forms and as "none found".
enum Form
{
    kMatrix,
    kTranslate,
    kScale,
    kRotate,
    kSkewX,
    kSkewY,
    kNoForm
};

const struct
{
    const wchar_t* name;
    size_t length;
} kForms[] = {{L"matrix", 6}, {L"translate", 9}, {L"scale", 5}, {L"rotate", 6}, {L"skewX", 5}, {L"skewY", 5}};

// The numbers of an SVG argument list, separated by white space and at most
// one comma; false when anything else stands between the parentheses.
bool ReadArguments(const wchar_t* p, const wchar_t* end, double* values, int capacity, int* count)
{
    *count = 0;
    // Remembers a comma still waiting for its number, so "1,2," is refused while an empty list
    // reads as zero values and is left for FormMatrix to refuse.
    bool comma = false;
    while (true)
    {
        while (p < end && YOSIWBIsSpace(*p))
            ++p;
        if (p >= end)
            return !comma;
        float value = 0;
        // The capacity is tested before a value is stored, so a seventh number ends the reading
        // instead of running past the caller's array.
        if (*count == capacity || !YOSIWBReadFloat(p, end, &value))
            return false;
        values[(*count)++] = value;
        while (p < end && YOSIWBIsSpace(*p))
            ++p;
        comma = p < end && *p == L',';
        if (comma)
            ++p;
    }
}

// The form as a matrix; false for a count of arguments the form does not
// take.
bool FormMatrix(Form form, const double* v, int count, YOSMATRIX* out)
{
    YOSMATRIX m = kIdentity;
    switch (form)
    {
    case kMatrix:
        if (count != 6)
            return false;
        // The six arguments come column by column but the braces are filled row by row: x' = v0*x
        // + v2*y + v4 and y' = v1*x + v3*y + v5.
        m = {v[0], v[2], v[4], v[1], v[3], v[5]};
        break;
    case kTranslate:
        if (count != 1 && count != 2)
            return false;
        m = Translation(v[0], count == 2 ? v[1] : 0.0);
        break;
    case kScale:
        if (count != 1 && count != 2)
            return false;
        m.M11 = v[0];
        // A single factor scales both axes.
        m.M22 = count == 2 ? v[1] : v[0];
        break;
    case kRotate: {
        if (count != 1 && count != 3)
            return false;
        const double c = std::cos(Radians(v[0]));
        const double s = std::sin(Radians(v[0]));
        m = {c, -s, 0.0, s, c, 0.0};
        // Moves the centre to the origin, turns, and moves back, so rotate(90,10,0) leaves the
        // point 10,0 where it is.
        if (count == 3)
            m = Multiply(Translation(v[1], v[2]), Multiply(m, Translation(-v[1], -v[2])));
        break;
    }
    // skewX(45) sets M21 to 1, so x' = x + y; skewY does the same for y through M12.
    case kSkewX:
    case kSkewY:
        if (count != 1)
            return false;
        (form == kSkewX ? m.M21 : m.M12) = std::tan(Radians(v[0]));
        break;
    default:
        return false;
    }
    *out = m;
    return true;
}

// "%f,%f,%f" from the start of the arguments: how many read.
int ReadPattern(const wchar_t* p, const wchar_t* end, float* values, int wanted)
{
    int count = 0;
    while (count < wanted)
    {
        if (count > 0)
        {
            // The comma must follow the number directly: "45 10 20" yields one value here,
            // although ReadArguments accepts all three.
            if (p >= end || *p != L',')
                break;
            ++p;
        }
        if (!YOSIWBReadFloat(p, end, &values[count]))
            break;
        ++count;
    }
    return count;
}
} // namespace

YOSSVGTransform::YOSSVGTransform() : m_matrix(kIdentity) {}

// The angle goes into the field alone; the matrix stays the identity and HasMatrix stays false
// until a Parse succeeds.
YOSSVGTransform::YOSSVGTransform(float angle) : m_kind(1), m_angle(angle), m_matrix(kIdentity) {}

bool YOSSVGTransform::Parse(const wchar_t* text)
{
    if (text == nullptr)
        return false;
    const size_t length = std::wcslen(text);
    const wchar_t* end = text + length;
    YOSMATRIX matrix = kIdentity;
    bool readAny = false;
    bool rotateRead = false;
    bool translateRead = false;
    const wchar_t* p = text;
    while (p < end)
    {
        Form form = kNoForm;
        const wchar_t* open = nullptr;
        for (int f = 0; f < kNoForm; ++f)
        {
            // The text left must be longer than the name, so that at least one character remains
            // for the parenthesis.
            if (static_cast<size_t>(end - p) > kForms[f].length &&
                std::wmemcmp(p, kForms[f].name, kForms[f].length) == 0)
            {
                const wchar_t* q = p + kForms[f].length;
                while (q < end && YOSIWBIsSpace(*q))
                    ++q;
                if (q < end && *q == L'(')
                {
                    form = static_cast<Form>(f);
                    open = q;
                }
                // No name in the table begins with another one, so the first match settles the
                // search even when no parenthesis follows.
                break;
            }
        }
        if (form == kNoForm)
        {
            // Separators and unknown words are passed one character at a time.
            ++p;
            continue;
        }
        const wchar_t* close = std::wmemchr(open, L')', static_cast<size_t>(end - open));
        if (close == nullptr)
            break; // no form after this one can be complete
        const wchar_t* arguments = open + 1;
        // Set before the arguments are checked: "rotate()" alone counts as a form, adds nothing to
        // the product and makes Parse succeed with the identity.
        readAny = true;

        double values[6];
        int count = 0;
        YOSMATRIX step;
        // Each step is multiplied on the right, so the form written last acts on a point first.
        if (ReadArguments(arguments, close, values, 6, &count) && FormMatrix(form, values, count, &step))
            matrix = Multiply(matrix, step);

        if (form == kRotate && !rotateRead)
        {
            rotateRead = true;
            float v[3] = {0, 0, 0};
            const int read = ReadPattern(arguments, close, v, 3);
            m_angle = read == 3 || read == 1 ? v[0] : 0.0f;
            m_centreX = read == 3 ? v[1] : 0.0f;
            m_centreY = read == 3 ? v[2] : 0.0f;
        }
        else if (form == kTranslate && !translateRead)
        {
            translateRead = true;
            float v[2] = {0, 0};
            const bool both = ReadPattern(arguments, close, v, 2) == 2;
            m_translateX = both ? v[0] : 0.0f;
            m_translateY = both ? v[1] : 0.0f;
        }
        p = close + 1;
    }
    if (readAny)
    {
        // The matrix is replaced as a whole, but the fields change only when their form occurs: a
        // later text without "rotate" keeps the earlier angle and centre.
        m_matrix = matrix;
        m_hasMatrix = true;
    }
    return readAny;
}
