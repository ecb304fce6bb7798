/*
 * Lists a folder's entries in a table or as icons, two views over one model and one selection.
 * Each row keeps its whole entry in its name cell, and sorting reads the entries back from there
 * and fills the rows anew. Mouse and key events pass through eventFilter before the view acts on
 * them, which serves both the signals to the window and the detection of a slow second click.
 * Captions changed by the program are marked with settingCaption_, so that only the user's edits
 * come out as Edited.
 */
#include "ui/ListView.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <set>

#include "ui/EntryData.h"
#include "ui/FileMimeData.h"
#include "ui/ImageList.h"
#include "window/Sorting.h"

namespace {

constexpr int kCaptionRole = Qt::UserRole + 1;  // the caption before an edit
// The picture's index is kept as a number because an icon cannot be turned back into one.
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kFilesColumnWidth = 182;
constexpr int kLargeIconSize = 32;
// Small Icons lay their items out in rows of cells of one width, as file managers do; List
// runs them down in columns as wide as their names.
constexpr QSize kSmallIconCell(160, 24);
// The order has to match the header labels and the cells that AddItem appends.
enum Column { kNameColumn, kSizeColumn, kTypeColumn };

// The core's sort column of a column of the list.
kalix::window::SortColumn SortColumnOf(int column) {
    if (column == kSizeColumn) return kalix::window::SortColumn::Size;
    if (column == kTypeColumn) return kalix::window::SortColumn::Type;
    // The name column and any unknown column sort by name.
    return kalix::window::SortColumn::Name;
}

// A view that tells whether a label is being edited in it. The window starts the drags of the
// list itself, so the view's own drag does nothing; its drag mode stays on so that a press on
// one of several selected items keeps them selected.
template <class View>
class TEditAware : public View {
  public:
    using View::View;
    // state() is protected in Qt's views, so only a subclass can ask for it.
    bool Editing() const { return this->state() == QAbstractItemView::EditingState; }

  protected:
    void startDrag(Qt::DropActions) override {}
};

void SetUpView(QAbstractItemView* view) {
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The window opens the editor itself: F2 and the Rename command, or a slow second click
    // that nothing else follows (TListView::NoteClick).
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setDragEnabled(true);
    // Drops go to the list as a whole.
    view->setAcceptDrops(false);
    view->viewport()->setAcceptDrops(false);
}

}  // namespace

