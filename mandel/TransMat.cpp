// TTransMat: a row-vector transform of 32-bit floats whose sums are carried in 80-bit precision.
#include <cmath>

#include "mandel/DIB.h"

namespace dib {

void TTransMat::Identity() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) M[r][c] = r == c ? 1.0f : 0.0f;
}

// Appends a turn by A about z, then B about y, then C about x, in radians, to what the matrix
// already does. With A = pi/2 alone, (1, 0, 0) goes to about (0, -1, 0). Row 3 is turned too, so
// an earlier translation swings around the origin.
void TTransMat::Rotate(float A, float B, float C) {
    const long double sA = std::sin(static_cast<long double>(A));
    const long double cA = std::cos(static_cast<long double>(A));
    const long double sB = std::sin(static_cast<long double>(B));
    const long double cB = std::cos(static_cast<long double>(B));
    const long double sC = std::sin(static_cast<long double>(C));
    const long double cC = std::cos(static_cast<long double>(C));
    const float R[3][3] = {
        {float(cA * cB), float(-sA * cC - cA * sB * sC), float(sA * sC - cA * sB * cC)},
        {float(sA * cB), float(cA * cC - sA * sB * sC), float(-cA * sC - sA * sB * cC)},
        {float(sB), float(cB * sC), float(cB * cC)},
    };
    for (int r = 0; r < 4; ++r) {
        // Copied first, because the inner loop overwrites the row it reads.
        const long double m0 = M[r][0], m1 = M[r][1], m2 = M[r][2];
        for (int c = 0; c < 3; ++c) M[r][c] = float(m0 * R[0][c] + m1 * R[1][c] + m2 * R[2][c]);
    }
}

void TTransMat::Translate(float X, float Y, float Z) {
    M[3][0] += X;
    M[3][1] += Y;
    M[3][2] += Z;
}

// Scales whole columns, so an earlier translation is scaled as well: Translate by 10 then Scale by
// 2 moves by 20, the other order by 10.
void TTransMat::Scale(float X, float Y, float Z) {
    for (auto& row : M) {
        row[0] *= X;
        row[1] *= Y;
        row[2] *= Z;
    }
}

// Reads X, Y, Z and writes TX, TY, TZ, so the source mesh stays intact and rounding does not build
// up from frame to frame. W and column 3 are not used. Last is inclusive: 99 covers 100 vertices.
void TTransMat::TransformVertices(TVertex* Vertices, int32_t Last) const {
    const long double m00 = M[0][0], m10 = M[1][0], m20 = M[2][0], m30 = M[3][0];
    const long double m01 = M[0][1], m11 = M[1][1], m21 = M[2][1], m31 = M[3][1];
    const long double m02 = M[0][2], m12 = M[1][2], m22 = M[2][2], m32 = M[3][2];
    for (int32_t i = 0; i <= Last; ++i) {
        TVertex& v = Vertices[i];
        const long double x = v.X, y = v.Y, z = v.Z;
        v.TX = float(x * m00 + y * m10 + z * m20 + m30);
        v.TY = float(x * m01 + y * m11 + z * m21 + m31);
        v.TZ = float(x * m02 + y * m12 + z * m22 + m32);
    }
}

// Leaves out row 3, since a direction has no position. Lengths are not restored: a Scale of 2
// doubles TNZ, which would carry VertexShade beyond 130.
void TTransMat::TransformNormals(TVertex* Vertices, int32_t Last) const {
    const long double m00 = M[0][0], m10 = M[1][0], m20 = M[2][0];
    const long double m01 = M[0][1], m11 = M[1][1], m21 = M[2][1];
    const long double m02 = M[0][2], m12 = M[1][2], m22 = M[2][2];
    for (int32_t i = 0; i <= Last; ++i) {
        TVertex& v = Vertices[i];
        const long double x = v.NX, y = v.NY, z = v.NZ;
        v.TNX = float(x * m00 + y * m10 + z * m20);
        v.TNY = float(x * m01 + y * m11 + z * m21);
        v.TNZ = float(x * m02 + y * m12 + z * m22);
    }
}

// Must run before DrawFaces, which uses the sign of TNZ to pick the faces it draws.
void TTransMat::TransformFaceNormals(TFace* Faces, int32_t Last) const {
    const long double m00 = M[0][0], m10 = M[1][0], m20 = M[2][0];
    const long double m01 = M[0][1], m11 = M[1][1], m21 = M[2][1];
    const long double m02 = M[0][2], m12 = M[1][2], m22 = M[2][2];
    for (int32_t i = 0; i <= Last; ++i) {
        TFace& f = Faces[i];
        const long double x = f.NX, y = f.NY, z = f.NZ;
        f.TNX = float(x * m00 + y * m10 + z * m20);
        f.TNY = float(x * m01 + y * m11 + z * m21);
        f.TNZ = float(x * m02 + y * m12 + z * m22);
    }
}

}  // namespace dib
