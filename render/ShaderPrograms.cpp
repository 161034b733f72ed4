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

// The swayed position of v0 into r5 (w from the input, 1), with S = (A, B, t):
//   x' = x + A y sin(0.5077 x + B t - 0.421 z), z' = z + A y cos(1.31415 B t + 0.3 y - 0.6 z).
// The shadow receivers run the same instructions, so their vertices land exactly where the
// material put them.
#define QYX_SWAY_OF(S)                                                                             \
    "mul r0.x, " S ".y, " S ".z\n"                                                                 \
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
    "mul r4.x, v0.y, " S ".x\n"                                                                    \
    "mov r5, v0\n"                                                                                 \
    "mad r5.x, r4.x, r3.x, v0.x\n"                                                                 \
    "mad r5.z, r4.x, r3.y, v0.z\n"

#define QYX_SWAY QYX_SWAY_OF("c10")

// One bone influence K of the skinned position, summed into r3: the bone's rows start at
// c[R0 + 4 floor(index)] (R0 to R3 the palette's first four registers), the register
// offsets standing in r1.
#define QYX_SKIN_INFLUENCE_AT(K, FIRST, R0, R1, R2, R3)                                            \
    "mova a0.x, r1." K "\n"                                                                        \
    "mul r2, v0.x, c[a0.x + " R0 "]\n"                                                             \
    "mad r2, v0.y, c[a0.x + " R1 "], r2\n"                                                         \
    "mad r2, v0.z, c[a0.x + " R2 "], r2\n"                                                         \
    "add r2, r2, c[a0.x + " R3 "]\n"                                                               \
    FIRST

#define QYX_SKIN_INFLUENCE(K, FIRST) QYX_SKIN_INFLUENCE_AT(K, FIRST, "8", "9", "10", "11")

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

// Set 1 the clip position as (x, y, w) for the screen position; sets 2 and 3 the two
// drifting copies of the normal-map coordinates; set 4 the eye-to-point vector.
const char ReflectiveWaterVS[] =
    "vs_2_0\n"
    "def c12, 0, 2.71828, 0, 0\n"
    "dcl_position v0\n"
    "dcl_texcoord1 v1\n"
    "mul r6, v0.x, c0\n"
    "mad r6, v0.y, c1, r6\n"
    "mad r6, v0.z, c2, r6\n"
    "add r6, r6, c3\n"
    "mov oPos, r6\n"
    "mov oT1.xyz, r6.xyww\n"
    "mov oD0, c8\n"
    "mul r0.xy, v1, c10\n"
    "add r1.x, r0.x, c10.z\n"
    "add r1.y, r0.y, -c10.w\n"
    "mov oT2.xy, r1\n"
    "add r1.x, r0.x, -c10.z\n"
    "add r1.y, r0.y, c10.w\n"
    "mov oT3.xy, r1\n"
    "add r2.xyz, v0, -c9\n"
    "mov r2.w, c12.x\n"
    "mov oT4, r2\n"
    QYX_FOG("v0", "c12.y", "c11");

// k = (second copy - first copy) x distortion shifts the screen position (x and z of k, the
// map's flat plane); h = saturate(k . eye direction) brightens; alpha is the squared length
// of the eye direction's horizontal part, 0 looking straight down.
const char ReflectiveWaterPS[] =
    "ps_2_0\n"
    "def c1, 0.5, -0.5, 0, 0\n"
    "dcl t1.xyz\n"
    "dcl t2.xy\n"
    "dcl t3.xy\n"
    "dcl t4.xyz\n"
    "dcl v0\n"
    "dcl_2d s0\n"
    "dcl_2d s1\n"
    "texld r0, t3, s0\n"
    "texld r1, t2, s0\n"
    "add r1, r1, -r0\n"
    "mul r1, r1, c0.x\n"
    "rcp r2.w, t1.z\n"
    "mul r2.xy, t1, r2.w\n"
    "mad r2.xy, r2, c1, c1.x\n"
    "add r2.x, r2.x, r1.x\n"
    "add r2.y, r2.y, r1.z\n"
    "mov r2.z, c1.z\n"
    "texld r3, r2, s1\n"
    "nrm r4.xyz, t4\n"
    "dp3_sat r5.x, r1, r4\n"
    "mul r5.x, r5.x, r5.x\n"
    "add r3.xyz, r3, r5.x\n"
    "mul r6.x, r4.x, r4.x\n"
    "mad r3.w, r4.z, r4.z, r6.x\n"
    "mul r0, r3, v0\n"
    "mov oC0, r0\n";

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

// The shadow receivers: P times c4-c7 into texture coordinate set 1, four components, for
// the projected shadow-map lookup.
#define QYX_SHADOW_LOOKUP(P)                                                                       \
    "mul r7, " P ".x, c4\n"                                                                        \
    "mad r7, " P ".y, c5, r7\n"                                                                    \
    "mad r7, " P ".z, c6, r7\n"                                                                    \
    "add oT1, r7, c7\n"

const char ShadowReceiverVS[] =
    "vs_1_1\n"
    "dcl_position v0\n"
    "mov oD0, c8\n"
    QYX_CLIP("v0")
    QYX_SHADOW_LOOKUP("v0");

// The lookup takes the undisplaced position.
const char ShadowReceiverSwayVS[] =
    "vs_1_1\n"
    "dcl_position v0\n"
    QYX_SWAY_CONSTANTS
    "mov oD0, c8\n"
    QYX_SWAY_OF("c9")
    QYX_CLIP("r5")
    QYX_SHADOW_LOOKUP("v0");

// The lookup takes the skinned sum with the weight sum as w; the clip position the sum with
// w = 1, as the skinned material programs place it.
const char ShadowReceiverSkinnedVS[] =
    "vs_2_0\n"
    "def c209, 4, 1, 0, 0\n"
    "dcl_position v0\n"
    "dcl_blendweight v1\n"
    "dcl_blendindices v2\n"
    "frc r1, v2\n"
    "add r1, v2, -r1\n"
    "mul r1, r1, c209.x\n"
    QYX_SKIN_INFLUENCE_AT("x", "mul r3, r2, v1.x\n", "4", "5", "6", "7")
    QYX_SKIN_INFLUENCE_AT("y", "mad r3, r2, v1.y, r3\n", "4", "5", "6", "7")
    QYX_SKIN_INFLUENCE_AT("z", "mad r3, r2, v1.z, r3\n", "4", "5", "6", "7")
    QYX_SKIN_INFLUENCE_AT("w", "mad r3, r2, v1.w, r3\n", "4", "5", "6", "7")
    "mul r7, r3.x, c204\n"
    "mad r7, r3.y, c205, r7\n"
    "mad r7, r3.z, c206, r7\n"
    "mad oT1, r3.w, c207, r7\n"
    "mov r3.w, c209.y\n"
    "mov oD0, c208\n"
    QYX_CLIP("r3");

// The red channel of the projected depth comparison (1 where the light sees the pixel)
// clamped; the diffuse colour times its complement, alpha too, so that the blend mixes the
// shadow colour in by its alpha only where the light is hidden.
const char ShadowReceiverPS[] =
    "ps.1.1\n"
    "def c0, 1, 0, 0, 0\n"
    "tex t1\n"
    "dp3_sat r1, t1, c0\n"
    "mul r0, v0, 1-r1\n";

}