TListView::TListView(QWidget* parent)
    : QStackedWidget(parent),
      model_(new QStandardItemModel(0, 3, this)),
      report_(new TEditAware<QTreeView>(this)),
      icons_(new TEditAware<QListView>(this)),
      slowClick_(new QTimer(this)),
      emptyLabel_(new QLabel(this)) {
    // Over the items' area, below the header; the pointer goes through to the list.
    emptyLabel_->setObjectName("emptyLabel");
    emptyLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Keeps a text that holds markup characters from being read as HTML.
    emptyLabel_->setTextFormat(Qt::PlainText);
    emptyLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyLabel_->setForegroundRole(QPalette::PlaceholderText);
    emptyLabel_->hide();
    // Longer than a double click, so that a double click is never taken for a slow one.
    slowClick_->setSingleShot(true);
    slowClick_->setInterval(QApplication::doubleClickInterval());
    connect(slowClick_, &QTimer::timeout, this, [this] { emit SlowSecondClick(); });

    model_->setHorizontalHeaderLabels({"Files", "Size", "Type"});
    // Numbers line up by their last digit.
    model_->horizontalHeaderItem(1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);

    report_->setObjectName("ListView1Report");
    report_->setModel(model_);
    report_->setRootIsDecorated(false);
    report_->setItemsExpandable(false);
    report_->setUniformRowHeights(true);
    report_->setAllColumnsShowFocus(true);
    report_->header()->setSectionsMovable(false);
    // A click on a column's header sorts by it; a second click turns the order round.
    report_->header()->setSectionsClickable(true);
    connect(report_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Clicking Size twice gives ascending, then descending; a third click gives ascending
        // again. A click on another column starts with ascending.
        const Qt::SortOrder order = column == sortColumn_ && sortOrder_ == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        SortBy(column, order);
    });
    report_->setColumnWidth(0, kFilesColumnWidth);
    SetUpView(report_);

    icons_->setObjectName("ListView1Icons");
    icons_->setModel(model_);
    // setModel has just given this view a selection model of its own. It is replaced by the
    // table's, so that a change of style keeps the selection, and deleted here because
    // setSelectionModel does not delete it. Calling setModel again on either view would part the
    // two selections.
    QItemSelectionModel* own = icons_->selectionModel();
    icons_->setSelectionModel(report_->selectionModel());
    delete own;
    icons_->setResizeMode(QListView::Adjust);
    icons_->setWrapping(true);
    SetUpView(icons_);

    addWidget(report_);
    addWidget(icons_);
    setCurrentWidget(report_);
    setFocusProxy(report_);

    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(report_), static_cast<QAbstractItemView*>(icons_)}) {
        // Keys arrive at the view itself but mouse events at its viewport, so both are watched.
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            emit ContextPopup(view->viewport()->mapToGlobal(pos));
        });
        connect(view, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex& index) { emit DoubleClicked(index.row()); });
    }
    // One connection is enough, since both views use this selection model.
    connect(report_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit SelectionChanged(); });
    // The model reports a change of any role in any cell, the program's own changes included;
    // ItemChanged picks out the user's edits.
    connect(model_, &QStandardItemModel::itemChanged, this,
            [this](QStandardItem* item) { ItemChanged(item->row(), item->column()); });
}

int TListView::Count() const {
    return model_->rowCount();
}

QString TListView::Caption(int item) const {
    // The row must lie in 0 to Count() - 1: item() gives null outside that range. The same holds
    // for the other methods that read a row's cells.
    return model_->item(item, 0)->text();
}

QString TListView::SubItem(int item) const {
    return model_->item(item, 1)->text();
}

int TListView::ImageIndex(int item) const {
    return model_->item(item, 0)->data(kImageRole).toInt();
}

bool TListView::Selected(int item) const {
    return report_->selectionModel()->isRowSelected(item, QModelIndex());
}

void TListView::SetSelected(int item, bool selected) {
    const QModelIndex index = model_->index(item, 0);
    // The Rows flag selects all three cells. Selected and SelCount count a row only when it is
    // selected in full, so selecting the name cell alone would go unnoticed by them.
    report_->selectionModel()->select(
        index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                   QItemSelectionModel::Rows);
}

int TListView::SelCount() const {
    return static_cast<int>(report_->selectionModel()->selectedRows().size());
}

void TListView::Clear() {
    // Removing the rows keeps the header labels, which the model's own clear() would drop too.
    model_->removeRows(0, model_->rowCount());
}

kalix::session::Entry TListView::EntryAt(int item) const {
    return model_->item(item, 0)->data(ui::kEntryRole).value<kalix::session::Entry>();
}

void TListView::AddItem(const kalix::session::Entry& entry) {
    const QString caption = ui::ShownName(entry);
    const int image = ui::ImageOf(entry.kind);
    // The cells are filled before they join the model, so that setting their data raises no
    // itemChanged.
    auto* name = new QStandardItem(ui::ImageListIcon(image), caption);
    // The caption is stored twice: as the text, which an edit overwrites, and here, where
    // ItemChanged finds the name from before the edit.
    name->setData(caption, kCaptionRole);
    name->setData(image, kImageRole);
    name->setData(QVariant::fromValue(entry), ui::kEntryRole);
    name->setEditable(true);
    // A folder's listed size says nothing of what it holds.
    auto* bytes = new QStandardItem(entry.IsDirectory() ? QString() : QString::number(entry.size));
    bytes->setEditable(false);
    bytes->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* type = new QStandardItem(QString(kalix::session::KindName(entry.kind)));
    type->setEditable(false);
    // Padded to four digits: a type code of 47 reads 0x002F.
    type->setToolTip("Type code 0x" +
                     QString::number(entry.typeCode, 16).toUpper().rightJustified(4, QChar('0')));
    // From here on the model owns the three cells.
    model_->appendRow({name, bytes, type});
}

