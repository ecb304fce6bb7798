/*
 * Lets the user tick ports in a table and add others by path. The list lives twice: choices_ holds
 * the data and the table holds the ticks as the user changes them, with table row i standing for
 * choices_[i]. Sync() carries the ticks from the table back to choices_, and it must run before
 * choices_ is read or extended. accept() does so, then closes the dialog only if the chosen set
 * passes WhyNotThesePorts.
 */
#include "ui/PortChooser.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace window = kalix::window;

PortChooser::PortChooser(std::vector<window::PortChoice> choices, kalix::session::SeatLabels labels,
                         QWidget* parent)
    : QDialog(parent), choices_(std::move(choices)), labels_(std::move(labels)) {
    setObjectName("portChooser");
    setWindowTitle("Calculators of the Class Set");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Tick the ports of the calculators to reach:", this));
    table = new QTableWidget(0, 2, this);
    table->setObjectName("portTable");
    table->setHorizontalHeaderLabels({"Port", "Calculator"});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(LabelColumn, QHeaderView::Stretch);
    layout->addWidget(table);
    auto* typedRow = new QHBoxLayout;
    typedEdit = new QLineEdit(this);
    typedEdit->setObjectName("typedPortEdit");
    typedEdit->setPlaceholderText("Another port, such as /dev/pts/3");
    addButton = new QPushButton("Add", this);
    addButton->setObjectName("addPortButton");
    addButton->setAutoDefault(false);
    typedRow->addWidget(typedEdit);
    typedRow->addWidget(addButton);
    layout->addLayout(typedRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(addButton, &QPushButton::clicked, this, &PortChooser::addTyped);
    // Return in the field adds the port; it does not close the dialog.
    connect(typedEdit, &QLineEdit::returnPressed, this, &PortChooser::addTyped);
    connect(buttons, &QDialogButtonBox::accepted, this, &PortChooser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Rows go in by the order of choices_, which sets up the pairing by index; the column is sized
    // afterwards, when there is content to measure.
    for (const window::PortChoice& choice : choices_) AddRow(choice);
    table->resizeColumnToContents(PortColumn);
    resize(520, 320);
}

// Appends at the end only. Inserting elsewhere, or letting the table sort, would make Sync() write
// ticks to the wrong ports.
void PortChooser::AddRow(const window::PortChoice& choice) {
    const int row = table->rowCount();
    table->insertRow(row);
    auto* port = new QTableWidgetItem(QString::fromStdString(choice.path));
    port->setFlags(port->flags() | Qt::ItemIsUserCheckable);
    port->setCheckState(choice.ticked ? Qt::Checked : Qt::Unchecked);
    table->setItem(row, PortColumn, port);
    table->setItem(row, LabelColumn, new QTableWidgetItem(QString::fromStdString(choice.label)));
}

// Needs an entry in choices_ for each table row, as the row number is used as the index unchecked.
void PortChooser::Sync() {
    for (int row = 0; row < table->rowCount(); ++row)
        choices_[static_cast<std::size_t>(row)].ticked =
            table->item(row, PortColumn)->checkState() == Qt::Checked;
}

void PortChooser::addTyped() {
    Sync();
    const std::size_t before = choices_.size();
    // A negative row means the path was not taken: the table stays as it is and the text stays in
    // the field. Otherwise the size tells a new entry from a listed one: if three entries become
    // four, AddRow() makes row 3; if the size is unchanged, the row is already there and only gets
    // its tick.
    const int row = window::AddTypedPort(choices_, typedEdit->text().toStdString(), labels_);
    if (row < 0) return;
    if (choices_.size() > before) AddRow(choices_.back());
    // Sets the tick in the table alone; choices_ learns of it at the next Sync().
    table->item(row, PortColumn)->setCheckState(Qt::Checked);
    table->scrollToItem(table->item(row, PortColumn));
    typedEdit->clear();
}

// Reads choices_, not the table, so ticks changed since the last Sync() do not show. After a
// successful accept() the two agree.
std::vector<std::string> PortChooser::Chosen() const {
    return window::TickedPorts(choices_);
}

void PortChooser::accept() {
    // A path left in the field counts as added: the user meant it.
    if (!typedEdit->text().trimmed().isEmpty()) addTyped();
    Sync();
    // A reason keeps the dialog open with the ticks as they are, so the user can correct them.
    if (const std::string why = window::WhyNotThesePorts(Chosen()); !why.empty()) {
        QMessageBox::information(this, windowTitle(), QString::fromStdString(why));
        return;
    }
    QDialog::accept();
}
