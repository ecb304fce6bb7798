// The kit as `cmake --install` lays it out in a private prefix: the standard tree with only
// programs in bin/, a desktop entry and metainfo that the desktop's own validators accept and
// that name what was installed, and a tethrakit that starts from there, on a real X server, with
// its icon and the help document installed beside it.
#include <sys/inotify.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString kAppId = TETHRA_APP_ID;
const QString kHelpFolder = "share/doc/tethrakit";
const QString kHelpName = "Corvane Kalix Tethra Kit Help.html";

struct TRun {
    int exitCode = -1;
    QString output, errors;
    QString Both() const { return output + errors; }
};

TRun Run(const QString& program, const QStringList& arguments,
         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return {-1, {}, program + " did not start"};
    if (!process.waitForFinished(120000)) return {-1, {}, program + " did not finish"};
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The key=value lines of the desktop entry's main group.
QMap<QString, QString> DesktopEntry(const QString& path) {
    QFile file(path);
    QMap<QString, QString> keys;
    if (!file.open(QIODevice::ReadOnly)) return keys;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const qsizetype equals = line.indexOf('=');
        if (equals > 0) keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

// The metainfo's launchable, provided binaries and release versions.
struct TMetainfo {
    QString id, launchable;
    QStringList binaries, releases;
};

TMetainfo ReadMetainfo(const QString& path) {
    QFile file(path);
    TMetainfo info;
    if (!file.open(QIODevice::ReadOnly)) return info;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QStringView name = xml.name();
        if (name == u"release") {
            info.releases.append(xml.attributes().value("version").toString());
        } else if (name == u"id") {
            info.id = xml.readElementText();
        } else if (name == u"launchable") {
            info.launchable = xml.readElementText();
        } else if (name == u"binary") {
            info.binaries.append(xml.readElementText());
        }
    }
    return info;
}

// Reports each opening of a file in one folder, as the kernel sees it: proof of which copy of
// a file a program read, whatever paths it tried first.
class TOpenWatch {
  public:
    explicit TOpenWatch(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~TOpenWatch() {
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    // The names opened since the last call.
    QStringList Opened() {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0) names.append(QFile::decodeName(event->name));
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

  private:
    int fd_;
};

// A program the test needs; without it the test fails, saying so.
#define REQUIRE_PROGRAM(name)                           \
    if (QStandardPaths::findExecutable(name).isEmpty()) \
        QFAIL(name " is not installed (scripts/setup installs it)");

}  // namespace

class InstallTest : public QObject {
    Q_OBJECT
    QTemporaryDir root_;
    QString prefix_;
    QProcess program_;  // the installed tethrakit

    QString Installed(const QString& relative) const { return prefix_ + '/' + relative; }
    // The visible top-level windows of the installed program, as the X server lists them.
    QStringList ProgramWindows() const {
        const TRun run = Run(
            "xdotool", {"search", "--onlyvisible", "--pid", QString::number(program_.processId())});
        return run.output.split('\n', Qt::SkipEmptyParts);
    }

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        prefix_ = root_.filePath("usr");
        const TRun install = Run("cmake", {"--install", TETHRA_BUILD_DIR, "--prefix", prefix_});
        QVERIFY2(install.exitCode == 0, qPrintable(install.Both()));
    }

    void cleanupTestCase() {
        if (program_.state() == QProcess::NotRunning) return;
        program_.terminate();
        if (!program_.waitForFinished(5000)) {
            program_.kill();
            program_.waitForFinished(5000);
        }
    }

    void treeHoldsEachPart_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("window") << "bin/tethrakit";
        QTest::newRow("command line") << "bin/tethra";
        QTest::newRow("virtual calculator") << "bin/tethra-sim";
        QTest::newRow("desktop entry") << "share/applications/" + kAppId + ".desktop";
        QTest::newRow("metainfo") << "share/metainfo/" + kAppId + ".metainfo.xml";
        QTest::newRow("icon") << "share/icons/hicolor/scalable/apps/" + kAppId + ".svg";
        QTest::newRow("help") << kHelpFolder + '/' + kHelpName;
        QTest::newRow("a picture the help shows")
            << kHelpFolder + "/screenshots/folder-opened-by-double-click.png";
        QTest::newRow("ModemManager's optional udev rule")
            << kHelpFolder + "/70-tethrakit-modemmanager.rules";
    }
    void treeHoldsEachPart() {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo(Installed(path)).isFile(), qPrintable(path + " was not installed"));
    }

    // bin/ is on every user's PATH: a document or library there is clutter at best.
    void binHoldsOnlyPrograms() {
        const QFileInfoList entries =
            QDir(Installed("bin")).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries);
        QVERIFY(!entries.isEmpty());
        for (const QFileInfo& entry : entries) {
            QFile file(entry.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray head = file.read(4);
            QVERIFY2(entry.isFile() && entry.isExecutable() &&
                         (head == "\x7f"
                                  "ELF" ||
                          head.startsWith("#!")),
                     qPrintable(entry.fileName() + " in bin/ is no program"));
        }
    }

    // Everything lands in the folders the desktop and the packaging tools know.
    void nothingOutsideTheStandardFolders() {
        const QStringList known = {"bin/",
                                   "share/applications/",
                                   "share/metainfo/",
                                   "share/icons/hicolor/",
                                   kHelpFolder + '/',
                                   "share/man/",
                                   "share/bash-completion/completions/"};
        QDirIterator files(prefix_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int count = 0;
        while (files.hasNext()) {
            const QString relative = QDir(prefix_).relativeFilePath(files.next());
            ++count;
            QVERIFY2(
                std::any_of(known.begin(), known.end(),
                            [&](const QString& folder) { return relative.startsWith(folder); }),
                qPrintable(relative + " lies outside the standard folders"));
        }
        QVERIFY(count >= 7);
    }

    void desktopEntryIsValidAndNamesWhatWasInstalled() {
        REQUIRE_PROGRAM("desktop-file-validate");
        const QString path = Installed("share/applications/" + kAppId + ".desktop");
        const TRun validate = Run("desktop-file-validate", {path});
        if (!validate.Both().isEmpty()) qInfo().noquote() << validate.Both();
        QVERIFY2(validate.exitCode == 0, qPrintable(validate.Both()));

        const QMap<QString, QString> entry = DesktopEntry(path);
        QCOMPARE(entry.value("Exec").section(' ', 0, 0), QString("tethrakit"));
        QVERIFY(QFileInfo(Installed("bin/" + entry.value("Exec").section(' ', 0, 0))).isFile());
        QCOMPARE(entry.value("Icon"), kAppId);
    }

    void metainfoIsValidAndNamesWhatWasInstalled() {
        REQUIRE_PROGRAM("appstreamcli");
        const QString path = Installed("share/metainfo/" + kAppId + ".metainfo.xml");
        // Pedantic remarks are shown; only errors and warnings fail.
        const TRun validate = Run("appstreamcli", {"validate", "--no-net", "--pedantic", path});
        qInfo().noquote() << validate.Both();
        QVERIFY2(validate.exitCode == 0, qPrintable(validate.Both()));

        const TMetainfo info = ReadMetainfo(path);
        QCOMPARE(info.id, kAppId);
        QVERIFY(QFileInfo(Installed("share/applications/" + info.launchable)).isFile());
        QCOMPARE(info.binaries, (QStringList{"tethrakit", "tethra", "tethra-sim"}));
        for (const QString& binary : info.binaries)
            QVERIFY2(QFileInfo(Installed("bin/" + binary)).isExecutable(), qPrintable(binary));
        QCOMPARE(info.releases.value(0), QString(TETHRA_VERSION));
    }

    // The installed program on a real X server: its window shows, with the application icon.
    void installedProgramShowsItsWindowWithTheIcon() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QFAIL("needs an X server: runs under Xvfb (tests/ui/run-under-xvfb)");
        REQUIRE_PROGRAM("xdotool");
        REQUIRE_PROGRAM("xprop");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", root_.filePath("home"));  // no placement or port of the user's
        env.insert("XDG_CONFIG_HOME", root_.filePath("home/.config"));
        env.insert("TMPDIR", root_.path());
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::ForwardedChannels);
        program_.start(Installed("bin/tethrakit"), {"--demo"});
        QVERIFY(program_.waitForStarted(10000));
        QVERIFY2(QTest::qWaitFor([&] { return !ProgramWindows().isEmpty(); }, 60000),
                 "the installed tethrakit showed no window");

        const TRun icon = Run("xprop", {"-id", ProgramWindows().first(), "_NET_WM_ICON"});
        // xprop draws each size of the window manager's icon property.
        QVERIFY2(icon.output.contains(QRegularExpression("Icon \\(\\d+ x \\d+\\)")),
                 qPrintable(icon.Both()));
    }

    // Help > Help through the keyboard reads the document installed under share/doc, in a
    // window of the program's own (a desktop may have no launcher for HTML).
    void installedProgramReadsTheInstalledHelp() {
        if (program_.state() != QProcess::Running) QFAIL("the installed program is not running");
        TOpenWatch watch(Installed(kHelpFolder));
        QVERIFY(watch.Ok());
        QCOMPARE(Run("xdotool", {"windowfocus", "--sync", ProgramWindows().first()}).exitCode, 0);
        QCOMPARE(Run("xdotool", {"key", "--clearmodifiers", "alt+h"}).exitCode, 0);
        QCOMPARE(Run("xdotool", {"key", "--clearmodifiers", "h"}).exitCode, 0);
        QStringList opened;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         opened += watch.Opened();
                         return opened.contains(kHelpName);
                     },
                     30000),
                 "the installed help document was not read");
        const auto helpWindows = [&] {
            return Run("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                   QString::number(program_.processId()), "--name", "Help"})
                .output.trimmed();
        };
        QVERIFY2(QTest::qWaitFor([&] { return !helpWindows().isEmpty(); }, 30000),
                 "no help window showed");
    }

    // The Debian package holds the very tree that `cmake --install` lays out, under /usr, with
    // the dependencies dpkg-shlibdeps found.
    void packageHoldsTheInstalledTree() {
        REQUIRE_PROGRAM("cpack");
        REQUIRE_PROGRAM("dpkg-deb");
        REQUIRE_PROGRAM("dpkg-shlibdeps");
        const QString folder = root_.filePath("package");
        const TRun cpack =
            Run("cpack", {"--config", QString(TETHRA_BUILD_DIR) + "/CPackConfig.cmake", "-G", "DEB",
                          "-B", folder});
        QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.Both()));
        const QStringList packages = QDir(folder).entryList({"*.deb"}, QDir::Files);
        QCOMPARE(packages.size(), 1);
        const QString deb = folder + '/' + packages.first();

        QStringList packaged;
        const QRegularExpression file(R"(^-\S+\s.*\s\./usr/(.+)$)");
        for (const QString& line : Run("dpkg-deb", {"-c", deb}).output.split('\n')) {
            const QRegularExpressionMatch match = file.match(line);
            if (match.hasMatch()) packaged.append(match.captured(1));
        }
        QStringList installed;
        QDirIterator files(prefix_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) installed.append(QDir(prefix_).relativeFilePath(files.next()));
        packaged.sort();
        installed.sort();
        QCOMPARE(packaged, installed);

        const QString depends = Run("dpkg-deb", {"-f", deb, "Depends"}).output;
        QVERIFY2(depends.contains("libqt6widgets6"), qPrintable(depends));
        QVERIFY(!Run("dpkg-deb", {"-f", deb, "Maintainer"}).output.trimmed().isEmpty());
    }
};

QTEST_GUILESS_MAIN(InstallTest)
#include "install_test.moc"
