#ifndef QYX_TESTS_SCENE_SCENEGRAPHFIXTURES_H
#define QYX_TESTS_SCENE_SCENEGRAPHFIXTURES_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/Stream.h"
#include "render/GeometryNodeEffect.h"
#include "render/Pass.h"
#include "render/SceneNodeEffect.h"
#include "render/Technique.h"
#include "scene/Light.h"
#include "tests/support/Bytes.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

namespace Qyx
{

// A pass whose Apply answers a set result and may enable lights the way lit passes do.
class FixturePass : public Pass
{
public:
    explicit FixturePass(int result_) : result(result_) {}
    int Apply() override;
    void Setup() override
    {
        ++setups;
        Pass::Setup();
    }

    int result;
    int32_t setups = 0;
    std::vector<Light*> lights;
};

// A technique that builds (or refuses to) a list of FixturePasses with set results.
class FixtureTechnique : public Technique
{
public:
    FixtureTechnique(Effect* owner, std::vector<int> results_, bool canBuild_ = true)
        : Technique(owner), results(results_), canBuild(canBuild_)
    {
    }
    bool Build() override;
    FixturePass* PassAt(int32_t index) const { return static_cast<FixturePass*>(GetPass(index)); }

    std::vector<int> results;
    bool canBuild;
    int32_t builds = 0;
};

// Concrete effects for the node tests; each starts with one technique of one drawing pass.
class TestSceneEffect : public SceneNodeEffect
{
    QYX_DECLARE_CLASS(TestSceneEffect)

public:
    explicit TestSceneEffect(const String& name = String());
    // Puts a technique of the given pass results in front of the others.
    FixtureTechnique* UseTechnique(std::vector<int> results);
};

class TestGeometryEffect : public GeometryNodeEffect
{
    QYX_DECLARE_CLASS(TestGeometryEffect)

public:
    explicit TestGeometryEffect(const String& name = String());
    ~TestGeometryEffect() override;
    FixtureTechnique* UseTechnique(std::vector<int> results);
    FixturePass* CurrentPass(int32_t index) const;

    // How many exist: what a released graph left alive shows here.
    static int32_t live;
};

QYX_REGISTER_CLASS(TestSceneEffect)
QYX_REGISTER_CLASS(TestGeometryEffect)

}

namespace QyxTest
{

// Engine started, a recording renderer installed as the global one.
class SceneGraphTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Qyx::EngineInitialize(), 0);
        renderer = InstallRecordingRenderer();
    }
    void TearDown() override
    {
        Qyx::ReleaseRenderer();
        Qyx::EngineTerminate();
    }

    RecordingRenderer* renderer = nullptr;
};

// The identity transform as stored: scale, rotation (w last), translation.
extern const float IDENTITY_RECORD[10];

std::vector<uint8_t> Written(const Qyx::Stream& stream);
Qyx::Stream* ReadStream(const std::vector<uint8_t>& bytes);
// Saves an object graph and reads it back; null when either side fails.
Qyx::Object* RoundTrip(Qyx::Object* root, std::vector<uint8_t>* saved = nullptr);

// Whether a line of that level starts with prefix.
bool Logged(ScopedLogCapture& log, int level, const std::string& prefix);

// The calls of one name, in order, as their first object argument.
std::vector<const void*> ObjectsOf(const RecordingRenderer& renderer, const std::string& name);

}

#endif
