#pragma once
// Asks for another name when a file's own name is one the calculator cannot store under: an
// edit field with the reason, which says at each key whether the name typed can be stored.
#include <QDialog>
#include <optional>
#include <string>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace ui {

class NameQuestion : public QDialog {
    Q_OBJECT
  public:
    // `taken`: names in use in the folder (Latin-1), which the new name must not be.
    NameQuestion(const QString& fileName, const QString& reason, std::vector<std::string> taken,
                 QWidget* parent);

    // The calculator name typed, when it can be stored under.
    std::optional<std::string> Name() const;

    QLabel* reasonLabel;
    QLineEdit* nameEdit;
    QLabel* checkLabel;
    QDialogButtonBox* buttons;

  private:
    void Check();
    std::vector<std::string> taken_;
};

// A name near FILENAME that the calculator can store under: its characters that one byte
// carries, without the extension, breakers left out, a letter before a leading digit.
std::string SuggestedName(const QString& fileName);

// Asks; nothing when the user cancelled.
std::optional<std::string> AskForName(const QString& fileName, const QString& reason,
                                      std::vector<std::string> taken, QWidget* parent);

}  // namespace ui
