#ifndef QYX_JPEGLIBRARY_H
#define QYX_JPEGLIBRARY_H

// jpeglib.h needs FILE and size_t declared before it, and is a C header; jerror.h has the
// message codes and the macros that raise them.
#include <cstddef>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

#endif
