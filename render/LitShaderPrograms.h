#ifndef QYX_LITSHADERPROGRAMS_H
#define QYX_LITSHADERPROGRAMS_H

namespace Qyx
{

// The programs of the one-light effects as Direct3D 9 shader assembly: per vertex at vertex
// level 1.x, per pixel at 2.0 and 3.0, with a normal map for the normal-mapped effect. The
// light is directional: L is the direction towards it as uploaded, not renormalised.
//
// Per-vertex programs (vs_1_1): c0-c7 as the unlit ones, c8 Ma, c9 Md, c10 Ms, c11 Me,
//   c12.x power, c13 La, c14 Ld, c15 Ls, c16 L, c17 E, c18 (fog density, exponent),
//   c19 (A, B, t) for sway. Diffuse Ma La + Md Ld max(N.L, 0), specular Ms Ls highlight + Me.
// Per-pixel vertex programs (vs_2_0): c8 E, c9 (d, p), c10 (A, B, t) for sway; the normal
//   and E - P go to the pixel program as coordinates. Skinned: c208 E, c209 (d, p).
// Normal-mapped vertex programs: c8 E, c9 L, c10 (d, p), c11 (A, B, t); skinned c208 E,
//   c209 L, c210 (d, p). Eye and light vectors in tangent space, and a self-shadow factor
//   min(8 max(N.L, 0), 1).
// Pixel programs (ps_2_0): PixelLitPS c0 Ls, c1 Ms, c2 L, c4.x power, c5 Ma, c6 La, c7 Md,
//   c8 Ld, c9 Me; NormalMappedPS c0 Ma, c1 La, c2 Md, c3 Ld, c5 Ls, c6 Ms, c7.x power, c8 Me.

extern const char VertexLitVS[];
extern const char VertexLitSwayVS[];
extern const char LightmappedVertexLitVS[];
extern const char LightmappedVertexLitSwayVS[];
extern const char PixelLitVS[];
extern const char PixelLitSwayVS[];
extern const char PixelLitSkinnedVS[];
extern const char LightmappedPixelLitVS[];
extern const char LightmappedPixelLitSwayVS[];
extern const char NormalMappedVS[];
extern const char NormalMappedSwayVS[];
extern const char NormalMappedSkinnedVS[];

extern const char VertexLitPS[];
extern const char LightmappedVertexLitPS[];
extern const char PixelLitPS[];
extern const char LightmappedPixelLitPS[];
extern const char NormalMappedPS[];

}

#endif
