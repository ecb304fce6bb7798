// The window core's jobs on the whole calculator (a backup into a PC folder and a restore from
// one, with their questions and outcomes), and letting the line go for work of the view's own.
#include <filesystem>
#include <future>

#include "window/WindowCore.h"

namespace kalix::window {

namespace fs = std::filesystem;
using session::Error;
using session::ErrorKind;

namespace {

bool HoldsBackup(const std::string& pcFolder) {
    std::error_code failure;
    return fs::exists(fs::u8path(pcFolder) / backup::kManifestName, failure);
}

std::string ShownPath(const std::string& pcFolder) {
    const std::u8string text = fs::u8path(pcFolder).make_preferred().u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

void WindowCore::BackUp(const std::string& pcFolder) {
    if (!session_) return;
    backup::TBackupOptions options;
    options.destination = pcFolder;
    if (!HoldsBackup(pcFolder)) return StartBackup(std::move(options));
    Question question;
    question.kind = QuestionKind::QuickBackup;
    question.names = {pcFolder};
    question.choices = {ChoiceKind::Cancel, ChoiceKind::FetchAll, ChoiceKind::Quick};
    question.place = ShownPath(pcFolder);
    question.title = "Back Up";
    Ask(std::move(question), [this, options](const Choice& choice) mutable {
        if (choice.kind == ChoiceKind::Cancel) return;
        options.quick = choice.kind == ChoiceKind::Quick;
        StartBackup(std::move(options));
    });
}

void WindowCore::StartBackup(backup::TBackupOptions options) {
    jobProgress_ = {};
    RunJob(
        "Backing Up",
        [options](session::Session& session, session::Callback<backup::TJobResult> ended) {
            return session.Backup(options, std::move(ended));
        },
        [this](backup::TJobResult& result) {
            std::string text = "Backed up " + std::to_string(result.objects) + " objects (" +
                               std::to_string(result.transferred) + " fetched";
            if (result.kept > 0)
                text += ", " + std::to_string(result.kept) +
                        " kept from the earlier backup without fetching";
            SetStatus(text + ")");
        },
        [this](const Error& error) {
            if (error.Kind() == ErrorKind::Cancelled)
                return SetStatus(
                    "Back up cancelled: the folder holds the objects that arrived whole");
            // Only a backup that had begun its objects is part done; one refused is not.
            if (jobProgress_.phase != backup::TJobPhase::Transferring || jobProgress_.objects == 0)
                return;
            const int whole =
                std::max(0, jobProgress_.object -
                                (jobProgress_.stage == backup::TObjectStage::Done ? 0 : 1));
            SetStatus("The backup is incomplete: " + std::to_string(whole) + " of " +
                      std::to_string(jobProgress_.objects) +
                      " objects. Back up into the same folder again to finish it.");
        });
}

void WindowCore::Restore(const std::string& pcFolder) {
    if (!session_) return;
    if (!HoldsBackup(pcFolder)) {
        const std::string text =
            "\u201C" + ShownPath(pcFolder) + "\u201D holds no backup: its manifest is missing";
        SetStatus(text);
        listener_.Failed(Error(ErrorKind::Refused, text, false));
        return;
    }
    backup::TRestoreOptions options;
    options.source = pcFolder;
    // The job asks on the session's thread, which waits for the answer; the question is the
    // window's, asked on its thread. A core that goes meanwhile answers Cancel.
    options.askExisting = [this, deliver = deliver_](
                              const std::vector<std::string>& existing,
                              int objects) -> std::optional<backup::TExisting> {
        auto answer = std::make_shared<std::promise<std::optional<backup::TExisting>>>();
        std::future<std::optional<backup::TExisting>> answered = answer->get_future();
        // Only the call and then the question hold the promise: a core that goes drops either,
        // and the promise with it, which ends the wait here.
        deliver([this, answer = std::move(answer), existing, objects] {
            AskExisting(existing, objects, answer);
        });
        try {
            return answered.get();
        } catch (const std::future_error&) {
            return std::nullopt;
        }
    };
    const auto outcome = [this](const std::string& text) {
        // The folder shown is read again, whatever the job changed; the outcome stays.
        SetStatus(text);
        const auto after = [this, text] { ReadFreeMemory([this, text] { SetStatus(text); }); };
        if (shown_ && Connected())
            ReadFolder(*shown_, session::Freshness::Fresh, after);
        else if (Connected())
            after();
    };
    RunJob(
        "Restoring",
        [options](session::Session& session, session::Callback<backup::TJobResult> ended) {
            return session.Restore(options, std::move(ended));
        },
        [outcome](backup::TJobResult& result) {
            std::string text = "Restored " + std::to_string(result.transferred) + " objects";
            if (result.skipped > 0)
                text +=
                    " (" + std::to_string(result.skipped) + " skipped: on the calculator already)";
            outcome(text);
        },
        [this, outcome](const Error& error) {
            outcome(error.Kind() == ErrorKind::Cancelled ? std::string("Restore cancelled")
                                                         : status_);
        });
}

void WindowCore::AskExisting(
    const std::vector<std::string>& existing, int objects,
    std::shared_ptr<std::promise<std::optional<backup::TExisting>>> answer) {
    Question question;
    question.kind = QuestionKind::RestoreExisting;
    question.names = existing;
    question.choices = {ChoiceKind::Cancel, ChoiceKind::Skip, ChoiceKind::Replace};
    question.of = objects;
    question.title = "Restore";
    Ask(std::move(question), [answer](const Choice& choice) {
        answer->set_value(choice.kind == ChoiceKind::Replace
                              ? std::optional(backup::TExisting::Replace)
                          : choice.kind == ChoiceKind::Skip ? std::optional(backup::TExisting::Skip)
                                                            : std::nullopt);
    });
}

// ---- Letting the line go

void WindowCore::LendLine(std::function<void()> lent) {
    if (!session_) return;
    lentHadLine_ = Connected();
    lentPort_ = port_;
    // The line counts as the window's work until it is taken back.
    Begin();
    Connect(session::NoPort{}, speed_, false, [this, lent = std::move(lent)] {
        // Let go: nothing is waited for in the window now.
        SetWait({});
        if (lent) lent();
    });
}

void WindowCore::TakeLineBack() {
    if (!session_) return;
    if (lentHadLine_) Connect(lentPort_, speed_);
    lentHadLine_ = false;
    End();
}

}  // namespace kalix::window
