/*
 * Fits a sphere around a set of points and answers line, overlap, merge, transform and plane-side
 * queries with it. Fitting takes two passes: the first finds the axis-aligned box with a four-lane
 * or a scalar routine, chosen once, and the second measures the radius from the centre of that
 * box. Copying, merging and overlap tests first read the other volume through AsSphere and answer
 * 3 or false when it is no sphere. Such a refusal leaves the stored centre and radius as they
 * were.
 */
#include "scene/SphereBoundingVolume.h"

#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "core/Log.h"
#include "core/Plane.h"
#include "core/Ray.h"
#include "core/Stream.h"
#include "core/Transform.h"
#include "scene/Buffer.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(SphereBoundingVolume, BoundingVolume)

namespace
{

// A point replaces a corner value only when it is strictly beyond it, so the first point
// wins ties and a NaN coordinate never gets in; the four-lane routine keeps the same rule.
inline void Widen(float value, float& minimum, float& maximum)
{
    if (value < minimum)
        minimum = value;
    if (value > maximum)
        maximum = value;
}

typedef void (*BoxRoutine)(const float* points, int32_t count, Vector3& minimum, Vector3& maximum);

// Both routines share one signature, so the choice is a plain pointer that ComputeFromData can
// keep.
BoxRoutine ChooseBoxRoutine()
{
    return SphereBoundingVolume::HasSimd() ? &SphereBoundingVolume::ComputeBoxSimd
                                           : &SphereBoundingVolume::ComputeBoxScalar;
}

}

SphereBoundingVolume::SphereBoundingVolume(const String& name)
    : BoundingVolume(name), m_centre(0.0f, 0.0f, 0.0f), m_radius(0.0f)
{
}

// Null and a volume of another type both come back as null, so callers need one check. The type
// test has to precede the cast, which verifies nothing itself.
const SphereBoundingVolume* SphereBoundingVolume::AsSphere(const BoundingVolume* volume)
{
    if (!volume || !volume->IsOfType(SphereBoundingVolume::TYPE))
        return nullptr;
    return static_cast<const SphereBoundingVolume*>(volume);
}

bool SphereBoundingVolume::HasSimd()
{
#if defined(__SSE__) && (defined(__i386__) || defined(__x86_64__))
    // Fills the processor data that __builtin_cpu_supports reads; needed if this runs before the
    // static constructors have, and harmless to repeat.
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse") != 0;
#else
    return false;
#endif
}

void SphereBoundingVolume::ComputeBoxScalar(const float* points, int32_t count, Vector3& minimum, Vector3& maximum)
{
    // Empty input leaves both corners as the caller passed them, so ComputeFromData rules it out
    // before calling.
    if (!points || count <= 0)
        return;
    minimum = Vector3(points[0], points[1], points[2]);
    maximum = minimum;
    for (int32_t i = 1; i < count; ++i)
    {
        // Widening i before the multiplication keeps 3 * i from overflowing 32 bits at very large
        // counts.
        const float* p = points + 3 * static_cast<size_t>(i);
        Widen(p[0], minimum.x, maximum.x);
        Widen(p[1], minimum.y, maximum.y);
        Widen(p[2], minimum.z, maximum.z);
    }
}

