#pragma once
// Shows a TDIB8 with Qt: an indexed image with the picture's colour table, rows turned over
// because the picture is stored bottom-up. Qt paints in true colour: there is no palette to
// install, so ApplyPalette finds no palette capability and leaves the colour table alone.
#include <QImage>
#include <QPainter>

#include "mandel/DIB.h"

QImage DIBImage(const dib::TDIB8& Surface);

class TPainterDC : public dib::TDeviceContext {
  public:
    explicit TPainterDC(QPainter& Painter) : painter_(Painter) {}
    int SetDIBitsToDevice(int X, int Y, const dib::TBitmapInfo& Info, const uint8_t* Bits) override;

  private:
    QPainter& painter_;
};
