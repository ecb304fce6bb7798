#pragma once
// The help document inside the program, so that Help works on any desktop, with or without a
// registered HTML viewer.
#include <QStringList>
#include <QWidget>

class QTextBrowser;
class QToolButton;

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    // Looks for the document in `folders`, in order; without it the window says where it looked.
    explicit HelpWindow(const QStringList& folders, QWidget* parent = nullptr);

    // Where the document lies when installed, beside the program in a build, and in the
    // source tree the program was built from.
    static QStringList DefaultFolders();
    // The document's path, or empty when none of the folders holds it.
    static QString FindDocument(const QStringList& folders);

    QTextBrowser* browser;
    QToolButton* backButton;
    QToolButton* forwardButton;
    QToolButton* contentsButton;
    // The document shown, or empty when it was not found.
    QString documentPath;

  protected:
    // Escape and Ctrl+W close it, as other help windows close; the browser passes them on.
    void keyPressEvent(QKeyEvent* event) override;
};
