// The error box as the user meets it: over the window it belongs to, with its lines broken
// between words only.
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextLayout>
#include <memory>

#include "tests/ui/UiTestSupport.h"
#include "ui/ErrorReport.h"
#include "ui/MainWindow.h"

namespace {

// The words of the label's text that its lines cut in two, laid out at the label's width as
// the label lays out a wrapped text.
QStringList CutWords(const QLabel* label) {
    QString text = label->text();
    text.replace('\n', QChar::LineSeparator);  // as the label shows a line feed
    QTextLayout layout(text, label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal width = label->contentsRect().width() - 2 * label->margin();
    QStringList cut;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const int end = line.textStart() + line.textLength();
        if (end > 0 && end < text.size() && !text[end - 1].isSpace() && !text[end].isSpace())
            cut.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return cut;
}

}  // namespace

class ErrorBoxTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;

  private slots:
    void aFailedConnectionTheUserAskedForShowsOverTheWindow() {
        MainWindow::PortLister = [] { return kalix::session::PortList(); };
        QWidget* parent = nullptr;
        bool windowShown = false;
        QString text;
        TModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return;
            parent = box->parentWidget();
            text = box->text();
            for (QWidget* window : QApplication::topLevelWidgets())
                windowShown =
                    windowShown || (qobject_cast<MainWindow*>(window) && window->isVisible());
        });
        auto form = StartedWindow();
        QVERIFY(form->FirstAttemptDone());
        // The attempt at start-up, which nobody asked for, shows no box.
        QCOMPARE(answer.times, 0);
        form->reconnectAction->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !form->Busy(); }, 30000));
        QCOMPARE(answer.times, 1);
        QCOMPARE(parent, form.get());
        QVERIFY(windowShown);
        QVERIFY2(text.contains("No device connected"), qPrintable(text));
    }

    void linesBreakBetweenWordsOnly_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("long port path") << "The port /dev/serial/by-id/"
                                           "usb-Corvane_Kalix_Tethra_Serial_Cable_0123456789ABCDEF-"
                                           "if00-port0 is used by another program";
        QTest::newRow("path and many words")
            << "No answer from a calculator on /dev/serial/by-path/"
               "pci-0000:00:14.0-usb-0:2.4.1:1.0-port0: is its XModem server running? "
               "(RShift RightArrow)";
        QTest::newRow("only words") << "Connection error. Please check your connections and "
                                       "that the calculator still shows its server screen.";
    }
    void linesBreakBetweenWordsOnly() {
        QFETCH(QString, message);
        QStringList cut;
        QString shown;
        TModalAnswer answer([&](QWidget* modal) {
            const auto* label = modal->findChild<QLabel*>("qt_msgbox_label");
            if (!label) return;
            shown = label->text();
            cut = CutWords(label);
        });
        ui::ReportError(message.toStdString());
        QCOMPARE(answer.times, 1);
        // The same words; only the spaces between them may have become line feeds.
        QCOMPARE(shown.simplified(), ui::ErrorText(message.toStdString()).simplified());
        QCOMPARE(cut, QStringList());
    }
};

QTEST_MAIN(ErrorBoxTest)
#include "errorbox_test.moc"
