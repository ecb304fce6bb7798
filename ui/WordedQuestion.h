#pragma once
// A question of the window core that carries its own words (a job's): a box with its title,
// its text and a button for each choice, the safest the default and Escape's answer.
#include <QString>

#include "window/Question.h"

class QWidget;

namespace ui {

// `objectName` names the box, for the tests that answer it.
kalix::window::ChoiceKind AskWorded(const kalix::window::Question& question, QWidget* parent,
                                    const QString& objectName);

}  // namespace ui
