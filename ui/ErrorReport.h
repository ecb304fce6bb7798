#pragma once
// The default error report: every handler's failure ends here, so that the user sees one
// message box and the window stays usable. Qt itself never sees an exception.
#include <QString>

class QMessageBox;
class QWidget;
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace kalix::session {
class Error;
}

namespace ui {

// The program's title, the caption of every error box.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// Shows one error text (already finished with its full stop). The default shows a critical
// message box; tests put a recorder here so that nothing blocks. Returns the previous one.
using TErrorReport = std::function<void(const QString& caption, const QString& text)>;
TErrorReport SetErrorReport(TErrorReport report);

// The window an error box belongs to when no other window of the program is active.
void SetReportOwner(QWidget* owner);
// A message box whose lines break between words only: a long port path stays whole.
void KeepWordsWhole(QMessageBox& box);

// The text as the box shows it: a full stop is added when the last character sorts after ".".
QString FinishedText(QString text);
// The same for a text of the link, whose bytes are Latin-1 characters.
QString ErrorText(const std::string& message);
// A session's error as the box shows it: "Error (TEXT)" when it is framed, finished as above.
QString ErrorText(const kalix::session::Error& error);
// Its first line, without the frame: what the status bar keeps of it.
QString ShortErrorText(const kalix::session::Error& error);

void ReportError(const std::string& message);
void ReportError(const kalix::session::Error& error);
// Reports the exception that is being handled (call from a catch block only).
void ReportCurrentException();

// A command the window refuses before anything reaches the line, with the reason in the
// user's words. Unlike the link's texts, which carry calculator bytes, its text is UTF-8.
class TRefusal : public std::runtime_error {
  public:
    explicit TRefusal(const QString& text) : std::runtime_error(text.toStdString()) {}
};
[[noreturn]] inline void Refuse(const QString& text) {
    throw TRefusal(text);
}

// Runs a handler and reports what it raised.
template <class Handler>
void Guarded(Handler&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        ReportCurrentException();
    }
}

}  // namespace ui
