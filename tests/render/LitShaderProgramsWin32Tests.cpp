/*
 * Passes shader source texts to D3DXAssembleShader and requires each to assemble. One test walks a
 * local list that pairs a text with its expected version token; the other walks eight tables of
 * texts and checks for success alone. Both use one helper that returns an empty string on success,
 * so a failed expectation prints the assembler's own messages. No Direct3D device is needed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <d3dx9.h>

#include "render/LightmapTexture1DLEffect.h"
#include "render/LightmapTextureEffect.h"
#include "render/LitShaderPrograms.h"
#include "render/NormalmapTexture1DLEffect.h"
#include "render/Texture1DLEffect.h"

// Every lit text and every entry of the light-map and one-light tables goes through the
// assembler the renderer uses.

using namespace Qyx;

namespace
{

struct Program
{
    const char* name;
    const char* text;
    // The token tells the shader kind as well as the version: D3DVS_VERSION(1, 1) is 0xFFFE0101,
    // D3DPS_VERSION(2, 0) is 0xFFFF0200.
    DWORD version;
};

const Program PROGRAMS[] = {
    {"VertexLitVS", VertexLitVS, D3DVS_VERSION(1, 1)},
    {"VertexLitSwayVS", VertexLitSwayVS, D3DVS_VERSION(1, 1)},
    {"LightmappedVertexLitVS", LightmappedVertexLitVS, D3DVS_VERSION(1, 1)},
    {"LightmappedVertexLitSwayVS", LightmappedVertexLitSwayVS, D3DVS_VERSION(1, 1)},
    {"PixelLitVS", PixelLitVS, D3DVS_VERSION(2, 0)},
    {"PixelLitSwayVS", PixelLitSwayVS, D3DVS_VERSION(2, 0)},
    {"PixelLitSkinnedVS", PixelLitSkinnedVS, D3DVS_VERSION(2, 0)},
    {"LightmappedPixelLitVS", LightmappedPixelLitVS, D3DVS_VERSION(2, 0)},
    {"LightmappedPixelLitSwayVS", LightmappedPixelLitSwayVS, D3DVS_VERSION(2, 0)},
    {"NormalMappedVS", NormalMappedVS, D3DVS_VERSION(2, 0)},
    {"NormalMappedSwayVS", NormalMappedSwayVS, D3DVS_VERSION(2, 0)},
    {"NormalMappedSkinnedVS", NormalMappedSkinnedVS, D3DVS_VERSION(2, 0)},
    {"VertexLitPS", VertexLitPS, D3DPS_VERSION(1, 1)},
    {"LightmappedVertexLitPS", LightmappedVertexLitPS, D3DPS_VERSION(1, 1)},
    {"PixelLitPS", PixelLitPS, D3DPS_VERSION(2, 0)},
    {"LightmappedPixelLitPS", LightmappedPixelLitPS, D3DPS_VERSION(2, 0)},
    {"NormalMappedPS", NormalMappedPS, D3DPS_VERSION(2, 0)},
};

// The assembler's messages on failure, else empty; the version token of the code.
std::string Assemble(const char* text, DWORD* version)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    // With no defines and no include handler passed, a text has to be complete in itself.
    HRESULT result = D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &code, &errors);
    std::string messages;
    if (errors)
    {
        messages.assign(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
        errors->Release();
    }
    // Assembled code begins with its version token. Without code, *version keeps the caller's
    // value.
    if (code)
    {
        *version = *static_cast<const DWORD*>(code->GetBufferPointer());
        code->Release();
    }
    // The result alone decides: messages that come with a success are dropped, and the prefix
    // keeps a failure non-empty even when there are no messages.
    if (FAILED(result))
        return "failed: " + messages;
    return std::string();
}

}

TEST(LitShaderProgramsAssembly, EveryProgramAssembles)
{
    for (const Program& program : PROGRAMS)
    {
        // Zero equals no listed token, so a text that yields no code fails the version check too.
        DWORD version = 0;
        EXPECT_EQ(Assemble(program.text, &version), "") << program.name;
        EXPECT_EQ(version, program.version) << program.name;
    }
}

TEST(LitShaderProgramsAssembly, EveryTableEntryAssembles)
{
    const char* const* tables[] = {LightmapTextureEffect::VertexProgramTable, LightmapTextureEffect::PixelProgramTable,
                                   Texture1DLEffect::VertexProgramTable,      Texture1DLEffect::PixelProgramTable,
                                   NormalmapTexture1DLEffect::VertexProgramTable,
                                   NormalmapTexture1DLEffect::PixelProgramTable,
                                   LightmapTexture1DLEffect::VertexProgramTable,
                                   LightmapTexture1DLEffect::PixelProgramTable};
    for (const char* const* table : tables)
    {
        // The tables are bare pointers without a length, so this count must match their size.
        for (int i = 0; i < 9; ++i)
        {
            // A null entry ends the whole test here, before strlen could read through it.
            ASSERT_NE(table[i], nullptr) << i;
            DWORD version = 0;
            EXPECT_EQ(Assemble(table[i], &version), "") << i;
        }
    }
}
