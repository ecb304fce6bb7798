// tethrakit's --help and --version answer without a display, as in a terminal without one.
#include <QProcess>
#include <QTest>

#include "ui/KitInfo.h"

// Starts the built tethrakit program as a child process and judges it by its exit code and by what
// it writes: options that print and quit must end with 0 and an empty error stream, and an option
// missing its value must end with 2 and an explanation there.
class CommandLineTest : public QObject {
    Q_OBJECT

  private slots:
    void answersWithoutADisplay_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        QTest::newRow("--help") << "--help"
                                << "Usage: tethrakit [--demo]";
        QTest::newRow("-h") << "-h"
                            << "Usage: tethrakit [--demo]";
        QTest::newRow("--version") << "--version" << QString("tethrakit ") + ui::kKitVersion;
    }
    void answersWithoutADisplay() {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        // A copy of the test's own environment with just the display settings altered, so the
        // child keeps the rest, such as PATH.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("QT_QPA_PLATFORM", "");
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(TETHRAKIT_DIR "/tethrakit", {option});
        // False on a timeout and also when the program could not be started, so a missing binary
        // fails here.
        QVERIFY(program.waitForFinished(30000));
        const QString output = QString::fromUtf8(program.readAllStandardOutput());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Just the start is compared, so more text may follow the usage line.
        QVERIFY2(output.startsWith(expected), qPrintable(output));
        QCOMPARE(program.readAllStandardError(), QByteArray());
    }

    void portWithoutAPathIsRefused() {
        QProcess program;
        program.start(TETHRAKIT_DIR "/tethrakit", {"--port"});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 2);
        const QString error = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(error.contains("--port needs a PATH") && error.contains("--port PATH"),
                 qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "commandline_test.moc"
