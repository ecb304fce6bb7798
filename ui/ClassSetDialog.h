#pragma once
// One job on every calculator of a class set at once: each port where a calculator answers gets
// a session of its own, so the lines work side by side. One row per calculator (its name, what
// it is doing, its progress, its result) with a Cancel of its own, and Cancel All; a calculator
// that fails fails alone. Ports where no calculator answers drop out of the list.
#include <QDialog>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "session/Connection.h"
#include "session/Seats.h"

class QLabel;
class QPushButton;
class QTableWidget;

// What to do on every calculator.
struct ClassSetJob {
    enum class Kind { SendFiles, BackUp };
    Kind kind = Kind::SendFiles;
    QStringList files;     // SendFiles: PC files for the top directory
    QString destination;   // BackUp: each calculator into DESTINATION/NAME
    bool replace = false;  // SendFiles: store over objects of the same name
};

class ClassSetDialog : public QDialog {
    Q_OBJECT
  public:
    enum class State { Looking, Working, Done, Failed, Cancelled, Absent };
    enum Column { LabelColumn, StateColumn, ProgressColumn, ResultColumn, CancelColumn };

    // Starts at once on these ports (each probed as "Auto" probes a port).
    ClassSetDialog(ClassSetJob job, const std::vector<kalix::session::Seat>& seats,
                   kalix::session::LineSpeed speed, QWidget* parent);
    ~ClassSetDialog() override;

    // Every row, in port order; rows of ports without a calculator are hidden.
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
    struct Seat;
    void Probe(Seat& seat);
    void Begin(Seat& seat);
    void End(Seat& seat, State state, const QString& result);
    void Show(Seat& seat, const QString& state);
    void Progress(Seat& seat, qint64 done, qint64 total);
    void UpdateSummary();

    ClassSetJob job_;
    kalix::session::LineSpeed speed_;
    std::vector<std::unique_ptr<Seat>> seats_;
    qint64 filesBytes_ = 0;
    bool closeWhenDone_ = false;
};
