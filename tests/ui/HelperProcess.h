#pragma once
// Outside programs a desktop test runs beside the window (xdotool, wl-paste, a file manager).
#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTest>

// A helper process that ends with the test, whatever happens.
struct THelper {
    QProcess process;
    ~THelper() { Stop(); }
    void Stop() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

// Runs a short program to its end while the window keeps serving the display server (the
// clipboard's owner must answer the reader). Returns its standard output.
inline QByteArray RunToEnd(const QString& program, const QStringList& arguments, int timeout) {
    THelper helper;
    helper.process.start(program, arguments);
    if (!helper.process.waitForStarted(5000)) return "<not started>";
    if (!QTest::qWaitFor([&] { return helper.process.state() == QProcess::NotRunning; }, timeout))
        return "<still running>";
    return helper.process.readAllStandardOutput();
}
