#pragma once
// One job on every calculator of a class set at once: each port chosen gets a session of its
// own, so the lines work side by side, and a row that says what it does and how it ended. A
// port where no calculator answers keeps its row and counts as failed: a teacher must not read
// "all done" when a seat was never reached. Names in use on the calculators are asked about
// once for the whole set. Plain C++ as the window core is: both windows draw it.
//
// Every call, and every call to the listener, runs on the view's thread (the sessions' results
// come through the view's Deliver); nothing blocks.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/Seats.h"
#include "session/Session.h"
#include "window/Question.h"

namespace kalix::window {

// What to do on every calculator.
struct ClassSetJob {
    enum class Kind { SendFiles, BackUp };
    Kind kind = Kind::SendFiles;
    std::vector<std::string> files;  // SendFiles: PC files (local paths) for the top folder
    std::string destination;         // BackUp: each calculator into DESTINATION/FOLDER
};

enum class SeatState { Looking, Working, Done, Failed, Cancelled, Absent };

// One row: a port and what its calculator does.
struct SeatRow {
    session::Seat seat;
    SeatState state = SeatState::Looking;
    std::string doing;           // what the state column says
    std::optional<int> percent;  // the job's progress; none before it moves
    std::string result;          // how it ended, or why no calculator answered
    bool cancelling = false;
};

class ClassSetListener {
  public:
    virtual ~ClassSetListener() = default;
    virtual void RowChanged(std::size_t row) = 0;
    // The summary changed; Finished() may hold now.
    virtual void SummaryChanged() = 0;
    // A question is up (PendingQuestion), or answered.
    virtual void QuestionChanged() = 0;
};

class ClassSet {
  public:
    // Starts at once on these seats, each probed as "Auto" probes a port.
    ClassSet(ClassSetJob job, std::vector<session::Seat> seats, session::LineSpeed speed,
             session::Deliver deliver, ClassSetListener& listener);
    // Ends every session: their operations are cancelled, nothing more reaches the listener.
    ~ClassSet();
    ClassSet(const ClassSet&) = delete;
    ClassSet& operator=(const ClassSet&) = delete;

    // "Send Files to All Calculators", "Back Up All Calculators".
    std::string Title() const;
    std::size_t Rows() const { return rows_.size(); }
    const SeatRow& Row(std::size_t row) const { return rows_.at(row); }
    // "5 ports: 2 done, 3 failed, 0 cancelled. Failed: COM6, …" and while it runs how far.
    std::string Summary() const;
    // Every row has ended.
    bool Finished() const;
    // How many rows count as failed: a port without a calculator is one.
    int FailedCount() const;

    void Cancel(std::size_t row);
    void CancelAll();
    // Lets every line go now (the window closes): a port still held would be busy to the main
    // window, which opens its own line again next.
    void LetGo();

    // NamesInUse: the files that some calculators hold already; one answer for the whole set.
    const std::optional<Question>& PendingQuestion() const { return question_; }
    void Answer(const Choice& choice);

  private:
    struct Seat;
    void Probe(std::size_t row);
    void Begin(std::size_t row);
    void PlanSend(std::size_t row, const session::Listing& top);
    void Send(std::size_t row);
    void End(std::size_t row, SeatState state, std::string result);
    void Show(std::size_t row, std::string doing);
    void Progress(std::size_t row, std::int64_t done, std::int64_t total);
    void MaybeAsk();
    void AskInUse();

    ClassSetJob job_;
    session::LineSpeed speed_;
    session::Deliver deliver_;
    ClassSetListener& listener_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<SeatRow> rows_;
    std::vector<std::unique_ptr<Seat>> seats_;
    std::int64_t filesBytes_ = 0;
    // The answer for names in use, once given: Replace or Skip on every calculator.
    std::optional<ChoiceKind> inUseAnswer_;
    std::optional<Question> question_;
    std::uint64_t questions_ = 0;
};

}  // namespace kalix::window
