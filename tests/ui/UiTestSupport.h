#pragma once
// What the window tests share: a recorder in place of the error box, settings in a temporary
// folder, and a way to answer a modal window without blocking.
#include <QApplication>
#include <QDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "ui/ErrorReport.h"
#include "ui/MainWindow.h"

struct TErrorRecorder {
    QStringList captions;
    QStringList texts;

    TErrorRecorder() {
        ui::SetErrorReport([this](const QString& caption, const QString& text) {
            captions.append(caption);
            texts.append(text);
        });
    }
    ~TErrorRecorder() { ui::SetErrorReport(nullptr); }
    void clear() {
        captions.clear();
        texts.clear();
    }
};

// Keeps every QSettings of the test inside a temporary folder.
struct TTemporarySettings {
    QTemporaryDir dir;
    TTemporarySettings() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    }
};

// Watches for the next modal window; when it shows, runs `inspect` on it and, unless `inspect`
// closed it, closes it with `result`. Returns the watcher so that the test can see whether it
// fired.
class TModalAnswer : public QObject {
  public:
    explicit TModalAnswer(std::function<void(QWidget*)> inspect = {}, int result = 0)
        : inspect_(std::move(inspect)), result_(result) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start();
    }
    QWidget* seen = nullptr;
    int times = 0;

  private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        seen = modal;
        ++times;
        if (inspect_) inspect_(modal);
        // `inspect` may have answered it already, as the user would.
        if (!modal->isVisible()) return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(result_);
        else
            modal->close();
    }
    std::function<void(QWidget*)> inspect_;
    int result_;
    QTimer timer_;
};

// The window as the program starts it: shown, then its first connection attempt, which runs
// once it is on the screen. Check FirstAttemptDone() on the result.
inline std::unique_ptr<MainWindow> StartedWindow() {
    auto form = std::make_unique<MainWindow>();
    form->show();
    (void)QTest::qWaitFor([&] { return form->FirstAttemptDone(); }, 60000);
    return form;
}
