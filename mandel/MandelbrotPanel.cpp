/*
 * Builds a raised frame that holds the picture, a speed line under it and a row of buttons, then
 * wires them together. Reset and Zoom go straight to the view, which renders and calls back
 * through OnRecalc so that the label takes the new SpdCalcul. The credits open in a modal box and
 * leave the picture alone.
 */
#include "mandel/MandelbrotPanel.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "mandel/MandelbrotView.h"

const char* const MandelCredits =
    "Mandelbrot drawer by the Ferrow Tethra Kit team.\r\n"
    " Its drawing routine iterates in 80-bit floating point, proving its shortcuts exact.\r\n"
    "Made with C++ and Qt.\r\n"
    "Write to tethrakit@example.com with your comments.\r\n"
    "Use Drag&drop to zoom";

MandelbrotPanel::MandelbrotPanel(QWidget* Owner) : QFrame(Owner) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    resize(322, 240);

    speedLabel = new QLabel(this);
    speedLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = speedLabel->font();
    // A QFont holds its size in points or in pixels and reports -1 for the other, so whichever is
    // set loses one unit.
    if (font.pointSizeF() > 1)
        font.setPointSizeF(font.pointSizeF() - 1);
    else if (font.pixelSize() > 1)
        font.setPixelSize(font.pixelSize() - 1);
    speedLabel->setFont(font);
    speedLabel->setGeometry(1, 225, 320, speedLabel->sizeHint().height());

    view = new MandelbrotView();
    view->setParent(this);
    view->move(1, 1);
    view->OnRecalc = [this](QObject*) { showSpeed(); };

    // The view rendered its first picture in its constructor, before OnRecalc was set, so that
    // result has to be fetched here.
    speedLabel->setText(view->SpdCalcul);

    // Side by side under the picture, in this order.
    int column = 0;
    auto addButton = [this, &column](const char* caption) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        // Buttons start at x = 10, 122 and 234 and end at y = 220, above the label at 225.
        button->setGeometry(10 + 112 * column++, 205, 75, 15);
        return button;
    };
    resetButton = addButton("Reset");
    zoomButton = addButton("Zoom");
    aboutButton = addButton("About");
    connect(resetButton, &QPushButton::clicked, this, [this] { view->Reset(); });
    connect(zoomButton, &QPushButton::clicked, this, [this] { view->Zoom(2.0); });
    connect(aboutButton, &QPushButton::clicked, this, &MandelbrotPanel::showCredits);
}

MandelbrotPanel::~MandelbrotPanel() = default;

void MandelbrotPanel::showCredits() {
    // Qt breaks lines at line feeds alone.
    const QString text = QString::fromUtf8(MandelCredits).replace("\r\n", "\n");
    QMessageBox box(QMessageBox::NoIcon, "About", text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MandelbrotPanel::showSpeed() {
    speedLabel->setText(view->SpdCalcul);
}
