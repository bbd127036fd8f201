/*
 * Splits an affine matrix into translation, sign, rotation and stretch, and derives the parts of
 * the inverse transform. The translation is read off the last column, PolarDecompose splits the 3
 * x 3 part into an orthogonal and a symmetric factor, and SpectralDecompose turns the symmetric
 * one into stretch factors along axes. AxisAdjustment then chooses, among equal descriptions of
 * that stretch, the one nearest the coordinate axes. Each step reads the result of the one before,
 * so their order is fixed. No state is kept between calls.
 */
#include "YGSAffine.h"

#include <cmath>
#include <utility>

namespace YGSAffineDetail
{
typedef YGSAffineMatrix Matrix;
typedef std::array<double, 3> Vector;

constexpr int X = 0;
constexpr int Y = 1;
constexpr int Z = 2;
constexpr int W = 3;
constexpr double kTolerance = 1.0e-6;
constexpr double kSqrtHalf = 0.7071067811865475244;
// The polar iteration converges quadratically; this only stops a matrix that
// is not finite from looping.
constexpr int kMaxPolarSteps = 100;
constexpr int kMaxSweeps = 20;

// The axis after i, round from z to x.
int Next3(int i)
{
    return i == Z ? X : i + 1;
}

Matrix Identity()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1.0;
    return m;
}

// The 3 x 3 part with the last row and column of the identity.
Matrix Padded(const Matrix& m)
{
    // Clearing the last row and column keeps the translation out of the factors, and FromMatrix
    // adds the 1 in the corner to the trace.
    Matrix result = m;
    for (int i = 0; i < 3; ++i)
        result[i][W] = result[W][i] = 0.0;
    result[W][W] = 1.0;
    return result;
}