void TListView::ShowListing(const kalix::session::Listing& listing) {
    // Taking the rows out drops their selection as well; a caller that wants to keep it has to
    // restore it, as SortBy does.
    Clear();
    for (const kalix::session::Entry& entry : Sorted(listing)) AddItem(entry);
}

kalix::session::Listing TListView::Sorted(kalix::session::Listing listing) const {
    // A negative column means unsorted: the listing stays in the order it came in.
    if (sortColumn_ < 0) return listing;
    kalix::session::Listing sorted;
    // SortedRows gives positions in the listing, not entries; the loop collects the entries in
    // that order.
    for (const std::size_t row : kalix::window::SortedRows(listing, SortColumnOf(sortColumn_),
                                                           sortOrder_ == Qt::DescendingOrder))
        sorted.push_back(listing[row]);
    return sorted;
}

void TListView::SortBy(int column, Qt::SortOrder order) {
    // Stored before the rows are rebuilt, because ShowListing sorts by these two fields. They also
    // hold for every later listing, so a new folder opens in the order last chosen.
    sortColumn_ = column;
    sortOrder_ = order;
    // A negative column takes the arrow off the header; the rows then keep the order they stand
    // in.
    report_->header()->setSortIndicatorShown(column >= 0);
    if (column >= 0) report_->header()->setSortIndicator(column, order);
    // The selection and the current item stay on the same objects.
    kalix::session::Listing entries;
    // Remembered by calculator name, because row numbers change with the sort: an object selected
    // in row 0 may end up in row 5.
    std::set<std::string> selected;
    std::string current;
    for (int i = 0; i < Count(); ++i) {
        entries.push_back(EntryAt(i));
        if (Selected(i)) selected.insert(entries.back().calcName);
    }
    if (const QModelIndex at = report_->currentIndex(); at.isValid() && at.row() < Count())
        current = EntryAt(at.row()).calcName;
    // Everything worth keeping must have been read by now, as this removes the old rows with their
    // entries.
    ShowListing(entries);
    for (int i = 0; i < Count(); ++i) {
        const std::string name = EntryAt(i).calcName;
        // NoUpdate moves the current item without touching the selection, which is restored
        // separately below. Each row selected there emits SelectionChanged again.
        if (name == current)
            report_->selectionModel()->setCurrentIndex(model_->index(i, 0),
                                                       QItemSelectionModel::NoUpdate);
        if (selected.contains(name)) SetSelected(i, true);
    }
}

void TListView::SetCaption(int item, const QString& caption) {
    // Both changes below raise itemChanged at once; the flag keeps ItemChanged from reporting them
    // as an edit by the user.
    settingCaption_ = true;
    model_->item(item, 0)->setData(caption, kCaptionRole);
    model_->item(item, 0)->setText(caption);
    settingCaption_ = false;
}

void TListView::SetViewStyle(TViewStyle style) {
    viewStyle_ = style;
    // The table needs no further setting, so the icon view simply keeps those of its last style.
    if (style == vsReport) {
        setCurrentWidget(report_);
        setFocusProxy(report_);
        return;
    }
    // One icon view serves three styles, so each setting is made anew for each of them; otherwise
    // the last style's flow or grid would stay. Icon uses large pictures in icon mode, Small Icon
    // fills rows of fixed cells from left to right, and List runs downwards without a grid.
    const int iconSize = style == vsIcon ? kLargeIconSize : ui::kImageSize;
    icons_->setViewMode(style == vsIcon ? QListView::IconMode : QListView::ListMode);
    icons_->setIconSize(QSize(iconSize, iconSize));
    icons_->setFlow(style == vsList ? QListView::TopToBottom : QListView::LeftToRight);
    icons_->setGridSize(style == vsSmallIcon ? kSmallIconCell : QSize());
    icons_->setWrapping(true);
    icons_->setMovement(QListView::Static);
    setCurrentWidget(icons_);
    // Focus given to the list has to reach the view on show, not the hidden one.
    setFocusProxy(icons_);
}

