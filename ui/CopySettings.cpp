#include "ui/CopySettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace ui {
namespace {

// The placement store's organisation and application; a group of our own, values as strings
// like the placement's.
constexpr auto kVerifyKey = "Copy/VerifyAfterCopy";
constexpr auto kLastFolderKey = "Copy/LastPcFolder";

QSettings Open() {
    return QSettings(QSettings::UserScope, "Corvane", "Ferrow Tethra kit");
}

}  // namespace

bool LoadVerifyAfterCopy() {
    return Open().value(kVerifyKey).toString() == "1";
}

void StoreVerifyAfterCopy(bool on) {
    Open().setValue(kVerifyKey, QString(on ? "1" : "0"));
}

}  // namespace ui

namespace ui {

QString LoadLastPcFolder() {
    const QString folder = Open().value(kLastFolderKey).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void StoreLastPcFolder(const QString& folder) {
    Open().setValue(kLastFolderKey, folder);
}

}  // namespace ui