Matrix Transposed3(const Matrix& m)
{
    Matrix result{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result[i][j] = m[j][i];
    return result;
}

Matrix Product3(const Matrix& a, const Matrix& b)
{
    Matrix result{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return result;
}

double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector Cross(const double* a, const double* b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Rows are cross products of the other two rows.
Matrix AdjointTransposed(const Matrix& m)
{
    // Equals the inverse transpose times the determinant, but needs no division, so it exists for
    // singular matrices too.
    Matrix result{};
    const Vector r0 = Cross(m[1].data(), m[2].data());
    const Vector r1 = Cross(m[2].data(), m[0].data());
    const Vector r2 = Cross(m[0].data(), m[1].data());
    for (int j = 0; j < 3; ++j)
    {
        result[0][j] = r0[j];
        result[1][j] = r1[j];
        result[2][j] = r2[j];
    }
    return result;
}

// Largest sum of magnitudes over the columns (one-norm) or the rows
// (infinity-norm) of the 3 x 3 part.
double Norm(const Matrix& m, bool rows)
{
    double largest = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        double sum = 0.0;
        for (int j = 0; j < 3; ++j)
            sum += std::fabs(rows ? m[i][j] : m[j][i]);
        if (sum > largest)
            largest = sum;
    }
    return largest;
}

double NormOne(const Matrix& m)
{
    return Norm(m, false);
}

double NormInf(const Matrix& m)
{
    return Norm(m, true);
}

// The column holding the entry of largest magnitude; -1 for a zero matrix.
int LargestColumn(const Matrix& m)
{
    double largest = 0.0;
    int column = -1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(m[i][j]) > largest)
            {
                largest = std::fabs(m[i][j]);
                column = j;
            }
    return column;
}

// The Householder vector that reflects v onto the z axis, scaled so that the
// reflection is I - u u^T.
Vector Reflector(const Vector& v)
{
    const double length = std::sqrt(Dot(v.data(), v.data()));
    // The length takes the sign of v[2], so the sum cannot cancel to almost nothing. For (0, 3, 4)
    // the length is 5, u lies along (0, 3, 9) and the reflection gives (0, 0, -5). v must not be
    // zero, as the scale divides by the squared length of u.
    Vector u{v[0], v[1], v[2] + (v[2] < 0.0 ? -length : length)};
    const double scale = std::sqrt(2.0 / Dot(u.data(), u.data()));
    for (double& c : u)
        c *= scale;
    return u;
}

void ReflectColumns(Matrix& m, const Vector& u)
{
    for (int i = 0; i < 3; ++i)
    {
        const double s = u[0] * m[0][i] + u[1] * m[1][i] + u[2] * m[2][i];
        for (int j = 0; j < 3; ++j)
            m[j][i] -= u[j] * s;
    }
}

void ReflectRows(Matrix& m, const Vector& u)
{
    for (int i = 0; i < 3; ++i)
    {
        const double s = Dot(u.data(), m[i].data());
        for (int j = 0; j < 3; ++j)
            m[i][j] -= u[j] * s;
    }
}

// The orthogonal factor of a matrix of rank 1 or 0.
Matrix RankOneCompletion(Matrix m)
{
    Matrix q = Identity();
    const int column = LargestColumn(m);
    if (column < 0)
        return q;
    // The first reflection turns the one column direction onto z, which empties the upper two
    // rows; the second does the same for the row left over. Only m[2][2] remains, and its sign is
    // what the orthogonal factor has to copy.
    const Vector v1 = Reflector({m[0][column], m[1][column], m[2][column]});
    ReflectColumns(m, v1);
    const Vector v2 = Reflector({m[2][0], m[2][1], m[2][2]});
    ReflectRows(m, v2);
    if (m[2][2] < 0.0)
        q[2][2] = -1.0;
    ReflectColumns(q, v1);
    ReflectRows(q, v2);
    return q;
}

// The orthogonal factor of a matrix of rank 2 or less, from its adjoint.
Matrix RankTwoCompletion(Matrix m, const Matrix& adjointTransposed)
{
    const int column = LargestColumn(adjointTransposed);
    if (column < 0)
        return RankOneCompletion(m);
    // A column of the adjoint is at right angles to the columns of m, so reflecting it onto z
    // empties the last row of m. The cross product of the other two rows then empties the last
    // column, leaving a 2 x 2 block.
    const Vector v1 =
        Reflector({adjointTransposed[0][column], adjointTransposed[1][column], adjointTransposed[2][column]});
    ReflectColumns(m, v1);
    const Vector v2 = Reflector(Cross(m[0].data(), m[1].data()));
    ReflectRows(m, v2);
    const double w = m[0][0], x = m[0][1], y = m[1][0], z = m[1][1];
    Matrix q = Identity();
    double c, s;
    // A block with positive determinant gets a rotation, any other a reflection. The block (2, 0;
    // 0, 3) gives c = 5, s = 0 and the identity; (2, 0; 0, -3) gives c = -5 and diag(1, -1).
    const bool proper = w * z > x * y;
    if (proper)
    {
        c = z + w;
        s = y - x;
    }
    else
    {
        c = z - w;
        s = y + x;
    }
    const double d = std::sqrt(c * c + s * s);
    // Rounding can leave the 2 x 2 block at zero: keep it the identity.
    if (d > 0.0)
    {
        c /= d;
        s /= d;
        if (proper)
        {
            q[0][0] = q[1][1] = c;
            q[1][0] = s;
            q[0][1] = -s;
        }
        else
        {
            q[1][1] = c;
            q[0][0] = -c;
            q[0][1] = q[1][0] = s;
        }
    }
    ReflectColumns(q, v1);
    ReflectRows(q, v2);
    return q;
}

// M = Q S with Q orthogonal and S symmetric positive semi-definite, by
// averaging the matrix with its inverse transpose; answers det(M).
double PolarDecompose(const Matrix& m, Matrix* q, Matrix* s)
{
    // Iterating on the transpose ends with the transpose of Q, which can multiply m directly to
    // give S.
    Matrix mk = Transposed3(m);
    double mOne = NormOne(mk);
    double mInf = NormInf(mk);
    double det = 0.0;
    for (int step = 0; step < kMaxPolarSteps; ++step)
    {
        const Matrix adjoint = AdjointTransposed(mk);
        det = Dot(mk[0].data(), adjoint[0].data());
        // A singular matrix has no inverse to average with, so the factor is completed from its
        // rank; a zero matrix yields the identity.
        if (det == 0.0)
        {
            mk = RankTwoCompletion(mk, adjoint);
            break;
        }
        // Brings the matrix and its inverse transpose to similar size, which saves steps. For 4
        // times the identity gamma is sqrt(sqrt(16 * 16 / (4 * 4)) / 64) = 0.25, g1 is 0.125 and
        // g2 is 0.03125, so a diagonal entry becomes 0.5 + 0.5 = 1 at once.
        const double gamma =
            std::sqrt(std::sqrt(NormOne(adjoint) * NormInf(adjoint) / (mOne * mInf)) / std::fabs(det));
        const double g1 = gamma * 0.5;
        // Here det keeps its sign, so a mirroring matrix tends to a reflection and det has the
        // same sign at each step. YGSDecomposeAffine uses only that sign.
        const double g2 = 0.5 / (gamma * det);
        Matrix next{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                next[i][j] = g1 * mk[i][j] + g2 * adjoint[i][j];
        Matrix difference{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                difference[i][j] = mk[i][j] - next[i][j];
        const double errorOne = NormOne(difference);
        mk = next;
        mOne = NormOne(mk);
        mInf = NormInf(mk);
        // Written as a negation so that a NaN error ends the loop too.
        if (!(errorOne > mOne * kTolerance))
            break;
    }
    *q = Padded(Transposed3(mk));
    Matrix symmetric = Padded(Product3(mk, m));
    // Evens out what tolerance and rounding leave, since SpectralDecompose reads just one entry of
    // each mirrored pair.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j)
            symmetric[i][j] = symmetric[j][i] = 0.5 * (symmetric[i][j] + symmetric[j][i]);
    *s = symmetric;
    return det;
}

// Eigenvalues (the result) and eigenvectors (the columns of u) of a
// symmetric matrix by Jacobi rotations.
YGSQuaternion SpectralDecompose(const Matrix& s, Matrix* u)
{
    *u = Identity();
    double diagonal[3] = {s[X][X], s[Y][Y], s[Z][Z]};
    // Indexed by the row and column they leave out.
    double off[3] = {s[Y][Z], s[Z][X], s[X][Y]};
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep)
    {
        if (std::fabs(off[X]) + std::fabs(off[Y]) + std::fabs(off[Z]) == 0.0)
            break;
        for (int i = Z; i >= X; --i)
        {
            // off[i] is the entry at row p and column q; a rotation in that plane brings it to
            // zero.
            const int p = Next3(i);
            const int q = Next3(p);
            const double offMagnitude = std::fabs(off[i]);
            if (!(offMagnitude > 0.0))
                continue;
            const double g = 100.0 * offMagnitude;
            const double h = diagonal[q] - diagonal[p];
            double t;
            // An entry too small to register beside the difference of the diagonals could make
            // theta squared overflow; the plain quotient is precise enough there.
            if (std::fabs(h) + g == std::fabs(h))
            {
                t = off[i] / h;
            }
            else
            {
                // Takes the smaller of two possible turns, with t at most 1 in magnitude. Equal
                // diagonals give theta = 0 and t = 1: diagonals 2 and 2 with an entry of 1 become
                // 1 and 3.
                const double theta = 0.5 * h / off[i];
                t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                if (theta < 0.0)
                    t = -t;
            }
            const double c = 1.0 / std::sqrt(t * t + 1.0);
            const double sine = t * c;
            const double tau = sine / (c + 1.0);
            const double ta = t * off[i];
            off[i] = 0.0;
            diagonal[p] -= ta;
            diagonal[q] += ta;
            const double offQ = off[q];
            off[q] -= sine * (off[p] + tau * off[q]);
            off[p] += sine * (offQ - tau * off[p]);
            // Turning the columns of u along keeps each one paired with the diagonal entry of the
            // same index.
            for (int j = Z; j >= X; --j)
            {
                const double a = (*u)[j][p];
                const double b = (*u)[j][q];
                (*u)[j][p] -= sine * (b + tau * a);
                (*u)[j][q] += sine * (a - tau * b);
            }
        }
    }
    return {diagonal[X], diagonal[Y], diagonal[Z], 1.0};
}

YGSQuaternion Conjugate(const YGSQuaternion& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

YGSQuaternion Multiply(const YGSQuaternion& l, const YGSQuaternion& r)
{
    return {l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y, l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
            l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x, l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z};
}

YGSQuaternion Scaled(const YGSQuaternion& q, double factor)
{
    return {q.x * factor, q.y * factor, q.z * factor, q.w * factor};
}

// The quaternion of a rotation matrix, by its trace or its largest diagonal
// entry.
YGSQuaternion FromMatrix(const Matrix& m)
{
    double c[4];
    const double trace = m[X][X] + m[Y][Y] + m[Z][Z];
    // A trace of zero or more puts w at 0.5 or above, so it can be divided by. Otherwise the
    // largest diagonal entry picks a component above 0.5. A half turn about x, diag(1, -1, -1),
    // has trace -1, picks X and gives (1, 0, 0, 0).
    if (trace >= 0.0)
    {
        double s = std::sqrt(trace + m[W][W]);
        c[W] = s * 0.5;
        s = 0.5 / s;
        c[X] = (m[Z][Y] - m[Y][Z]) * s;
        c[Y] = (m[X][Z] - m[Z][X]) * s;
        c[Z] = (m[Y][X] - m[X][Y]) * s;
    }
    else
    {
        int i = X;
        if (m[Y][Y] > m[X][X])
            i = Y;
        if (m[Z][Z] > m[i][i])
            i = Z;
        const int j = Next3(i);
        const int k = Next3(j);
        double s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + m[W][W]);
        c[i] = s * 0.5;
        s = 0.5 / s;
        c[j] = (m[i][j] + m[j][i]) * s;
        c[k] = (m[k][i] + m[i][k]) * s;
        c[W] = (m[k][j] - m[j][k]) * s;
    }
    YGSQuaternion q{c[X], c[Y], c[Z], c[W]};
    if (m[W][W] != 1.0)
        q = Scaled(q, 1.0 / std::sqrt(m[W][W]));
    return q;
}

template <class T> void Swap(T* a, int i, int j)
{
    const T kept = a[i];
    a[i] = a[j];
    a[j] = kept;
}

// Rotates the first three entries one place left (toward index 0) or right.
void Cycle(double* a, bool left)
{
    if (left)
    {
        const double first = a[0];
        a[0] = a[1];
        a[1] = a[2];
        a[2] = first;
    }
    else
    {
        const double last = a[2];
        a[2] = a[1];
        a[1] = a[0];
        a[0] = last;
    }
}

double Signed(bool negative, double value)
{
    return negative ? -value : value;
}

// Among the equivalent stretch rotations (axes permuted or flipped, which
// permute k), the correction to u that brings it closest to the identity.
YGSQuaternion AxisAdjustment(YGSQuaternion q, YGSQuaternion* k)
{
    // turn becomes the axis whose factor differs from two equal ones, W when all three are equal,
    // and stays -1 when all differ. The comparison is exact, so factors apart by rounding count as
    // distinct.
    double ka[3] = {k->x, k->y, k->z};
    int turn = -1;
    if (ka[X] == ka[Y])
        turn = ka[X] == ka[Z] ? W : Z;
    else if (ka[X] == ka[Z])
        turn = Y;
    else if (ka[Y] == ka[Z])
        turn = X;

    YGSQuaternion p;
    if (turn >= 0)
    {
        // Two equal factors: any rotation about the odd axis is free, so only
        // that axis needs placing.
        static const YGSQuaternion xToZ{0, kSqrtHalf, 0, kSqrtHalf};
        static const YGSQuaternion yToZ{kSqrtHalf, 0, 0, kSqrtHalf};
        static const YGSQuaternion ppmm{0.5, 0.5, -0.5, -0.5};
        static const YGSQuaternion pppp{0.5, 0.5, 0.5, 0.5};
        static const YGSQuaternion mpmm{-0.5, 0.5, -0.5, -0.5};
        static const YGSQuaternion pppm{0.5, 0.5, 0.5, -0.5};
        static const YGSQuaternion unit{0.0, 0.0, 0.0, 1.0};
        static const YGSQuaternion xTurn{1.0, 0.0, 0.0, 0.0};
        YGSQuaternion toZ;
        switch (turn)
        {
        case X:
            toZ = xToZ;
            q = Multiply(q, toZ);
            Swap(ka, X, Z);
            break;
        case Y:
            toZ = yToZ;
            q = Multiply(q, toZ);
            Swap(ka, Y, Z);
            break;
        case Z:
            toZ = unit;
            break;
        default:
            // All three equal: every rotation is free.
            return Conjugate(q);
        }
        q = Conjugate(q);
        // Half the z, x and y components of the odd axis. The largest magnitude names the
        // coordinate axis it lies nearest, the sign its direction, and ka is cycled to match.
        double magnitude[3] = {q.z * q.z + q.w * q.w - 0.5, q.x * q.z - q.y * q.w, q.y * q.z + q.x * q.w};
        bool negative[3];
        for (int i = 0; i < 3; ++i)
        {
            negative[i] = magnitude[i] < 0.0;
            if (negative[i])
                magnitude[i] = -magnitude[i];
        }
        int winner;
        if (magnitude[0] > magnitude[1])
            winner = magnitude[0] > magnitude[2] ? 0 : 2;
        else
            winner = magnitude[1] > magnitude[2] ? 1 : 2;
        switch (winner)
        {
        case 0:
            p = negative[0] ? xTurn : unit;
            break;
        case 1:
            p = negative[1] ? ppmm : pppp;
            Cycle(ka, false);
            break;
        default:
            p = negative[2] ? mpmm : pppm;
            Cycle(ka, true);
            break;
        }
        const YGSQuaternion qp = Multiply(q, p);
        // t is the length of the z and w part of qp, at least sqrt(0.5). The quotients therefore
        // form a unit turn about z, which cancels the turn qp still has about that axis.
        const double t = std::sqrt(magnitude[winner] + 0.5);
        p = Multiply(p, YGSQuaternion{0.0, 0.0, -qp.z / t, qp.w / t});
        p = Multiply(toZ, Conjugate(p));
    }
    else
    {
        // Distinct factors: the nearest of the 24 axis-aligned rotations.
        double qa[4] = {q.x, q.y, q.z, q.w};
        double pa[4] = {0.0, 0.0, 0.0, 0.0};
        bool negative[4];
        bool parity = false;
        for (int i = 0; i < 4; ++i)
        {
            negative[i] = qa[i] < 0.0;
            if (negative[i])
                qa[i] = -qa[i];
            parity ^= negative[i];
        }
        // The two largest components, hi the larger.
        int lo = qa[0] > qa[1] ? 0 : 1;
        int hi = qa[2] > qa[3] ? 2 : 3;
        if (qa[lo] > qa[hi])
        {
            // An index ^ 1 is the other member of its pair, (0, 1) or (2, 3). Components (0.1,
            // 0.2, 0.9, 0.3) start with lo = 1, hi = 2 and end with lo = 3.
            if (qa[lo ^ 1] > qa[hi])
            {
                hi = lo;
                lo ^= 1;
            }
            else
            {
                std::swap(hi, lo);
            }
        }
        else if (qa[hi ^ 1] > qa[lo])
        {
            lo = hi ^ 1;
        }
        // Dot products of the magnitudes with the three kinds of axis-aligned quaternion: four
        // halves, two entries of sqrt(0.5), or a single 1. The largest marks the nearest. (0.1,
        // 0.3, 0.9, 0.3) gives 0.8, about 0.85 and 0.9, so a half turn about z is taken and the
        // factors stay in place.
        const double all = (qa[0] + qa[1] + qa[2] + qa[3]) * 0.5;
        const double two = (qa[hi] + qa[lo]) * kSqrtHalf;
        const double big = qa[hi];
        if (all > two)
        {
            if (all > big)
            {
                for (int i = 0; i < 4; ++i)
                    pa[i] = Signed(negative[i], 0.5);
                Cycle(ka, parity);
            }
            else
            {
                pa[hi] = Signed(negative[hi], 1.0);
            }
        }
        else if (two > big)
        {
            pa[hi] = Signed(negative[hi], kSqrtHalf);
            pa[lo] = Signed(negative[lo], kSqrtHalf);
            if (lo > hi)
                std::swap(hi, lo);
            // With w as one of the two, this is a quarter turn about axis lo, which exchanges the
            // other two axes. (0, 0, 0.707, 0.707) has lo = Z, so X and Y swap and factors (2, 3,
            // 1) become (3, 2, 1).
            if (hi == W)
            {
                static const int partner[3] = {1, 2, 0};
                hi = partner[lo];
                lo = 3 - hi - lo;
            }
            Swap(ka, hi, lo);
        }
        else
        {
            pa[hi] = Signed(negative[hi], 1.0);
        }
        // Conjugated, because the correction has to undo the axis-aligned rotation found in u.
        p = YGSQuaternion{-pa[0], -pa[1], -pa[2], pa[3]};
    }
    k->x = ka[X];
    k->y = ka[Y];
    k->z = ka[Z];
    return p;
}
} // namespace YGSAffineDetail

void YGSDecomposeAffine(const YGSAffineMatrix& matrix, YGSAffineParts* parts)
{
    using namespace YGSAffineDetail;
    parts->t = YGSQuaternion{matrix[X][W], matrix[Y][W], matrix[Z][W], 0.0};
    Matrix q, s;
    const double det = PolarDecompose(matrix, &q, &s);
    if (det < 0.0)
    {
        // A mirroring matrix has no quaternion. Negating it gives a proper rotation, and f carries
        // the sign: diag(-1, 1, 1) becomes diag(1, -1, -1), a half turn about x with f = -1.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                q[i][j] = -q[i][j];
        parts->f = -1.0;
    }
    else
    {
        parts->f = 1.0;
    }
    parts->q = FromMatrix(q);
    Matrix u;
    parts->k = SpectralDecompose(s, &u);
    parts->u = FromMatrix(u);
    // k is reordered to suit the returned turn, so u has to take the correction or the two stop
    // describing one stretch.
    const YGSQuaternion correction = AxisAdjustment(parts->u, &parts->k);
    parts->u = Multiply(parts->u, correction);
}

void YGSInvertAffineParts(const YGSAffineParts& parts, YGSAffineParts* inverse)
{
    using namespace YGSAffineDetail;
    inverse->f = parts.f;
    // inverse must not be the same object as parts: q is overwritten here, and parts.q is read
    // again for u.
    inverse->q = Conjugate(parts.q);
    inverse->u = Multiply(parts.q, parts.u);
    // A flattened direction has no inverse; its factor stays zero instead of becoming infinite.
    auto reciprocal = [](double value) { return value == 0.0 ? 0.0 : 1.0 / value; };
    inverse->k = YGSQuaternion{reciprocal(parts.k.x), reciprocal(parts.k.y), reciprocal(parts.k.z), parts.k.w};
    YGSQuaternion t{-parts.t.x, -parts.t.y, -parts.t.z, 0.0};
    // Applies the linear part of the inverse to -t: into the stretch axes, scaled, back out
    // through p, and negated when f is -1. A scale by 2 with a move of 6 gives -3.
    t = Multiply(Conjugate(inverse->u), Multiply(t, inverse->u));
    t = YGSQuaternion{inverse->k.x * t.x, inverse->k.y * t.y, inverse->k.z * t.z, 0.0};
    const YGSQuaternion p = Multiply(inverse->q, inverse->u);
    t = Multiply(p, Multiply(t, Conjugate(p)));
    inverse->t = inverse->f > 0.0 ? t : YGSQuaternion{-t.x, -t.y, -t.z, 0.0};
}

YGSAffineMatrix YGSQuaternionToMatrix(const YGSQuaternion& q)
{
    const double norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Dividing by the squared length lets a quaternion of another length give the same rotation,
    // and the zero quaternion the identity.
    const double s = norm > 0.0 ? 2.0 / norm : 0.0;
    const double xs = q.x * s, ys = q.y * s, zs = q.z * s;
    const double wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    const double xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    const double yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    YGSAffineMatrix m = YGSAffineDetail::Identity();
    m[0][0] = 1.0 - (yy + zz);
    m[0][1] = xy - wz;
    m[0][2] = xz + wy;
    m[1][0] = xy + wz;
    m[1][1] = 1.0 - (xx + zz);
    m[1][2] = yz - wx;
    m[2][0] = xz - wy;
    m[2][1] = yz + wx;
    m[2][2] = 1.0 - (xx + yy);
    return m;
}

YGSTransformParts YGSDecomposeTransform(double m11, double m12, double dx, double m21, double m22, double dy)
{
    const YGSAffineMatrix matrix{{{m11, m12, 0.0, dx}, {m21, m22, 0.0, dy}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}}};
    YGSAffineParts parts;
    YGSDecomposeAffine(matrix, &parts);
    // Rounding can put w a hair above 1.
    const double w = parts.q.w > 1.0 ? 1.0 : parts.q.w < -1.0 ? -1.0 : parts.q.w;
    // acos yields half the angle, so w = 0.707 reads as 90 degrees. Scaling x by 2 and y by 3 with
    // a move of (5, 7) returns 5, 7, 2, 3 and 0; mirroring x alone has w = 0 and reads 180.
    return {parts.t.x, parts.t.y, parts.k.x, parts.k.y, 2.0 * std::acos(w) / (2.0 * M_PI) * 360.0};
}
