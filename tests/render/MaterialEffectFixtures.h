#ifndef QYX_TESTS_RENDER_MATERIALEFFECTFIXTURES_H
#define QYX_TESTS_RENDER_MATERIALEFFECTFIXTURES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/Log.h"
#include "core/Matrix4.h"
#include "core/Stream.h"
#include "core/Transform.h"
#include "core/Vector2.h"
#include "render/GeometryNodeEffect.h"
#include "render/Renderer.h"
#include "render/Technique.h"
#include "scene/Camera.h"
#include "scene/IntBuffer.h"
#include "scene/Triangles.h"
#include "scene/Vector2Buffer.h"
#include "scene/Vector3Buffer.h"
#include "tests/support/Bytes.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

namespace QyxTest
{

// The material effects' records.
struct Record : ByteBuilder<Record>
{
    Record& Color(float r, float g, float b, float a) { return F32(r).F32(g).F32(b).F32(a); }
    // The GeometryNodeEffect part with the constructor's values and the given flag byte.
    Record& DefaultGeometryEffect(uint8_t flags = 0)
    {
        U8(0).Color(0.8f, 0.8f, 0.8f, 1.0f).Color(0.2f, 0.2f, 0.2f, 1.0f).Color(0, 0, 0, 1).Color(0, 0, 0, 1);
        F32(1.0f).U8(0).I32(1).U8(flags).I32(4).I32(5);
        U8(0).Color(1, 1, 1, 1).F32(0.001f).F32(2.0f);
        return U8(0).F32(0.05f).F32(1.0f).I32(-1);
    }
};

inline std::vector<uint8_t> Written(const Qyx::Stream& stream)
{
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetPosition());
}

inline std::unique_ptr<Qyx::Stream> ReadStream(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<Qyx::Stream> stream(new Qyx::Stream(static_cast<uint32_t>(bytes.size()), 16));
    if (!bytes.empty())
        stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->SetPosition(0);
    return stream;
}

inline bool LoggedError(ScopedLogCapture& log, const std::string& prefix)
{
    for (const LogLine& line : log.Lines())
    {
        if (line.level == Qyx::LOG_ERROR && line.text.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

// A record whose read fails and logs an error starting with the message.
inline void ExpectRefused(const std::vector<uint8_t>& bytes, const char* message)
{
    ScopedLogCapture log;
    std::unique_ptr<Qyx::Stream> in = ReadStream(bytes);
    Qyx::Object* object = nullptr;
    EXPECT_NE(in->ReadObject(object), 0);
    EXPECT_TRUE(LoggedError(log, message)) << message;
}

// The four registers of a constant upload at a first register, or empty.
inline std::vector<float> ConstantAt(const RecordingRenderer& renderer, int32_t first)
{
    for (const RendererCall& call : renderer.calls)
    {
        if (call.name == "SetVertexShaderConstants" && call.ints[0] == first)
            return call.floats;
    }
    return {};
}

// Engine started, a recording renderer with a camera of known matrices, and a triangle node
// of four vertices, six indices and texture coordinates in sets 0 and 3.
class MaterialEffectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Qyx::EngineInitialize(), 0);
        renderer = InstallRecordingRenderer();
        SetLevels(Qyx::SHADER_LEVEL_2, Qyx::SHADER_LEVEL_2, 8);

        camera = new Qyx::Camera(Qyx::String("eye"));
        // view = scale (2, 3, 4); projection = the identity with w from z; view x
        // projection stored as its own distinct matrix so that each upload is traceable.
        camera->SetView(Qyx::Matrix4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1));
        camera->SetProjection(Qyx::Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0));
        camera->SetViewProjection(Qyx::Matrix4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0));
        renderer->SetCamera(camera);

        node = new Qyx::Triangles(Qyx::String("quad"));
        vertices = new Qyx::Vector3Buffer(4, nullptr);
        for (int i = 0; i < 4; ++i)
            vertices->GetElements()[i] = Qyx::Vector3(float(i), 0.0f, 0.0f);
        indices = new Qyx::IntBuffer(6, nullptr);
        const int32_t quad[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(indices->GetElements(), quad, sizeof(quad));
        coords0 = new Qyx::Vector2Buffer(4, nullptr);
        coords3 = new Qyx::Vector2Buffer(4, nullptr);
        node->SetVertices(vertices);
        node->SetIndices(indices);
        node->SetTexCoords(0, coords0);
        node->SetTexCoords(3, coords3);
        // World: a translation by (1, 2, 3).
        node->SetWorldTransform(Qyx::Transform(Qyx::Vector3(1, 2, 3), Qyx::Quaternion(), Qyx::Vector3(1, 1, 1)));
    }
    void TearDown() override
    {
        // The renderer holds the node last drawn, whose buffers hold the renderer.
        renderer->SetCurrentGeometry(nullptr);
        node = nullptr;
        camera = nullptr;
        vertices = nullptr;
        indices = nullptr;
        coords0 = nullptr;
        coords3 = nullptr;
        Qyx::ReleaseRenderer();
        Qyx::EngineTerminate();
    }

    void SetLevels(Qyx::ShaderLevel vertex, Qyx::ShaderLevel pixel, int32_t textures)
    {
        renderer->Caps().vertexShaderLevel = vertex;
        renderer->Caps().pixelShaderLevel = pixel;
        renderer->Caps().maxSimultaneousTextures = textures;
    }

    // world x view and world x view x projection of the fixture, worked out by hand.
    static std::vector<float> WorldView() { return {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1}; }
    static std::vector<float> WorldViewProjection() { return {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 4, 2, 6, 12, 12}; }

    RecordingRenderer* renderer = nullptr;
    Qyx::Pointer<Qyx::Camera> camera;
    Qyx::Pointer<Qyx::Triangles> node;
    Qyx::Pointer<Qyx::Vector3Buffer> vertices;
    Qyx::Pointer<Qyx::IntBuffer> indices;
    Qyx::Pointer<Qyx::Vector2Buffer> coords0;
    Qyx::Pointer<Qyx::Vector2Buffer> coords3;
};

}

#endif
