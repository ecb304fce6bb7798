// The window with other programs on a real X server: a copy that another process reads from the
// clipboard, a paste of a file list that another process offers, and a drag from the list into
// a folder of a real file manager (Thunar), driven with xdotool.
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <csignal>

#include "tests/ui/HelperProcess.h"
#include "tests/ui/TransferSupport.h"
#include "ui/ClipboardFiles.h"

namespace {

// A program the test needs; without it the test fails, saying so.
#define REQUIRE_PROGRAM(name)                           \
    if (QStandardPaths::findExecutable(name).isEmpty()) \
        QFAIL(name " is not installed (scripts/setup installs it)");

QByteArray Run(const QString& program, const QStringList& arguments, int timeout = 15000) {
    return RunToEnd(program, arguments, timeout);
}

QByteArray GnomeList(const QStringList& paths) {
    QByteArray text = "copy";
    for (const QString& path : paths) text += "\n" + QUrl::fromLocalFile(path).toEncoded();
    return text;
}

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TPrivateTemp temp_;
    TErrorRecorder errors_;
    QTemporaryDir work_;
    QTemporaryDir runtime_;  // where the window mounts the calculator
    std::unique_ptr<TConnectedWindow> w_;

    QString Fetched(const QString& name) const { return temp_.FetchFolder() + name; }

