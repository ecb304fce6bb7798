#pragma once
// TListView: the object list in the manner of a shell list view. One model of items (caption,
// "Size" column, image index) is shown either as a report with columns or as a list of icons;
// both views share one selection.
#include <QStackedWidget>

class QAbstractItemView;
class QKeyEvent;
class QListView;
class QStandardItemModel;
class QTreeView;

class TListView : public QStackedWidget {
    Q_OBJECT
  public:
    enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

    explicit TListView(QWidget* parent = nullptr);

    int Count() const;
    QString Caption(int item) const;
    QString SubItem(int item) const;  // the "Size" column
    int ImageIndex(int item) const;
    bool Selected(int item) const;
    void SetSelected(int item, bool selected);
    int SelCount() const;
    void Clear();
    void AddItem(const QString& caption, const QString& size, int image);
    void SetCaption(int item, const QString& caption);

    TViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle style);
    // Whether an item's label is being edited in place.
    bool IsEditing() const;
    void EditCaption(int item);

    QTreeView* ReportView() const { return report_; }
    QListView* IconView() const { return icons_; }
    QAbstractItemView* CurrentView() const;
    QStandardItemModel* Model() const { return model_; }

  signals:
    // A key pressed in the list, before the list handles it.
    void KeyDown(QKeyEvent* event);
    // The user finished editing a label; the item already shows the new text.
    void Edited(int item, const QString& oldCaption, const QString& newCaption);
    void ContextPopup(const QPoint& globalPos);
    void DoubleClicked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ItemChanged(int row, int column);

    QStandardItemModel* model_;
    QTreeView* report_;
    QListView* icons_;
    TViewStyle viewStyle_ = vsReport;
    bool settingCaption_ = false;
};
