// Why no calculator: the welcome panel shows the first finding of the core's check after a
// failed attempt, and Check Connection, which runs every check and asks the line itself.
#include <QLabel>

#include "ui/ConnectionCheckDialog.h"
#include "ui/MainWindow.h"

namespace session = kalix::session;

void MainWindow::ShowWelcome() {
    QString found = "<p>The status bar below says what the last attempt found.</p>";
    if (const std::optional<session::CheckReport>& check = core_->LastCheck()) {
        if (const session::Finding* problem = check->FirstProblem())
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
    OpenCheck(link == "details");
}

void MainWindow::checkConnection() {
    OpenCheck(false);
}

void MainWindow::OpenCheck(bool showLast) {
    core_->BeginCheck(
        portList->Choice(), SpeedChoice(), [this, showLast](const session::CheckSetup& setup) {
            const std::optional<session::CheckReport>& last = core_->LastCheck();
            auto* dialog = showLast && last ? new ConnectionCheckDialog(setup, *last, this)
                                            : new ConnectionCheckDialog(setup, this);
            connect(dialog, &QDialog::finished, this, [this, dialog] {
                dialog->deleteLater();
                core_->EndCheck(dialog->Report());
            });
            dialog->setWindowModality(Qt::WindowModal);
            dialog->show();
        });
}
