/*
 * Shows a ClassSet as a table and passes the user's cancels and answers back to it. The set hands
 * its calls to a function that queues them on the dialog's thread, and they come back as
 * RowChanged, SummaryChanged and QuestionChanged, which read the set's current state and not a
 * copy kept here. A row number means the same seat in the table, in bars_, in cancels_ and in the
 * set, so rows must stay in the order of the seats. Closing goes through done(), which releases
 * the lines first.
 */
#include "ui/ClassSetDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "ui/QuestionBox.h"

namespace session = kalix::session;
namespace window = kalix::window;

// The rows are built before the set, because RowChanged writes to their items, bars and buttons
// without checking that they exist.
ClassSetDialog::ClassSetDialog(ClassSetJob job, const std::vector<session::Seat>& seats,
                               session::LineSpeed speed, QWidget* parent)
    : QDialog(parent) {
    setObjectName("classSetDialog");
    auto* layout = new QVBoxLayout(this);
    summaryLabel = new QLabel(this);
    summaryLabel->setObjectName("summaryLabel");
    summaryLabel->setWordWrap(true);
    layout->addWidget(summaryLabel);
    table = new QTableWidget(0, 5, this);
    table->setObjectName("calculatorTable");
    table->setHorizontalHeaderLabels({"Calculator", "State", "Progress", "Result", ""});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setSectionResizeMode(ResultColumn, QHeaderView::Stretch);
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(this);
    cancelAllButton = buttons->addButton("Cancel All", QDialogButtonBox::ActionRole);
    cancelAllButton->setObjectName("cancelAllButton");
    closeButton = buttons->addButton(QDialogButtonBox::Close);
    closeButton->setObjectName("closeButton");
    closeButton->setEnabled(false);
    layout->addWidget(buttons);
    connect(cancelAllButton, &QPushButton::clicked, this, &ClassSetDialog::cancelAll);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    resize(720, 360);

    for (const session::Seat& s : seats) {
        const int row = table->rowCount();
        table->insertRow(row);
        auto* label = new QTableWidgetItem(QString::fromStdString(s.label));
        label->setToolTip(QString::fromStdString(s.port));
        table->setItem(row, LabelColumn, label);
        table->setItem(row, StateColumn, new QTableWidgetItem());
        table->setItem(row, ResultColumn, new QTableWidgetItem());
        auto* bar = new QProgressBar(table);
        // An empty range makes the bar a busy indicator until a percentage is known.
        bar->setRange(0, 0);
        table->setCellWidget(row, ProgressColumn, bar);
        bars_.push_back(bar);
        auto* cancel = new QPushButton("Cancel", table);
        cancel->setObjectName(QString("cancelButton%1").arg(row));
        // The row number is captured by value and stays right because rows are neither removed nor
        // sorted.
        connect(cancel, &QPushButton::clicked, this, [this, row] { cancelRow(row); });
        table->setCellWidget(row, CancelColumn, cancel);
        cancels_.push_back(cancel);
    }
    table->resizeColumnToContents(LabelColumn);
    set_ = std::make_unique<window::ClassSet>(
        std::move(job), seats, speed,
        [this](std::function<void()> call) {
            // Queued even when called on the dialog's own thread, so a posted call cannot run
            // before this constructor has returned and set_ is assigned.
            QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
        },
        static_cast<window::ClassSetListener&>(*this));
    // The cast is made here because the listener base is private: make_unique could not convert
    // the dialog itself.
    setWindowTitle(QString::fromStdString(set_->Title()));
    for (std::size_t row = 0; row < set_->Rows(); ++row) RowChanged(row);
    SummaryChanged();
}

ClassSetDialog::~ClassSetDialog() {
    // The sessions end first: their workers report to this dialog until they have stopped.
    set_.reset();
}

int ClassSetDialog::Rows() const {
    return static_cast<int>(set_->Rows());
}

// The row must be from 0 to Rows() - 1; a negative one would turn into a huge index in the cast.
ClassSetDialog::State ClassSetDialog::StateOf(int row) const {
    return set_->Row(static_cast<std::size_t>(row)).state;
}

bool ClassSetDialog::Finished() const {
    return set_->Finished();
}

void ClassSetDialog::RowChanged(std::size_t row) {
    const window::SeatRow& r = set_->Row(row);
    const int at = static_cast<int>(row);
    table->item(at, StateColumn)->setText(QString::fromStdString(r.doing));
    table->item(at, ResultColumn)->setText(QString::fromStdString(r.result));
    table->item(at, ResultColumn)->setToolTip(QString::fromStdString(r.result));
    if (r.percent) {
        bars_[row]->setRange(0, 100);
        bars_[row]->setValue(*r.percent);
    }
    const bool ended = r.state != State::Looking && r.state != State::Working;
    // Stops the busy animation of a row that ended without a percentage. A row that stopped at 60
    // keeps its 60.
    if (ended) bars_[row]->setRange(0, 100);
    cancels_[row]->setEnabled(!ended && !r.cancelling);
}

void ClassSetDialog::SummaryChanged() {
    summaryLabel->setText(QString::fromStdString(set_->Summary()));
    // Later summaries may still arrive after the end; ended_ lets the closing steps and AllEnded
    // happen once.
    if (!set_->Finished() || ended_) return;
    ended_ = true;
    cancelAllButton->setEnabled(false);
    closeButton->setEnabled(true);
    closeButton->setDefault(true);
    emit AllEnded();
    if (closeWhenDone_) accept();
}

void ClassSetDialog::QuestionChanged() {
    // Asked once the set's call has returned: the box waits for its answer.
    QMetaObject::invokeMethod(this, &ClassSetDialog::AskPendingQuestion, Qt::QueuedConnection);
}

void ClassSetDialog::AskPendingQuestion() {
    const std::optional<window::Question>& question = set_->PendingQuestion();
    // Several calls may be queued for one question, and they also run while its box is open; the
    // id keeps a second box from appearing. An id of 0 would count as shown already.
    if (!question || question->id == questionShown_) return;
    questionShown_ = question->id;
    // A copy, because the event loop inside exec() lets the set change or drop its question while
    // the box is open.
    const window::Question asked = *question;
    std::unique_ptr<QMessageBox> box(ui::NewQuestionBox(asked, this));
    box->exec();
    window::Choice choice = ui::ChoiceOf(*box, asked);
    // One answer serves the whole set, whatever the box returned for this field.
    choice.forAll = true;
    // The question may have gone meanwhile (every calculator that waited was cancelled).
    if (set_->PendingQuestion() && set_->PendingQuestion()->id == asked.id) set_->Answer(choice);
}

void ClassSetDialog::cancelAll() {
    set_->CancelAll();
}

void ClassSetDialog::cancelRow(int row) {
    set_->Cancel(static_cast<std::size_t>(row));
}

// Qt's accept() and reject() both end here, so the release covers either way out.
void ClassSetDialog::done(int result) {
    // Every line is let go before the dialog reports its end: the window opens its own again at
    // once, and a port still held would be busy to it.
    set_->LetGo();
    QDialog::done(result);
}

void ClassSetDialog::reject() {
    if (Finished()) {
        QDialog::reject();
        return;
    }
    // Set before cancelling, so that SummaryChanged finds it even if the set finishes during the
    // call. The dialog then closes through accept(), and its result is Accepted although Escape
    // began it.
    closeWhenDone_ = true;
    cancelAll();
}
