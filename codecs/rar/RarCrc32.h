#ifndef QYX_RARCRC32_H
#define QYX_RARCRC32_H

#include <cstdint>

namespace Qyx
{

// CRC-32 of ISO 3309 (reflected, polynomial 0xEDB88320), as RAR, zlib and PKZIP use it.
// Chains like zlib's: RarCrc32(RarCrc32(0, a, n), b, m) is the CRC of a followed by b; the
// start with all bits set and the final complement happen inside.
uint32_t RarCrc32(uint32_t crc, const uint8_t* bytes, uint32_t count);

}

#endif
