#pragma once
// TForm1: the main window. Connection controls on the tool bar, the calculator's directories
// as a tree, the objects of the shown directory as a list, status panels and the wait panel.
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMimeData;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TListView;
class TWindowPosSave;
namespace kalix {
class TCalcObject;
class TXModemServer;
}  // namespace kalix

inline const QString KitVersion = QStringLiteral("1.0.9");

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Where the port list and "Auto" find port names. Set it before creating the window; the
    // demonstration mode adds its virtual calculator's terminal here.
    static std::function<std::string()> PortLister;

    static QString DeviceName() { return QStringLiteral("Corvane Kalix"); }
    // Beside the program; the Windows build keeps the platform's help format.
    static QString HelpFileName();

    kalix::TXModemServer* Server() const { return server_.get(); }
    kalix::TCalcObject* Root() const { return root_.get(); }
    QTreeWidgetItem* RootNode() const;
    // The last value given to SetControlsEnabled.
    bool Connected() const { return connected_; }
    // An operation is under way: the line must not be asked for another one.
    bool Busy() const { return busy_ > 0; }
    QString StatusText(int panel) const;

    // Connection (Unit1Connection.cpp)
    void FormCreate();
    void ComboBox1Change();
    void ComboBox2Change();
    void ToolButton4Click();
    void SetControlsEnabled(bool on);
    void ServerStatus(kalix::TXModemServer& server, const std::string& text);
    void Close1Click();

    // Tree, list and menus (Unit1Browse.cpp)
    void TreeView1Change(QTreeWidgetItem* node);
    void Refresh1Click();
    void View1Click();
    void Toolbar1Click();
    void StatusBar1Click();
    void LargeIcons1Click();
    void SmallIcons1Click();
    void List1Click();
    void Details1Click();
    void SelectAll1Click();
    void InvertSelection1Click();
    void PopupMenu1Popup();
    void Files1Click();
    void ListView1KeyDown(int key, Qt::KeyboardModifiers shift);
    void ListView1DblClick();
    void Property1Click();
    void Healp1Click();
    void About1Click();

    // Commands on the listed objects (Unit1Transfer.cpp)
    void ListView1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& at);
    void ListView1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& at);
    void ListView1MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift,
                            const QPoint& at);
    // Fetches the objects of the drag source's list; false when a transfer failed.
    bool DropFileSource1Drop();
    void DropFileTarget1Drop(Qt::KeyboardModifiers shift, const QPoint& at);
    void Delete1Click();
    void Copy1Click();
    void Pastel1Click();
    void ListView1Edited(int item, const QString& oldCaption, const QString& newCaption);

    // Components, named as the window's designer named them.
    QToolBar* ToolBar2;
    QLabel* Label1;
    QComboBox* ComboBox1;
    QToolButton* ToolButton4;
    QComboBox* ComboBox2;
    QSplitter* Splitter1;
    QTreeWidget* TreeView1;
    TListView* ListView1;
    QStatusBar* StatusBar2;
    QLabel* StatusPanel[2];
    QLabel* Panel1;
    QTimer* Timer1;
    TWindowPosSave* WindowPosSave1;

    QMenu* Files1;
    QAction* Delete1;
    QAction* Property1;
    QAction* Reconnect1;
    QAction* Close1;
    QMenu* Edit1;
    QAction* Copy1;
    QAction* Pastel1;
    QAction* SelectAll1;
    QAction* InvertSelection1;
    QMenu* View1;
    QAction* Toolbar1;
    QAction* StatusBar1;
    QAction* LargeIcons1;
    QAction* SmallIcons1;
    QAction* List1;
    QAction* Details1;
    QAction* Refresh1;
    QMenu* Help1;
    QAction* Healp1;
    QAction* About1;
    QMenu* PopupMenu1;
    QAction* Delete2;
    QAction* Property2;
    QAction* Copy2;
    QAction* Pastel2;
    QAction* Refresh2;

    // An object leaving the calculator: its file in the temporary folder and its listed size.
    struct TSourceFile {
        QString path;
        int size;
    };

    QString CurrentPath;
    QPoint DragOrigin{-1, -1};
    bool Dragging = false;
    // What a drag or a copy hands to the desktop, in list order.
    QList<TSourceFile> DropSourceFiles;
    // The files a drop or a paste sends: the dropped list, or the clipboard's as last read.
    QStringList DropTargetFiles;
    // Entries of that list that are not files on this computer; they refuse the whole list.
    QStringList DropTargetForeign;

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Showing is held back until the creation handler has ended, as the placement store may
    // ask for it earlier.
    void setVisible(bool visible) override;

  private:
    class TBusy;

    void CreateComponents();
    void CreateMenus();
    void ConnectHandlers();
    // A handler for a signal: it never lets an exception out, and one that needs the line is
    // refused while another operation runs.
    std::function<void()> Handler(void (TForm1::*handler)(), bool needsLine);

    void Connect(bool speedChange);
    bool TakeDrop(const QMimeData* data, Qt::KeyboardModifiers shift, const QPoint& at);
    QList<TSourceFile> SelectedSourceFiles() const;
    bool FetchSourceFiles();
    bool PutTargetFiles();
    void StartDrag();
    void WaitForPendingRefresh();
    void ShowWaitPanel();
    void HideWaitPanel();
    void ProcessMessages();
    void SetBusy(bool busy);
    void ShowVersionAndMemory();
    void ForgetListing(QTreeWidgetItem* node);
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, kalix::TCalcObject* object);
    static kalix::TCalcObject* ObjectOf(const QTreeWidgetItem* node);
    static void SetNodeOpen(QTreeWidgetItem* node, bool open);

    std::unique_ptr<kalix::TXModemServer> server_;
    std::unique_ptr<kalix::TCalcObject> root_;
    bool connected_ = false;
    int busy_ = 0;
    bool creating_ = true;
    bool showWhenCreated_ = false;
};

extern TForm1* Form1;
