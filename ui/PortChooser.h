#pragma once
// Which calculators a class-set job reaches: every port with the name its calculator goes by,
// a tick for each, and a field for a path typed in (a pseudo-terminal, say). What is listed and
// ticked comes from the window core (window/ClassSetPorts.h); the set chosen is remembered.
#include <QDialog>
#include <string>
#include <vector>

#include "session/Seats.h"
#include "window/ClassSetPorts.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

class PortChooser : public QDialog {
    Q_OBJECT
  public:
    enum Column { PortColumn, LabelColumn };

    PortChooser(std::vector<kalix::window::PortChoice> choices, kalix::session::SeatLabels labels,
                QWidget* parent);

    QTableWidget* table;
    QLineEdit* typedEdit;
    QPushButton* addButton;
    QPushButton* okButton;

    // The ticked ports, in the list's order.
    std::vector<std::string> Chosen() const;

  public slots:
    void addTyped();
    void accept() override;

  private:
    void AddRow(const kalix::window::PortChoice& choice);
    void Sync();

    std::vector<kalix::window::PortChoice> choices_;
    kalix::session::SeatLabels labels_;
};