void SphereBoundingVolume::ComputeBoxSimd(const float* points, int32_t count, Vector3& minimum, Vector3& maximum)
{
#if defined(__SSE__)
    if (!points || count <= 0)
        return;
    // Four points are three whole vectors: (x0 y0 z0 x1) (y1 z1 x2 y2) (z2 x3 y3 z3). Each
    // vector position gets its own pair of accumulators, and the lanes are folded together at
    // the end, so no load reaches past the last group of four.
    const float x0 = points[0];
    const float y0 = points[1];
    const float z0 = points[2];
    // Each lane starts from point 0, in the coordinate order of the vector it will meet: minB
    // begins as (y0 z0 x0 y0) because the second load brings (y1 z1 x2 y2). Point 0 is thus
    // counted even with fewer than four points, when the group loop does not run.
    __m128 minA = _mm_setr_ps(x0, y0, z0, x0);
    __m128 minB = _mm_setr_ps(y0, z0, x0, y0);
    __m128 minC = _mm_setr_ps(z0, x0, y0, z0);
    __m128 maxA = minA;
    __m128 maxB = minB;
    __m128 maxC = minC;
    int32_t groups = count / 4;
    for (int32_t g = 0; g < groups; ++g)
    {
        const float* p = points + 12 * static_cast<size_t>(g);
        // Unaligned loads, because the points are only known to be aligned as floats.
        __m128 a = _mm_loadu_ps(p);
        __m128 b = _mm_loadu_ps(p + 4);
        __m128 c = _mm_loadu_ps(p + 8);
        // The point goes first: a NaN lane then keeps the accumulator, as in the scalar rule.
        minA = _mm_min_ps(a, minA);
        minB = _mm_min_ps(b, minB);
        minC = _mm_min_ps(c, minC);
        maxA = _mm_max_ps(a, maxA);
        maxB = _mm_max_ps(b, maxB);
        maxC = _mm_max_ps(c, maxC);
    }
    float lowA[4], lowB[4], lowC[4], highA[4], highB[4], highC[4];
    _mm_storeu_ps(lowA, minA);
    _mm_storeu_ps(lowB, minB);
    _mm_storeu_ps(lowC, minC);
    _mm_storeu_ps(highA, maxA);
    _mm_storeu_ps(highB, maxB);
    _mm_storeu_ps(highC, maxC);
    // The first three lanes of A already are x, y and z, so they seed the corners and three lanes
    // per axis remain to fold in.
    minimum = Vector3(lowA[0], lowA[1], lowA[2]);
    maximum = Vector3(highA[0], highA[1], highA[2]);
    // x sits in lanes A0, A3, B2, C1; y in A1, B0, B3, C2; z in A2, B1, C0, C3.
    const float* const lows[3][3] = {{&lowA[3], &lowB[2], &lowC[1]},
                                     {&lowB[0], &lowB[3], &lowC[2]},
                                     {&lowB[1], &lowC[0], &lowC[3]}};
    const float* const highs[3][3] = {{&highA[3], &highB[2], &highC[1]},
                                      {&highB[0], &highB[3], &highC[2]},
                                      {&highB[1], &highC[0], &highC[3]}};
    float* const low[3] = {&minimum.x, &minimum.y, &minimum.z};
    float* const high[3] = {&maximum.x, &maximum.y, &maximum.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        for (int lane = 0; lane < 3; ++lane)
        {
            if (*lows[axis][lane] < *low[axis])
                *low[axis] = *lows[axis][lane];
            if (*highs[axis][lane] > *high[axis])
                *high[axis] = *highs[axis][lane];
        }
    }
    // Up to three points are left after the groups: with a count of 10, two groups cover points 0
    // to 7 and this loop takes 8 and 9.
    for (int32_t i = groups * 4; i < count; ++i)
    {
        const float* p = points + 3 * static_cast<size_t>(i);
        Widen(p[0], minimum.x, maximum.x);
        Widen(p[1], minimum.y, maximum.y);
        Widen(p[2], minimum.z, maximum.z);
    }
#else
    ComputeBoxScalar(points, count, minimum, maximum);
#endif
}

int SphereBoundingVolume::ComputeFromData(Buffer* vertices)
{
    if (!vertices)
    {
        LogWarning("Указатель на вершины равен 0 при генерации. Имя[%s] ID[%d].", m_name.GetText(), m_id);
        return 3;
    }
    // Never more points than the data holds, whatever kind of buffer came in.
    int32_t count = vertices->GetQuantity();
    // Twelve bytes are one point of three floats: a quantity of 10 over 100 bytes of data gives 8,
    // so 8 points are used.
    int32_t fit = vertices->GetDataSize() / 12;
    if (fit < count)
        count = fit;
    const float* points = static_cast<const float*>(vertices->GetData());
    if (!points || count <= 0)
    {
        LogWarning("Нет вершин в буффере при генерации объёма. Имя[%s] ID[%d].", m_name.GetText(), m_id);
        return 3;
    }

    static const BoxRoutine computeBox = ChooseBoxRoutine();
    Vector3 minimum;
    Vector3 maximum;
    computeBox(points, count, minimum, maximum);

    // The box centre need not be that of the smallest possible sphere; the radius is measured from
    // it so that the points still fit. Points (0,0,0), (4,0,0) and (0,2,0) give centre (2,1,0),
    // each at squared distance 5, hence a radius of about 2.24.
    Vector3 centre = (minimum + maximum).Scale(0.5f);
    float largest = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float* p = points + 3 * static_cast<size_t>(i);
        Vector3 d(p[0] - centre.x, p[1] - centre.y, p[2] - centre.z);
        // Squared distances rank as distances do, so a single square root after the loop is
        // enough.
        float squared = d.Dot(d);
        if (squared > largest)
            largest = squared;
    }
    m_centre = centre;
    m_radius = std::sqrt(largest);
    return 0;
}

int SphereBoundingVolume::CopyFrom(BoundingVolume* volume)
{
    const SphereBoundingVolume* other = AsSphere(volume);
    if (!other)
    {
        LogWarning("Указатель на объём равен 0 при генерации. Имя[%s] ID[%d].", m_name.GetText(), m_id);
        return 3;
    }
    m_centre = other->m_centre;
    m_radius = other->m_radius;
    return 0;
}

