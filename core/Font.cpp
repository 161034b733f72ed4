/*
 * Places Font's class macro, with Object as base, in one source file.
 */
#include "core/Font.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(Font, Object)

}
