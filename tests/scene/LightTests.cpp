/*
 * Checks the light's stored record, the values it derives for the graphics device and the defaults
 * the factory gives it. The record test compares written bytes with a hand-built sequence and then
 * loads from that sequence, so writer and reader are each held to the same layout. The device
 * tests set public fields and read the derived cones, attenuation and direction; the direction
 * depends on the node's world transform, so the subtree is updated first.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/Stream.h"
#include "scene/Light.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Bytes;

namespace
{

class LightTest : public QyxTest::SceneGraphTest
{
};

}

TEST_F(LightTest, RecordMatchesGoldenBytesAndLoadsBitForBit)
{
    Pointer<Light> light = new Light(Light::SPOT, String("spot"));
    light->ambient = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    light->diffuse = ColorRGBA(1, 0.5f, 0.25f, 1);
    light->specular = ColorRGBA(0.125f, 0, 0, 1);
    light->attenuationConstant = 2;
    light->attenuationLinear = 0.3f;
    light->attenuationQuadratic = 0.01f;
    light->attenuationEnabled = true;
    light->falloff = 0.7f;
    light->angle = 0.5f;
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(light), 0);

    Bytes expected;
    expected.NewObject(light->GetId(), "Qyx.Light", "spot").NodeRecord(-1, QyxTest::IDENTITY_RECORD);
    // After the node part come the kind (3 for SPOT), three colours of four floats, the three
    // attenuation factors, one byte for the switch, falloff and angle: 4 + 48 + 12 + 1 + 8 = 73
    // bytes.
    expected.I32(3).F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).F32(1).F32(0.5f).F32(0.25f).F32(1);
    expected.F32(0.125f).F32(0).F32(0).F32(1).F32(2).F32(0.3f).F32(0.01f).U8(1).F32(0.7f).F32(0.5f);
    ASSERT_EQ(QyxTest::Written(stream), expected.data);

    std::unique_ptr<Stream> in(QyxTest::ReadStream(expected.data));
    Object* object = nullptr;
    ASSERT_EQ(in->ReadObject(object), 0);
    Pointer<Light> copy = static_cast<Light*>(object);
    // Compared exactly, not within a tolerance: floats such as 0.1f are stored as their bits, so
    // nothing may be rounded on the way.
    EXPECT_EQ(copy->lightType, Light::SPOT);
    EXPECT_EQ(copy->ambient, light->ambient);
    EXPECT_EQ(copy->diffuse, light->diffuse);
    EXPECT_EQ(copy->specular, light->specular);
    EXPECT_EQ(copy->attenuationQuadratic, 0.01f);
    EXPECT_TRUE(copy->attenuationEnabled);
    EXPECT_EQ(copy->falloff, 0.7f);
    EXPECT_EQ(copy->angle, 0.5f);
}

TEST_F(LightTest, DeviceConesAndAttenuation)
{
    Pointer<Light> light = new Light(Light::SPOT, String());
    light->angle = 0.5f;
    // The field holds half the opening: 0.5 gives an inner cone of 1.0, and the outer one comes
    // out slightly wider at 1.05.
    EXPECT_FLOAT_EQ(light->GetInnerCone(), 1.0f);
    EXPECT_FLOAT_EQ(light->GetOuterCone(), 1.05f);

    light->attenuationConstant = 3;
    light->attenuationLinear = 4;
    light->attenuationQuadratic = 5;
    // While the switch is off the device gets factors 1, 0, 0, which means no loss over distance,
    // whatever the fields hold. Turning it on brings out the stored 3, 4, 5.
    EXPECT_EQ(light->GetDeviceAttenuation(), Vector3(1, 0, 0));
    light->attenuationEnabled = true;
    EXPECT_EQ(light->GetDeviceAttenuation(), Vector3(3, 4, 5));
}

TEST_F(LightTest, OnlyTheFixedKindIgnoresTheNodesRotation)
{
    // A quarter turn about y points the node's direction along +x.
    Transform turned(Vector3(), Quaternion(0, 0.70710678f, 0, 0.70710678f), Vector3(1, 1, 1));
    Pointer<Light> fixed = new Light(Light::FIXED_DIRECTIONAL, String());
    Pointer<Light> turning = new Light(Light::DIRECTIONAL, String());
    for (Light* light : {fixed.Get(), turning.Get()})
    {
        light->SetLocalTransform(turned);
        // Carries the local rotation into the world transform; the direction read below would not
        // follow the turn without it.
        light->UpdateSubtree(0.0, true);
    }
    // Compared exactly because no rotation is applied to it. The turning light goes through
    // rounded quaternion values and needs a tolerance.
    EXPECT_EQ(fixed->GetDeviceDirection(), Vector3(0, 0, 1));
    Vector3 direction = turning->GetDeviceDirection();
    EXPECT_NEAR(direction.x, 1, 1e-6);
    EXPECT_NEAR(direction.z, 0, 1e-6);
    // The range squared just reaches the largest float, so it can be squared without overflowing
    // to infinity.
    EXPECT_FLOAT_EQ(Light::DEVICE_RANGE * Light::DEVICE_RANGE, 3.4028235e38f);
}

TEST_F(LightTest, FactoryMakesTheDefaultLight)
{
    Object* object = nullptr;
    // Uses the same class name that stands in the stored record, so these are also the values a
    // light has before its record is read.
    ASSERT_EQ(CreateObjectByName(String("Qyx.Light"), &object), 0);
    Pointer<Light> light = static_cast<Light*>(object);
    EXPECT_EQ(light->lightType, Light::FIXED_DIRECTIONAL);
    EXPECT_EQ(light->diffuse, ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(light->attenuationConstant, 1.0f);
    EXPECT_FALSE(light->attenuationEnabled);
    // A quarter of pi, or 45 degrees, which makes the inner cone 90 degrees wide.
    EXPECT_EQ(light->angle, 0.7853982f);
    EXPECT_EQ(light->GetName(), String());
}

TEST_F(LightTest, ShortRecordIsOneLoggedError)
{
    QyxTest::ScopedLogCapture log;
    Bytes bytes;
    // The light's own part stops after the kind and one float of the ambient colour, 8 of its 73
    // bytes.
    bytes.NewObject(3, "Qyx.Light", "l").NodeRecord(-1, QyxTest::IDENTITY_RECORD).I32(2).F32(1);
    std::unique_ptr<Stream> stream(QyxTest::ReadStream(bytes.data));
    Object* object = nullptr;
    EXPECT_NE(stream->ReadObject(object), 0);
    EXPECT_TRUE(QyxTest::Logged(log, LOG_ERROR, "Невозможно загрузить данные источника света. ID["));
}
