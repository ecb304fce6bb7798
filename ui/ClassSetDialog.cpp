#include "ui/ClassSetDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "backup/Backup.h"
#include "backup/JobText.h"
#include "session/Session.h"

namespace session = kalix::session;

struct ClassSetDialog::Seat {
    session::Seat seat;
    int row = 0;
    std::unique_ptr<session::Session> session;
    session::OperationHandle handle;
    State state = State::Looking;
    QProgressBar* bar = nullptr;
    QPushButton* cancel = nullptr;
    // SendFiles: the bytes of the files sent whole, and of the one under way (of its total).
    qint64 sent = 0, moving = 0, movingTotal = 0;
};

namespace {

QString Words(ClassSetDialog::State state) {
    switch (state) {
        case ClassSetDialog::State::Looking:
            return "Looking for the calculator\u2026";
        case ClassSetDialog::State::Working:
            return "Working";
        case ClassSetDialog::State::Done:
            return "Done";
        case ClassSetDialog::State::Failed:
            return "Failed";
        case ClassSetDialog::State::Cancelled:
            return "Cancelled";
        case ClassSetDialog::State::Absent:
            return "No calculator";
    }
    return {};
}

bool Ended(ClassSetDialog::State state) {
    return state != ClassSetDialog::State::Looking && state != ClassSetDialog::State::Working;
}

}  // namespace

ClassSetDialog::ClassSetDialog(ClassSetJob job, const std::vector<session::Seat>& seats,
                               session::LineSpeed speed, QWidget* parent)
    : QDialog(parent), job_(std::move(job)), speed_(speed) {
    setObjectName("classSetDialog");
    setWindowTitle(job_.kind == ClassSetJob::Kind::SendFiles ? "Send Files to All Calculators"
                                                             : "Back Up All Calculators");
    for (const QString& file : job_.files) filesBytes_ += QFileInfo(file).size();

    auto* layout = new QVBoxLayout(this);
    summaryLabel = new QLabel(this);
    summaryLabel->setObjectName("summaryLabel");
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
        auto seat = std::make_unique<Seat>();
        seat->seat = s;
        seat->row = table->rowCount();
        table->insertRow(seat->row);
        auto* label = new QTableWidgetItem(QString::fromStdString(s.label));
        label->setToolTip(QString::fromStdString(s.port));
        table->setItem(seat->row, LabelColumn, label);
        table->setItem(seat->row, StateColumn, new QTableWidgetItem(Words(State::Looking)));
        table->setItem(seat->row, ResultColumn, new QTableWidgetItem());
        seat->bar = new QProgressBar(table);
        seat->bar->setRange(0, 0);
        table->setCellWidget(seat->row, ProgressColumn, seat->bar);
        seat->cancel = new QPushButton("Cancel", table);
        seat->cancel->setObjectName(QString("cancelButton%1").arg(seat->row));
        connect(seat->cancel, &QPushButton::clicked, this,
                [this, row = seat->row] { cancelRow(row); });
        table->setCellWidget(seat->row, CancelColumn, seat->cancel);
        seats_.push_back(std::move(seat));
    }
    table->resizeColumnToContents(LabelColumn);
    UpdateSummary();
    for (const auto& seat : seats_) Probe(*seat);
}

ClassSetDialog::~ClassSetDialog() {
    // The sessions end first: their workers report to this dialog until they have stopped.
    for (const auto& seat : seats_) seat->session.reset();
}

int ClassSetDialog::Rows() const {
    return static_cast<int>(seats_.size());
}

ClassSetDialog::State ClassSetDialog::StateOf(int row) const {
    return seats_.at(static_cast<std::size_t>(row))->state;
}

bool ClassSetDialog::Finished() const {
    return std::ranges::all_of(seats_, [](const auto& s) { return Ended(s->state); });
}

void ClassSetDialog::Probe(Seat& seat) {
    session::Observer observer;
    observer.transferStarted = [this, &seat](const std::string& caption) {
        seat.moving = 0;
        if (job_.kind == ClassSetJob::Kind::SendFiles) Show(seat, QString::fromStdString(caption));
    };
    observer.transferReport = [this, &seat](const session::TransferReport& report) {
        if (job_.kind != ClassSetJob::Kind::SendFiles || report.total <= 0) return;
        seat.moving = report.position;
        seat.movingTotal = report.total;
        Progress(seat, seat.sent + seat.moving, filesBytes_);
    };
    observer.transferEnded = [&seat](bool completed) {
        // The last report comes as the last block starts: a completed file counts whole.
        if (completed) seat.sent += seat.movingTotal;
        seat.moving = seat.movingTotal = 0;
    };
    observer.job = [this, &seat](const kalix::backup::TJobProgress& p) {
        Show(seat, QString::fromStdString(kalix::backup::JobLine(p)));
        if (p.bytesTotal > 0) Progress(seat, p.bytesDone, p.bytesTotal);
    };
    seat.session = std::make_unique<session::Session>(
        [this](std::function<void()> call) {
            QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
        },
        std::move(observer));
    seat.handle = seat.session->Connect(
        seat.seat.port, speed_, [this, &seat](session::Result<session::ConnectionInfo> r) {
            // A cancel that came after the connection but before this answer still holds.
            if (seat.handle.Cancelled()) {
                End(seat, State::Cancelled, "Cancelled");
            } else if (r.Ok()) {
                Begin(seat);
            } else {
                // Not a calculator of the set: the port stays out of the list.
                End(seat, State::Absent, QString::fromStdString(r.Failure().Text()));
                table->setRowHidden(seat.row, true);
            }
        });
}

