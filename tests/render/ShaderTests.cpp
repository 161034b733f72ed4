/*
 * Checks how a shader object keeps its program text and when it asks the renderer to release the
 * device shader bound to it, then the kinds, types and factories of both shader classes. The
 * fixture starts the engine and installs a recording renderer, so releases are counted from its
 * call list and no device is needed.
 */
#include <gtest/gtest.h>

#include "core/EngineFunctions.h"
#include "core/FactoryTable.h"
#include "render/PixelShader.h"
#include "render/Renderer.h"
#include "render/VertexShader.h"
#include "tests/support/RecordingRenderer.h"

using namespace Qyx;
using QyxTest::RecordingRenderer;

namespace
{

const char kFirstText[] = "vs_1_1\ndcl_position v0\nmov oPos, v0\n";
const char kSecondText[] = "ps.1.1\nmov r0, v0\n";

class ShaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(EngineInitialize(), 0);
        renderer = QyxTest::InstallRecordingRenderer();
    }
    void TearDown() override
    {
        ReleaseRenderer();
        EngineTerminate();
    }

    // A plain pointer, not to be used once ReleaseRenderer has run.
    RecordingRenderer* renderer = nullptr;
};

TEST_F(ShaderTest, NewTextOfAnUnboundShaderDoesNotReachTheRenderer)
{
    Pointer<VertexShader> shader = new VertexShader;
    EXPECT_EQ(shader->GetProgramText(), nullptr);
    shader->SetProgram(kFirstText);
    // Compares addresses, not characters: the shader keeps the caller's pointer, so the text must
    // outlive its use by the shader.
    EXPECT_EQ(shader->GetProgramText(), kFirstText);
    // The length leaves out the terminating zero that sizeof counts.
    EXPECT_EQ(shader->GetProgramLength(), static_cast<int32_t>(sizeof(kFirstText) - 1));
    EXPECT_EQ(renderer->Count("ReleaseShader"), 0u);
}

TEST_F(ShaderTest, NewTextOfABoundShaderReleasesTheDeviceShaderFirst)
{
    Pointer<PixelShader> shader = new PixelShader;
    shader->SetProgram(kFirstText);
    // The address of a local serves as the device handle; BindTo receives the handle's size and
    // where it is stored.
    int deviceShader = 0;
    void* handle = &deviceShader;
    shader->BindTo(renderer, sizeof(handle), &handle);
    shader->SetAssemblyFailed(true);

    shader->SetProgram(kSecondText);
    ASSERT_EQ(renderer->Count("ReleaseShader"), 1u);
    EXPECT_EQ(renderer->Find("ReleaseShader")->objects[0], static_cast<const void*>(shader.Get()));
    EXPECT_EQ(shader->GetProgramText(), kSecondText);
    EXPECT_EQ(shader->GetProgramLength(), static_cast<int32_t>(sizeof(kSecondText) - 1));
    // A new text may assemble where the old one did not.
    EXPECT_FALSE(shader->HasAssemblyFailed());

    // The recording renderer keeps the binding; the destructor asks once more.
    shader = nullptr;
    EXPECT_EQ(renderer->Count("ReleaseShader"), 2u);
}

TEST_F(ShaderTest, KindsAndFactories)
{
    EXPECT_EQ(VertexShader().GetKind(), 0);
    EXPECT_EQ(PixelShader().GetKind(), 1);
    EXPECT_STREQ(VertexShader::TYPE.GetName().GetText(), "Qyx.VertexShader");
    EXPECT_TRUE(VertexShader::TYPE.DerivesFrom(Shader::TYPE));
    EXPECT_TRUE(PixelShader::TYPE.DerivesFrom(Shader::TYPE));

    Object* created = nullptr;
    ASSERT_EQ(CreateObjectByName(String("Qyx.PixelShader"), &created), 0);
    Pointer<Object> hold = created;
    EXPECT_EQ(created->GetType(), &PixelShader::TYPE);
    EXPECT_EQ(created->GetName().GetLength(), 0);

    Object* none = nullptr;
    // The base type cannot be made by name: the call returns 1 and the output stays null.
    EXPECT_EQ(CreateObjectByName(String("Qyx.Shader"), &none), 1);
    EXPECT_EQ(none, nullptr);
}

}
