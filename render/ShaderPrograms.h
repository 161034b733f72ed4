#ifndef QYX_SHADERPROGRAMS_H
#define QYX_SHADERPROGRAMS_H

namespace Qyx
{

// The unlit programs as Direct3D 9 shader assembly. Every effect with shader techniques
// points its shaders at these texts through its two 3 x 3 tables (row: static, sway,
// skinned; column: ShaderLevel).
//
// Vertex constants of the unskinned programs:
//   c0-c3 world x view x projection, c4-c7 world x view (third column: view depth),
//   c8 colour, c9 (fog density, fog exponent, sway amplitude, sway speed),
//   c10 (sway amplitude, sway speed, time, -), uploaded only for the sway programs.
// Skinned programs: c0-c3 view x projection, c4-c7 view, c8 on the bone palette (four
// registers a bone), c208 colour, c209 as c9.
// Fog factor: 1 / e^((d z)^p) for d z > 0, else 1.
// Sway (object space): x += A y sin(0.5077 x + B t - 0.421 z),
//                      z += A y cos(1.31415 B t + 0.3 y - 0.6 z).

extern const char UnlitVS[];
extern const char UnlitSwayVS[];
extern const char TexturedVS[];
extern const char TexturedSwayVS[];
extern const char TexturedSkinnedVS[];
extern const char LightmappedVS[];
extern const char LightmappedSwayVS[];
// The reflective water (vs_2_0 / ps_2_0). Vertex constants: c0-c3 world x view x projection,
// c4-c7 world x view, c8 colour, c9 the eye in model space, c10 (wave scale x, wave scale y,
// amplitude sin(speed t), amplitude cos(speed t)), c11 (fog density, fog exponent, -, -).
// Pixel constant c0.x: the distortion.
extern const char ReflectiveWaterVS[];
extern const char ReflectiveWaterPS[];
extern const char VertexColourPS[];
extern const char TexturedPS[];
extern const char LightmappedPS[];

// The shadow-map receivers (not in any table): c0-c3 world x view x projection, c4-c7 world
// x texture projection, c8 shadow colour, c9 the material's sway constant; skinned: c0-c3
// view x projection, c4 on the bone palette, c204-c207 texture projection, c208 colour.
// Their vertex placement is the material programs' instruction for instruction.
extern const char ShadowReceiverVS[];
extern const char ShadowReceiverSwayVS[];
extern const char ShadowReceiverSkinnedVS[];
extern const char ShadowReceiverPS[];

// The highest bone count the skinned palette holds (c8 to c207).
const int MAX_SHADER_BONES = 50;

}

#endif
