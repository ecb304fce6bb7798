// Why no calculator: the welcome panel shows the first finding of the core's check after a
// failed attempt, and Check Connection, which runs every check and asks the line itself.
#include <QLabel>

#include "ui/ConnectionCheckDialog.h"
#include "ui/MainWindow.h"
#include "window/CommandTable.h"

namespace session = kalix::session;

// Builds the welcome panel's rich text from what the core reports. Core texts are escaped, since a
// stray "<" would be read as markup; the link targets "details" and "check" are what onWelcomeLink
// receives.
void MainWindow::ShowWelcome() {
    const kalix::window::WelcomePanel panel = core_->Welcome();
    QString steps;
    for (const std::string& step : panel.steps)
        steps += "<li>" + QString::fromStdString(step).toHtmlEscaped() + "</li>";
    // A finding takes the place of the status hint, and only then is there a Details link.
    const QString found =
        panel.found ? "<p><b>Found:</b> " + ui::FindingHtml(*panel.found) +
                          " <a href=\"details\">Details\u2026</a></p>"
                    : "<p>" + QString::fromStdString(panel.statusHint).toHtmlEscaped() + "</p>";
    const QString check =
        QString::fromStdString(kalix::window::PlainLabel(
            kalix::window::RowOf(kalix::window::Command::CheckConnection).label)) +
        "\u2026";
    noCalculatorHint->setText("<h3>" + QString::fromStdString(panel.title).toHtmlEscaped() +
                              "</h3><ol>" + steps + "</ol>" + found + "<p><a href=\"check\">" +
                              check.toHtmlEscaped() + "</a> " +
                              QString::fromStdString(panel.checkHint).toHtmlEscaped() + "</p>");
}

// Any link other than "details" starts a new check.
void MainWindow::onWelcomeLink(const QString& link) {
    OpenCheck(link == "details");
}

void MainWindow::checkConnection() {
    OpenCheck(false);
}

// BeginCheck hands over the setup through the callback, and EndCheck follows once the dialog has
// finished.
void MainWindow::OpenCheck(bool showLast) {
    core_->BeginCheck(
        portList->Choice(), SpeedChoice(), [this, showLast](const session::CheckSetup& setup) {
            // Without a stored report, a request for the last one falls back to a new check.
            const std::optional<session::CheckReport>& last = core_->LastCheck();
            auto* dialog = showLast && last ? new ConnectionCheckDialog(setup, *last, this)
                                            : new ConnectionCheckDialog(setup, this);
            connect(dialog, &QDialog::finished, this, [this, dialog] {
                // Deletion waits for the event loop, so Report() can still be read below.
                dialog->deleteLater();
                core_->EndCheck(dialog->Report());
            });
            dialog->setWindowModality(Qt::WindowModal);
            dialog->show();
        });
}
