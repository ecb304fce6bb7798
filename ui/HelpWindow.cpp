/*
 * Shows the help document in a text browser with Back, Forward and Contents buttons. The
 * constructor searches the given folders first, then builds the window and connects the buttons to
 * the browser's history, and only then loads the document or a page that lists the folders
 * searched. The result of the search stays in documentPath, whose emptiness decides which of the
 * two pages appears.
 */
#include "ui/HelpWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/KitInfo.h"

namespace {

constexpr QSize kHelpSize(720, 640);

// The icon comes from the parent's style, so the parent must be a constructed widget; the
// constructor may pass itself because its QWidget base is complete by then.
QToolButton* NavigationButton(QWidget* parent, const char* name, const QString& text,
                              QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

QString MissingText(const QStringList& folders) {
    QString places;
    for (const QString& folder : folders)
        places += "<li><code>" + QDir::toNativeSeparators(folder).toHtmlEscaped() + "</code></li>";
    // One arg call fills both places at once, so a "%1" inside a folder's name is not replaced in
    // turn. The names are escaped because they land in HTML.
    return QString(
               "<h2>The help document could not be found</h2>"
               "<p>The file <b>%1</b> is in none of these folders:</p><ul>%2</ul>"
               "<p>Reinstalling the program puts it back.</p>")
        .arg(QString(ui::kHelpFileName).toHtmlEscaped(), places);
}

}  // namespace

QStringList HelpWindow::DefaultFolders() {
    const QString program = QCoreApplication::applicationDirPath();
    // A program in /usr/bin looks in /usr/share/doc/tethrakit first; cleanPath resolves the "..".
    return {QDir::cleanPath(program + "/../share/doc/tethrakit"), program,
            QString(ui::kHelpSourceFolder)};
}

QString HelpWindow::FindDocument(const QStringList& folders) {
    for (const QString& folder : folders) {
        // The first folder with a readable file wins. A directory of that name, or a file the user
        // may not read, lets the search go on.
        const QFileInfo file(QDir(folder), ui::kHelpFileName);
        if (file.isFile() && file.isReadable()) return file.absoluteFilePath();
    }
    return {};
}

HelpWindow::HelpWindow(const QStringList& folders, QWidget* parent)
    : QWidget(parent, Qt::Window),
      browser(new QTextBrowser(this)),
      backButton(NavigationButton(this, "backButton", "Back", QStyle::SP_ArrowBack)),
      forwardButton(NavigationButton(this, "forwardButton", "Forward", QStyle::SP_ArrowForward)),
      contentsButton(NavigationButton(this, "contentsButton", "Contents", QStyle::SP_DirHomeIcon)),
      documentPath(FindDocument(folders)) {
    setObjectName("helpWindow");
    setWindowTitle("Corvane Kalix Tethra Kit Help");
    browser->setObjectName("helpBrowser");
    // Links inside the document stay here; links to the web go to the desktop's browser.
    browser->setOpenLinks(true);
    browser->setOpenExternalLinks(true);

    auto* navigation = new QHBoxLayout;
    navigation->addWidget(backButton);
    navigation->addWidget(forwardButton);
    navigation->addWidget(contentsButton);
    navigation->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(navigation);
    layout->addWidget(browser, 1);

    // There is no history yet; the browser's signals below switch these two on and off as it
    // grows.
    backButton->setEnabled(false);
    forwardButton->setEnabled(false);
    connect(backButton, &QToolButton::clicked, browser, &QTextBrowser::backward);
    connect(forwardButton, &QToolButton::clicked, browser, &QTextBrowser::forward);
    connect(contentsButton, &QToolButton::clicked, browser, &QTextBrowser::home);
    connect(browser, &QTextBrowser::backwardAvailable, backButton, &QWidget::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forwardButton, &QWidget::setEnabled);

    if (documentPath.isEmpty()) {
        browser->setHtml(MissingText(folders));
        // Without a source the browser has no home page to go back to.
        contentsButton->setEnabled(false);
    } else {
        // The first source set becomes the page that home() returns to.
        browser->setSource(QUrl::fromLocalFile(documentPath));
    }

    // With 1024 x 600 pixels free the limit is 922 x 540, so the window opens at 720 x 540.
    QSize size = kHelpSize;
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    // The modifiers must match exactly: Shift+Escape does not close the window and goes on to
    // QWidget.
    const bool closing = (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) ||
                         (event->key() == Qt::Key_W && event->modifiers() == Qt::ControlModifier) ||
                         event->matches(QKeySequence::Close);
    if (!closing) return QWidget::keyPressEvent(event);
    close();
}
