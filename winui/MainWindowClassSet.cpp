// The window's jobs on every calculator of a class set at once: the files a teacher hands out,
// and a backup of each calculator into a folder of its own. The ports come from the port
// chooser; the window's own calculator is one of the set, so its line is let go for the job
// and opened again after it.
#include <windows.h>

#include "winui/MainWindow.h"
#include "winui/PortChooser.h"
#include "winui/WideText.h"

namespace winui {

namespace session = kalix::session;

void MainWindow::SendFilesToAll() {
    if (classSet_ || lendingLine_ || !core_->State(kalix::window::Command::SendToAll).enabled)
        return;
    const std::vector<std::wstring> files = ChooseFiles(L"Send Files to All Calculators");
    if (files.empty()) return;
    ClassSetJob job;
    job.kind = ClassSetJob::Kind::SendFiles;
    for (const std::wstring& file : files) job.files.push_back(Utf8(file));
    RunClassSet(std::move(job));
}

void MainWindow::BackUpAll() {
    if (classSet_ || lendingLine_ || !core_->State(kalix::window::Command::BackUpAll).enabled)
        return;
    const std::wstring folder = ChooseFolder(L"Back Up All Calculators into a Folder");
    if (folder.empty()) return;
    ClassSetJob job;
    job.kind = ClassSetJob::Kind::BackUp;
    job.destination = Utf8(folder);
    RunClassSet(std::move(job));
}

void MainWindow::RunClassSet(ClassSetJob job) {
    const std::string ownPort = core_->Connected() ? core_->Info().port : std::string();
    std::optional<std::vector<session::Seat>> seats = ChoosePorts(instance_, window_, ownPort);
    if (!seats) return;
    lendingLine_ = true;
    core_->LendLine([this, job = std::move(job), seats = std::move(*seats)]() mutable {
        lendingLine_ = false;
        classSet_ = std::make_unique<ClassSetWindow>(
            instance_, window_, std::move(job), std::move(seats), ChosenSpeed(), [this] {
                // Gone after this message: the window is in its own call now.
                PostMessageW(window_, kClassSetClosedMessage, 0, 0);
            });
    });
}

void MainWindow::OnClassSetClosed() {
    classSet_.reset();
    core_->TakeLineBack();
}

}  // namespace winui
