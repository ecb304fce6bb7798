// Why no calculator: the connection check after a failed attempt, whose first finding the
// welcome panel shows, and Check Connection, which runs every check and asks the line itself.
#include <QLabel>

#include "ui/ConnectionCheckDialog.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowOperation.h"

namespace session = kalix::session;

void MainWindow::ShowWelcome() {
    QString found = "<p>The status bar below says what the last attempt found.</p>";
    if (lastCheck_) {
        if (const session::Finding* problem = lastCheck_->FirstProblem())
            found = "<p><b>Found:</b> " + ui::FindingHtml(*problem) +
                    " <a href=\"details\">Details\u2026</a></p>";
    }
    noCalculatorHint->setText(
        "<h3>No calculator is connected</h3>"
        "<ol><li>Connect the calculator's cable to this computer.</li>"
        "<li>On the calculator, start its XModem server: press <b>RShift</b> then "
        "<b>RightArrow</b>.</li>"
        "<li>Press <b>Reconnect</b> (the cable button above, or File &gt; (Re)Connect).</li></ol>" +
        found +
        "<p><a href=\"check\">Check Connection\u2026</a> looks for what stands in the way.</p>");
}

void MainWindow::onWelcomeLink(const QString& link) {
    if (link == "details")
        OpenCheck(true);
    else
        OpenCheck(false);
}

void MainWindow::checkConnection() {
    OpenCheck(false);
}

void MainWindow::CheckAfterFailure(const session::PortChoice& port, session::LineSpeed speed,
                                   const Error& error) {
    if (std::holds_alternative<session::NoPort>(port) ||
        error.Kind() == session::ErrorKind::Cancelled)
        return;
    session::CheckSetup setup;
    setup.port = port;
    setup.speed = speed;
    setup.portLister = PortLister;
    // The machine's side only: the user may press Reconnect at once, and the line is theirs.
    setup.probeLine = false;
    setup.attempt = session::FailedAttempt{port, speed, error};
    delete failureCheck_;
    failureCheck_ = new ConnectionCheckRun(setup, this);
    connect(failureCheck_, &ConnectionCheckRun::Ended, this,
            [this](const session::CheckReport& report) {
                failureCheck_->deleteLater();
                failureCheck_ = nullptr;
                if (connected_) return;
                lastCheck_ = report;
                ShowWelcome();
                emit CheckShown();
            });
}

void MainWindow::OpenCheck(bool showLast) {
    session::CheckSetup setup;
    setup.port = portList->Choice();
    if (std::holds_alternative<session::NoPort>(setup.port)) setup.port = session::AutoPort{};
    setup.speed = SpeedChoice();
    setup.portLister = PortLister;
    const bool hadLine = connected_;
    StopWalk();
    // The check opens the ports itself: the window lets go of its line first, behind whatever
    // runs on it, and opens it again after.
    running_ = session_->Connect(
        session::NoPort{}, SpeedChoice(),
        Ended<session::ConnectionInfo>([this, setup, hadLine, showLast](session::ConnectionInfo&) {
            connection_ = {};
            SetControlsEnabled(false);
            ShowNotConnected();
            auto* dialog = showLast && lastCheck_
                               ? new ConnectionCheckDialog(setup, *lastCheck_, this)
                               : new ConnectionCheckDialog(setup, this);
            BeginOperation();
            connect(dialog, &QDialog::finished, this, [this, dialog, hadLine] {
                dialog->deleteLater();
                const session::CheckReport& report = dialog->Report();
                if (!report.cancelled && !report.findings.empty()) {
                    lastCheck_ = report;
                    ShowWelcome();
                }
                EndOperation(std::nullopt);
                if (hadLine || report.CalculatorAnswered()) reconnect();
            });
            dialog->setWindowModality(Qt::WindowModal);
            dialog->show();
        }));
}
