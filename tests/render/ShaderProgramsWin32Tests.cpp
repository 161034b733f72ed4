/*
 * Feeds each shader text to D3DXAssembleShader and checks that it is accepted and, for the named
 * programs, that the first token of the code carries the expected version. Assemble answers with
 * an empty string on success, so one comparison both decides the test and prints the assembler's
 * messages. The named list and the effects' tables are walked separately, the tables by index
 * alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <d3dx9.h>

#include "render/ColorEffect.h"
#include "render/ShaderPrograms.h"
#include "render/TextureEffect.h"

// Every text of the tables goes through the assembler the renderer uses.

using namespace Qyx;

namespace
{

struct Program
{
    const char* name;
    const char* text;
};

const Program PROGRAMS[] = {
    {"UnlitVS", UnlitVS},
    {"UnlitSwayVS", UnlitSwayVS},
    {"TexturedVS", TexturedVS},
    {"TexturedSwayVS", TexturedSwayVS},
    {"TexturedSkinnedVS", TexturedSkinnedVS},
    {"LightmappedVS", LightmappedVS},
    {"LightmappedSwayVS", LightmappedSwayVS},
    {"VertexColourPS", VertexColourPS},
    {"TexturedPS", TexturedPS},
    {"LightmappedPS", LightmappedPS},
    {"ShadowReceiverVS", ShadowReceiverVS},
    {"ShadowReceiverSwayVS", ShadowReceiverSwayVS},
    {"ShadowReceiverSkinnedVS", ShadowReceiverSkinnedVS},
    {"ShadowReceiverPS", ShadowReceiverPS},
    {"ReflectiveWaterVS", ReflectiveWaterVS},
    {"ReflectiveWaterPS", ReflectiveWaterPS},
};

// The assembler's answer and its messages; the version token of the code.
std::string Assemble(const char* text, DWORD* version)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT result = D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &code, &errors);
    std::string messages;
    if (errors)
    {
        messages.assign(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
        errors->Release();
    }
    // Without code the version keeps the caller's 0, which equals none of the expected tokens.
    if (code)
    {
        *version = *static_cast<const DWORD*>(code->GetBufferPointer());
        code->Release();
    }
    // The prefix keeps a failure non-empty even when the assembler gave no messages; messages that
    // come with a success are dropped.
    if (FAILED(result))
        return "failed: " + messages;
    return std::string();
}

}

TEST(ShaderProgramsAssembly, EveryProgramAssembles)
{
    for (const Program& program : PROGRAMS)
    {
        DWORD version = 0;
        EXPECT_EQ(Assemble(program.text, &version), "") << program.name;
        const bool vertex = std::strstr(program.name, "VS") != nullptr;
        // Kind and version are read from the name, so a new entry must follow the pattern:
        // TexturedSkinnedVS expects vertex 2.0, ReflectiveWaterPS pixel 2.0, UnlitSwayVS vertex
        // 1.1.
        const bool version2 = std::strstr(program.name, "SkinnedVS") != nullptr ||
                              std::strncmp(program.name, "ReflectiveWater", 15) == 0;
        const DWORD expected = vertex ? (version2 ? D3DVS_VERSION(2, 0) : D3DVS_VERSION(1, 1))
                                      : (version2 ? D3DPS_VERSION(2, 0) : D3DPS_VERSION(1, 1));
        EXPECT_EQ(version, expected) << program.name;
    }
}

TEST(ShaderProgramsAssembly, EveryTableEntryAssembles)
{
    const char* const* tables[] = {ColorEffect::VertexProgramTable, ColorEffect::PixelProgramTable,
                                   TextureEffect::VertexProgramTable, TextureEffect::PixelProgramTable};
    for (const char* const* table : tables)
    {
        // The tables carry no size here, so each needs at least nine entries.
        for (int i = 0; i < 9; ++i)
        {
            // Stops the test before strlen could read a null text.
            ASSERT_NE(table[i], nullptr) << i;
            DWORD version = 0;
            EXPECT_EQ(Assemble(table[i], &version), "") << i;
        }
    }
}

// The assembler is a real check: a broken text is refused.
TEST(ShaderProgramsAssembly, ExponentNotationIsRefused)
{
    DWORD version = 0;
    EXPECT_NE(Assemble("vs_1_1\ndcl_position v0\ndef c10, 1e-5, 0, 0, 0\nmov oPos, v0\n", &version), "");
}