bool TListView::IsEditing() const {
    // The casts hold because the constructor makes both views as TEditAware.
    if (viewStyle_ == vsReport)
        return static_cast<const TEditAware<QTreeView>*>(report_)->Editing();
    return static_cast<const TEditAware<QListView>*>(icons_)->Editing();
}

void TListView::EditCaption(int item) {
    // A direct call opens the editor even though the view's edit triggers are off. Column 0 is the
    // only one with editable cells.
    CurrentView()->edit(model_->index(item, 0));
}

QAbstractItemView* TListView::CurrentView() const {
    return viewStyle_ == vsReport ? static_cast<QAbstractItemView*>(report_)
                                  : static_cast<QAbstractItemView*>(icons_);
}

bool TListView::EditPending() const {
    // True from the release of a slow second click until the timer runs out and SlowSecondClick is
    // emitted.
    return slowClick_->isActive();
}

void TListView::CancelPendingEdit() {
    // Both halves have to go: the running timer, and the press whose release would start it again.
    slowClick_->stop();
    pressedSelectedRow_ = -1;
}

bool TListView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A key that belongs to a shortcut may arrive only as ShortcutOverride and never as a key
    // press, so either one ends the waiting edit.
    if (watched == CurrentView() && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride))
        CancelPendingEdit();
    // Emitted before the view handles the key, so a slot still sees the old selection and current
    // item.
    if (type == QEvent::KeyPress && watched == CurrentView())
        emit KeyDown(static_cast<QKeyEvent*>(event));
    // Returning true keeps the event from the view. Events of the view that is not on show are not
    // looked at.
    if (watched == CurrentView()->viewport() && MouseEvent(event)) return true;
    return QStackedWidget::eventFilter(watched, event);
}

// Finds a slow second click: press and release on the row that was already the only one selected,
// with no double click after it. In a double click the press notes the row and the release starts
// the timer, then the double click event stops it, and the second release finds the row back at -1
// and starts nothing.
void TListView::NoteClick(QEvent::Type type, const QMouseEvent& mouse) {
    const QPoint at = mouse.position().toPoint();
    const bool plainLeft = mouse.button() == Qt::LeftButton && mouse.modifiers() == Qt::NoModifier;
    // Empty space gives an invalid index, whose row is -1.
    const int row = CurrentView()->indexAt(at).row();
    if (type == QEvent::MouseButtonPress) {
        // Seen before the view handles the press, so the selection is still the one before.
        CancelPendingEdit();
        // The first click on an unselected row fails this test and merely selects it; the next one
        // may start an edit. With several rows selected a click does not count either.
        if (plainLeft && row >= 0 && SelCount() == 1 && Selected(row)) {
            pressedSelectedRow_ = row;
            pressPoint_ = at;
        }
        return;
    }
    if (type == QEvent::MouseMove) {
        // A slight tremble of the hand is allowed. With a drag distance of 10, a move of 6 across
        // and 4 down reaches it and ends the click.
        if ((at - pressPoint_).manhattanLength() >= QApplication::startDragDistance())
            pressedSelectedRow_ = -1;
        return;
    }
    if (type == QEvent::MouseButtonRelease) {
        // The release must be on the row that was pressed; after a drag or a cancelled press the
        // field is -1, which no valid row equals.
        const bool slow = plainLeft && row >= 0 && row == pressedSelectedRow_;
        pressedSelectedRow_ = -1;
        if (slow) slowClick_->start();
        return;
    }
    CancelPendingEdit();  // a double click
}

