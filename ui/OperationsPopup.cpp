/*
 * Lists operations in a popup frame, one row each with a text and a Cancel button. SetOperations()
 * throws the old rows away and builds new ones under the fixed title. A click on Cancel changes
 * nothing here: it only emits CancelRequested with the row's id, and the row stays until the next
 * SetOperations().
 */
#include "ui/OperationsPopup.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "window/WindowCore.h"

OperationsPopup::OperationsPopup(QWidget* parent)
    : QFrame(parent, Qt::Popup), rows_(new QVBoxLayout) {
    setObjectName("operationsPopup");
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* layout = new QVBoxLayout(this);
    auto* title =
        new QLabel("<b>" + QString(kalix::window::kOperationsTitle).toHtmlEscaped() + "</b>", this);
    layout->addWidget(title);
    layout->addLayout(rows_);
}

void OperationsPopup::SetOperations(const std::vector<kalix::window::OperationRow>& operations) {
    // Deleting a layout does not delete the widgets it arranged, since they are children of the
    // popup. So each row is emptied first, widget and item, and then deleted itself; the "no
    // operations" label has no inner layout and goes through the widget branch below.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QLayout* row = item->layout()) {
            while (QLayoutItem* part = row->takeAt(0)) {
                delete part->widget();
                delete part;
            }
        }
        delete item->widget();
        delete item;
    }
    if (operations.empty()) {
        auto* none = new QLabel(kalix::window::kNoOperationsText, this);
        none->setObjectName("noOperations");
        rows_->addWidget(none);
    }
    for (const kalix::window::OperationRow& operation : operations) {
        auto* row = new QHBoxLayout;
        auto* what = new QLabel(QString::fromStdString(operation.text), this);
        what->setObjectName("operationText");
        what->setTextFormat(Qt::PlainText);
        auto* cancel = new QPushButton(
            QString::fromStdString(kalix::window::ChoiceLabel(kalix::window::ChoiceKind::Cancel)),
            this);
        cancel->setObjectName("operationCancel");
        cancel->setProperty("operationId", QVariant::fromValue<qulonglong>(operation.id));
        // Copied by value into the lambda, because the operations passed in may be gone when the
        // button is clicked.
        const std::uint64_t id = operation.id;
        connect(cancel, &QPushButton::clicked, this, [this, id] { emit CancelRequested(id); });
        row->addWidget(what, 1);
        row->addWidget(cancel);
        rows_->addLayout(row);
    }
    adjustSize();
}

QStringList OperationsPopup::Texts() const {
    QStringList texts;
    // The object name picks out the row labels and leaves out the title and the "no operations"
    // label.
    for (const QLabel* label : findChildren<QLabel*>("operationText")) texts.append(label->text());
    return texts;
}

void OperationsPopup::PopUpAbove(const QPoint& globalBottomLeft) {
    adjustSize();
    // The height must be current here, hence adjustSize() first. A point at y 700 and a popup 120
    // high give a top of 580.
    QRect frame(QPoint(globalBottomLeft.x(), globalBottomLeft.y() - height()), size());
    if (const QScreen* screen = QGuiApplication::screenAt(globalBottomLeft)) {
        const QRect room = screen->availableGeometry();
        // Pulls the popup left when it would pass the right edge: with room.right() 1919 and a
        // width of 300, a left of 1800 becomes 1619.
        frame.moveLeft(std::min(frame.left(), room.right() - frame.width()));
        frame.moveTop(std::max(frame.top(), room.top()));
    }
    move(frame.topLeft());
    show();
}
