/*
 * Lays out a fixed-size About dialog by hand, scaled to the desktop font, with a picture painted
 * in code. The dialog filters its own events and those of its child widgets, so H sets EggArmed
 * whichever control has the focus. A double click on the picture then runs Form8 if the flag is
 * set, and clears the flag either way.
 */
#include "ui/About.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "mandel/MandelF.h"
#include "ui/Unit1.h"

namespace {
constexpr char kCredits[] =
    "Corvane Kalix Tethra Kit\n"
    "by the Tethra Kit team";
// The box was laid out for a font whose average character is 5 pixels wide; desktop fonts are
// wider, so the layout grows with them (never shrinks).
constexpr double kDesignedCharWidth = 5.0;
}  // namespace

// The one-pixel outline adds to the rectangle's size: 24 by 53 drawn from 0, 0 reaches pixel 24,
// 53 and just fits the 25 by 54 pixmap.
QPixmap CalculatorPicture() {
    QPixmap pixmap(25, 54);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0x20, 0x20, 0x28));
    p.setBrush(QColor(0x3a, 0x3f, 0x4a));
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
            p.fillRect(3 + column * 5, 21 + row * 4, 3, 2, key);
        }
    }
    return pixmap;
}

// The labels take Panel1 as their parent, so the class must declare Panel1 before them: members
// are initialised in declaration order.
TForm3::TForm3(QWidget* parent)
    : QDialog(parent),
      Panel1(new QFrame(this)),
      Label1(new QLabel(kCredits, Panel1)),
      Image1(new QLabel(Panel1)),
      Label2(new QLabel("XModem kit version:", Panel1)),
      Label3(new QLabel("XVersion", Panel1)),
      Button1(new QPushButton("Close", this)) {
    setObjectName("Form3");
    setWindowTitle("Corvane Kalix tethra kit");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // An average width of 7 gives 1.4, and the 178 by 157 box becomes 249 by 220; a width of 4
    // stays at 1.0.
    const double scale = std::max(1.0, fontMetrics().averageCharWidth() / kDesignedCharWidth);
    auto at = [scale](int x, int y, int w, int h) {
        return QRect(qRound(x * scale), qRound(y * scale), qRound(w * scale), qRound(h * scale));
    };
    setFixedSize(at(0, 0, 178, 157).size());

    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setGeometry(at(8, 8, 161, 113));
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(at(8, 8, 142, 52));
    Image1->setObjectName("Image1");
    Image1->setPixmap(CalculatorPicture());
    // Only the position scales; the label keeps the pixmap's own size, as the picture is not
    // enlarged.
    Image1->setGeometry(QRect(at(120, 56, 0, 0).topLeft(), Image1->pixmap().size()));
    Label2->setObjectName("Label2");
    Label2->move(at(8, 80, 0, 0).topLeft());
    Label2->adjustSize();
    Label3->setObjectName("Label3");
    Label3->move(at(8, 96, 0, 0).topLeft());
    Button1->setObjectName("Button1");
    Button1->setGeometry(at(96, 128, 75, 25));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    installEventFilter(this);
    // The search is recursive, so it also reaches the labels inside Panel1; a child created after
    // this loop would go unfiltered.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    FormCreate();
}

void TForm3::FormCreate() {
    Label3->setText(KitVersion);
    Label3->adjustSize();
    EggArmed = false;
}

void TForm3::FormKeyDown(int key, Qt::KeyboardModifiers /*shift*/) {
    if (key == Qt::Key_H) EggArmed = true;
}

// exec() returns once Form8 is closed, so each opening needs a new H.
void TForm3::Image1DblClick() {
    if (EggArmed && Form8) Form8->exec();
    EggArmed = false;
}

// Key presses are noted but passed on, which keeps Escape and Enter working; the picture's double
// click is consumed.
bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    // A key a control leaves unused travels on to its parent: arming twice is harmless.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        FormKeyDown(key->key(), key->modifiers());
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == Image1) {
        Image1DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
