#include "render/ShaderPrograms.h"

namespace Qyx
{

// The texts are put together from shared pieces. The assembler takes no exponent notation,
// so every constant is written out in full.

// View depth of P (c4-c7, third column) into r7.x, then the fog factor 1 / e^((d z)^p). The
// device's lit instruction takes the powers: it answers 0 for a base that is not above 0,
// which makes the factor 1 for d z <= 0. E names a register component holding e.
#define QYX_FOG(P, E, DENSITY)                                                                     \
    "mul r7.x, " P ".x, c4.z\n"                                                                    \
    "mad r7.x, " P ".y, c5.z, r7.x\n"                                                              \
    "mad r7.x, " P ".z, c6.z, r7.x\n"                                                              \
    "add r7.x, r7.x, c7.z\n"                                                                       \
    "mul r7.x, r7.x, " DENSITY ".x\n"                                                              \
    "mov r8.xy, r7.x\n"                                                                            \
    "mov r8.w, " DENSITY ".y\n"                                                                    \
    "lit r9, r8\n"                                                                                 \
    "mov r8.xy, " E "\n"                                                                           \
    "mov r8.w, r9.z\n"                                                                             \
    "lit r9, r8\n"                                                                                 \
    "rcp oFog, r9.z\n"

// P as (x, y, z, 1) times the rows c0-c3 into the clip position.
#define QYX_CLIP(P)                                                                                \
    "mul r6, " P ".x, c0\n"                                                                        \
    "mad r6, " P ".y, c1, r6\n"                                                                    \
    "mad r6, " P ".z, c2, r6\n"                                                                    \
    "add oPos, r6, c3\n"

#define QYX_STATIC_CONSTANTS "def c10, 2.71828, 0, 0, 0\n"

// c11-c12 the sway formula's factors and e; c13 the range reduction to [-pi, pi); c14-c15
// the odd Taylor terms of the sine up to the thirteenth power, pi / 2 (the cosine as a
// shifted sine) and 1.
#define QYX_SWAY_CONSTANTS                                                                         \
    "def c11, 0.5077, 0.421, 1.31415, 0.3\n"                                                       \
    "def c12, 0.6, 2.71828, 0, 0\n"                                                                \
    "def c13, 0.1591549431, 0.5, 6.2831853072, -3.1415926536\n"                                    \
    "def c14, -0.1666666667, 0.0083333333, -0.0001984127, 0.0000027557319\n"                      \
    "def c15, -0.000000025052108, 0.00000000016059044, 1.5707963268, 1\n"

// The swayed position of v0 into r5 (w from the input, 1):
//   x' = x + A y sin(0.5077 x + B t - 0.421 z), z' = z + A y cos(1.31415 B t + 0.3 y - 0.6 z).
#define QYX_SWAY                                                                                   \
    "mul r0.x, c10.y, c10.z\n"                                                                     \
    "mad r1.x, v0.x, c11.x, r0.x\n"                                                                \
    "mad r1.x, v0.z, -c11.y, r1.x\n"                                                               \
    "mul r1.y, r0.x, c11.z\n"                                                                      \
    "mad r1.y, v0.y, c11.w, r1.y\n"                                                                \
    "mad r1.y, v0.z, -c12.x, r1.y\n"                                                               \
    "add r1.y, r1.y, c15.z\n"                                                                      \
    "mad r1.xy, r1, c13.x, c13.y\n"                                                                \
    "frc r2.xy, r1\n"                                                                              \
    "mad r1.xy, r2, c13.z, c13.w\n"                                                                \
    "mul r2.xy, r1, r1\n"                                                                          \
    "mad r3.xy, r2, c15.y, c15.x\n"                                                                \
    "mad r3.xy, r3, r2, c14.w\n"                                                                   \
    "mad r3.xy, r3, r2, c14.z\n"                                                                   \
    "mad r3.xy, r3, r2, c14.y\n"                                                                   \
    "mad r3.xy, r3, r2, c14.x\n"                                                                   \
    "mad r3.xy, r3, r2, c15.w\n"                                                                   \
    "mul r3.xy, r3, r1\n"                                                                          \
    "mul r4.x, v0.y, c10.x\n"                                                                      \
    "mov r5, v0\n"                                                                                 \
    "mad r5.x, r4.x, r3.x, v0.x\n"                                                                 \
    "mad r5.z, r4.x, r3.y, v0.z\n"

// One bone influence K of the skinned position, summed into r3: the bone's rows start at
// c[8 + 4 floor(index)], the register offsets standing in r1.
#define QYX_SKIN_INFLUENCE(K, FIRST)                                                               \
    "mova a0.x, r1." K "\n"                                                                        \
    "mul r2, v0.x, c[a0.x + 8]\n"                                                                  \
    "mad r2, v0.y, c[a0.x + 9], r2\n"                                                              \
    "mad r2, v0.z, c[a0.x + 10], r2\n"                                                             \
    "add r2, r2, c[a0.x + 11]\n"                                                                   \
    FIRST

const char UnlitVS[] =
    "vs_1_1\n"
    "dcl_position v0\n"
    QYX_STATIC_CONSTANTS
    "mov oD0, c8\n"
    QYX_CLIP("v0")
    QYX_FOG("v0", "c10.x", "c9");

const char UnlitSwayVS[] =
    "vs_1_1\n"
    "dcl_position v0\n"
    QYX_SWAY_CONSTANTS
    "mov oD0, c8\n"
    QYX_SWAY
    QYX_CLIP("r5")
    QYX_FOG("v0", "c12.y", "c9");

const char TexturedVS[] =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_texcoord0 v1\n"
    QYX_STATIC_CONSTANTS
    "mov oD0, c8\n"
    "mov oT0.xy, v1\n"
    QYX_CLIP("v0")
    QYX_FOG("v0", "c10.x", "c9");

const char TexturedSwayVS[] =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_texcoord0 v1\n"
    QYX_SWAY_CONSTANTS
    "mov oD0, c8\n"
    "mov oT0.xy, v1\n"
    QYX_SWAY
    QYX_CLIP("r5")
    QYX_FOG("v0", "c12.y", "c9");

const char TexturedSkinnedVS[] =
    "vs_2_0\n"
    "def c210, 4, 1, 2.71828, 0\n"
    "dcl_position v0\n"
    "dcl_texcoord0 v1\n"
    "dcl_blendweight v2\n"
    "dcl_blendindices v3\n"
    "frc r1, v3\n"
    "add r1, v3, -r1\n"
    "mul r1, r1, c210.x\n"
    QYX_SKIN_INFLUENCE("x", "mul r3, r2, v2.x\n")
    QYX_SKIN_INFLUENCE("y", "mad r3, r2, v2.y, r3\n")
    QYX_SKIN_INFLUENCE("z", "mad r3, r2, v2.z, r3\n")
    QYX_SKIN_INFLUENCE("w", "mad r3, r2, v2.w, r3\n")
    "mov r3.w, c210.y\n"
    "mov oD0, c208\n"
    "mov oT0.xy, v1\n"
    QYX_CLIP("r3")
    QYX_FOG("r3", "c210.z", "c209");

const char LightmappedVS[] =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_texcoord0 v1\n"
    "dcl_texcoord1 v2\n"
    QYX_STATIC_CONSTANTS
    "mov oD0, c8\n"
    "mov oT0.xy, v1\n"
    "mov oT1.xy, v2\n"
    QYX_CLIP("v0")
    QYX_FOG("v0", "c10.x", "c9");

const char LightmappedSwayVS[] =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_texcoord0 v1\n"
    "dcl_texcoord1 v2\n"
    QYX_SWAY_CONSTANTS
    "mov oD0, c8\n"
    "mov oT0.xy, v1\n"
    "mov oT1.xy, v2\n"
    QYX_SWAY
    QYX_CLIP("r5")
    QYX_FOG("v0", "c12.y", "c9");

const char VertexColourPS[] =
    "ps.1.1\n"
    "mov r0, v0\n";

const char TexturedPS[] =
    "ps.1.1\n"
    "tex t0\n"
    "mul r0, t0, v0\n";

const char LightmappedPS[] =
    "ps.1.1\n"
    "tex t0\n"
    "tex t1\n"
    "mul r0, t0, v0\n"
    "mul r0, r0, t1\n";

}
