#ifndef QYX_MATRIX3_H
#define QYX_MATRIX3_H

#include "core/Vector3.h"

namespace Qyx
{

class Quaternion;

// 3x3 matrix, row by row.
class Matrix3
{
public:
    // With identity true the matrix is the identity; otherwise it is left unset.
    explicit Matrix3(bool identity);
    Matrix3(const Vector3& a, const Vector3& b, const Vector3& c, bool asColumns);
    explicit Matrix3(const Quaternion& q);

    float& operator()(int row, int column) { return m[row * 3 + column]; }
    float operator()(int row, int column) const { return m[row * 3 + column]; }
    Vector3 GetColumn(int i) const { return Vector3(m[i], m[3 + i], m[6 + i]); }
    Vector3 GetRow(int i) const { return Vector3(m[i * 3], m[i * 3 + 1], m[i * 3 + 2]); }

    static const Matrix3 IDENTITY;

    float m[9];
};

}

#endif
