#include "mandel/ViewerWindow.h"

#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>
#include <cmath>

#include "mandel/DIBPainter.h"

ViewerWindow* TheViewer = nullptr;
dib::TVertex Vertices[100];
dib::TFace Faces[200];
long double AngleA = 0, AngleB = 0, AngleC = 0;

namespace {

constexpr int kTorusSize = 224;
constexpr int kTorusLeft = 328, kTorusTop = 8;
constexpr int kBackground = 138;
constexpr int kRing = 10;  // vertices around the ring and around the tube
constexpr long double kStep = 0.6283185307179586477L;  // 2 pi / 10
constexpr float kRingRadius = 60, kTubeRadius = 20;
// Pause between frames; frames follow one another as long as the window is open.
constexpr int kFramePauseMs = 10;

void BuildTorus() {
    AngleA = 0;  // u, as a running sum
    for (int i = 0; i < kRing; ++i) {
        AngleB = 0;  // v, as a running sum
        for (int j = 0; j < kRing; ++j) {
            const long double u = AngleA, v = AngleB;
            const long double r = kRingRadius + kTubeRadius * std::cos(v);
            dib::SetVertex(Vertices[i * kRing + j], float(r * std::cos(u)),
                           float(kTubeRadius * std::sin(v)), float(r * std::sin(u)),
                           float(std::cos(v) * std::cos(u)), float(std::sin(v)),
                           float(std::cos(v) * std::sin(u)));
            AngleB += kStep;
        }
        AngleA += kStep;
    }
    auto P = [](int i, int j) -> dib::TVertex& { return Vertices[i * kRing + j]; };
    for (int i = 0; i < kRing; ++i) {
        for (int j = 0; j < kRing; ++j) {
            const int i1 = (i + 1) % kRing, j1 = (j + 1) % kRing, k = i * kRing + j;
            dib::MakeFace(P(i, j), P(i1, j), P(i, j1), Faces[2 * k]);
            dib::MakeFace(P(i1, j), P(i1, j1), P(i, j1), Faces[2 * k + 1]);
        }
    }
}

uint8_t VertexShade(const dib::TVertex& V) {
    return V.TNZ >= 0 ? static_cast<uint8_t>(std::lrint(10 + V.TNZ * 120)) : 10;
}

}  // namespace

void DrawFace(dib::TFace& F) {
    TheViewer->Surface->ShadeTriangle(*F.V0, *F.V1, *F.V2, VertexShade(*F.V0), VertexShade(*F.V1),
                                      VertexShade(*F.V2));
}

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
    if (TheViewer == this) TheViewer = nullptr;
}

void ViewerWindow::CreateTorusSurface() {
    TheViewer = this;
    Surface = std::make_unique<dib::TDIB8>();
    Surface->SetWidth(kTorusSize);
    Surface->SetHeight(kTorusSize);
    for (int i = 10; i <= 137; ++i) Surface->SetColor(i, uint32_t((i - 10) * 2) << 16);
    Surface->SetColor(kBackground, 0xFFFFFF);
    Surface->Clear(kBackground);  // nothing but background before the first frame
    Mat = std::make_unique<dib::TTransMat>();
}

void ViewerWindow::startAnimation() {
    BuildTorus();
    AngleA = AngleB = AngleC = 0;
    FrameTimer.start();
}

void ViewerWindow::stopAnimation() {
    FrameTimer.stop();
}

void ViewerWindow::showNextFrame() {
    Mat->Identity();
    Mat->Rotate(float(AngleA), float(AngleB), float(AngleC));
    Mat->Scale(1, 1, 1);
    Mat->Translate(112, 112, 0);
    Mat->TransformVertices(Vertices, 99);
    Mat->TransformNormals(Vertices, 99);
    Mat->TransformFaceNormals(Faces, 199);
    dib::FaceDepths(Faces, 199);
    Surface->Clear(kBackground);
    ViewerWindow* const shown = TheViewer;
    TheViewer = this;  // DrawFace draws into the window that is animating
    dib::DrawFaces(Faces, 199, DrawFace);
    TheViewer = shown;
    repaint(kTorusLeft, kTorusTop, kTorusSize, kTorusSize);
    AngleA += 0.02L;
    AngleB += 0.03L;
    AngleC += 0.04L;
}

void ViewerWindow::paintTorus() {
    QPainter painter(this);
    TPainterDC dc(painter);
    Surface->Draw(dc, kTorusLeft, kTorusTop);
}

void ViewerWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) startAnimation();
}

void ViewerWindow::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) stopAnimation();
}

void ViewerWindow::paintEvent(QPaintEvent*) {
    paintTorus();
}
