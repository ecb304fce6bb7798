#pragma once
// The core's question for another name, when a file's own name is one the calculator cannot
// store under: the question's words, an edit field with the name suggested, and a line that says
// at each key whether the name typed will do.
#include <QDialog>
#include <optional>
#include <string>

#include "window/Question.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace ui {

class NameQuestion : public QDialog {
    Q_OBJECT
  public:
    NameQuestion(const kalix::window::Question& question, QWidget* parent);
    // The name typed (UTF-8), when it will do.
    std::optional<std::string> Name() const;

    QLabel* reasonLabel;
    QLineEdit* nameEdit;
    QLabel* checkLabel;
    QDialogButtonBox* buttons;

  private:
    void Check();
    std::vector<std::string> taken_;
};

}  // namespace ui
