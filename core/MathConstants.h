#ifndef QYX_MATHCONSTANTS_H
#define QYX_MATHCONSTANTS_H

namespace Qyx
{

/* The gap between 1.0f and the next larger float. */
const float QYX_FLT_EPSILON = 1.1920929e-07f;
const float QYX_FLT_MAX = 3.4028235e+38f;

}

#endif
