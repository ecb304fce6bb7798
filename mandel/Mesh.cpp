// The mesh records, their normals and depths, and the back-to-front face drawing.
#include <cmath>
#include <utility>

#include "mandel/DIB.h"

namespace dib {

TVisibleFaces VisibleFaces;

void InitVertex(TVertex& V, float X, float Y, float Z, float NX, float NY, float NZ, int32_t Spare1,
                int32_t Spare2) {
    V.X = X;
    V.Y = Y;
    V.Z = Z;
    V.W = 1.0f;
    V.NX = NX;
    V.NY = NY;
    V.NZ = NZ;
    V.TX = V.TY = V.TZ = 0.0f;
    V.TNX = V.TNY = V.TNZ = 0.0f;
    V.Spare1 = Spare1;
    V.Spare2 = Spare2;
}

void SetVertex(TVertex& V, float X, float Y, float Z, float NX, float NY, float NZ) {
    InitVertex(V, X, Y, Z, NX, NY, NZ, 0, 0);
}

// Crosses edge V0-V2 with edge V0-V1, in that order, so the corner order picks the side: (0,0,0),
// (1,0,0), (0,1,0) gives (0,0,-1). Swapping two corners flips the normal and with it the face's
// visibility in DrawFaces.
void FaceNormal(TFace& F) {
    const float ax = F.V1->X - F.V0->X, ay = F.V1->Y - F.V0->Y, az = F.V1->Z - F.V0->Z;
    const float bx = F.V2->X - F.V0->X, by = F.V2->Y - F.V0->Y, bz = F.V2->Z - F.V0->Z;
    const float nx = float((long double)by * az - (long double)ay * bz);
    const float ny = float((long double)bz * ax - (long double)az * bx);
    const float nz = float((long double)bx * ay - (long double)ax * by);
    const float len =
        float(std::sqrt((long double)nx * nx + (long double)ny * ny + (long double)nz * nz));
    // Corners on one line span no area; the zero normal avoids a division by zero, and its TNZ of
    // 0 still passes the test in DrawFaces.
    if (len == 0.0f) {
        F.NX = F.NY = F.NZ = 0.0f;
        return;
    }
    F.NX = float((long double)nx / len);
    F.NY = float((long double)ny / len);
    F.NZ = float((long double)nz / len);
}

void MakeFace(TVertex& V0, TVertex& V1, TVertex& V2, TFace& F) {
    F.V0 = &V0;
    F.V1 = &V1;
    F.V2 = &V2;
    FaceNormal(F);
    F.TNX = F.TNY = F.TNZ = 0.0f;
    F.Depth = 0.0f;
}

// Last is an index, not a count. The sum sorts the same way as the mean would, and it reads TZ, so
// TransformVertices must have run first.
void FaceDepths(TFace* Faces, int32_t Last) {
    for (int32_t i = 0; i <= Last; ++i) {
        TFace& f = Faces[i];
        f.Depth = float((long double)f.V0->TZ + f.V1->TZ + f.V2->TZ);
    }
}

namespace {

// Sorts by ascending Depth between lo and hi, both inclusive. The left part is sorted by
// recursion, the right part by the outer loop; equal depths may change order.
void QuickSort(TFace** list, int32_t lo, int32_t hi) {
    int32_t i;
    do {
        const float pivot = list[(lo + hi) / 2]->Depth;
        i = lo;
        int32_t j = hi;
        do {
            while (list[i]->Depth < pivot) ++i;
            while (list[j]->Depth > pivot) --j;
            if (i <= j) {
                std::swap(list[i], list[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (lo < j) QuickSort(list, lo, j);
        lo = i;
    } while (i < hi);
}

}  // namespace

// Drops faces turned toward negative z, then draws from the smallest depth up, so faces with
// larger z paint over those behind. The list holds pointers into Faces, not copies.
void DrawFaces(TFace* Faces, int32_t Last, TFaceProc Proc) {
    if (static_cast<int32_t>(VisibleFaces.List.size()) < Last + 1)
        VisibleFaces.List.resize(static_cast<size_t>(Last) + 1);
    TFace** list = VisibleFaces.List.data();
    int32_t count = 0;
    for (int32_t i = 0; i <= Last; ++i)
        if (Faces[i].TNZ >= 0.0f) list[count++] = &Faces[i];
    VisibleFaces.Count = count;
    if (count > 0) QuickSort(list, 0, count - 1);
    for (int32_t i = 0; i < count; ++i) Proc(*list[i]);
}

}  // namespace dib
