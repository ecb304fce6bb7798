/*
 * Runs a dialog with the Mandelbrot panel and an animated torus beside it. Opening the window
 * rebuilds the mesh and starts a timer; each tick draws a frame into Surface and repaints that
 * square, and closing the window stops the timer. Surface and Mat are created in the constructor,
 * before a tick or paint event can use them.
 */
#include "mandel/ViewerWindow.h"

#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>

#include "mandel/DIBPainter.h"

ViewerWindow* TheViewer = nullptr;

namespace {

constexpr int kTorusLeft = 328, kTorusTop = 8;
// Pause between frames; frames follow one another as long as the window is open.
constexpr int kFramePauseMs = 10;

}  // namespace

ViewerWindow::ViewerWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Easter Egg");
    QFont designFont("MS Sans Serif");
    designFont.setPixelSize(11);
    setFont(designFont);
    move(317, 96);
    setFixedSize(560, 237);
    panel = new MandelbrotPanel(this);
    panel->setGeometry(0, 0, 322, 240);
    FrameTimer.setInterval(kFramePauseMs);
    connect(&FrameTimer, &QTimer::timeout, this, &ViewerWindow::showNextFrame);
    CreateTorusSurface();
}

ViewerWindow::~ViewerWindow() {
    // Another window may have taken over TheViewer since, so the pointer is cleared only if it
    // still names this one.
    if (TheViewer == this) TheViewer = nullptr;
}

void ViewerWindow::CreateTorusSurface() {
    TheViewer = this;
    Surface = std::make_unique<dib::TDIB8>();
    dib::PrepareTorusSurface(*Surface);  // nothing but background before the first frame
    Mat = std::make_unique<dib::TTransMat>();
}

void ViewerWindow::startAnimation() {
    dib::BuildTorus();
    FrameTimer.start();
}

void ViewerWindow::stopAnimation() {
    FrameTimer.stop();
}

void ViewerWindow::showNextFrame() {
    dib::DrawTorusFrame(*Surface, *Mat);
    // Repaints the torus square alone, and at once, so the panel beside it is not drawn again for
    // each frame.
    repaint(kTorusLeft, kTorusTop, dib::kTorusSize, dib::kTorusSize);
}

void ViewerWindow::paintTorus() {
    QPainter painter(this);
    TPainterDC dc(painter);
    Surface->Draw(dc, kTorusLeft, kTorusTop);
}

void ViewerWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, as on minimising and restoring; ignoring
    // them keeps the torus from starting over at angle zero.
    if (!event->spontaneous()) startAnimation();
}

void ViewerWindow::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) stopAnimation();
}

void ViewerWindow::paintEvent(QPaintEvent*) {
    paintTorus();
}
