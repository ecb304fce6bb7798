#pragma once
// The question a paste or a drop asks when a name it would store under is already in use in the
// folder: the calculator keeps no copy of what is stored over.
#include <QString>

class QMessageBox;
class QWidget;

namespace ui {

enum class ReplaceAnswer { Replace, Skip, KeepBoth, Cancel };

struct TReplaceChoice {
    ReplaceAnswer answer = ReplaceAnswer::Cancel;
    bool forAll = false;  // the same answer for the names in use that come after this one
};

// The question box for NAME: Replace, Skip, Keep Both (the file goes under the next free name;
// left out when `keepBoth` is false: a folder goes under its own name), Cancel; with "for all"
// when `later` more names in use follow. Cancel is its default and its Escape button. `pcFolder`:
// the name is in use in that PC folder, not on the calculator. The caller owns it.
QMessageBox* NewReplaceQuestion(const QString& name, int later, QWidget* parent,
                                bool keepBoth = true, const QString& pcFolder = {});
// Asks and waits for the answer.
TReplaceChoice AskToReplace(const QString& name, int later, QWidget* parent, bool keepBoth = true,
                            const QString& pcFolder = {});

}  // namespace ui
