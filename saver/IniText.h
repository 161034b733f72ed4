#ifndef QYX_INITEXT_H
#define QYX_INITEXT_H

#include <cstdint>
#include "core/String.h"

namespace Qyx
{

// The text resources (defaults and interface texts) are lines of "key = value", with ";"
// starting a comment up to the line end. Nothing is trimmed or unescaped.

// The next run of bytes other than CR, LF and ";" from position, comments skipped. 0 with
// token set and position just past it; 1 at the end of the text (token untouched).
int ReadIniToken(const char* text, int32_t& position, int32_t end, String& token);

// Splits at the first blank, "=", blank. A token without it gives an empty key and value.
void SplitIniToken(const String& token, String& key, String& value);

}

#endif
