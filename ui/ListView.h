#pragma once
// TListView: the object list in the manner of a shell list view. One model of items (the
// session's entry of each object, shown as its name, its "Size" and "Type" columns and the
// picture of its kind) is shown either as a report with columns or as a list of icons;
// both views share one selection. The list is a drop target for file lists while its drops are
// on (AcceptDrops), and reports the mouse in its views for the window's own drags.
#include <QEvent>
#include <QPoint>
#include <QStackedWidget>
#include <functional>

#include "session/Entry.h"

class QAbstractItemView;
class QKeyEvent;
class QLabel;
class QResizeEvent;
class QListView;
class QMouseEvent;
class QTimer;
class QMimeData;
class QStandardItemModel;
class QTreeView;

class TListView : public QStackedWidget {
    Q_OBJECT
  public:
    enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

    explicit TListView(QWidget* parent = nullptr);

    int Count() const;
    // What the item shows: its name, its "Size" column and its picture.
    QString Caption(int item) const;
    QString SubItem(int item) const;
    int ImageIndex(int item) const;
    // What the item stands for, as the session listed it.
    kalix::session::Entry EntryAt(int item) const;
    bool Selected(int item) const;
    void SetSelected(int item, bool selected);
    int SelCount() const;
    void Clear();
    void AddItem(const kalix::session::Entry& entry);
    // The entries of a listing, in place of the items shown: in the listing's order until a
    // column is chosen to sort by.
    void ShowListing(const kalix::session::Listing& listing);
    // Sorts by a column (0 name, 1 size, 2 type; -1: the calculator's order), folders first,
    // names in natural order; later listings keep it. A header click sorts by its column.
    void SortBy(int column, Qt::SortOrder order);
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }
    void SetCaption(int item, const QString& caption);
    // What the list says while it has no items ("Reading GAMES…", "This folder is empty");
    // empty: nothing.
    void SetEmptyText(const QString& text);
    QString EmptyText() const;

    TViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle style);
    // Whether an item's label is being edited in place.
    bool IsEditing() const;
    void EditCaption(int item);
    // A slow second click on the one selected item asks for its label to be edited, unless a
    // key, a modifier, another click or a command comes first: then it is forgotten.
    bool EditPending() const;
    void CancelPendingEdit();

    QTreeView* ReportView() const { return report_; }
    QListView* IconView() const { return icons_; }
    QAbstractItemView* CurrentView() const;
    QStandardItemModel* Model() const { return model_; }

    // Called at a drop of a file list, while the data can still be read; returns whether the
    // drop is taken (as a copy).
    std::function<bool(const QMimeData* data, Qt::KeyboardModifiers shift, const QPoint& at)>
        OnDrop;
    // Told by the handler of MouseMove that the move started a drag.
    void NoteDragStarted() { dragStarted_ = true; }

  signals:
    void SelectionChanged();
    // The slow second click was not followed by anything else.
    void SlowSecondClick();
    // A key pressed in the list, before the list handles it.
    void KeyDown(QKeyEvent* event);
    // The user finished editing a label; the item already shows the new text.
    void Edited(int item, const QString& oldCaption, const QString& newCaption);
    void ContextPopup(const QPoint& globalPos);
    // A double click on an item.
    void DoubleClicked(int item);
    // The mouse in the shown view; positions are in the view's item area.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& at);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& at);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, const QPoint& at);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void ItemChanged(int row, int column);
    kalix::session::Listing Sorted(kalix::session::Listing listing) const;
    bool MouseEvent(QEvent* event);
    void NoteClick(QEvent::Type type, const QMouseEvent& mouse);

    QStandardItemModel* model_;
    QTreeView* report_;
    QListView* icons_;
    TViewStyle viewStyle_ = vsReport;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool settingCaption_ = false;
    bool dragStarted_ = false;
    // The row a plain left press found already selected on its own, or -1.
    int pressedSelectedRow_ = -1;
    QPoint pressPoint_;
    QTimer* slowClick_;
    QLabel* emptyLabel_;
};
