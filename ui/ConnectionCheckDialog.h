#pragma once
// "Check Connection": the connection check's report (session/ConnectionCheck.h) in a window,
// each finding as it comes, with its fix; the check runs on a thread of its own, so the window
// stays live while it asks the line, which takes some seconds a speed where nothing answers.
#include <QDialog>
#include <QObject>
#include <QString>
#include <thread>

#include "session/ConnectionCheck.h"

class QLabel;
class QPushButton;
class QTextBrowser;

// One run of the check. Its findings and its end come on the thread that made it; it stops the
// check and waits for it when it goes.
class ConnectionCheckRun : public QObject {
    Q_OBJECT
  public:
    ConnectionCheckRun(kalix::session::CheckSetup setup, QObject* parent);
    ~ConnectionCheckRun() override;

  signals:
    void Found(const kalix::session::Finding& finding);
    void Step(const QString& doing);
    void Ended(const kalix::session::CheckReport& report);

  private:
    std::jthread thread_;
};

class ConnectionCheckDialog : public QDialog {
    Q_OBJECT
  public:
    // Runs the check at once.
    ConnectionCheckDialog(kalix::session::CheckSetup setup, QWidget* parent);
    // Shows a report made already; Check Again runs the check as `setup` says.
    ConnectionCheckDialog(kalix::session::CheckSetup setup,
                          const kalix::session::CheckReport& report, QWidget* parent);

    QLabel* summaryLabel;  // what runs, then what the check found first
    QTextBrowser* reportView;
    QPushButton* againButton;
    QPushButton* closeButton;

    bool Running() const { return run_ != nullptr; }
    const kalix::session::CheckReport& Report() const { return report_; }

  public slots:
    void checkAgain();
    void done(int result) override;  // a check under way stops with the window

  signals:
    void CheckEnded();

  private:
    void Build();
    void Add(const kalix::session::Finding& finding);
    void Finish(const kalix::session::CheckReport& report);

    kalix::session::CheckSetup setup_;
    kalix::session::CheckReport report_;
    ConnectionCheckRun* run_ = nullptr;
};

namespace ui {

// A finding as the window words it: the text, then "Fix: ..." where there is one; HTML.
QString FindingHtml(const kalix::session::Finding& finding);
// The line of a report that sums it up: its first problem, or that a calculator answered.
QString ReportSummary(const kalix::session::CheckReport& report);

}  // namespace ui
