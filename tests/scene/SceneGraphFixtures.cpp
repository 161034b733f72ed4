/*
 * Supplies passes, techniques and effects with outcomes a test sets in advance, plus helpers for
 * streams, captured logs and recorded renderer calls. An effect holds techniques; building one
 * turns its list of results into passes, and applying such a pass returns its result. The stream
 * helpers save a graph to bytes and rewind before reading it back.
 */
#include <gtest/gtest.h>

#include "tests/scene/SceneGraphFixtures.h"

#include "render/Renderer.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(TestSceneEffect, SceneNodeEffect)
QYX_IMPLEMENT_CLASS(TestGeometryEffect, GeometryNodeEffect)

int FixturePass::Apply()
{
    // Uses the global renderer, so one must be installed before a pass with lights is applied.
    Renderer* renderer = GlobalRenderer;
    for (Light* light : lights)
    {
        renderer->GetLights().Append(light);
        renderer->EnableLight(light);
    }
    return result;
}

bool FixtureTechnique::Build()
{
    // Counted before the refusal check, so failed attempts count too.
    ++builds;
    if (!canBuild)
        return false;
    // The slots are created before SetPass fills them.
    CreatePasses(static_cast<int32_t>(results.size()));
    for (size_t i = 0; i < results.size(); ++i)
        SetPass(static_cast<int32_t>(i), new FixturePass(results[i]));
    return true;
}

TestSceneEffect::TestSceneEffect(const String& name) : SceneNodeEffect(name)
{
    InsertTechnique(new FixtureTechnique(this, {0}));
}

FixtureTechnique* TestSceneEffect::UseTechnique(std::vector<int> results)
{
    FixtureTechnique* technique = new FixtureTechnique(this, results);
    InsertTechnique(technique);
    return technique;
}

int32_t TestGeometryEffect::live = 0;

TestGeometryEffect::TestGeometryEffect(const String& name) : GeometryNodeEffect(name)
{
    InsertTechnique(new FixtureTechnique(this, {0}));
    ++live;
}

TestGeometryEffect::~TestGeometryEffect()
{
    --live;
}

FixtureTechnique* TestGeometryEffect::UseTechnique(std::vector<int> results)
{
    FixtureTechnique* technique = new FixtureTechnique(this, results);
    InsertTechnique(technique);
    return technique;
}

FixturePass* TestGeometryEffect::CurrentPass(int32_t index) const
{
    Technique* technique = GetCurrentTechnique();
    // Null when no technique is current; the cast relies on the inserted techniques holding
    // FixturePasses.
    return technique ? static_cast<FixturePass*>(technique->GetPass(index)) : nullptr;
}

}

namespace QyxTest
{

const float IDENTITY_RECORD[10] = {1, 1, 1, 0, 0, 0, 1, 0, 0, 0};

std::vector<uint8_t> Written(const Qyx::Stream& stream)
{
    // Takes the bytes up to the current position, so a rewound stream gives an empty vector.
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetPosition());
}

Qyx::Stream* ReadStream(const std::vector<uint8_t>& bytes)
{
    Qyx::Stream* stream = new Qyx::Stream(static_cast<uint32_t>(bytes.size()), 16);
    if (!bytes.empty())
        stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing moved the position to the end, and reads must begin at 0. The caller deletes the
    // stream.
    stream->SetPosition(0);
    return stream;
}

Qyx::Object* RoundTrip(Qyx::Object* root, std::vector<uint8_t>* saved)
{
    Qyx::Stream out(0, 1024);
    if (out.WriteObject(root) != 0)
        return nullptr;
    std::vector<uint8_t> bytes = Written(out);
    // Filled before loading, so the bytes are there even when the read fails.
    if (saved)
        *saved = bytes;
    Qyx::Stream* in = ReadStream(bytes);
    Qyx::Object* loaded = nullptr;
    int result = in->ReadObject(loaded);
    delete in;
    return result == 0 ? loaded : nullptr;
}

bool Logged(ScopedLogCapture& log, int level, const std::string& prefix)
{
    for (const LogLine& line : log.Lines())
    {
        // A line shorter than the prefix compares unequal.
        if (line.level == level && line.text.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

std::vector<const void*> ObjectsOf(const RecordingRenderer& renderer, const std::string& name)
{
    std::vector<const void*> objects;
    for (const RendererCall& call : renderer.calls)
    {
        // A call without objects adds null, keeping one entry per matching call.
        if (call.name == name)
            objects.push_back(call.objects.empty() ? nullptr : call.objects[0]);
    }
    return objects;
}

}
