/*
 * Turns a question of the window core into a QMessageBox and reads the answer back from it. The
 * two halves meet in a property: NewQuestionBox stores in each button the index of its choice, and
 * ChoiceOf looks that index up in the question it is given. That question must therefore hold the
 * same choices in the same order as the one the box was built from.
 */
#include "ui/QuestionBox.h"

#include <QCheckBox>
#include <QPushButton>

#include "ui/ErrorReport.h"

namespace ui {
namespace {

using kalix::window::ChoiceKind;
using kalix::window::QuestionKind;

constexpr char kChoiceProperty[] = "choice";

const char* BoxName(QuestionKind kind) {
    switch (kind) {
        case QuestionKind::NameInUse:
        case QuestionKind::PcNameInUse:
            return "replaceQuestion";
        case QuestionKind::Delete:
            return "deleteQuestion";
        case QuestionKind::CancelJob:
            return "cancelJobQuestion";
        case QuestionKind::Close:
            return "closeQuestion";
        case QuestionKind::NameRefused:
            break;
    }
    // NameRefused ends up here, as does a value outside the enumeration.
    return "question";
}

// A choice without a case here, such as EndJob, gives an empty object name; its button still
// answers, because ChoiceOf goes by the index and not by the name.
QString ButtonName(ChoiceKind kind) {
    switch (kind) {
        case ChoiceKind::Replace:
            return "replaceButton";
        case ChoiceKind::Skip:
            return "skipButton";
        case ChoiceKind::KeepBoth:
            return "keepButton";
        case ChoiceKind::Delete:
            return "deleteButton";
        case ChoiceKind::Cancel:
            return "cancelButton";
        default:
            return {};
    }
}

// The role tells the platform where to place the button; it has no part in working out the answer.
QMessageBox::ButtonRole RoleOf(ChoiceKind kind) {
    switch (kind) {
        case ChoiceKind::Replace:
        case ChoiceKind::Delete:
        case ChoiceKind::EndJob:
        case ChoiceKind::CloseAnyway:
            return QMessageBox::DestructiveRole;
        case ChoiceKind::Skip:
            return QMessageBox::NoRole;
        case ChoiceKind::KeepBoth:
        case ChoiceKind::UseName:
            return QMessageBox::YesRole;
        case ChoiceKind::Cancel:
        case ChoiceKind::KeepRunning:
        case ChoiceKind::KeepWorking:
            return QMessageBox::RejectRole;
    }
    return QMessageBox::RejectRole;
}

bool Warns(QuestionKind kind) {
    return kind == QuestionKind::NameInUse || kind == QuestionKind::PcNameInUse ||
           kind == QuestionKind::Delete;
}

}  // namespace

QMessageBox* NewQuestionBox(const kalix::window::Question& question, QWidget* parent) {
    auto* box = new QMessageBox(Warns(question.kind) ? QMessageBox::Warning : QMessageBox::Question,
                                ApplicationTitle(), QString::fromStdString(question.text),
                                QMessageBox::NoButton, parent);
    box->setObjectName(BoxName(question.kind));
    // Names are shown as they are, never read as markup.
    box->setTextFormat(Qt::PlainText);
    if (!question.detail.empty()) box->setInformativeText(QString::fromStdString(question.detail));
    for (std::size_t i = 0; i < question.choices.size(); ++i) {
        const ChoiceKind kind = question.choices[i];
        // Cancel is the desktop's own button, in its words and place.
        QPushButton* button =
            kind == ChoiceKind::Cancel
                ? box->addButton(QMessageBox::Cancel)
                : box->addButton(QString::fromStdString(kalix::window::ChoiceLabel(kind)),
                                 RoleOf(kind));
        button->setObjectName(ButtonName(kind));
        // With the choices Cancel, Replace, Skip the Replace button carries 1, which ChoiceOf
        // turns back into Replace.
        button->setProperty(kChoiceProperty, static_cast<int>(i));
        // As the escape button it also becomes clickedButton() when the box is dismissed with
        // Escape, so ChoiceOf needs no separate case for that.
        if (i == 0) {
            box->setDefaultButton(button);
            box->setEscapeButton(button);
        }
    }
    if (!question.forAllText.empty()) {
        auto* forAll = new QCheckBox(QString::fromStdString(question.forAllText), box);
        forAll->setObjectName("forAllBox");
        box->setCheckBox(forAll);
    }
    return box;
}

kalix::window::Choice ChoiceOf(const QMessageBox& box, const kalix::window::Question& question) {
    kalix::window::Choice choice;
    // front() below needs at least one choice; without any, the default Choice is returned.
    if (question.choices.empty()) return choice;
    choice.kind = question.choices.front();
    if (const QAbstractButton* clicked = box.clickedButton()) {
        bool known = false;
        const int index = clicked->property(kChoiceProperty).toInt(&known);
        // A button without the property leaves known false, and the first choice set above stands.
        if (known && index >= 0 && static_cast<std::size_t>(index) < question.choices.size())
            choice.kind = question.choices[static_cast<std::size_t>(index)];
    }
    // checkBox() is null when the question had no forAllText; forAll is then false.
    choice.forAll = box.checkBox() && box.checkBox()->isChecked();
    return choice;
}

}  // namespace ui