bool TListView::MouseEvent(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove && type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Comes before the signals, so that a slot asking EditPending or cancelling the edit finds
    // this click already counted.
    NoteClick(type, *mouse);
    // The view itself reports double clicks through doubleClicked, so it has to get this event.
    if (type == QEvent::MouseButtonDblClick) return false;
    const QPoint at = mouse->position().toPoint();
    if (type == QEvent::MouseButtonPress) emit MouseDown(mouse->button(), mouse->modifiers(), at);
    if (type == QEvent::MouseButtonRelease) emit MouseUp(mouse->button(), mouse->modifiers(), at);
    if (type != QEvent::MouseMove) return false;
    // A move that started a drag ended with the drag: the view must not sweep a selection
    // with it.
    dragStarted_ = false;
    // The flag is read as soon as the emit returns, so whatever starts a drag must set it before
    // its slot ends; a queued connection would be too late.
    emit MouseMove(mouse->buttons(), mouse->modifiers(), at);
    return dragStarted_;
}

void TListView::dragEnterEvent(QDragEnterEvent* event) {
    // Only the presence of a list is tested here, not whether its entries are local files. A
    // source that offers nothing but a move is refused.
    if (ui::HasFileList(event->mimeData()) && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void TListView::dragMoveEvent(QDragMoveEvent* event) {
    // Asked again for each move; the position plays no part, so the whole list gives the same
    // answer.
    if (ui::HasFileList(event->mimeData()) && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void TListView::dropEvent(QDropEvent* event) {
    const QPoint at = event->position().toPoint();
    // The tests run in this order so that OnDrop is called only when it is set and the data fit.
    // It returns whether it took the drop, which a signal could not do, and gets the position in
    // this widget's coordinates.
    if (!ui::HasFileList(event->mimeData()) || !(event->possibleActions() & Qt::CopyAction) ||
        !OnDrop || !OnDrop(event->mimeData(), event->modifiers(), at)) {
        event->ignore();
        return;
    }
    // Set to copy whatever the source proposed, since a source told of a move may delete its
    // files.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TListView::ItemChanged(int row, int column) {
    if (column != 0 || settingCaption_) return;
    QStandardItem* item = model_->item(row, 0);
    const QString before = item->data(kCaptionRole).toString();
    // Leaves an edit that changed nothing, and changes to other data of the cell, unreported.
    if (item->text() == before) return;
    // Storing the new caption raises itemChanged once more, and the flag makes that nested call
    // return at once.
    settingCaption_ = true;
    item->setData(item->text(), kCaptionRole);
    settingCaption_ = false;
    // Emitted last, with the stored caption already up to date: renaming A to B gives Edited(row,
    // "A", "B"), and a slot may call SetCaption to put A back.
    emit Edited(row, before, item->text());
}

void TListView::SetEmptyText(const QString& text) {
    emptyLabel_->setText(text);
    // The number of rows is looked at only here, so call this again after the list is filled or
    // cleared.
    emptyLabel_->setVisible(!text.isEmpty() && Count() == 0);
    emptyLabel_->raise();
}

QString TListView::EmptyText() const {
    // isVisible is false as well while the window itself is not on the screen, so the answer is
    // then empty.
    return emptyLabel_->isVisible() ? emptyLabel_->text() : QString();
}

void TListView::resizeEvent(QResizeEvent* event) {
    QStackedWidget::resizeEvent(event);
    constexpr int kBelowHeader = 32;
    // The label is in no layout, so it has to be fitted by hand at each change of size. The same
    // offset is used for the icon styles, which have no header.
    emptyLabel_->setGeometry(rect().adjusted(0, kBelowHeader, 0, 0));
}
