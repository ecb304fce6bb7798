#include "ui/CopySettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "support/windowsPosSave.h"

namespace ui {
namespace {

// The placement store's organisation and application; a group of our own, values as strings
// like the placement's.
constexpr auto kVerifyKey = "Copy/VerifyAfterCopy";
constexpr auto kLastFolderKey = "Copy/LastPcFolder";
// One port a line: a path may hold any other character.
constexpr auto kClassSetPortsKey = "ClassSet/Ports";

// A settings file that is no regular file of a sane size is left alone: a FIFO there would
// keep the window from ever appearing. Then nothing is read and nothing kept.
QString Read(const char* key) {
    if (!SettingsFilesSane("Corvane\\Ferrow Tethra kit")) return {};
    return QSettings(QSettings::UserScope, "Corvane", "Ferrow Tethra kit").value(key).toString();
}

void Write(const char* key, const QString& value) {
    if (!SettingsFilesSane("Corvane\\Ferrow Tethra kit")) return;
    QSettings(QSettings::UserScope, "Corvane", "Ferrow Tethra kit").setValue(key, value);
}

}  // namespace

bool LoadVerifyAfterCopy() {
    return Read(kVerifyKey) == "1";
}

void StoreVerifyAfterCopy(bool on) {
    Write(kVerifyKey, QString(on ? "1" : "0"));
}

}  // namespace ui

namespace ui {

QString LoadLastPcFolder() {
    const QString folder = Read(kLastFolderKey);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void StoreLastPcFolder(const QString& folder) {
    Write(kLastFolderKey, folder);
}

std::vector<std::string> LoadClassSetPorts() {
    std::vector<std::string> ports;
    for (const QString& port : Read(kClassSetPortsKey).split('\n'))
        if (!port.isEmpty()) ports.push_back(port.toStdString());
    return ports;
}

void StoreClassSetPorts(const std::vector<std::string>& ports) {
    QStringList lines;
    for (const std::string& port : ports) lines.append(QString::fromStdString(port));
    Write(kClassSetPortsKey, lines.join('\n'));
}

}  // namespace ui
