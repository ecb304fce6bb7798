/*
 * Runs CheckConnection on a worker thread and shows its findings as they arrive.
 * ConnectionCheckRun turns the worker's hooks into Found, Step and Ended, emitted on the thread
 * the run object lives in, so the dialog touches its widgets without locks. The dialog holds at
 * most one run in run_: checkAgain creates it, and Finish or done() removes it. A report made
 * earlier takes the same path through Add and Finish without a run.
 */
#include "ui/ConnectionCheckDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "window/CheckWords.h"

namespace session = kalix::session;

ConnectionCheckRun::ConnectionCheckRun(session::CheckSetup setup, QObject* parent)
    : QObject(parent) {
    // Each call reaches this object's thread through its event queue; calls still queued when
    // it goes are dropped with it.
    thread_ = std::jthread([this, setup = std::move(setup)](std::stop_token stop) {
        session::CheckHooks hooks;
        hooks.found = [this](const session::Finding& finding) {
            // The finding is copied into the queued call, since the reference belongs to the
            // worker and may be gone when the call runs.
            QMetaObject::invokeMethod(
                this, [this, finding] { emit Found(finding); }, Qt::QueuedConnection);
        };
        hooks.step = [this](const std::string& doing) {
            QMetaObject::invokeMethod(
                this, [this, text = QString::fromStdString(doing)] { emit Step(text); },
                Qt::QueuedConnection);
        };
        // Stopping is cooperative: the check ends when it next asks this hook, not at the moment
        // of the request.
        hooks.stopRequested = [stop] { return stop.stop_requested(); };
        session::CheckReport report = session::CheckConnection(setup, hooks);
        QMetaObject::invokeMethod(
            this, [this, report = std::move(report)] { emit Ended(report); }, Qt::QueuedConnection);
    });
}

// Blocks until the worker has left CheckConnection. It must have ended before the QObject part
// goes, because its hooks post calls to this object.
ConnectionCheckRun::~ConnectionCheckRun() {
    thread_.request_stop();
    thread_.join();
}

namespace ui {

namespace {

// Both texts are escaped, so a < in a message is displayed and not read as markup; without a fix,
// the second line is left out.
QString TextAndFix(const std::string& text, const std::string& fix) {
    QString html = QString::fromStdString(text).toHtmlEscaped();
    if (!fix.empty())
        html += QString("<br><b>") + kalix::window::kFixWord + "</b> " +
                QString::fromStdString(fix).toHtmlEscaped();
    return html;
}

}  // namespace

QString FindingHtml(const session::Finding& finding) {
    return TextAndFix(finding.text, finding.fix);
}

QString ReportSummary(const session::CheckReport& report) {
    return TextAndFix(kalix::window::ReportSummary(report),
                      kalix::window::ReportSummaryFix(report));
}

}  // namespace ui

namespace {

QString VerdictHtml(session::Verdict verdict) {
    const QString word = QString::fromStdString(kalix::window::VerdictWord(verdict));
    switch (verdict) {
        case session::Verdict::Ok:
            return "<span style='color:#1a7f37'>" + word + "</span>";
        case session::Verdict::Info:
            return "<span style='color:#57606a'>" + word + "</span>";
        case session::Verdict::Warning:
            return "<b style='color:#9a6700'>" + word + "</b>";
        case session::Verdict::Failed:
            return "<b style='color:#cf222e'>" + word + "</b>";
    }
    // Reached just for a value outside the four verdicts, which then has no word.
    return {};
}

}  // namespace

ConnectionCheckDialog::ConnectionCheckDialog(session::CheckSetup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)) {
    Build();
    checkAgain();
}

// Findings are added here because Finish writes the summary alone; in a live run they have already
// come through Found.
ConnectionCheckDialog::ConnectionCheckDialog(session::CheckSetup setup,
                                             const session::CheckReport& report, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)) {
    Build();
    for (const session::Finding& finding : report.findings) Add(finding);
    Finish(report);
}

void ConnectionCheckDialog::Build() {
    setObjectName("connectionCheckDialog");
    setWindowTitle("Check Connection");
    summaryLabel = new QLabel(this);
    summaryLabel->setObjectName("summaryLabel");
    summaryLabel->setWordWrap(true);
    // Summaries are HTML even when they hold no tag; automatic detection could take such a text
    // for plain and display an escaped ampersand literally.
    summaryLabel->setTextFormat(Qt::RichText);
    reportView = new QTextBrowser(this);
    reportView->setObjectName("reportView");
    reportView->setOpenLinks(false);
    auto* buttons = new QDialogButtonBox(this);
    againButton = buttons->addButton("Check &Again", QDialogButtonBox::ActionRole);
    againButton->setObjectName("againButton");
    closeButton = buttons->addButton(QDialogButtonBox::Close);
    closeButton->setObjectName("closeButton");
    connect(againButton, &QPushButton::clicked, this, &ConnectionCheckDialog::checkAgain);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summaryLabel);
    layout->addWidget(reportView, 1);
    layout->addWidget(buttons);
    resize(640, 420);
}

void ConnectionCheckDialog::checkAgain() {
    // A run under way is kept: replacing the pointer would leave two runs writing to one report.
    if (run_) return;
    report_ = {};
    reportView->clear();
    summaryLabel->setText("Checking\u2026");
    againButton->setEnabled(false);
    run_ = new ConnectionCheckRun(setup_, this);
    // The worker has already started, but no signal is missed: its calls wait in this thread's
    // queue until control returns to the event loop.
    connect(run_, &ConnectionCheckRun::Found, this, &ConnectionCheckDialog::Add);
    connect(run_, &ConnectionCheckRun::Step, this, [this](const QString& doing) {
        summaryLabel->setText(doing.toHtmlEscaped() + "\u2026");
    });
    connect(run_, &ConnectionCheckRun::Ended, this, &ConnectionCheckDialog::Finish);
}

void ConnectionCheckDialog::done(int result) {
    // Deleting the run waits for the worker and drops its queued calls, so neither Finish nor
    // CheckEnded follows. That is why the button is enabled here as well.
    delete run_;
    run_ = nullptr;
    againButton->setEnabled(true);
    QDialog::done(result);
}

void ConnectionCheckDialog::Add(const session::Finding& finding) {
    reportView->append("<p>" + VerdictHtml(finding.verdict) + "&nbsp;&nbsp;" +
                       ui::FindingHtml(finding) + "</p>");
}

void ConnectionCheckDialog::Finish(const session::CheckReport& report) {
    report_ = report;
    if (run_) {
        // Finish runs inside the run's own Ended signal, so deleting the sender at once would
        // destroy it in mid-call. Clearing run_ now makes Running() false before CheckEnded is
        // emitted.
        run_->deleteLater();
        run_ = nullptr;
    }
    summaryLabel->setText(ui::ReportSummary(report));
    againButton->setEnabled(true);
    emit CheckEnded();
}
