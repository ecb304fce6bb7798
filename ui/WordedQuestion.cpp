/*
 * Shows a core question as a modal message box and turns the button clicked back into a choice.
 * Buttons are added in the order of the choices, one for each, so an index into one list serves
 * for the other.
 */
#include "ui/WordedQuestion.h"

#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace ui {

kalix::window::ChoiceKind AskWorded(const kalix::window::Question& question, QWidget* parent,
                                    const QString& objectName) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(question.title),
                    QString::fromStdString(question.text), QMessageBox::NoButton, parent);
    box.setObjectName(objectName);
    std::vector<QPushButton*> buttons;
    for (std::size_t i = 0; i < question.choices.size(); ++i) {
        const bool cancel = question.choices[i] == kalix::window::ChoiceKind::Cancel;
        // Labels may be fewer than choices; the test keeps the read inside the list.
        const QString label = i < question.labels.size()
                                  ? QString::fromStdString(question.labels[i])
                                  : QString("Cancel");
        buttons.push_back(
            box.addButton(label, cancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    }
    // The lines below need a first button and a first choice.
    if (buttons.empty()) return kalix::window::ChoiceKind::Cancel;
    box.setDefaultButton(buttons.front());
    // Escape cancels where the question can be cancelled, else takes the safest answer.
    const auto cancel = std::find(question.choices.begin(), question.choices.end(),
                                  kalix::window::ChoiceKind::Cancel);
    // The position of Cancel among the choices is also its button's: {Skip, Cancel} gives
    // buttons[1].
    box.setEscapeButton(cancel == question.choices.end()
                            ? buttons.front()
                            : buttons[static_cast<std::size_t>(cancel - question.choices.begin())]);
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return question.choices[i];
    // Reached when no added button matched.
    return question.choices.front();
}

}  // namespace ui
