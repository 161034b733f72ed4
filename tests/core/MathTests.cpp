/*
 * Pins down the conventions of the math types with small worked cases: row vectors multiplied from
 * the left, row-major matrices with the translation in the last row, and composition that applies
 * the left operand first. Rotations are checked as quaternion, matrix and transform, and these
 * routes must agree. Rounded results are compared within a tolerance, results that can be exact
 * with equality.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Matrix3.h"
#include "core/Matrix4.h"
#include "core/Plane.h"
#include "core/Quaternion.h"
#include "core/Transform.h"
#include "core/Vector4.h"

using namespace Qyx;

namespace
{

// msvcrt and glibc differ in the last bits of sin, acos and sqrt.
const float TOLERANCE = 1e-5f;

void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, TOLERANCE);
    EXPECT_NEAR(actual.y, expected.y, TOLERANCE);
    EXPECT_NEAR(actual.z, expected.z, TOLERANCE);
}

void ExpectNear(const Quaternion& actual, const Quaternion& expected)
{
    EXPECT_NEAR(actual.x, expected.x, TOLERANCE);
    EXPECT_NEAR(actual.y, expected.y, TOLERANCE);
    EXPECT_NEAR(actual.z, expected.z, TOLERANCE);
    EXPECT_NEAR(actual.w, expected.w, TOLERANCE);
}

void ExpectNear(const Matrix4& actual, const Matrix4& expected, float tolerance = TOLERANCE)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

// A quaternion holds the sine and cosine of half its angle, so these 45 degree values build 90
// degree rotations.
const float S45 = std::sin(3.14159265f / 4.0f);
const float C45 = std::cos(3.14159265f / 4.0f);

}

TEST(MathTest, NormalizeZeroesBelowEpsilon)
{
    // A length of 1e-4 counts as zero and gives the zero vector instead of a blown-up direction;
    // (3, 4, 0) has length 5 and gives (0.6, 0.8, 0).
    Vector3 tiny(1e-4f, 0, 0);
    tiny.Normalize();
    EXPECT_EQ(tiny, Vector3(0, 0, 0));
    Vector3 v(3, 4, 0);
    v.Normalize();
    ExpectNear(v, Vector3(0.6f, 0.8f, 0));
    Vector4 w(0, 0, 0, 2);
    w.Normalize();
    EXPECT_EQ(w, Vector4(0, 0, 0, 1));
    EXPECT_EQ(Vector3(1, 0, 0).Cross(Vector3(0, 1, 0)), Vector3(0, 0, 1));
}

TEST(MathTest, QuaternionMatricesFollowTheRowVectorConvention)
{
    Quaternion identity;
    Matrix3 m3 = identity.ToMatrix3();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m3.m[i], Matrix3::IDENTITY.m[i]);
    ExpectNear(Matrix4::FromQuaternion(identity), Matrix4::IDENTITY);

    Quaternion z90(0, 0, S45, C45);
    // The minus sign is the convention: this 90 degree turn about z takes (x, y) to (y, -x). The
    // column-vector convention would give (0, 1, 0).
    ExpectNear(z90.Rotate(Vector3(1, 0, 0)), Vector3(0, -1, 0));

    // Composition q1 * q2 applies q1 first.
    Quaternion x90(S45, 0, 0, C45);
    Vector3 v(0, 1, 0);
    // The order shows in this case: z90 first gives (1, 0, 0), which x90 leaves alone, while x90
    // first would give (0, 0, -1).
    ExpectNear((z90 * x90).Rotate(v), x90.Rotate(z90.Rotate(v)));
}

TEST(MathTest, QuaternionFromMatrixRoundTripsEveryBranch)
{
    // Each rotation makes a different diagonal element the largest (trace branch, x, y, z).
    const Quaternion cases[] = {
        Quaternion(0.1f, 0.2f, 0.3f, 0.927362f),
        Quaternion(0.99f, 0.1f, 0.0f, 0.099499f),
        Quaternion(0.1f, 0.99f, 0.0f, 0.099499f),
        Quaternion(0.0f, 0.1f, 0.99f, 0.099499f),
    };
    // The trace equals 4 * w * w - 1: 2.44 for the first case and about -0.96 for the others,
    // which therefore need the branch of their largest diagonal element.
    for (const Quaternion& q : cases)
    {
        Quaternion back(q.ToMatrix3());
        // q and -q are the same rotation.
        if (back.Dot(q) < 0)
            back = -back;
        ExpectNear(back, q);
    }
}

TEST(MathTest, SlerpKeepsNearlyEqualOrOppositeInputs)
{
    Quaternion q(0, 0, S45, C45);
    Quaternion r;
    r.Slerp(0.5f, q, q);
    // Between equal or opposite inputs the usual weights divide by a sine near zero, so the first
    // input is returned unchanged.
    EXPECT_EQ(r, q);
    r.Slerp(0.5f, q, -q);
    EXPECT_EQ(r, q);

    Quaternion half;
    half.Slerp(0.5f, Quaternion(), q);
    float angle = 3.14159265f / 8.0f;
    ExpectNear(half, Quaternion(0, 0, std::sin(angle), std::cos(angle)));
}

TEST(MathTest, Matrix4ProductInverseAndDivision)
{
    Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m(3, 0), 13);
    EXPECT_EQ(m(3, 2), 15);
    EXPECT_EQ(m.Transpose()(0, 3), 13);

    Transform t(Vector3(1, 2, 3), Quaternion(0, 0, S45, C45), Vector3(2, 2, 2));
    Matrix4 a = t.ToMatrix4();
    ExpectNear(a * a.Inverse(), Matrix4::IDENTITY);

    Matrix4 tinyScale(1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1);
    // The determinant is 1e-9, too small to invert, and the answer is the zero matrix.
    Matrix4 zero = tinyScale.Inverse();
    for (float e : zero.m)
        EXPECT_EQ(e, 0.0f);

    Matrix4 d = Matrix4::IDENTITY;
    d /= 0.0f;
    EXPECT_EQ(d.m[5], 3.4028235e+38f);

    ExpectNear(a.TransformPoint(Vector3(1, 0, 0)), t.ApplyWithTranslation(Vector3(1, 0, 0)));
    ExpectNear(a.TransformDirection(Vector3(0, 1, 0)), t.Apply(Vector3(0, 1, 0)));
    Vector4 row = Vector4(1, 0, 0, 1) * a;
    ExpectNear(Vector3(row.x, row.y, row.z), t.ApplyWithTranslation(Vector3(1, 0, 0)));
}

TEST(MathTest, PlaneThroughThreePoints)
{
    Plane p(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
    EXPECT_EQ(p.normal, Vector3(0, 0, 1));
    EXPECT_EQ(p.constant, 0.0f);
    Plane q(Vector3(0, 0, 5), Vector3(1, 0, 5), Vector3(0, 1, 5));
    // The constant is the normal dotted with a point of the plane: (0, 0, 1) and z = 5 give 5.
    // Negating the plane flips its sign.
    EXPECT_FLOAT_EQ(q.constant, 5.0f);
    EXPECT_FLOAT_EQ((-q).constant, -5.0f);
}

TEST(TransformTest, DefaultIsIdentity)
{
    Transform t;
    EXPECT_TRUE(t.isIdentity);
    EXPECT_EQ(t.ApplyWithTranslation(Vector3(1, 2, 3)), Vector3(1, 2, 3));
    ExpectNear(t.ToMatrix4(), Matrix4::IDENTITY, 0.0f);
}

TEST(TransformTest, ComposeScalesTranslatesAndClearsFlags)
{
    Transform a(Vector3(1, 0, 0), Quaternion(), Vector3(2, 2, 2));
    Transform b(Vector3(0, 5, 0), Quaternion(), Vector3(1, 1, 1));
    Transform c = a.Compose(b);
    EXPECT_EQ(c.translation, Vector3(1, 5, 0));
    EXPECT_EQ(c.scale, Vector3(2, 2, 2));
    EXPECT_EQ(c.rotation, Quaternion());
    EXPECT_FALSE(c.isIdentity);
    // Compose clears the flag even though the resulting rotation is the identity, so a false flag
    // does not prove that there is a rotation.
    EXPECT_FALSE(c.isRotationIdentity);

    Transform identity;
    Transform childOnly = a.Compose(identity);
    EXPECT_EQ(childOnly.translation, a.translation);
    EXPECT_FALSE(childOnly.isIdentity);
    Transform parentOnly = identity.Compose(b);
    EXPECT_EQ(parentOnly.translation, b.translation);

    // A child point goes through the child first, then the parent.
    Transform rotated(Vector3(0, 0, 1), Quaternion(0, 0, S45, C45), Vector3(1, 1, 1));
    Transform world = a.Compose(rotated);
    Vector3 p(1, 1, 0);
    // Traced: a doubles and shifts (1, 1, 0) to (3, 2, 0), then rotated turns that into (2, -3, 0)
    // and lifts it to (2, -3, 1).
    ExpectNear(world.ApplyWithTranslation(p), rotated.ApplyWithTranslation(a.ApplyWithTranslation(p)));
    ExpectNear((a.ToMatrix4() * rotated.ToMatrix4()).TransformPoint(p), world.ApplyWithTranslation(p));
}

TEST(TransformTest, RotationFlagSkipsTheRotation)
{
    Transform t(Vector3(0, 0, 0), Quaternion(0, 0, S45, C45), Vector3(1, 1, 1));
    t.isRotationIdentity = true;
    // The flag wins over the stored rotation, so code that changes the rotation must keep the flag
    // in step.
    EXPECT_EQ(t.Apply(Vector3(1, 0, 0)), Vector3(1, 0, 0));
    t.isRotationIdentity = false;
    ExpectNear(t.Apply(Vector3(1, 0, 0)), Vector3(0, -1, 0));
}
