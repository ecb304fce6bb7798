#pragma once
// A question of the window core laid out as a message box: its words, a button for each choice
// (the first, the safest, is the default and Escape's), and the "for all" box when questions of
// its kind follow.
#include <QMessageBox>

#include "window/Question.h"

namespace ui {

// The box, named after its kind ("replaceQuestion", "deleteQuestion", "cancelJobQuestion",
// "closeQuestion"), its buttons after their choice ("replaceButton"...). The caller owns it.
QMessageBox* NewQuestionBox(const kalix::window::Question& question, QWidget* parent);
// The choice of a box made by NewQuestionBox once it has been answered (Escape: the first).
kalix::window::Choice ChoiceOf(const QMessageBox& box, const kalix::window::Question& question);

}  // namespace ui
