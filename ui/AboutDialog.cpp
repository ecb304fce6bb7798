/*
 * Lays out a fixed-size box with the credits, a picture painted in code and the kit's version, and
 * watches for a hidden key sequence. The box is an event filter on itself and its children, so
 * input passes through eventFilter first. An H press sets viewerArmed through onKey; a double
 * click on the picture then reaches onPictureDoubleClicked, which opens TheViewer if there is one
 * and clears the flag.
 */
#include "ui/AboutDialog.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "mandel/ViewerWindow.h"
#include "ui/KitInfo.h"

namespace {
constexpr char kCredits[] =
    "Corvane Kalix Tethra Kit\n"
    "by the Tethra Kit team";
// The box was laid out for a font whose average character is 5 pixels wide; desktop fonts are
// wider, so the layout grows with them (never shrinks).
constexpr double kDesignedCharWidth = 5.0;
}  // namespace

QPixmap CalculatorPicture() {
    QPixmap pixmap(25, 54);
    // A new pixmap has undefined contents; clearing it keeps the corners outside the rounded body
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0x20, 0x20, 0x28));
    p.setBrush(QColor(0x3a, 0x3f, 0x4a));
    // The one-pixel outline adds a pixel to width and height, so 24 by 53 fills the 25 by 54
    // pixmap exactly.
    p.drawRoundedRect(0, 0, 24, 53, 3, 3);
    p.setBrush(QColor(0xa8, 0xc0, 0x90));  // the screen
    p.drawRect(3, 3, 18, 14);
    p.setPen(QColor(0x30, 0x40, 0x30));
    p.drawLine(5, 7, 14, 7);
    p.drawLine(5, 10, 18, 10);
    p.drawLine(5, 13, 11, 13);
    for (int row = 0; row < 8; ++row) {  // the keys
        for (int column = 0; column < 4; ++column) {
            const QColor key =
                row == 0 && column < 2 ? QColor(0xd8, 0x60, 0x30) : QColor(0xc8, 0xc8, 0xd0);
            // fillRect draws no outline, so a key is exactly 3 by 2 pixels. Columns start at x 3,
            // 8, 13 and 18, rows at y 21 to 49, which keeps the last key inside the body.
            p.fillRect(3 + column * 5, 21 + row * 4, 3, 2, key);
        }
    }
    return pixmap;
}

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent),
      creditsFrame(new QFrame(this)),
      creditsLabel(new QLabel(kCredits, creditsFrame)),
      pictureLabel(new QLabel(creditsFrame)),
      versionCaption(new QLabel("XModem kit version:", creditsFrame)),
      versionLabel(new QLabel("XVersion", creditsFrame)),
      closeButton(new QPushButton("Close", this)) {
    setObjectName("aboutDialog");
    setWindowTitle("Corvane Kalix tethra kit");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // With an average width of 7 the scale is 1.4 and the box becomes 249 by 220; with 4 the ratio
    // is 0.8 and max holds it at 1.
    const double scale = std::max(1.0, fontMetrics().averageCharWidth() / kDesignedCharWidth);
    auto at = [scale](int x, int y, int w, int h) {
        return QRect(qRound(x * scale), qRound(y * scale), qRound(w * scale), qRound(h * scale));
    };
    setFixedSize(at(0, 0, 178, 157).size());

    creditsFrame->setObjectName("creditsFrame");
    creditsFrame->setFrameShape(QFrame::StyledPanel);
    creditsFrame->setFrameShadow(QFrame::Sunken);
    creditsFrame->setGeometry(at(8, 8, 161, 113));
    creditsLabel->setObjectName("creditsLabel");
    creditsLabel->setWordWrap(true);
    creditsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    creditsLabel->setGeometry(at(8, 8, 142, 52));
    pictureLabel->setObjectName("pictureLabel");
    pictureLabel->setPixmap(CalculatorPicture());
    // Only the position is scaled: the picture keeps its pixel size, so at 1.4 it sits at 168, 78
    // and is still 25 by 54.
    pictureLabel->setGeometry(QRect(at(120, 56, 0, 0).topLeft(), pictureLabel->pixmap().size()));
    versionCaption->setObjectName("versionCaption");
    versionCaption->move(at(8, 80, 0, 0).topLeft());
    versionCaption->adjustSize();
    versionLabel->setObjectName("versionLabel");
    versionLabel->move(at(8, 96, 0, 0).topLeft());
    closeButton->setObjectName("closeButton");
    closeButton->setGeometry(at(96, 128, 75, 25));
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    installEventFilter(this);
    // Runs after the controls exist, since findChildren sees just those present now; a control
    // added later needs the filter installed too.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    versionLabel->setText(ui::kKitVersion);
    versionLabel->adjustSize();
}

void AboutDialog::onKey(int key, Qt::KeyboardModifiers /*shift*/) {
    if (key == Qt::Key_H) viewerArmed = true;
}

void AboutDialog::onPictureDoubleClicked() {
    if (viewerArmed && TheViewer) TheViewer->exec();
    // Cleared whether or not the viewer opened, so another opening needs a new H.
    viewerArmed = false;
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    // A key a control leaves unused travels on to its parent: arming twice is harmless.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        onKey(key->key(), key->modifiers());
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == pictureLabel) {
        onPictureDoubleClicked();
        // The double click ends here, while key presses go on to the base class and keep Escape
        // and Enter working.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
