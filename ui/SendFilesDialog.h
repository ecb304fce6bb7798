#pragma once
// Send Files…'s dialog: files and folders alike, as a drop takes them. Selected folders are
// sent, not opened, when Send is pressed; a double click (or a typed path ending in "/") still
// opens one.
#include <QFileDialog>

class SendFilesDialog : public QFileDialog {
    Q_OBJECT
  public:
    SendFilesDialog(QWidget* parent, const QString& caption, const QString& folder);

  public slots:
    void accept() override;
};
