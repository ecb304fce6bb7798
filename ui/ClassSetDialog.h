#pragma once
// The class set's dialog, a view of the window core's ClassSet: one row per port chosen (its
// name, what it is doing, its progress, its result) with a Cancel of its own, the summary, and
// Cancel All; the question about names in use, once for the set.
#include <QDialog>
#include <memory>
#include <vector>

#include "session/Connection.h"
#include "session/Seats.h"
#include "window/ClassSet.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

using ClassSetJob = kalix::window::ClassSetJob;

class ClassSetDialog : public QDialog, private kalix::window::ClassSetListener {
    Q_OBJECT
  public:
    using State = kalix::window::SeatState;
    enum Column { LabelColumn, StateColumn, ProgressColumn, ResultColumn, CancelColumn };

    // Starts at once on these ports (each probed as "Auto" probes a port).
    ClassSetDialog(ClassSetJob job, const std::vector<kalix::session::Seat>& seats,
                   kalix::session::LineSpeed speed, QWidget* parent);
    ~ClassSetDialog() override;

    // Every row, in port order.
    QTableWidget* table;
    QLabel* summaryLabel;
    QPushButton* cancelAllButton;
    QPushButton* closeButton;

    int Rows() const;
    State StateOf(int row) const;
    // Every calculator has ended (or none was found).
    bool Finished() const;

  public slots:
    void cancelAll();
    void cancelRow(int row);
    void reject() override;  // Escape and the close box: cancels what runs, then closes
    void done(int result) override;

  signals:
    void AllEnded();

  private:
    // kalix::window::ClassSetListener
    void RowChanged(std::size_t row) override;
    void SummaryChanged() override;
    void QuestionChanged() override;
    void AskPendingQuestion();

    std::unique_ptr<kalix::window::ClassSet> set_;
    std::vector<QProgressBar*> bars_;
    std::vector<QPushButton*> cancels_;
    std::uint64_t questionShown_ = 0;
    bool closeWhenDone_ = false;
    bool ended_ = false;
};
