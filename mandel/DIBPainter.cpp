/*
 * Converts a bottom-up indexed picture to a Qt image, which is either returned or painted at a
 * given point. Both routes share one conversion, and its null image for an empty picture makes the
 * painting route report 0 lines.
 */
#include "mandel/DIBPainter.h"

#include <cstring>

namespace {

QImage IndexedImage(int Width, int Height, const dib::TBitmapInfo& Info, const uint8_t* Bits) {
    if (Width <= 0 || Height <= 0 || Bits == nullptr) return {};
    QImage image(Width, Height, QImage::Format_Indexed8);
    QList<QRgb> colours(256);
    for (int i = 0; i < 256; ++i) {
        const dib::TRGBQuad& q = Info.bmiColors[i];
        colours[i] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    image.setColorTable(colours);
    // Copied row by row because Qt pads each scan line to 4 bytes while the source rows are
    // packed: a width of 5 takes 8 bytes there.
    for (int row = 0; row < Height; ++row)
        std::memcpy(image.scanLine(Height - 1 - row), Bits + size_t(row) * size_t(Width),
                    size_t(Width));
    return image;
}

}  // namespace

QImage DIBImage(const dib::TDIB8& Surface) {
    return IndexedImage(Surface.GetWidth(), Surface.GetHeight(), Surface.GetHeader(),
                        Surface.GetBits());
}

int TPainterDC::SetDIBitsToDevice(int X, int Y, const dib::TBitmapInfo& Info, const uint8_t* Bits) {
    const QImage image = IndexedImage(Info.bmiHeader.biWidth, Info.bmiHeader.biHeight, Info, Bits);
    if (image.isNull()) return 0;
    painter_.drawImage(X, Y, image);
    return image.height();
}
