#pragma once
// What the window's backup tests answer with: the folder dialog, a named question, and the job
// dialog on the screen.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ui/JobDialog.h"

// Answers the folder dialog as a user does: goes to the folder and presses its button.
inline void ChooseIn(QWidget* modal, const QString& path) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return;
    const QFileInfo folder(path);
    dialog->setDirectory(folder.absolutePath());
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!edit) return;
    edit->setFocus();
    QTest::keyClicks(edit, folder.fileName());
    QTest::keyClick(edit, Qt::Key_Return);
}

// Chooses `path` in the folder dialog when it comes up, and leaves every other window alone.
class TFolderAnswer : public QObject {
  public:
    explicit TFolderAnswer(QString path) : path_(std::move(path)) {
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            ++times;
            ChooseIn(dialog, path_);
        });
        timer_.start(20);
    }
    int times = 0;

  private:
    QString path_;
    QTimer timer_;
};

// Answers the message box of that object name, when it comes up, with the button of that text,
// and keeps what it said.
class TQuestionAnswer : public QObject {
  public:
    TQuestionAnswer(QString name, QString button)
        : name_(std::move(name)), button_(std::move(button)) {
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->objectName() != name_) return;
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() != button_) continue;
                texts.append(box->text());
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        });
        timer_.start(20);
    }
    QStringList texts;

  private:
    QString name_, button_;
    QTimer timer_;
};

inline JobDialog* VisibleJob() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* job = qobject_cast<JobDialog*>(window); job && job->isVisible()) return job;
    return nullptr;
}