void ClassSetDialog::Begin(Seat& seat) {
    seat.state = State::Working;
    seat.bar->setRange(0, 100);
    seat.bar->setValue(0);
    const auto ended = [this, &seat](bool ok, const session::Error* error, const QString& done) {
        if (ok)
            End(seat, State::Done, done);
        else if (seat.handle.Cancelled())
            End(seat, State::Cancelled, "Cancelled");
        else
            End(seat, State::Failed, QString::fromStdString(error->Text()));
    };
    if (job_.kind == ClassSetJob::Kind::SendFiles) {
        Show(seat, "Sending");
        std::vector<session::PutItem> items;
        for (const QString& file : job_.files)
            items.push_back({QFile::encodeName(file).toStdString(), {}, job_.replace});
        const qsizetype count = job_.files.size();
        seat.handle = seat.session->Put(
            {}, std::move(items), [ended, count](session::Result<session::Listing> r) {
                ended(r.Ok(), r.Ok() ? nullptr : &r.Failure(),
                      QString("%1 sent").arg(count == 1 ? QString("1 file")
                                                        : QString("%1 files").arg(count)));
            });
    } else {
        Show(seat, "Backing up");
        kalix::backup::TBackupOptions options;
        const QString folder =
            QDir(job_.destination)
                .filePath(QString::fromStdString(session::FolderNameOf(seat.seat.label)));
        options.destination = QFile::encodeName(folder).toStdString();
        seat.handle = seat.session->Backup(
            options, [ended, folder](session::Result<kalix::backup::TJobResult> r) {
                ended(r.Ok(), r.Ok() ? nullptr : &r.Failure(),
                      r.Ok() ? QString("%1 objects into %2")
                                   .arg(r.Value().objects)
                                   .arg(QDir::toNativeSeparators(folder))
                             : QString());
            });
    }
    UpdateSummary();
}

void ClassSetDialog::End(Seat& seat, State state, const QString& result) {
    seat.state = state;
    table->item(seat.row, StateColumn)->setText(Words(state));
    table->item(seat.row, ResultColumn)->setText(result);
    table->item(seat.row, ResultColumn)->setToolTip(result);
    seat.bar->setRange(0, 100);
    if (state == State::Done) seat.bar->setValue(100);
    seat.cancel->setEnabled(false);
    UpdateSummary();
    if (!Finished()) return;
    cancelAllButton->setEnabled(false);
    closeButton->setEnabled(true);
    closeButton->setDefault(true);
    emit AllEnded();
    if (closeWhenDone_) accept();
}

void ClassSetDialog::Show(Seat& seat, const QString& state) {
    if (Ended(seat.state)) return;
    table->item(seat.row, StateColumn)->setText(state);
}

void ClassSetDialog::Progress(Seat& seat, qint64 done, qint64 total) {
    if (total <= 0 || Ended(seat.state)) return;
    seat.bar->setValue(static_cast<int>(std::min<qint64>(100, done * 100 / total)));
}

void ClassSetDialog::UpdateSummary() {
    const auto count = [this](State s) {
        return std::ranges::count_if(seats_, [s](const auto& seat) { return seat->state == s; });
    };
    const auto looking = count(State::Looking);
    const auto found = static_cast<long>(seats_.size()) - looking - count(State::Absent);
    QString text;
    if (looking > 0)
        text = QString("Looking for calculators on %1 of %2 ports; %3 found so far.")
                   .arg(looking)
                   .arg(seats_.size())
                   .arg(found);
    else if (found == 0)
        text =
            "No calculator answers on any port. Check the cables, and that each calculator's "
            "XModem server runs (RShift RightArrow).";
    else
        text = QString("%1 calculators: %2 done, %3 failed, %4 cancelled.")
                   .arg(found)
                   .arg(count(State::Done))
                   .arg(count(State::Failed))
                   .arg(count(State::Cancelled));
    summaryLabel->setText(text);
}

void ClassSetDialog::cancelAll() {
    for (std::size_t row = 0; row < seats_.size(); ++row) cancelRow(static_cast<int>(row));
}

void ClassSetDialog::cancelRow(int row) {
    Seat& seat = *seats_.at(static_cast<std::size_t>(row));
    if (Ended(seat.state)) return;
    seat.handle.Cancel();
    table->item(seat.row, StateColumn)->setText("Cancelling\u2026");
    seat.cancel->setEnabled(false);
}

void ClassSetDialog::done(int result) {
    // Every line is let go before the dialog reports its end: the window opens its own again at
    // once, and a port still held would be busy to it.
    for (const auto& seat : seats_) seat->session.reset();
    QDialog::done(result);
}

void ClassSetDialog::reject() {
    if (Finished()) {
        QDialog::reject();
        return;
    }
    closeWhenDone_ = true;
    cancelAll();
}
