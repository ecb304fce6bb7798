#include "ui/NameQuestion.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "session/Vocabulary.h"
#include "ui/EntryData.h"
#include "ui/ErrorReport.h"

namespace ui {

std::string SuggestedName(const QString& fileName) {
    const QString base = QFileInfo(fileName).completeBaseName().isEmpty()
                             ? fileName
                             : QFileInfo(fileName).completeBaseName();
    std::string name;
    for (const QChar c : base) {
        const std::optional<std::string> one = CalculatorName(QString(c));
        if (!one || one->size() != 1) continue;
        const char b = one->front();
        const auto u = static_cast<unsigned char>(b);
        if (u < 0x20 || (u >= 0x7F && u < 0xA0)) continue;
        if (kalix::session::kNameBreakers.find(b) != std::string_view::npos) continue;
        name += b;
    }
    if (name.empty()) name = "NEW";
    if (name.front() >= '0' && name.front() <= '9') name.insert(name.begin(), 'N');
    if (name.size() > kalix::session::kMaxNameLength) name.resize(kalix::session::kMaxNameLength);
    return name;
}

NameQuestion::NameQuestion(const QString& fileName, const QString& reason,
                           std::vector<std::string> taken, QWidget* parent)
    : QDialog(parent),
      reasonLabel(new QLabel(this)),
      nameEdit(new QLineEdit(this)),
      checkLabel(new QLabel(this)),
      buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      taken_(std::move(taken)) {
    setObjectName("nameQuestion");
    setWindowTitle(ApplicationTitle());
    reasonLabel->setObjectName("reasonLabel");
    reasonLabel->setTextFormat(Qt::PlainText);
    reasonLabel->setWordWrap(true);
    reasonLabel->setText(
        QString("The calculator cannot store \u201C%1\u201D under its own name: %2.\n\n"
                "Store it under this name:")
            .arg(fileName, reason));
    nameEdit->setObjectName("nameEdit");
    nameEdit->setText(QString::fromLatin1(SuggestedName(fileName)));
    nameEdit->selectAll();
    checkLabel->setObjectName("checkLabel");
    checkLabel->setTextFormat(Qt::PlainText);
    buttons->button(QDialogButtonBox::Ok)->setText("&Send");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(reasonLabel);
    layout->addWidget(nameEdit);
    layout->addWidget(checkLabel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(nameEdit, &QLineEdit::textChanged, this, [this] { Check(); });
    Check();
}

std::optional<std::string> NameQuestion::Name() const {
    const std::optional<std::string> name = CalculatorName(nameEdit->text());
    if (!name || kalix::session::WhyNotStorable(*name) || std::ranges::count(taken_, *name) > 0)
        return std::nullopt;
    return name;
}

void NameQuestion::Check() {
    QString why;
    const std::optional<std::string> name = CalculatorName(nameEdit->text());
    if (!name)
        why = "The name holds characters that the calculator cannot take";
    else if (const std::optional<std::string> rule = kalix::session::WhyNotStorable(*name))
        why = QString::fromStdString(*rule);
    else if (std::ranges::count(taken_, *name) > 0)
        why = "The name is in use in this folder";
    checkLabel->setText(why);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(why.isEmpty());
}

std::optional<std::string> AskForName(const QString& fileName, const QString& reason,
                                      std::vector<std::string> taken, QWidget* parent) {
    NameQuestion question(fileName, reason, std::move(taken), parent);
    if (question.exec() != QDialog::Accepted) return std::nullopt;
    return question.Name();
}

}  // namespace ui
