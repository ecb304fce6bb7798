/*
 * Builds and asks the warning shown before items are deleted from the calculator. Question words
 * the headline and Details the text below it; NewDeleteQuestion joins them in a box, and
 * AskToDelete runs that box and reports whether Delete was pressed.
 */
#include "ui/DeleteQuestion.h"

#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "ui/ErrorReport.h"

namespace ui {
namespace {

// A longer list would push the buttons off the screen.
constexpr qsizetype kNamesShown = 12;

QString Quoted(const QString& name) {
    return QString("\u201C%1\u201D").arg(name);
}

QString Question(const TDeletion& deletion) {
    if (deletion.names.size() == 1)
        return QString("Delete %1 from the calculator?").arg(Quoted(deletion.names.front()));
    return QString("Delete these %1 items from the calculator?").arg(deletion.names.size());
}

QString Details(const TDeletion& deletion) {
    QStringList lines;
    // A single name is already in the headline. With 15 names, 12 are listed, then "and 3 more";
    // with exactly 12 there is no such line. Folders below are not limited this way.
    if (deletion.names.size() > 1) {
        for (const QString& name : deletion.names.mid(0, kNamesShown)) lines.append(name);
        if (deletion.names.size() > kNamesShown)
            lines.append(QString("and %1 more").arg(deletion.names.size() - kNamesShown));
        lines.append(QString());
    }
    for (const QString& folder : deletion.folders)
        lines.append(
            QString("%1 is a folder: everything in it is deleted too.").arg(Quoted(folder)));
    lines.append("The calculator keeps no copy: what is deleted cannot be brought back.");
    return lines.join('\n');
}

}  // namespace

// The caller owns the box, even when a parent is given.
QMessageBox* NewDeleteQuestion(const TDeletion& deletion, QWidget* parent) {
    auto* box = new QMessageBox(QMessageBox::Warning, ApplicationTitle(), Question(deletion),
                                QMessageBox::NoButton, parent);
    box->setObjectName("deleteQuestion");
    // Names are shown as they are, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(Details(deletion));
    QPushButton* remove = box->addButton("&Delete", QMessageBox::DestructiveRole);
    remove->setObjectName("deleteButton");
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    // Enter, Escape and the close box all lead to Cancel, so deleting takes a deliberate choice.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

bool AskToDelete(const TDeletion& deletion, QWidget* parent) {
    std::unique_ptr<QMessageBox> box(NewDeleteQuestion(deletion, parent));
    box->exec();
    // The button is found by its object name, which must match the one set in NewDeleteQuestion.
    return box->clickedButton() == box->findChild<QPushButton*>("deleteButton");
}

}  // namespace ui
