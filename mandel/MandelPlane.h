#pragma once
// What the Mandelbrot viewer shows, apart from any window: the rectangle of the plane, its
// zooms, the colours of its picture and the text that times a render. Shared by the Qt and
// the Win32 viewer, so that both show the same bytes for the same view.
#include <string>

#include "mandel/DIB.h"

namespace dib {

inline constexpr int kMandelWidth = 320;
inline constexpr int kMandelHeight = 200;

// The picture's colours: black to blue, then green, then red as the iterations left fall.
void SetMandelColors(TDIB8& Surface);

struct TMandelPlane {
    double X1 = -2, Y1 = -1, X2 = 1, Y2 = 1;

    void Reset() { *this = TMandelPlane{}; }
    bool IsDefault() const { return X1 == -2 && X2 == 1 && Y1 == -1 && Y2 == 1; }
    // The width and height shrink by Factor about the centre.
    void Zoom(double Factor);
    // The point shown at pixel (X, Y) of a Width x Height picture, Y counted from the top.
    void PixelToPoint(int Width, int Height, int X, int Y, double& PX, double& PY) const;
    // The rectangle dragged from (StartX, StartY) to (EndX, EndY), in either direction.
    void ZoomTo(int Width, int Height, int StartX, int StartY, int EndX, int EndY);
};

// A number as the shortest general text of at most 15 significant digits.
std::string FloatToText(long double Value, char DecimalPoint);
// The text of a render timed from T1 to T2 (local time in days): the seconds, and for the
// default view the cycles per loop derived from the counter frequency.
std::string SpeedText(double T1, double T2, bool DefaultView, int ProcesseurSpd, char DecimalPoint);

}  // namespace dib
