#pragma once
// The question a deletion asks first: the calculator keeps no copy of what it deletes.
#include <QStringList>

class QMessageBox;
class QWidget;

namespace ui {

// What is to go: every name in list order, and which of them are folders.
struct TDeletion {
    QStringList names;
    QStringList folders;
};

// The question box, Cancel its default and its Escape button. The caller owns it.
QMessageBox* NewDeleteQuestion(const TDeletion& deletion, QWidget* parent);
// Asks and waits for the answer; true only for "Delete".
bool AskToDelete(const TDeletion& deletion, QWidget* parent);

}  // namespace ui
