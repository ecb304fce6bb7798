#include "ui/ErrorReport.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {
namespace {

QString& Title() {
    static QString title;
    return title;
}

void ShowMessageBox(const QString& caption, const QString& text) {
    QString shown = text;
    shown.replace("\r\n", "\n");
    QMessageBox box(QMessageBox::Critical, caption, shown, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

TErrorReport& Report() {
    static TErrorReport report = ShowMessageBox;
    return report;
}

}  // namespace

QString ApplicationTitle() {
    return Title();
}
void SetApplicationTitle(const QString& title) {
    Title() = title;
}

TErrorReport SetErrorReport(TErrorReport report) {
    TErrorReport previous = std::move(Report());
    Report() = report ? std::move(report) : TErrorReport(ShowMessageBox);
    return previous;
}

QString ErrorText(const std::string& message) {
    // The link's texts are UTF-8, calculator names included.
    return FinishedText(QString::fromStdString(message));
}

QString FinishedText(QString text) {
    if (!text.isEmpty() && text.back() > QChar('.')) text += '.';
    return text;
}

void ReportError(const std::string& message) {
    try {
        Report()(ApplicationTitle(), ErrorText(message));
    } catch (...) {
        // A failing report has nowhere left to go.
    }
}

void ReportCurrentException() {
    try {
        throw;
    } catch (const TRefusal& e) {
        try {
            Report()(ApplicationTitle(), FinishedText(QString::fromUtf8(e.what())));
        } catch (...) {
        }
    } catch (const std::exception& e) {
        ReportError(e.what());
    } catch (...) {
        ReportError("Unknown error");
    }
}

}  // namespace ui
