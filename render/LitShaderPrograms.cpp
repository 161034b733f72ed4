/*
 * Holds the assembler texts for one-light drawing, joined from string macros when the file is
 * compiled. A vertex program first sways or skins the position if it has to, then derives clip
 * position and fog from c0 to c7. The vs_1_1 programs light each vertex and pass two colours to
 * ps.1.1; the vs_2_0 ones pass vectors on for ps_2_0 to light each pixel. Macros share temporary
 * registers, so their order matters and a value must sit where later pieces don't write. Registers
 * set by def must stay clear of those the passes upload.
 */
#include "render/LitShaderPrograms.h"

namespace Qyx
{

// The texts are put together from shared pieces. The assembler takes no exponent notation,
// so every constant is written out in full. The vs_1_1 pieces read at most one constant
// register per instruction, as that model demands.

// View depth of P (c4-c7, third column) into r7.x, then the fog factor 1 / e^((d z)^p) with
// the device's lit instruction taking the powers (a base not above 0 gives the factor 1).
// Uses r7-r9.
#define QYX_LIT_FOG(P, E, DENSITY)                                                                 \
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

// P as (x, y, z, 1) times the rows c0-c3 into the clip position. Uses r6.
#define QYX_LIT_CLIP(P)                                                                            \
    "mul r6, " P ".x, c0\n"                                                                        \
    "mad r6, " P ".y, c1, r6\n"                                                                    \
    "mad r6, " P ".z, c2, r6\n"                                                                    \
    "add oPos, r6, c3\n"

// The sway factors and e (K0, K1.y), the range reduction to [-pi, pi) (K2), and the odd
// Taylor terms of the sine to the thirteenth power, pi / 2 and 1 (K3, K4).
#define QYX_LIT_SWAY_CONSTANTS(K0, K1, K2, K3, K4)                                                 \
    "def " K0 ", 0.5077, 0.421, 1.31415, 0.3\n"                                                    \
    "def " K1 ", 0.6, 2.71828, 0, 0\n"                                                             \
    "def " K2 ", 0.1591549431, 0.5, 6.2831853072, -3.1415926536\n"                                 \
    "def " K3 ", -0.1666666667, 0.0083333333, -0.0001984127, 0.0000027557319\n"                   \
    "def " K4 ", -0.000000025052108, 0.00000000016059044, 1.5707963268, 1\n"

// The swayed position of v0 into r5 (uses r0-r4), with S = (A, B, t):
//   x' = x + A y sin(0.5077 x + B t - 0.421 z), z' = z + A y cos(1.31415 B t + 0.3 y - 0.6 z).
#define QYX_LIT_SWAY(S, K0, K1, K2, K3, K4)                                                        \
    "mul r0.x, " S ".y, " S ".z\n"                                                                 \
    "mad r1.x, v0.x, " K0 ".x, r0.x\n"                                                             \
    "mad r1.x, v0.z, -" K0 ".y, r1.x\n"                                                            \
    "mul r1.y, r0.x, " K0 ".z\n"                                                                   \
    "mad r1.y, v0.y, " K0 ".w, r1.y\n"                                                             \
    "mad r1.y, v0.z, -" K1 ".x, r1.y\n"                                                            \
    "add r1.y, r1.y, " K4 ".z\n"                                                                   \
    "mad r1.xy, r1, " K2 ".x, " K2 ".y\n"                                                          \
    "frc r2.xy, r1\n"                                                                              \
    "mad r1.xy, r2, " K2 ".z, " K2 ".w\n"                                                          \
    "mul r2.xy, r1, r1\n"                                                                          \
    "mad r3.xy, r2, " K4 ".y, " K4 ".x\n"                                                          \
    "mad r3.xy, r3, r2, " K3 ".w\n"                                                                \
    "mad r3.xy, r3, r2, " K3 ".z\n"                                                                \
    "mad r3.xy, r3, r2, " K3 ".y\n"                                                                \
    "mad r3.xy, r3, r2, " K3 ".x\n"                                                                \
    "mad r3.xy, r3, r2, " K4 ".w\n"                                                                \
    "mul r3.xy, r3, r1\n"                                                                          \
    "mul r4.x, v0.y, " S ".x\n"                                                                    \
    "mov r5, v0\n"                                                                                 \
    "mad r5.x, r4.x, r3.x, v0.x\n"                                                                 \
    "mad r5.z, r4.x, r3.y, v0.z\n"

// Per-vertex lighting at P with the normal N. r3.y = max(N.L, 0) and r3.z = the specular
// term from lit; REFLECT gives r0.y. Uses r0-r4 and r10.
#define QYX_VERTEX_LIT(P, N, REFLECT)                                                              \
    "mov r0.zw, c12.x\n"                                                                           \
    "dp3 r0.x, " N ", c16\n"                                                                       \
    "add r1.xyz, c17, -" P "\n"                                                                    \
    "dp3 r1.w, r1, r1\n"                                                                           \
    "rsq r1.w, r1.w\n"                                                                             \
    "mul r1.xyz, r1, r1.w\n"                                                                       \
    REFLECT                                                                                        \
    "lit r3, r0\n"                                                                                 \
    "mov r4, c8\n"                                                                                 \
    "mul r4, r4, c13\n"                                                                            \
    "mov r10, c9\n"                                                                                \
    "mul r10, r10, c14\n"                                                                          \
    "mad oD0, r10, r3.y, r4\n"                                                                     \
    "mov r4, c10\n"                                                                                \
    "mul r4, r4, c15\n"                                                                            \
    "mad oD1, r4, r3.z, c11\n"

// Blinn: N.H with H = normalize(V + L).
#define QYX_BLINN(N)                                                                               \
    "add r2.xyz, r1, c16\n"                                                                        \
    "dp3 r2.w, r2, r2\n"                                                                           \
    "rsq r2.w, r2.w\n"                                                                             \
    "mul r2.xyz, r2, r2.w\n"                                                                       \
    "dp3 r0.y, " N ", r2\n"

// Phong: R.V with R = 2 (N.L) N - L.
#define QYX_PHONG(N)                                                                               \
    "mul r2.xyz, " N ", r0.x\n"                                                                    \
    "add r2.xyz, r2, r2\n"                                                                         \
    "add r2.xyz, r2, -c16\n"                                                                       \
    "dp3 r0.y, r2, r1\n"

// Integer bone offsets 4 floor(index) of the four influences into r1.
#define QYX_LIT_BONE_OFFSETS(INDICES, FOUR)                                                        \
    "frc r1, " INDICES "\n"                                                                        \
    "add r1, " INDICES ", -r1\n"                                                                   \
    "mul r1, r1, " FOUR "\n"

// One influence K: the position through the bone's rows into r2, a direction D through
// their upper 3 x 3 into r5.
#define QYX_LIT_BONE_POINT(K)                                                                      \
    "mova a0.x, r1." K "\n"                                                                        \
    "mul r2, v0.x, c[a0.x + 8]\n"                                                                  \
    "mad r2, v0.y, c[a0.x + 9], r2\n"                                                              \
    "mad r2, v0.z, c[a0.x + 10], r2\n"                                                             \
    "add r2, r2, c[a0.x + 11]\n"
// Relies on the a0.x that QYX_LIT_BONE_POINT has just loaded, so it can't come before it. For bone
// 2 the offset is 8 and the rows are c16 to c18; c19, the bone's translation, is left out because
// a direction must not move with position. Each use overwrites r5.
#define QYX_LIT_BONE_DIRECTION(D)                                                                  \
    "mul r5.xyz, " D ".x, c[a0.x + 8]\n"                                                           \
    "mad r5.xyz, " D ".y, c[a0.x + 9], r5\n"                                                       \
    "mad r5.xyz, " D ".z, c[a0.x + 10], r5\n"

// Skinned position into r3 (w = 1 from ONE) and normal into r10, weighted by WEIGHTS.
#define QYX_LIT_SKIN_FIRST(W)                                                                      \
    QYX_LIT_BONE_POINT("x") "mul r3, r2, " W ".x\n"                                                \
    QYX_LIT_BONE_DIRECTION("v1") "mul r10.xyz, r5, " W ".x\n"
#define QYX_LIT_SKIN_NEXT(K, W)                                                                    \
    QYX_LIT_BONE_POINT(K) "mad r3, r2, " W "." K ", r3\n"                                          \
    QYX_LIT_BONE_DIRECTION("v1") "mad r10.xyz, r5, " W "." K ", r10\n"
// The same with the tangent T into r11.
#define QYX_LIT_SKIN_TANGENT_FIRST(W, T)                                                           \
    QYX_LIT_SKIN_FIRST(W) QYX_LIT_BONE_DIRECTION(T) "mul r11.xyz, r5, " W ".x\n"
// The tangent can reuse r5 because the normal has already been added to r10, and a0.x still points
// at the same bone.
#define QYX_LIT_SKIN_TANGENT_NEXT(K, W, T)                                                         \
    QYX_LIT_SKIN_NEXT(K, W) QYX_LIT_BONE_DIRECTION(T) "mad r11.xyz, r5, " W "." K ", r11\n"

// Tangent space from T and N at P: the eye vector E - P to oT2, the light vector to oT3,
// the self-shadow factor min(8 max(N.L, 0), 1) to oT4.x. Uses r0-r2 and r4.
#define QYX_TANGENT_SPACE(P, N, T, E, L, ZERO, EIGHTH, ONE)                                        \
    "crs r1.xyz, " T ", " N "\n"                                                                   \
    "add r2.xyz, " E ", -" P "\n"                                                                  \
    "dp3 r4.x, " T ", r2\n"                                                                        \
    "dp3 r4.y, r1, r2\n"                                                                           \
    "dp3 r4.z, " N ", r2\n"                                                                        \
    "mov oT2.xyz, r4\n"                                                                            \
    "dp3 r4.x, " T ", " L "\n"                                                                     \
    "dp3 r4.y, r1, " L "\n"                                                                        \
    "dp3 r4.z, " N ", " L "\n"                                                                     \
    "mov oT3.xyz, r4\n"                                                                            \
    "max r0.x, r4.z, " ZERO "\n"                                                                   \
    "rcp r0.y, " EIGHTH "\n"                                                                       \
    "mul r0.x, r0.x, r0.y\n"                                                                       \
    "min r0.x, r0.x, " ONE "\n"                                                                    \
    "mov oT4.x, r0.x\n"

// The program lights in object space, with the light direction in c16 and the eye in c17. The lit
// instruction gets N.L, N.H and the power c12.x, and returns no highlight when N.L is not above 0.
// oD0 carries ambient c8 x c13 plus diffuse c9 x c14 x N.L, to be textured later; oD1 carries the
// highlight plus c11, which stays untextured. Neither N nor c16 is normalised here, so both must
// come in at unit length. Uploads end at c18, so c19 is free to hold e.
const char VertexLitVS[] =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_texcoord0 v2\n"
    "def c19, 0, 2.71828, 0, 0\n"
    "mov oT0.xy, v2\n"
    QYX_LIT_CLIP("v0")
    QYX_LIT_FOG("v0", "c19.y", "c18")
    QYX_VERTEX_LIT("v0", "v1", QYX_BLINN("v1"));

// Both angles are brought into range at once: 4 becomes 4 x 0.15915 + 0.5 = 1.1366, its fraction
// 0.1366 scales to 0.8584, and taking off pi leaves -2.2832, which is 4 - 2 pi. The cosine is the
// same sine series with pi / 2 added first. The shift grows with A y, so points at y = 0 stay put.
// Clip position and lighting use the swayed r5, while fog keeps the resting v0 and the normal is
// not bent. Here c19 is the uploaded sway vector, so the defs start at c20.
const char VertexLitSwayVS[] =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_texcoord0 v2\n"
    QYX_LIT_SWAY_CONSTANTS("c20", "c21", "c22", "c23", "c24")
    "mov oT0.xy, v2\n"
    QYX_LIT_SWAY("c19", "c20", "c21", "c22", "c23", "c24")
    QYX_LIT_CLIP("r5")
    QYX_LIT_FOG("v0", "c21.y", "c18")
    QYX_VERTEX_LIT("r5", "v1", QYX_BLINN("v1"));

// The Phong piece needs r0.x and the normalised eye vector r1, so it is placed after both. With N
// = (0, 0, 1) and L = (0.6, 0, 0.8), R is (-0.6, 0, 0.8); seen along N that gives 0.8, where Blinn
// would give 0.949, so the same power draws a tighter highlight here. The number e sits in c19.z,
// not c19.y as in VertexLitVS, and the fog argument has to follow it.
const char LightmappedVertexLitVS[] =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_texcoord0 v2\n"
    "dcl_texcoord1 v3\n"
    "def c19, 0, 2, 2.71828, 0\n"
    "mov oT0.xy, v2\n"
    "mov oT1.xy, v3\n"
    QYX_LIT_CLIP("v0")
    QYX_LIT_FOG("v0", "c19.z", "c18")
    QYX_VERTEX_LIT("v0", "v1", QYX_PHONG("v1"));

// r5 has to last from the sway to the lighting: the clip piece uses r6, fog r7 to r9, and lighting
// r0 to r4 and r10. A new scratch register in those pieces must avoid r5. Unlike in
// LightmappedVertexLitVS, c19 is an upload here.
const char LightmappedVertexLitSwayVS[] =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_texcoord0 v2\n"
    "dcl_texcoord1 v3\n"
    QYX_LIT_SWAY_CONSTANTS("c20", "c21", "c22", "c23", "c24")
    "mov oT0.xy, v2\n"
    "mov oT1.xy, v3\n"
    QYX_LIT_SWAY("c19", "c20", "c21", "c22", "c23", "c24")
    QYX_LIT_CLIP("r5")
    QYX_LIT_FOG("v0", "c21.y", "c18")
    QYX_VERTEX_LIT("r5", "v1", QYX_PHONG("v1"));

// The eye vector c8 - v0 leaves without being normalised. It changes linearly with position, so
// interpolating it stays exact across the triangle; normalising here would bend it. For fog,
// density 0.01 at depth 50 with power 1 gives 0.5, and 1 / e^0.5 is about 0.607; with power 2 it
// is 1 / e^0.25, about 0.779.
const char PixelLitVS[] =
    "vs_2_0\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_texcoord0 v2\n"
    "def c10, 2.71828, 0, 0, 0\n"
    "mov oT0.xy, v2\n"
    "mov oT1.xyz, v1\n"
    "add oT2.xyz, c8, -v0\n"
    QYX_LIT_CLIP("v0")
    QYX_LIT_FOG("v0", "c10.x", "c9");

// The sway must come before the oT2 line, which needs r5. The uploaded sway vector takes c10,
// where PixelLitVS keeps e, so the defs move to c11 to c15 and e is found in c12.y.
const char PixelLitSwayVS[] =
    "vs_2_0\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_texcoord0 v2\n"
    QYX_LIT_SWAY_CONSTANTS("c11", "c12", "c13", "c14", "c15")
    "mov oT0.xy, v2\n"
    "mov oT1.xyz, v1\n"
    QYX_LIT_SWAY("c10", "c11", "c12", "c13", "c14", "c15")
    "add oT2.xyz, c8, -r5\n"
    QYX_LIT_CLIP("r5")
    QYX_LIT_FOG("v0", "c12.y", "c9");

// Bones fill c8 to c207, four registers each, so indices run from 0 to 49; index 50 would read the
// eye in c208 as a matrix row. Index 3 becomes offset 12 and reads c20 to c23. Taking off the
// fraction first keeps the offset a multiple of 4. The eye in c208 must be in the space the bones
// move the vertices into. Two unit normals 90 degrees apart, mixed half and half, come out about
// 0.707 long; the pixel program's nrm restores the length. Fog follows the skinned position.
const char PixelLitSkinnedVS[] =
    "vs_2_0\n"
    "def c210, 4, 0, 1, 2\n"
    "def c211, 2.71828, 0, 0, 0\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_texcoord0 v2\n"
    "dcl_blendweight v3\n"
    "dcl_blendindices v4\n"
    QYX_LIT_BONE_OFFSETS("v4", "c210.x")
    QYX_LIT_SKIN_FIRST("v3")
    QYX_LIT_SKIN_NEXT("y", "v3")
    QYX_LIT_SKIN_NEXT("z", "v3")
    QYX_LIT_SKIN_NEXT("w", "v3")
    "mov r3.w, c210.z\n"
    "mov oT0.xy, v2\n"
    "mov oT1.xyz, r10\n"
    "add oT2.xyz, c208, -r3\n"
    QYX_LIT_CLIP("r3")
    QYX_LIT_FOG("r3", "c211.x", "c209");

// The light map coordinates take oT1, which moves the normal to oT2 and the eye vector to oT3,
// where LightmappedPixelLitPS expects them. The uploads are c8 for the eye and c9 for fog, as in
// PixelLitVS.
const char LightmappedPixelLitVS[] =
    "vs_2_0\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_texcoord0 v2\n"
    "dcl_texcoord1 v3\n"
    "def c10, 2.71828, 0, 0, 0\n"
    "mov oT0.xy, v2\n"
    "mov oT1.xy, v3\n"
    "mov oT2.xyz, v1\n"
    "add oT3.xyz, c8, -v0\n"
    QYX_LIT_CLIP("v0")
    QYX_LIT_FOG("v0", "c10.x", "c9");

// B t is formed once and serves both angles: with B = 2 and t = 3 the sine angle gets 6 and the
// cosine angle 1.31415 x 6 = 7.885. The sway vector comes in c10, so this program depends on that
// upload.
const char LightmappedPixelLitSwayVS[] =
    "vs_2_0\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_texcoord0 v2\n"
    "dcl_texcoord1 v3\n"
    QYX_LIT_SWAY_CONSTANTS("c11", "c12", "c13", "c14", "c15")
    "mov oT0.xy, v2\n"
    "mov oT1.xy, v3\n"
    "mov oT2.xyz, v1\n"
    QYX_LIT_SWAY("c10", "c11", "c12", "c13", "c14", "c15")
    "add oT3.xyz, c8, -r5\n"
    QYX_LIT_CLIP("r5")
    QYX_LIT_FOG("v0", "c12.y", "c9");

// The second tangent-space axis is T x N in that order: T = (1, 0, 0) and N = (0, 0, 1) give (0,
// -1, 0). Swapping them would flip the y of both output vectors against the normal map. T comes in
// as the third coordinate set, and the eye, light and fog in c8, c9 and c10. The self-shadow
// factor ramps up quickly past the horizon: N.L = 0.05 gives 0.4, and from 0.125 on it stays at 1,
// so light fades out softly where the surface turns away.
const char NormalMappedVS[] =
    "vs_2_0\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_texcoord0 v2\n"
    "dcl_texcoord1 v3\n"
    "dcl_texcoord2 v4\n"
    "def c11, 0, 0.125, 1, 2.7182817\n"
    "mov oT0.xy, v2\n"
    "mov oT1.xy, v3\n"
    QYX_TANGENT_SPACE("v0", "v1", "v4", "c8", "c9", "c11.x", "c11.y", "c11.z")
    QYX_LIT_CLIP("v0")
    QYX_LIT_FOG("v0", "c11.w", "c10");

// Tangent space is built after the sway because the eye vector starts from r5, and its scratch
// registers r0 to r2 and r4 leave r5 whole for the clip step. T and N keep their resting
// directions. Sway takes c11, so the 0, 0.125 and 1 move to c17.
const char NormalMappedSwayVS[] =
    "vs_2_0\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_texcoord0 v2\n"
    "dcl_texcoord1 v3\n"
    "dcl_texcoord2 v4\n"
    QYX_LIT_SWAY_CONSTANTS("c12", "c13", "c14", "c15", "c16")
    "def c17, 0, 0.125, 1, 0\n"
    "mov oT0.xy, v2\n"
    "mov oT1.xy, v3\n"
    QYX_LIT_SWAY("c11", "c12", "c13", "c14", "c15", "c16")
    QYX_TANGENT_SPACE("r5", "v1", "v4", "c8", "c9", "c17.x", "c17.y", "c17.z")
    QYX_LIT_CLIP("r5")
    QYX_LIT_FOG("v0", "c13.y", "c10");

// The tangent-space piece overwrites r1, which holds the bone offsets, so it has to wait until the
// fourth influence is done. Normal and tangent are blended with the same weights into r10 and r11.
// Together the pieces use r0 to r11, all twelve temporaries of vs_2_0, so a new step must reuse
// one. Uploads sit past the bones, in c208 to c210, with the defs behind them.
const char NormalMappedSkinnedVS[] =
    "vs_2_0\n"
    "def c211, 4, 0, 1, 2\n"
    "def c212, 0.125, 2.71828, 0, 0\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_texcoord0 v2\n"
    "dcl_texcoord1 v3\n"
    "dcl_texcoord2 v4\n"
    "dcl_blendweight v5\n"
    "dcl_blendindices v6\n"
    QYX_LIT_BONE_OFFSETS("v6", "c211.x")
    QYX_LIT_SKIN_TANGENT_FIRST("v5", "v4")
    QYX_LIT_SKIN_TANGENT_NEXT("y", "v5", "v4")
    QYX_LIT_SKIN_TANGENT_NEXT("z", "v5", "v4")
    QYX_LIT_SKIN_TANGENT_NEXT("w", "v5", "v4")
    "mov r3.w, c211.z\n"
    "mov oT0.xy, v2\n"
    "mov oT1.xy, v3\n"
    QYX_TANGENT_SPACE("r3", "r10", "r11", "c208", "c209", "c211.y", "c212.x", "c211.z")
    QYX_LIT_CLIP("r3")
    QYX_LIT_FOG("r3", "c212.y", "c210");

// v0 and v1 are the vertex program's oD0 and oD1. Texture 0.5 x 0.8 plus 0.1 gives 0.5, so the
// highlight is added without taking the texture's colour. Vertex colours are clamped to 0..1 on
// the way, which caps strong light. No constants are read.
const char VertexLitPS[] =
    "ps.1.1\n"
    "tex t0\n"
    "mad r0, t0, v0, v1\n";

const char LightmappedVertexLitPS[] =
    "ps.1.1\n"
    "tex t0\n"
    "tex t1\n"
    "mad r0, t0, v0, v1\n"
    "mul r0, r0, t1\n";

// tex0 (r0) Ma La + tex0 Md Ld max(N.L, 0) + Ms Ls highlight + Me into r7, with N and E - P
// interpolated in NT and VT. The Blinn term: max(N.H, 0)^power while N.L > 0, else 0.
#define QYX_PIXEL_LIT(NT, VT)                                                                      \
    "nrm r1.xyz, " NT "\n"                                                                         \
    "nrm r2.xyz, " VT "\n"                                                                         \
    "add r3.xyz, r2, c2\n"                                                                         \
    "nrm r4.xyz, r3\n"                                                                             \
    "dp3 r5.x, r1, c2\n"                                                                           \
    "max r5.x, r5.x, c3.x\n"                                                                       \
    "dp3 r5.y, r1, r4\n"                                                                           \
    "max r5.y, r5.y, c3.x\n"                                                                       \
    "pow r6.x, r5.y, c4.x\n"                                                                       \
    "cmp r6.x, -r5.x, c3.x, r6.x\n"                                                                \
    "mov r7, c5\n"                                                                                 \
    "mul r7, r7, c6\n"                                                                             \
    "mov r8, c7\n"                                                                                 \
    "mul r8, r8, c8\n"                                                                             \
    "mad r7, r8, r5.x, r7\n"                                                                       \
    "mul r7, r7, r0\n"                                                                             \
    "mov r8, c1\n"                                                                                 \
    "mul r8, r8, c0\n"                                                                             \
    "mad r7, r8, r6.x, r7\n"                                                                       \
    "add r7, r7, c9\n"

// The light direction in c2 must be of unit length and in the same space as the interpolated
// normal, since only the normal and eye vectors are normalised. The power is computed first and
// then dropped by cmp when N.L is 0, so a face turned away shows no highlight. N.H = 0.9 with a
// power of 10 gives about 0.35. Zero lives in c3, between the uploads c2 and c4, so a value
// uploaded there would not reach the program.
const char PixelLitPS[] =
    "ps_2_0\n"
    "def c3, 0, 0, 0, 0\n"
    "dcl t0.xy\n"
    "dcl t1.xyz\n"
    "dcl t2.xyz\n"
    "dcl_2d s0\n"
    "texld r0, t0, s0\n"
    QYX_PIXEL_LIT("t1", "t2")
    "mov oC0, r7\n";

// The light map texel waits in r9 because the lighting piece writes r1 to r8 and reads the base
// texel from r0. The final multiply covers all four channels, so the light map's alpha scales the
// output alpha, and its colour also dims the emission in c9.
const char LightmappedPixelLitPS[] =
    "ps_2_0\n"
    "def c3, 0, 0, 0, 0\n"
    "dcl t0.xy\n"
    "dcl t1.xy\n"
    "dcl t2.xyz\n"
    "dcl t3.xyz\n"
    "dcl_2d s0\n"
    "dcl_2d s1\n"
    "texld r0, t0, s0\n"
    "texld r9, t1, s1\n"
    QYX_PIXEL_LIT("t2", "t3")
    "mul r7, r7, r9\n"
    "mov oC0, r7\n";

// The normal-map texel maps from 0..1 to -1..1 and is not renormalised; the diffuse and
// specular terms fade with the self-shadow factor.
const char NormalMappedPS[] =
    "ps_2_0\n"
    "def c4, 0.5, 2, 0, 0\n"
    "dcl t0.xy\n"
    "dcl t1.xy\n"
    "dcl t2.xyz\n"
    "dcl t3.xyz\n"
    "dcl t4.x\n"
    "dcl_2d s0\n"
    "dcl_2d s1\n"
    "texld r0, t0, s0\n"
    "texld r1, t1, s1\n"
    "add r1.xyz, r1, -c4.x\n"
    "mul r1.xyz, r1, c4.y\n"
    "nrm r2.xyz, t3\n"
    "nrm r3.xyz, t2\n"
    "add r4.xyz, r3, r2\n"
    "nrm r5.xyz, r4\n"
    "dp3 r6.x, r2, r1\n"
    "max r6.x, r6.x, c4.z\n"
    "dp3 r6.y, r5, r1\n"
    "max r6.y, r6.y, c4.z\n"
    "pow r7.x, r6.y, c7.x\n"
    "cmp r7.x, -r6.x, c4.z, r7.x\n"
    "mov r8, c0\n"
    "mul r8, r8, c1\n"
    "mul r8, r8, r0\n"
    "mov r9, c2\n"
    "mul r9, r9, c3\n"
    "mul r9, r9, r0\n"
    "mul r9, r9, r6.x\n"
    "mov r10, c6\n"
    "mul r10, r10, c5\n"
    "mad r9, r10, r7.x, r9\n"
    "mad r8, r9, t4.x, r8\n"
    "add r8, r8, c8\n"
    "mov oC0, r8\n";

}