// Solves t*t + 2*b*t + (v.v - r*r) = 0 for the line parameter. The direction must have unit
// length, as its square is left out of the equation. t1 is the larger root and t2 the smaller, and
// either may be negative, since the line runs both ways from its origin. From (0,0,-5) along
// (0,0,1) at a unit sphere around zero, b is -5 and disc is 1, so t1 = 6 and t2 = 4. A miss leaves
// both untouched; a tangent line gives two equal values.
bool SphereBoundingVolume::IntersectLine(const Ray& line, float& t1, float& t2) const
{
    Vector3 v = line.origin - m_centre;
    float b = v.Dot(line.direction);
    float disc = b * b - (v.Dot(v) - m_radius * m_radius);
    if (disc < 0.0f)
        return false;
    float root = std::sqrt(disc);
    t1 = -b + root;
    t2 = -b - root;
    return true;
}

bool SphereBoundingVolume::TestIntersection(BoundingVolume* volume) const
{
    const SphereBoundingVolume* other = AsSphere(volume);
    if (!other)
        return false;
    Vector3 d = other->m_centre - m_centre;
    float sum = m_radius + other->m_radius;
    // Spheres that just touch count as intersecting; comparing squares avoids the root.
    return d.Dot(d) <= sum * sum;
}

int SphereBoundingVolume::Merge(BoundingVolume* volume)
{
    const SphereBoundingVolume* other = AsSphere(volume);
    if (!other)
    {
        LogWarning("Указатель на объём равен 0 при слиянии. Имя[%s] ID[%d].", m_name.GetText(), m_id);
        return 3;
    }
    Vector3 d = other->m_centre - m_centre;
    float dr = other->m_radius - m_radius;
    float s = d.Dot(d);
    // True when the radii differ by at least the distance between the centres. Equal spheres also
    // end here, with dr zero, and this one stays as it is.
    if (dr * dr >= s)
    {
        // One sphere holds the other.
        if (dr > 0.0f)
        {
            m_centre = other->m_centre;
            m_radius = other->m_radius;
        }
        return 0;
    }
    float dist = std::sqrt(s);
    float otherRadius = other->m_radius;
    // Neither sphere holds the other, so dist is above zero and can divide. Centres at x = 0 and x
    // = 10 with radii 1 and 3 give dr = 2 and a factor of 12 / 20 = 0.6: the centre moves to x = 6
    // and the radius becomes 7, spanning -1 to 13, the outer ends of both.
    m_centre = m_centre + d.Scale((dr + dist) / (2.0f * dist));
    m_radius = (dist + otherRadius + m_radius) * 0.5f;
    return 0;
}

int SphereBoundingVolume::TransformBy(BoundingVolume* out, const Transform& transform) const
{
    if (!out)
    {
        LogWarning("Указатель на объём равен 0 при трансформации. Имя[%s] ID[%d].", m_name.GetText(), m_id);
        return 3;
    }
    // The radius follows the x scale alone. The result goes straight into the out sphere:
    // a temporary volume would take an object id on every node of every frame.
    Vector3 centre = transform.ApplyWithTranslation(m_centre);
    // Taking the length drops the rotation and the sign of the scale: radius 2 under an x scale of
    // 3 becomes 6. Centre and radius are both ready before anything is written, so out may be this
    // same sphere.
    float radius = transform.Apply(Vector3(m_radius, 0.0f, 0.0f)).Length();
    // A volume of another kind is not written here; its own CopyFrom is given null and supplies
    // the return code.
    if (!out->IsOfType(SphereBoundingVolume::TYPE))
        return out->CopyFrom(nullptr);
    SphereBoundingVolume* sphere = static_cast<SphereBoundingVolume*>(out);
    sphere->m_centre = centre;
    sphere->m_radius = radius;
    return 0;
}

int32_t SphereBoundingVolume::WhichSide(const Plane& plane) const
{
    // With a unit normal this is the signed distance of the centre from the plane. For normal
    // (0,1,0), constant 2, centre height 5 and radius 3 it is 3, which yields 1: a sphere touching
    // the plane from one side belongs to that side. Zero means the plane cuts through it.
    float s = plane.normal.Dot(m_centre) - plane.constant;
    if (s <= -m_radius)
        return -1;
    if (s >= m_radius)
        return 1;
    return 0;
}

int SphereBoundingVolume::Save(Stream& stream)
{
    // Save and Load both call Object directly and then handle centre before radius; changing one
    // without the other would misread stored volumes.
    if (Object::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    stream.WriteVector3(m_centre);
    stream.WriteFloat(m_radius);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно сохранить данные окружающего объёма. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int SphereBoundingVolume::Load(Stream& stream)
{
    if (Object::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    stream.ReadVector3(m_centre);
    stream.ReadFloat(m_radius);
    if (stream.GetState() != 0)
    {
        LogError("Невозможно загрузить данные окружающего объёма. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    return 0;
}

}
