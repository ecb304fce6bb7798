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

#include "ui/DeleteQuestion.h"
#include "ui/EntryData.h"
#include "ui/ErrorReport.h"
#include "ui/ImageList.h"
#include "ui/JobDialog.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"
#include "ui/NameQuestion.h"
#include "ui/OperationsPopup.h"
#include "ui/ReplaceQuestion.h"
#include "ui/TransferDialog.h"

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
    if (connected) {
        listArea->setCurrentWidget(objectList);
    } else if (core_->Connection() != window::ConnectionState::Connecting) {
        // What was shown stays readable after "disconnect"; after a failure the list says what
        // to do.
        if (objectList->Count() == 0 ||
            !std::holds_alternative<session::NoPort>(portList->Choice()))
            listArea->setCurrentWidget(noCalculatorHint);
    }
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

void MainWindow::ShowStatus() {
    const QString status = Text(core_->StatusText());
    statusPanels[0]->setText(status);
    statusPanels[0]->setToolTip(status);
    statusPanels[1]->setText(Text(core_->MemoryText()));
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
    const std::pair<QAction*, window::Command> commands[] = {
        {deleteAction, window::Command::Delete},
        {propertiesAction, window::Command::Properties},
        {reconnectAction, window::Command::Reconnect},
        {backUpAction, window::Command::BackUp},
        {restoreAction, window::Command::Restore},
        {sendToAllAction, window::Command::SendToAll},
        {backUpAllAction, window::Command::BackUpAll},
        {copyToFolderAction, window::Command::CopyToFolder},
        {sendFilesAction, window::Command::SendFiles},
        {renameAction, window::Command::Rename},
        {newFolderAction, window::Command::NewFolder},
        {copyAction, window::Command::Copy},
        {pasteAction, window::Command::Paste},
        {upAction, window::Command::Up},
        {refreshAction, window::Command::Refresh},
        {openAsFolderAction, window::Command::OpenAsFolder},
    };
    for (const auto& [action, command] : commands) {
        const window::CommandState state = core_->State(command);
        action->setEnabled(state.enabled);
        // A greyed command says why in its tool tip.
        action->setToolTip(state.enabled ? action->text().remove('&').remove(QChar(0x2026))
                                         : Text(state.reason));
    }
}

void MainWindow::ShowOperations() {
    const QString text = Text(core_->OperationsText());
    operationsButton->setText(text);
    operationsButton->setVisible(!text.isEmpty());
    if (operationsPopup->isVisible()) operationsPopup->SetOperations(core_->Operations());
    // A cancelled copy's time left counts down by itself.
    if (core_->Counting())
        owedTimer_.start();
    else
        owedTimer_.stop();
}

void MainWindow::ShowQuestion() {
    const std::optional<window::Question>& question = core_->PendingQuestion();
    if (!question || question->id == questionShown_) return;
    questionShown_ = question->id;
    // Asked at once, as the command that raised it runs; the core asks as its last step.
    AnswerQuestion(window::Question(*question));
}

void MainWindow::AnswerQuestion(const window::Question& question) {
    window::Choice choice;
    const QString name = question.names.empty() ? QString() : Text(question.names.front());
    const auto offered = [&](window::ChoiceKind kind) {
        return std::find(question.choices.begin(), question.choices.end(), kind) !=
               question.choices.end();
    };
    const auto replaceChoice = [&](const ui::TReplaceChoice& asked) {
        switch (asked.answer) {
            case ui::ReplaceAnswer::Replace:
                choice.kind = window::ChoiceKind::Replace;
                break;
            case ui::ReplaceAnswer::Skip:
                choice.kind = window::ChoiceKind::Skip;
                break;
            case ui::ReplaceAnswer::KeepBoth:
                choice.kind = window::ChoiceKind::KeepBoth;
                break;
            case ui::ReplaceAnswer::Cancel:
                choice.kind = window::ChoiceKind::Cancel;
                break;
        }
        choice.forAll = asked.forAll;
    };
    switch (question.kind) {
        case window::QuestionKind::NameInUse:
            replaceChoice(ui::AskToReplace(name, question.later, this,
                                           offered(window::ChoiceKind::KeepBoth)));
            break;
        case window::QuestionKind::PcNameInUse:
            replaceChoice(ui::AskToReplace(name, question.later, this,
                                           offered(window::ChoiceKind::KeepBoth),
                                           Text(question.place)));
            break;
        case window::QuestionKind::NameRefused: {
            const std::optional<std::string> typed =
                ui::AskForName(name, Text(question.reason), question.taken, this);
            choice.kind = typed ? window::ChoiceKind::UseName : window::ChoiceKind::Cancel;
            // The dialog gives the calculator's bytes; the core takes what the user typed.
            if (typed) choice.name = QString::fromLatin1(typed->c_str()).toStdString();
            break;
        }
        case window::QuestionKind::Delete: {
            ui::TDeletion deletion;
            for (const std::string& each : question.names) deletion.names.append(Text(each));
            for (const std::string& each : question.folders) deletion.folders.append(Text(each));
            choice.kind = ui::AskToDelete(deletion, this) ? window::ChoiceKind::Delete
                                                          : window::ChoiceKind::Cancel;
            break;
        }
        case window::QuestionKind::CancelJob: {
            QMessageBox box(
                QMessageBox::Question, ui::ApplicationTitle(),
                "Cancel \u201C" + name + "\u201D? What has arrived whole so far is kept.",
                QMessageBox::NoButton, this);
            box.setObjectName("cancelJobQuestion");
            QPushButton* end = box.addButton("Cancel the &Job", QMessageBox::DestructiveRole);
            QPushButton* keep = box.addButton("&Keep Running", QMessageBox::RejectRole);
            box.setDefaultButton(keep);
            box.setEscapeButton(keep);
            box.exec();
            choice.kind = box.clickedButton() == end ? window::ChoiceKind::EndJob
                                                     : window::ChoiceKind::KeepRunning;
            break;
        }
    }
    core_->Answer(choice);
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
    auto* dialog = new JobDialog(nextJobTitle_.isEmpty() ? Text(what) : nextJobTitle_, this);
    nextJobTitle_.clear();
    dialog->setWindowModality(Qt::NonModal);
    jobDialogs_[id] = dialog;
    connect(dialog, &JobDialog::CancelRequested, this, [this, id] {
        if (kalix::session::Session* session = core_->Session()) session->Cancel(id);
    });
    dialog->Start();
}

void MainWindow::JobEnded(std::uint64_t id) {
    const auto found = jobDialogs_.find(id);
    if (found == jobDialogs_.end()) return;
    if (JobDialog* dialog = found->second) {
        dialog->Finish();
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
