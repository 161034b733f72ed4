#ifndef QYX_CUBEFORMAT_H
#define QYX_CUBEFORMAT_H

#include <cstdint>

#include "core/String.h"

namespace Qyx
{

class PixelBlock;
class Stream;

// Cube maps: six TGA images back to back, face 0 first, all of one size and depth. Loaded
// into one block of depth 6 whose slices are the faces.
class CubeFormat
{
public:
    static const int32_t FACE_COUNT = 6;

    // 0 success (a cut last face too, as TGA takes it); 1 a face that TGA refuses, fewer than
    // six faces, faces that differ from the first in size or depth, or no memory.
    static int Decode(const uint8_t* data, uint32_t size, const String& name, PixelBlock& out);

    // Appends six TGA images to out: 0 success; 1 no pixels, a depth other than 6 or a size
    // a TGA cannot hold; 2 no memory; 3 a format other than 0 and 1.
    static int Encode(const uint8_t* pixels, int32_t format, int32_t width, int32_t height,
        int32_t depth, Stream& out);
};

}

#endif
