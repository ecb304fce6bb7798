#include "ui/SendFilesDialog.h"

#include <QFileInfo>
#include <QLineEdit>
#include <algorithm>

SendFilesDialog::SendFilesDialog(QWidget* parent, const QString& caption, const QString& folder)
    : QFileDialog(parent, caption) {
    setFileMode(QFileDialog::ExistingFiles);
    // Qt's own dialog, as for the folders of a backup: the same on every desktop, and the only
    // one whose accept can take folders.
    setOption(QFileDialog::DontUseNativeDialog);
    setLabelText(QFileDialog::Accept, "Send");
    setDirectory(folder);
}

void SendFilesDialog::accept() {
    const auto* edit = findChild<QLineEdit*>("fileNameEdit");
    const bool opening = edit && edit->text().endsWith('/');
    const QStringList picked = selectedFiles();
    const bool allThere = !picked.isEmpty() && std::ranges::all_of(picked, [](const QString& p) {
        return QFileInfo::exists(p);
    });
    const bool anyFolder =
        std::ranges::any_of(picked, [](const QString& p) { return QFileInfo(p).isDir(); });
    // The file dialog would open the folder; here it is one of the things to send.
    if (!opening && allThere && anyFolder) {
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}