  private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != "xcb")
            QFAIL("needs an X server: runs under Xvfb (tests/ui/run-under-xvfb)");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        w_ = std::make_unique<TConnectedWindow>();
        QCOMPARE(errors_.texts, QStringList());
        w_->form->activateWindow();
    }
    void cleanupTestCase() { w_.reset(); }
    void init() { errors_.clear(); }

    void pasteTakesTheListAnotherProcessOffers_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("send");
        QTest::newRow("uri list") << "text/uri-list" << false;
        QTest::newRow("GNOME list") << "x-special/gnome-copied-files" << true;
    }
    void pasteTakesTheListAnotherProcessOffers() {
        REQUIRE_PROGRAM("xclip");
        QFETCH(QString, target);
        QFETCH(bool, send);
        // A name the calculator can store under.
        const QString file = work_.filePath("FromOther");
        QVERIFY(WriteFile(file, "A file another program offers.\n"));
        const QByteArray url = QUrl::fromLocalFile(file).toEncoded();
        const QString list = work_.filePath("list");
        QVERIFY(WriteFile(list, target == "text/uri-list" ? url + "\r\n" : "copy\n" + url));

        THelper owner;  // xclip keeps the selection until another program takes it
        owner.process.start("xclip",
                            {"-quiet", "-selection", "clipboard", "-t", target, "-i", list});
        QVERIFY(owner.process.waitForStarted(5000));
        // The other process's list is there first; only then does the menu look, once: a look
        // before it arrived and a read after it would pass without Paste ever seeing it. The
        // action follows when the core's change has been drawn, a moment after the look.
        QVERIFY(
            QTest::qWaitFor([&] { return ui::ClipboardFileList() == QStringList{file}; }, 10000));
        emit w_->form->editMenu->aboutToShow();
        QVERIFY(QTest::qWaitFor([&] { return w_->form->pasteAction->isEnabled(); }, 10000));
        if (!send) return;

        w_->form->pasteAction->trigger();
        QVERIFY(w_->WaitForIdle());
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(w_->Content("", "FromOther"), ReadAll(file));
        QVERIFY(w_->Captions().contains("FromOther"));
    }

    // Thunar reads the dragged urls while the pointer hovers and copies the files at the drop:
    // the files must be complete before it can see them.
    void dragIntoAFileManagerLeavesCompleteFiles() {
        REQUIRE_PROGRAM("thunar");
        REQUIRE_PROGRAM("xdotool");
        const QStringList names = {"FastLib", "Notes"};
        for (const QString& name : names) QFile::remove(Fetched(name));
        const QString home = work_.filePath("home");
        const QString target = work_.filePath("target");
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(target));

        THelper fileManager;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        fileManager.process.setProcessEnvironment(env);
        fileManager.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fileManager.process.start("thunar", {target});
        QVERIFY(fileManager.process.waitForStarted(5000));
        QByteArray window;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         window = Run("xdotool", {"search", "--onlyvisible", "--class", "Thunar"})
                                      .split('\n')
                                      .first()
                                      .trimmed();
                         return !window.isEmpty();
                     },
                     20000),
                 "the file manager's window did not show");
        Run("xdotool", {"windowmove", window, "620", "60"});
        Run("xdotool", {"windowsize", window, "560", "500"});
        QTest::qWait(500);

        w_->SelectOnly(names);
        QWidget* viewport = w_->List()->CurrentView()->viewport();
        const QPoint from = viewport->mapToGlobal(w_->ItemPoint(w_->Row("Notes")));
        const QPoint to(900, 400);  // the empty part of the folder view
        const QStringList fetched = {Fetched("FastLib"), Fetched("Notes")};
        // The window fetches as soon as the pointer has moved far enough with the button held;
        // the pointer goes on to the folder once the files are there.
        const QString drive = QString(R"(
set -e
xdotool mousemove %1 %2; sleep 0.3; xdotool mousedown 1; sleep 0.2
for d in 4 8 12 16 20; do xdotool mousemove %1 $((%2 + d)); sleep 0.05; done
for i in $(seq 300); do [ -f "%5" ] && [ -f "%6" ] && break; sleep 0.1; done
sleep 1.5
for i in $(seq 1 20); do
  xdotool mousemove $((%1 + (%3 - %1) * i / 20)) $((%2 + 20 + (%4 - %2 - 20) * i / 20)); sleep 0.05
done
sleep 1; xdotool mouseup 1
)")
                                  .arg(from.x())
                                  .arg(from.y())
                                  .arg(to.x())
                                  .arg(to.y())
                                  .arg(fetched[0], fetched[1]);
        THelper driver;
        driver.process.setProcessChannelMode(QProcess::ForwardedChannels);
        driver.process.start("bash", {"-c", drive});
        QVERIFY(driver.process.waitForStarted(5000));

        const auto copied = [&] {
            for (const QString& name : names) {
                const QByteArray bytes = ReadAll(target + "/" + name);
                if (bytes.isEmpty() || bytes != w_->Content("", name.toStdString())) return false;
            }
            return true;
        };
        QVERIFY(QTest::qWaitFor(
            [&] { return driver.process.state() == QProcess::NotRunning && copied(); }, 60000));
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(driver.process.exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return !w_->form->dragging; }, 10000));
        QVERIFY(w_->List()->acceptDrops());
        // A copy: the fetched files stay where they were, and nothing else is in the folder.
        for (const QString& path : fetched) QVERIFY(QFile::exists(path));
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 (QStringList{"FastLib", "Notes"}));
    }
    // Copy names the objects in the window's mount and sends nothing; another process that
    // reads a named file fetches it then; a paste into the window itself still sends them; a
    // disconnect takes the names off the clipboard. Last: it ends the connection.
    void copyFetchesOnlyWhenAPasteReads() {
        QVERIFY2(!QStandardPaths::findExecutable("xclip").isEmpty(),
                 "xclip is not installed (scripts/setup installs it)");
        w_->SelectOnly({"Notes", "Xv"});
        const std::uint64_t sent = w_->calculator->BytesReceived();
        w_->form->copyAction->trigger();
        QVERIFY(w_->WaitForIdle());
        QCOMPARE(errors_.texts, QStringList());
        const QString mount = w_->form->MountedFolder();
        QVERIFY(mount.startsWith(runtime_.path() + "/tethrakit/"));
        const QStringList paths = {mount + "/Notes", mount + "/Xv"};

        const auto read = [](const char* target) {
            return Run("xclip", {"-o", "-selection", "clipboard", "-t", target});
        };
        const QByteArray targets = read("TARGETS");
        for (const char* format :
             {"text/uri-list", "x-special/gnome-copied-files", "application/x-kde-cutselection"})
            QVERIFY2(targets.contains(format), targets.constData());
        QCOMPARE(read("x-special/gnome-copied-files"), GnomeList(paths));
        QCOMPARE(read("application/x-kde-cutselection"), QByteArray("0"));
        QList<QUrl> urls;
        for (const QByteArray& line : read("text/uri-list").split('\n'))
            if (!line.trimmed().isEmpty()) urls.append(QUrl(QString::fromUtf8(line.trimmed())));
        QCOMPARE(urls, (QList<QUrl>{QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])}));
        // Neither the copy nor reading the list put a byte on the line.
        QCOMPARE(w_->calculator->BytesReceived(), sent);

        // The file manager's part: copy the named file somewhere.
        const QString pasted = work_.filePath("pasted-Notes");
        Run("cp", {QUrl(urls[0]).toLocalFile(), pasted}, 60000);
        QCOMPARE(ReadAll(pasted), w_->Content("", "Notes"));
        QVERIFY(w_->calculator->BytesReceived() > sent);

        // Pasted into another folder of the calculator, from the window's own clipboard.
        w_->form->Core().ShowFolder({"MATH"});
        QVERIFY(QTest::qWaitFor([&] { return w_->form->ShownFolder().has_value(); }, 30000));
        QVERIFY(w_->WaitForIdle());
        w_->form->pasteAction->trigger();
        QVERIFY(w_->WaitForIdle(60000));
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(w_->Content("MATH", "Notes"), w_->Content("", "Notes"));
        QCOMPARE(w_->Content("MATH", "Xv"), w_->Content("", "Xv"));
        QVERIFY(w_->Captions().contains("Xv"));

        w_->form->portList->setCurrentIndex(w_->form->portList->count() - 1);
        w_->form->onPortChosen();  // "disconnect"
        QVERIFY(w_->WaitForIdle());
        QVERIFY(w_->form->MountedFolder().isEmpty());
        QVERIFY(!QFileInfo::exists(paths[0]));
        QCOMPARE(ui::ClipboardFileList(), QStringList());
        QVERIFY(QTest::qWaitFor(
            [&] { return !read("TARGETS").contains("x-special/gnome-copied-files"); }, 20000));
        QCOMPARE(read("x-special/gnome-copied-files"), QByteArray());
    }
};

QTEST_MAIN(DesktopTest)
#include "desktop_xtest.moc"
