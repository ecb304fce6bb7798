#include "ui/ErrorReport.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#include "session/Error.h"

namespace ui {
namespace {

constexpr int kIconAndMargins = 120;
// Lines of an error text, unless a word needs more.
constexpr int kPreferredLineWidth = 420;

QString& Title() {
    static QString title;
    return title;
}

QPointer<QWidget>& Owner() {
    static QPointer<QWidget> owner;
    return owner;
}

void ShowMessageBox(const QString& caption, const QString& text) {
    QString shown = text;
    shown.replace("\r\n", "\n");
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    if (!parent) parent = Owner();
    QMessageBox box(QMessageBox::Critical, caption, shown, QMessageBox::Ok, parent);
    KeepWordsWhole(box);
    box.exec();
}

TErrorReport& Report() {
    static TErrorReport report = ShowMessageBox;
    return report;
}

}  // namespace

void SetReportOwner(QWidget* owner) {
    Owner() = owner;
}

void KeepWordsWhole(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    if (!label) return;
    // A label breaks lines after a hyphen or a slash too, and anywhere in a word longer than
    // its width: a port path would come out in pieces. So the lines are broken here, at
    // spaces only, and the label is made as wide as the widest of them.
    const QFontMetrics metrics(label->font());
    int most = kPreferredLineWidth * 2;
    if (const QScreen* screen = box.screen()) {
        // The box breaks anywhere once it would grow wider than its own limit (the screen's
        // width on a small screen, else 480 pixels less, and 1000 at most).
        const int screenWidth = screen->availableGeometry().width();
        most = (screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000)) -
               kIconAndMargins;
    }
    const QStringList paragraphs = label->text().split('\n');
    int longestWord = 0;
    int widestParagraph = 0;
    for (const QString& paragraph : paragraphs) {
        widestParagraph = std::max(widestParagraph, metrics.horizontalAdvance(paragraph));
        for (const QString& word : paragraph.split(' ', Qt::SkipEmptyParts))
            longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
    }
    const int width =
        std::min(most, std::max(longestWord, std::min(kPreferredLineWidth, widestParagraph)));

    QStringList lines;
    for (const QString& paragraph : paragraphs) {
        QString line;
        for (const QString& word : paragraph.split(' ', Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + ' ' + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
                lines.append(line);
                line = word;
            } else {
                line = longer;
            }
        }
        lines.append(line);
    }
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    label->setText(lines.join('\n'));
    // A character's width to spare: the label lays out in fractions of a pixel.
    label->setMinimumWidth(
        std::min(most, widest + 2 * label->margin() + metrics.averageCharWidth()));
}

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

QString ErrorText(const kalix::session::Error& error) {
    const QString text = QString::fromStdString(error.Text());
    return FinishedText(error.Framed() ? "Error (" + text + ")" : text);
}

QString ShortErrorText(const kalix::session::Error& error) {
    return QString::fromStdString(error.Text()).section('\n', 0, 0).trimmed();
}

void ReportError(const kalix::session::Error& error) {
    try {
        Report()(ApplicationTitle(), ErrorText(error));
    } catch (...) {
        // A failing report has nowhere left to go.
    }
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
