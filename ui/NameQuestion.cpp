/*
 * Asks for another name and judges it as it is typed. The constructor fills the labels and the
 * field from the question and keeps its own list of the names taken. Check() and Name() both put
 * the field's current text to WhyNotTheName with that list, so the message, the OK button and the
 * name handed out follow one rule.
 */
#include "ui/NameQuestion.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/ErrorReport.h"
#include "window/Names.h"

namespace ui {

NameQuestion::NameQuestion(const kalix::window::Question& question, QWidget* parent)
    : QDialog(parent),
      reasonLabel(new QLabel(this)),
      nameEdit(new QLineEdit(this)),
      checkLabel(new QLabel(this)),
      buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      taken_(question.taken) {
    setObjectName("nameQuestion");
    setWindowTitle(ApplicationTitle());
    reasonLabel->setObjectName("reasonLabel");
    // Plain text keeps a "<" or "&" in the question from being read as markup.
    reasonLabel->setTextFormat(Qt::PlainText);
    reasonLabel->setWordWrap(true);
    reasonLabel->setText(QString::fromStdString(question.text + "\n\n" + question.prompt));
    nameEdit->setObjectName("nameEdit");
    // The suggestion is a calculator name: Latin-1.
    nameEdit->setText(QString::fromLatin1(question.suggestion.c_str()));
    nameEdit->selectAll();
    checkLabel->setObjectName("checkLabel");
    checkLabel->setTextFormat(Qt::PlainText);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(
            QString::fromStdString(kalix::window::ChoiceLabel(kalix::window::ChoiceKind::UseName)));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(reasonLabel);
    layout->addWidget(nameEdit);
    layout->addWidget(checkLabel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(nameEdit, &QLineEdit::textChanged, this, [this] { Check(); });
    // The suggestion went in before textChanged was connected, so it is judged here; otherwise OK
    // would stay enabled for it unchecked.
    Check();
}

// Looks only at the field, not at how the dialog ended: after Cancel it still gives a name that
// will do, so callers must check the dialog's result first.
std::optional<std::string> NameQuestion::Name() const {
    const std::string typed = nameEdit->text().toStdString();
    if (kalix::window::WhyNotTheName(typed, taken_)) return std::nullopt;
    return typed;
}

void NameQuestion::Check() {
    const std::optional<std::string> why =
        kalix::window::WhyNotTheName(nameEdit->text().toStdString(), taken_);
    checkLabel->setText(why ? QString::fromStdString(*why) : QString());
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!why);
}

}  // namespace ui
