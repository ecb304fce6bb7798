/*
 * Builds a ring-shaped mesh and draws it frame by frame, each turned a little further. BuildTorus
 * fills the global vertices and the faces that point to them; DrawTorusFrame turns both, sorts the
 * faces and shades them through DrawFace. The mesh, the angles and Target are shared globals, so
 * two animations would disturb each other.
 */
#include "mandel/Torus.h"

#include <cmath>

dib::TVertex Vertices[100];
dib::TFace Faces[200];
long double AngleA = 0, AngleB = 0, AngleC = 0;

namespace dib {
namespace {

constexpr int kRing = 10;  // vertices around the ring and around the tube
constexpr long double kStep = 0.6283185307179586477L;  // 2 pi / 10
constexpr float kRingRadius = 60, kTubeRadius = 20;

// The surface DrawFace shades into, for the frame being drawn.
TDIB8* Target = nullptr;

// Maps the z of a unit normal to palette entries 10 to 130: TNZ 0.5 gives 70. Normals turned away
// get the darkest entry.
uint8_t VertexShade(const TVertex& V) {
    return V.TNZ >= 0 ? static_cast<uint8_t>(std::lrint(10 + V.TNZ * 120)) : 10;
}

void DrawFace(TFace& F) {
    Target->ShadeTriangle(*F.V0, *F.V1, *F.V2, VertexShade(*F.V0), VertexShade(*F.V1),
                          VertexShade(*F.V2));
}

}  // namespace

void PrepareTorusSurface(TDIB8& Surface) {
    Surface.SetWidth(kTorusSize);
    Surface.SetHeight(kTorusSize);
    // Red sits in bits 16 to 23, so entry 10 is black and entry 137 is 0xFE0000.
    for (int i = 10; i <= 137; ++i) Surface.SetColor(i, uint32_t((i - 10) * 2) << 16);
    Surface.SetColor(kTorusBackground, 0xFFFFFF);
    Surface.Clear(kTorusBackground);
}

void BuildTorus() {
    AngleA = 0;  // u, as a running sum
    for (int i = 0; i < kRing; ++i) {
        AngleB = 0;  // v, as a running sum
        for (int j = 0; j < kRing; ++j) {
            const long double u = AngleA, v = AngleB;
            const long double r = kRingRadius + kTubeRadius * std::cos(v);
            SetVertex(Vertices[i * kRing + j], float(r * std::cos(u)),
                      float(kTubeRadius * std::sin(v)), float(r * std::sin(u)),
                      float(std::cos(v) * std::cos(u)), float(std::sin(v)),
                      float(std::cos(v) * std::sin(u)));
            AngleB += kStep;
        }
        AngleA += kStep;
    }
    auto P = [](int i, int j) -> TVertex& { return Vertices[i * kRing + j]; };
    for (int i = 0; i < kRing; ++i) {
        for (int j = 0; j < kRing; ++j) {
            // The modulo closes ring and tube: i = j = 9 gives k = 99, joins back to index 0 and
            // fills faces 198 and 199. Both triangles wind the same way, which keeps their normals
            // pointing outward.
            const int i1 = (i + 1) % kRing, j1 = (j + 1) % kRing, k = i * kRing + j;
            MakeFace(P(i, j), P(i1, j), P(i, j1), Faces[2 * k]);
            MakeFace(P(i1, j), P(i1, j1), P(i, j1), Faces[2 * k + 1]);
        }
    }
    // The loops above used two of the angles as running sums, so they must return to zero for the
    // first frame.
    AngleA = AngleB = AngleC = 0;
}

void DrawTorusFrame(TDIB8& Surface, TTransMat& Mat) {
    Mat.Identity();
    Mat.Rotate(float(AngleA), float(AngleB), float(AngleC));
    Mat.Scale(1, 1, 1);
    // The mesh reaches 80 from its middle, so centred at 112 it stays within 32 to 192 of the 224
    // pixels.
    Mat.Translate(112, 112, 0);
    Mat.TransformVertices(Vertices, 99);
    Mat.TransformNormals(Vertices, 99);
    Mat.TransformFaceNormals(Faces, 199);
    FaceDepths(Faces, 199);
    Surface.Clear(kTorusBackground);
    Target = &Surface;
    DrawFaces(Faces, 199, DrawFace);
    Target = nullptr;
    AngleA += 0.02L;
    AngleB += 0.03L;
    AngleC += 0.04L;
}

}  // namespace dib
