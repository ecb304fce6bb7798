// The main window as a view of the window core: what the core tells, drawn on the controls, and
// the core's questions shown and answered.
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <variant>

#include "ui/EntryData.h"
#include "ui/ErrorReport.h"
#include "ui/ImageList.h"
#include "ui/JobDialog.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"
#include "ui/NameQuestion.h"
#include "ui/OperationsPopup.h"
#include "ui/QuestionBox.h"
#include "ui/TransferDialog.h"
#include "window/CommandTable.h"

namespace session = kalix::session;
namespace window = kalix::window;

namespace {

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

std::optional<session::Folder> MainWindow::ShownFolder() const {
    if (core_->State() != window::FolderState::Listed) return std::nullopt;
    return core_->Shown();
}

void MainWindow::Changed(unsigned what) {
    if (what & window::changed::kConnection) ShowConnection();
    if (what & window::changed::kTree) ShowTree();
    if (what & (window::changed::kFolder | window::changed::kSelection)) ShowFolder();
    if (what & window::changed::kStatus) ShowStatus();
    if (what & window::changed::kOperations) ShowOperations();
    if (what & window::changed::kCommands) ShowCommands();
    if (what & window::changed::kQuestion) ShowQuestion();
    if (what & window::changed::kCheck) {
        ShowWelcome();
        if (core_->LastCheck()) emit CheckShown();
    }
}

void MainWindow::ShowConnection() {
    const bool connected = core_->Connected();
    const bool newLine = connected && !drawnConnected_;
    drawnConnected_ = connected;
    if (newLine) {
        // A new line: the tree starts again at its top, chosen and open, as a file manager
        // starts.
        qDeleteAll(RootNode()->takeChildren());
        SelectNode(RootNode());
        RootNode()->setExpanded(true);
    }
    objectList->setEnabled(connected);
    directoryTree->setEnabled(connected);
    // The folder is a view of this line: it goes with it.
    if (!connected) EndFolderMount();
    portList->ShowFound(Text(core_->FoundPort()));
    ShowWelcome();
    if (core_->Welcome().shown)
        listArea->setCurrentWidget(noCalculatorHint);
    else if (connected)
        listArea->setCurrentWidget(objectList);
    setWindowTitle(Text(core_->Title()));
}

void MainWindow::ShowTree() {
    SyncNodes(RootNode(), {});
}

void MainWindow::SyncNodes(QTreeWidgetItem* node, const Folder& folder) {
    const std::optional<Listing> listing = core_->Listed(folder);
    if (!listing) return;
    // Nodes of folders that are gone go; each folder listed has one node, in the listing's
    // place. Nodes that stay keep what is below them.
    for (int i = node->childCount() - 1; i >= 0; --i) {
        const session::Entry* listed = session::FindEntry(
            *listing, node->child(i)->data(0, ui::kEntryRole).value<session::Entry>().calcName);
        if (!listed || !listed->IsDirectory()) delete node->child(i);
    }
    int place = 0;
    for (const session::Entry& entry : *listing) {
        if (!entry.IsDirectory()) continue;
        QTreeWidgetItem* child = nullptr;
        for (int i = 0; i < node->childCount() && !child; ++i)
            if (node->child(i)->data(0, ui::kEntryRole).value<session::Entry>().calcName ==
                entry.calcName)
                child = node->child(i);
        if (!child) {
            child = new QTreeWidgetItem(QStringList(ui::ShownName(entry)));
            node->insertChild(std::min(place, node->childCount()), child);
            SetNodeOpen(child, child == directoryTree->currentItem());
        }
        child->setData(0, ui::kEntryRole, QVariant::fromValue(entry));
        ++place;
        Folder inside = folder;
        inside.push_back(entry.calcName);
        SyncNodes(child, inside);
    }
}

void MainWindow::ShowFolder() {
    if (const std::optional<Folder>& shown = core_->Shown()) {
        QTreeWidgetItem* node = NodeOf(*shown);
        if (node && node != directoryTree->currentItem()) {
            if (node->parent()) node->parent()->setExpanded(true);
            SelectNode(node);
        }
    }
    drawingSelection_ = true;
    // Drawn again only when the rows are others: a redraw would lose the list's place.
    Listing drawn;
    for (int i = 0; i < objectList->Count(); ++i) drawn.push_back(objectList->EntryAt(i));
    const Listing& rows = core_->Rows();
    const auto same = [](const session::Entry& a, const session::Entry& b) {
        return a.calcName == b.calcName && a.typeCode == b.typeCode && a.size == b.size;
    };
    bool differ = drawn.size() != rows.size();
    // An edit in place shows a name the core does not hold (a rename refused or under way).
    for (int i = 0; !differ && i < objectList->Count(); ++i)
        differ = objectList->Caption(i) != ui::ShownName(drawn[static_cast<std::size_t>(i)]);
    for (std::size_t i = 0; !differ && i < rows.size(); ++i) {
        const auto found = std::find_if(drawn.begin(), drawn.end(),
                                        [&](const session::Entry& e) { return same(e, rows[i]); });
        differ = found == drawn.end();
    }
    if (differ) objectList->ShowListing(rows);
    for (int i = 0; i < objectList->Count(); ++i) {
        const std::string name = objectList->EntryAt(i).calcName;
        for (std::size_t row = 0; row < rows.size(); ++row)
            if (rows[row].calcName == name) objectList->SetSelected(i, core_->Selected(row));
    }
    drawingSelection_ = false;
    objectList->SetEmptyText(Text(core_->EmptyText()));
    setWindowTitle(Text(core_->Title()));
}

void MainWindow::SelectionToCore() {
    if (drawingSelection_) return;
    const Listing& rows = core_->Rows();
    std::vector<std::size_t> selected;
    for (int i = 0; i < objectList->Count(); ++i) {
        if (!objectList->Selected(i)) continue;
        const std::string name = objectList->EntryAt(i).calcName;
        for (std::size_t row = 0; row < rows.size(); ++row)
            if (rows[row].calcName == name) selected.push_back(row);
    }
    core_->Select(selected);
}

void MainWindow::ShowNotice() {
    const QString notice = Text(core_->Notice());
    if (notice.isEmpty()) {
        if (noticeBox_) noticeBox_->close();
        return;
    }
    if (noticeBox_) return;
    // Not modal: the copies it speaks of go on while it is up.
    auto* box =
        new QMessageBox(QMessageBox::Information, windowTitle(), notice, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    connect(box, &QMessageBox::finished, this, [this] { core_->DismissNotice(); });
    noticeBox_ = box;
    box->show();
}

void MainWindow::ShowStatus() {
    const QString status = Text(core_->StatusText());
    statusPanels[0]->setText(status);
    statusPanels[0]->setToolTip(status);
    statusPanels[1]->setText(Text(core_->MemoryText()));
    ShowNotice();
    const QString walk = Text(core_->WalkText());
    walkPanel->setText(walk);
    walkPanel->setToolTip(core_->Walking() || walk.isEmpty()
                              ? QString()
                              : QString("Every folder shows at once without the line"));
    walkPanel->setVisible(!walk.isEmpty());
    const QString wait = Text(core_->WaitText());
    if (wait.isEmpty()) {
        waitPanel->hide();
    } else {
        waitPanel->setText(wait);
        waitPanel->adjustSize();
        // Over the middle of the list, where the user looks for the result.
        const QRect area(listArea->mapTo(this, QPoint(0, 0)), listArea->size());
        QRect panel = waitPanel->geometry();
        panel.moveCenter(area.center());
        waitPanel->setGeometry(panel);
        waitPanel->show();
        waitPanel->raise();
    }
    // Nothing greys out: commands wait in the session's queue. The pointer says the line works.
    if (Busy())
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void MainWindow::ShowCommands() {
    for (const window::CommandRow& row : window::Commands()) {
        QAction* action = ActionOf(row.command);
        const window::CommandState state = core_->State(row.command);
        action->setEnabled(state.enabled);
        // A greyed command says why in its tool tip.
        action->setToolTip(Text(state.enabled ? window::PlainLabel(row.label) : state.reason));
    }
}

void MainWindow::ShowOperations() {
    const QString text = Text(core_->OperationsText());
    operationsButton->setText(text);
    operationsButton->setVisible(!text.isEmpty());
    if (operationsPopup->isVisible()) operationsPopup->SetOperations(core_->OperationRows());
    // A cancelled copy's time left counts down by itself.
    if (core_->Counting())
        owedTimer_.start();
    else
        owedTimer_.stop();
}

void MainWindow::ShowQuestion() {
    const std::optional<window::Question>& question = core_->PendingQuestion();
    // A box still up for a question the core has withdrawn goes.
    if (questionBox_ && (!question || question->id != questionShown_)) questionBox_->reject();
    if (!question || question->id == questionShown_) return;
    questionShown_ = question->id;
    // Asked at once, as the command that raised it runs; the core asks as its last step.
    AnswerQuestion(window::Question(*question));
}

void MainWindow::AnswerQuestion(const window::Question& question) {
    window::Choice choice;
    if (question.kind == window::QuestionKind::NameRefused) {
        ui::NameQuestion dialog(question, this);
        const std::optional<std::string> typed =
            dialog.exec() == QDialog::Accepted ? dialog.Name() : std::nullopt;
        choice.kind = typed ? window::ChoiceKind::UseName : window::ChoiceKind::Cancel;
        if (typed) choice.name = *typed;
    } else {
        // A restore's question stands over the job's window, which waits for it.
        JobDialog* job =
            question.kind == window::QuestionKind::RestoreExisting ? RunningJob() : nullptr;
        std::unique_ptr<QMessageBox> box(
            ui::NewQuestionBox(question, job ? static_cast<QWidget*>(job) : this));
        questionBox_ = box.get();
        box->exec();
        choice = ui::ChoiceOf(*box, question);
    }
    // Withdrawn meanwhile (the job it was about has ended): nothing to answer.
    const std::optional<window::Question>& pending = core_->PendingQuestion();
    if (pending && pending->id == question.id) core_->Answer(choice);
}

void MainWindow::Failed(const Error& error) {
    ui::ReportError(error);
}

void MainWindow::TransferStarted(const std::string& caption) {
    // Inside a job, its window shows the object under way.
    if (JobDialog* job = RunningJob())
        job->TransferStarted(caption);
    else
        transferDialog->Begin(caption);
}

void MainWindow::TransferReport(const session::TransferReport& report) {
    if (JobDialog* job = RunningJob())
        job->UpdateProgress(report.text, report.kind, report.position, report.total);
    else
        transferDialog->UpdateProgress(report);
}

void MainWindow::TransferEnded(bool) {
    transferDialog->End();
}

void MainWindow::JobProgress(const kalix::backup::TJobProgress& progress) {
    if (JobDialog* job = RunningJob()) job->JobProgress(progress);
}

JobDialog* MainWindow::RunningJob() const {
    const std::vector<session::OperationInfo> operations = core_->Operations();
    if (operations.empty() || !operations.front().running) return nullptr;
    const auto found = jobDialogs_.find(operations.front().id);
    return found == jobDialogs_.end() ? nullptr : found->second.data();
}

void MainWindow::JobStarted(std::uint64_t id, const std::string& what) {
    // A window of its own, not modal: the main window goes on answering while the job runs.
    auto* dialog = new JobDialog(Text(what), this);
    dialog->setWindowModality(Qt::NonModal);
    jobDialogs_[id] = dialog;
    // Its Cancel button is the answer; Escape and the close box ask the core's question.
    connect(dialog, &JobDialog::CancelRequested, this,
            [this, id] { core_->CancelOperation(id, true); });
    // Queued: the key that asked has been handled before the question's box runs.
    connect(
        dialog, &JobDialog::CancelAsked, this, [this, id] { core_->CancelOperation(id); },
        Qt::QueuedConnection);
    dialog->Start();
}

void MainWindow::JobEnded(std::uint64_t id) {
    const auto found = jobDialogs_.find(id);
    if (found == jobDialogs_.end()) return;
    if (JobDialog* dialog = found->second) {
        dialog->hide();
        dialog->deleteLater();
    }
    jobDialogs_.erase(found);
}

void MainWindow::LinkText(const std::string& text) {
    emit LinkStatus(Text(text));
}

void MainWindow::NameNewFolder(std::size_t row) {
    if (row >= core_->Rows().size()) return;
    const std::string name = core_->Rows()[row].calcName;
    if (QTreeWidgetItem* node = core_->Shown() ? NodeOf(*core_->Shown()) : nullptr)
        node->setExpanded(true);
    objectList->setFocus();
    // After this result has been drawn: the editor opens on the list as it stands.
    QTimer::singleShot(0, this, [this, name] {
        for (int i = 0; i < objectList->Count(); ++i)
            if (objectList->EntryAt(i).calcName == name) objectList->EditCaption(i);
    });
}

void MainWindow::Idle() {
    if (Busy()) return;
    if (firstAttemptQueued_) firstAttemptDone_ = true;
    emit OperationsEnded();
}
