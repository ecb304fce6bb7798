/*
 * Holds the viewer's arithmetic: which part of the plane is on view, how pixels map to it, and how
 * a render's time reads as text. Zoom and ZoomTo both overwrite the rectangle, ZoomTo by sending
 * the two corners of a drag through PixelToPoint. SpeedText converts days to seconds and cuts the
 * text it gets from FloatToText to length. The palette covers the bytes 10 to 110 that the fill
 * writes.
 */
#include "mandel/MandelPlane.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace dib {
namespace {

// The speed line's cycles figure divides by this fixed count, not by one taken in the render.
constexpr long double kLoopCount = 1943345;

}  // namespace

// A byte is 110 less the iterations left, so 10 escaped at once and 110 never did. The steps peak
// at 225, 234 and 250, so no band spills into the next colour byte.
void SetMandelColors(TDIB8& Surface) {
    for (int i = 10; i <= 19; ++i) Surface.SetColor(i, uint32_t(i - 10) * 25);
    for (int i = 20; i <= 59; ++i) Surface.SetColor(i, (uint32_t(i - 20) * 6) << 8);
    for (int i = 60; i <= 110; ++i) Surface.SetColor(i, (uint32_t(i - 60) * 5) << 16);
}

void TMandelPlane::Zoom(double Factor) {
    // The centre is taken before any edge changes. Factor 2 turns the default X range -2..1,
    // centre -0.5, into -1.25..0.25; a factor below 1 widens the view.
    const double cx = (X2 + X1) / 2;
    const double cy = (Y2 + Y1) / 2;
    X1 = double((X1 - static_cast<long double>(cx)) / Factor + cx);
    Y1 = double((Y1 - static_cast<long double>(cy)) / Factor + cy);
    X2 = double((X2 - static_cast<long double>(cx)) / Factor + cx);
    Y2 = double((Y2 - static_cast<long double>(cy)) / Factor + cy);
}

void TMandelPlane::PixelToPoint(int Width, int Height, int X, int Y, double& PX, double& PY) const {
    const double dx = X2 - X1, dy = Y2 - Y1;
    PX = double(static_cast<long double>(dx) / Width * X + X1);
    // Pixel rows run down while the plane's Y runs up, so the bottom row, Height - 1, lands
    // exactly on Y1.
    PY = double(static_cast<long double>(dy) / Height * (Height - Y - 1) + Y1);
}

void TMandelPlane::ZoomTo(int Width, int Height, int StartX, int StartY, int EndX, int EndY) {
    if (StartX > EndX) std::swap(StartX, EndX);
    // The start becomes the lower left corner, whose pixel Y is the larger, so that Y1 stays below
    // Y2.
    if (StartY < EndY) std::swap(StartY, EndY);
    // Both corners are taken from the view the drag was made on.
    double x1, y1, x2, y2;
    PixelToPoint(Width, Height, StartX, StartY, x1, y1);
    PixelToPoint(Width, Height, EndX, EndY, x2, y2);
    X1 = x1;
    Y1 = y1;
    X2 = x2;
    Y2 = y2;
}

std::string FloatToText(long double Value, char DecimalPoint) {
    // Also catches -0, which would otherwise print a sign.
    if (Value == 0) return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14Le", Value);  // d.dddddddddddddde[+-]X
    std::string text = buffer;
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const std::size_t ePos = text.find('e');
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    std::string digits = text.substr(0, ePos);
    // Removed by position, as the C locale decides which character it is.
    digits.erase(1, 1);  // the point
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const std::string point(1, DecimalPoint);
    const int count = static_cast<int>(digits.size());
    std::string result;
    // Plain notation covers exponents -5 to 14: 0.00001 is written out, while 1E-6 and 1E15 are
    // not.
    if (exponent < -5 || exponent >= 15) {
        result = digits.substr(0, 1);
        if (count > 1) result += point + digits.substr(1);
        result += 'E' + std::to_string(exponent);
    } else if (exponent < 0) {
        result = '0' + point + std::string(std::size_t(-exponent - 1), '0') + digits;
    } else if (count <= exponent + 1) {
        result = digits + std::string(std::size_t(exponent + 1 - count), '0');
    } else {
        // 1234.5 arrives as digits 12345 with exponent 3, so the point goes after four digits.
        result = digits.substr(0, std::size_t(exponent + 1)) + point +
                 digits.substr(std::size_t(exponent + 1));
    }
    return negative ? '-' + result : result;
}

std::string SpeedText(double T1, double T2, bool DefaultView, int ProcesseurSpd,
                      char DecimalPoint) {
    const long double elapsed = static_cast<long double>(T2 - T1);
    // Cutting the text truncates rather than rounds: 1.23456789 seconds show as 1.23456s.
    std::string text = FloatToText(elapsed * 3600 * 24, DecimalPoint).substr(0, 7) + "s";
    if (DefaultView) {
        // Seconds times counts per second, over the fixed loop count. That count belongs to one
        // view, so other views get no such figure.
        const long double cycles = elapsed * (ProcesseurSpd / kLoopCount) * 3600 * 24;
        text += " " + FloatToText(cycles, DecimalPoint).substr(0, 5) + " cycles per loop";
    }
    return text;
}

}  // namespace dib
