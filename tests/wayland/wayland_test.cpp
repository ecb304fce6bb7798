// The window as a native Wayland client of a real compositor (weston nested in Xvfb, see
// run-under-weston): tethrakit shows there under its application id, and the window browses the
// virtual calculator and puts a copy on the Wayland clipboard, driven by real input through the
// compositor, where another program reads it in the formats file managers read.
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include "tests/ui/HelperProcess.h"
#include "tests/ui/TransferSupport.h"

namespace {

QByteArray Run(const QString& program, const QStringList& arguments, int timeout = 20000) {
    return RunToEnd(program, arguments, timeout);
}

#define REQUIRE_PROGRAM(name)                           \
    if (QStandardPaths::findExecutable(name).isEmpty()) \
        QFAIL(name " is not installed (scripts/setup installs it)");

}  // namespace

class WaylandTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TPrivateTemp temp_;
    TErrorRecorder errors_;
    QByteArray westonWindow_;  // weston's output, a window of the X server

    // Real input on the X server: a click at a point of the output, which weston hands to the
    // surface below it with the serial that the clipboard needs.
    bool ClickAt(QPoint output) {
        const QString x = QString::number(output.x()), y = QString::number(output.y());
        return Run("xdotool", {"mousemove", "--window", westonWindow_, x, y}) != "<not started>" &&
               Run("xdotool", {"click", "1"}) != "<not started>";
    }
    // Where a point of a widget lies on weston's output, the window filling it.
    static QPoint OnOutput(const QWidget* widget, QPoint local) {
        return widget->mapTo(widget->window(), local);
    }

  private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QString("wayland"));
        REQUIRE_PROGRAM("xdotool");
        westonWindow_ = Run("xdotool", {"search", "--onlyvisible", "--class", "Weston Compositor"})
                            .split('\n')
                            .first()
                            .trimmed();
        QVERIFY2(!westonWindow_.isEmpty(), "weston's window is not on the X server");
    }

    // tethrakit itself: the compositor maps its window (it gets the keyboard) under the id that
    // names its desktop entry, which is how a Wayland desktop finds its icon and name.
    void programShowsUnderItsApplicationId() {
        const QString log = temp_.dir.filePath("protocol.log");
        THelper program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("WAYLAND_DEBUG", "client");  // the requests and events on the client's socket
        program.process.setProcessEnvironment(env);
        program.process.setStandardErrorFile(log);
        program.process.start(TETHRAKIT_PROGRAM, {"--demo"});
        QVERIFY(program.process.waitForStarted(10000));

        const QRegularExpression appId("xdg_toplevel@\\d+\\.set_app_id\\(\"([^\"]*)\"\\)");
        const QRegularExpression keyboardEnter("wl_keyboard@\\d+\\.enter\\(");
        QString protocol;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         QFile file(log);
                         if (file.open(QIODevice::ReadOnly))
                             protocol = QString::fromUtf8(file.readAll());
                         return protocol.contains(keyboardEnter) ||
                                program.process.state() == QProcess::NotRunning;
                     },
                     60000),
                 "the compositor never gave tethrakit's window the keyboard");
        QVERIFY2(protocol.contains(keyboardEnter), "tethrakit ended before its window showed");
        QCOMPARE(appId.match(protocol).captured(1), QString(TETHRA_APP_ID));
    }

    // The window browses into MATH and copies an object, each by a click and a key through the
    // compositor; wl-paste, another client, then reads the file list in each format, and cp
    // the file it names.
    void copyOfABrowsedObjectIsOnTheWaylandClipboard() {
        REQUIRE_PROGRAM("wl-paste");
        TConnectedWindow w;
        QCOMPARE(errors_.texts, QStringList());
        MainWindow* form = w.form.get();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return (form->windowState() & Qt::WindowFullScreen) &&
                                form->size() == form->screen()->geometry().size();
                     },
                     10000),
                 "kiosk-shell did not show the window full-screen");

        form->RootNode()->setExpanded(true);
        QTreeWidgetItem* math = nullptr;
        for (int i = 0; i < form->RootNode()->childCount(); ++i)
            if (form->RootNode()->child(i)->text(0) == "MATH") math = form->RootNode()->child(i);
        QVERIFY(math);
        QTreeWidget* tree = form->directoryTree;
        const QPoint mathPoint = tree->visualItemRect(math).center();
        QVERIFY(ClickAt(OnOutput(tree->viewport(), mathPoint)));
        QVERIFY2(QTest::qWaitFor([&] { return w.Captions().contains("Primes"); }, 20000),
                 qPrintable(w.Captions().join(", ")));
        QVERIFY(w.WaitForIdle());
        QCOMPARE(tree->currentItem(), math);

        QWidget* viewport = w.List()->CurrentView()->viewport();
        QVERIFY(ClickAt(OnOutput(viewport, w.ItemPoint(w.Row("Primes")))));
        QVERIFY(QTest::qWaitFor([&] { return w.List()->SelCount() == 1; }, 10000));
        QVERIFY(w.List()->Selected(w.Row("Primes")));
        // The X server's keyboard goes to weston's window, and weston's to the focused surface.
        QVERIFY(Run("xdotool", {"windowfocus", "--sync", westonWindow_}) != "<not started>");
        QVERIFY(Run("xdotool", {"key", "ctrl+c"}) != "<not started>");
        // The copy names the object inside the window's own mount of the calculator: nothing
        // is fetched until a reader opens it.
        QVERIFY2(QTest::qWaitFor([&] { return !form->MountedFolder().isEmpty(); }, 20000),
                 "Ctrl+C through the compositor copied nothing");
        const QString copied = form->MountedFolder() + "/MATH/Primes";
        QCOMPARE(errors_.texts, QStringList());

        const QByteArray url = QUrl::fromLocalFile(copied).toEncoded();
        QByteArray types;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         types = Run("wl-paste", {"--list-types"});
                         return types.contains("text/uri-list");
                     },
                     20000),
                 types.constData());
        QVERIFY2(types.split('\n').contains("x-special/gnome-copied-files"), types.constData());
        QCOMPARE(Run("wl-paste", {"--no-newline", "-t", "text/uri-list"}).trimmed(), url);
        QCOMPARE(Run("wl-paste", {"--no-newline", "-t", "x-special/gnome-copied-files"}),
                 "copy\n" + url);
        // Another program's paste reads the file, and the object arrives whole.
        const QString pasted = temp_.dir.filePath("pasted-Primes");
        Run("cp", {copied, pasted}, 60000);
        QCOMPARE(ReadAll(pasted), w.Content("MATH", "Primes"));
    }
};

QTEST_MAIN(WaylandTest)
#include "wayland_test.moc"
