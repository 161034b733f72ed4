/*
 * Builds 3x3 matrices from the identity, three vectors or a quaternion.
 */
#include "core/Matrix3.h"

#include <cstring>

#include "core/Quaternion.h"

namespace Qyx
{

// Constant data, so it is ready before the constructor of IDENTITY copies it at startup.
static const float IDENTITY3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const Matrix3 Matrix3::IDENTITY(true);

Matrix3::Matrix3(bool identity)
{
    if (identity)
        std::memcpy(m, IDENTITY3, sizeof(m));
}

Matrix3::Matrix3(const Vector3& a, const Vector3& b, const Vector3& c, bool asColumns)
{
    const Vector3* v[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i)
    {
        float values[3] = {v[i]->x, v[i]->y, v[i]->z};
        for (int j = 0; j < 3; ++j)
        {
            // a.y (i = 0, j = 1) lands in m[3] as part of a column, in m[1] as part of a row.
            if (asColumns)
                (*this)(j, i) = values[j];
            else
                (*this)(i, j) = values[j];
        }
    }
}

Matrix3::Matrix3(const Quaternion& q)
{
    *this = q.ToMatrix3();
}

}
