#pragma once
// The viewer's spinning torus, apart from any window: its mesh, its rotation and one frame of
// it shaded into an 8-bit surface. Shared by the Qt and the Win32 viewer.
#include "mandel/DIB.h"

namespace dib {

inline constexpr int kTorusSize = 224;
inline constexpr int kTorusBackground = 138;

// Sizes the surface and sets its red shades and white background; it shows only background.
void PrepareTorusSurface(TDIB8& Surface);
// Builds the mesh and turns it back to the first frame's angles.
void BuildTorus();
// Shades the frame of the current angles into Surface, then advances the angles.
void DrawTorusFrame(TDIB8& Surface, TTransMat& Mat);

}  // namespace dib

// The torus: 100 vertices, 200 faces, and the current rotation angles.
extern dib::TVertex Vertices[100];
extern dib::TFace Faces[200];
extern long double AngleA, AngleB, AngleC;
