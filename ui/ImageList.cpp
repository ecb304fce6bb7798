/*
 * Paints the window's small pictures in code and hands them out as icons by index. Each picture
 * has a function that starts from a transparent pixmap and draws on it in pixel coordinates. The
 * first call of ImageListIcon paints them all and keeps them for the rest of the run, so it has to
 * come after the application object exists, as pixmaps need one.
 */
#include "ui/ImageList.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace ui {
namespace {

// Colours need no application object, so these may be built before main starts; a pixmap here
// could not.
const QColor kOutline(0x5a, 0x4a, 0x1e);
const QColor kFolder(0xf2, 0xc9, 0x4c);
const QColor kFolderLight(0xfb, 0xe3, 0x8e);

QPixmap Blank() {
    QPixmap pixmap(kImageSize, kImageSize);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap ClosedFolder() {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setPen(kOutline);
    p.setBrush(kFolder);
    p.drawRect(1, 3, 6, 2);  // tab
    // An outlined rectangle covers one pixel more than its size each way: this one paints columns
    // 1 to 14 and rows 4 to 13.
    p.drawRect(1, 4, 13, 9);
    p.setPen(kFolderLight);
    p.drawLine(2, 6, 13, 6);
    return pixmap;
}

QPixmap OpenFolder() {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setPen(kOutline);
    // The back is darker than the flap, and is painted first because the flap covers part of it.
    p.setBrush(kFolder.darker(110));
    p.drawRect(1, 3, 6, 2);
    p.drawRect(1, 4, 12, 9);
    QPainterPath front;  // the front flap, tilted open
    front.moveTo(1, 13);
    front.lineTo(4, 7);
    front.lineTo(15, 7);
    front.lineTo(12, 13);
    front.closeSubpath();
    p.setBrush(kFolderLight);
    p.drawPath(front);
    return pixmap;
}

QPixmap Document() {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(Qt::white);
    QPainterPath page;
    page.moveTo(3, 1);
    page.lineTo(10, 1);
    page.lineTo(13, 4);
    page.lineTo(13, 14);
    page.lineTo(3, 14);
    page.closeSubpath();
    p.drawPath(page);
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
    p.setPen(QColor(0x70, 0x90, 0xc0));
    for (int y = 6; y <= 12; y += 2) p.drawLine(5, y, 11, y);
    return pixmap;
}

QPixmap Program() {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setPen(QColor(0x20, 0x20, 0x50));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 11);
    // fillRect draws no outline and covers exactly its size, columns 2 to 13 and rows 3 to 5, so
    // the frame around it stays whole.
    p.fillRect(2, 3, 12, 3, QColor(0x20, 0x40, 0xa0));
    p.fillRect(11, 4, 2, 1, Qt::white);  // the title bar's close box
    p.setPen(QColor(0x20, 0x80, 0x20));
    p.drawLine(3, 8, 5, 9);  // a prompt: ">_"
    p.drawLine(5, 9, 3, 10);
    p.drawLine(7, 11, 10, 11);
    return pixmap;
}

QPixmap Cable() {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    // Smooths the curve and the half-pixel coordinates below; the other pictures use whole pixels
    // and stay sharp without it.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath wire;
    wire.moveTo(2, 14);
    wire.cubicTo(2, 8, 8, 12, 8, 7);
    p.drawPath(wire);
    p.setPen(QColor(0x20, 0x20, 0x20));
    p.setBrush(QColor(0x3c, 0x78, 0xd8));
    p.drawRoundedRect(QRectF(5.5, 3.5, 6, 5), 1, 1);  // plug body
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1.5));
    p.drawLine(QPointF(7, 1), QPointF(7, 3.5));  // pins
    p.drawLine(QPointF(10, 1), QPointF(10, 3.5));
    return pixmap;
}

}  // namespace

QIcon ImageListIcon(int index) {
    static const std::array<QIcon, kImageCount> icons = [] {
        // Slots that get no picture, such as 2, keep the empty icon they start with.
        std::array<QIcon, kImageCount> made;
        made[imClosedFolder] = QIcon(ClosedFolder());
        made[imDocument] = QIcon(Document());
        made[imProgram] = QIcon(Program());
        made[imCable] = QIcon(Cable());
        made[imOpenFolder] = QIcon(OpenFolder());
        return made;
    }();
    // Guards the array: -1 and 12 both give an empty icon.
    if (index < 0 || index >= kImageCount) return QIcon();
    return icons[static_cast<std::size_t>(index)];
}

}  // namespace ui
