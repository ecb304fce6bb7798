#pragma once
// The class set's window, not modal, a view of the window core's ClassSet: a row per port (the
// calculator's name, what it does, how far it is, its result); Cancel All, and Close, which
// cancels what still runs before it closes; the question about names in use, once for the set.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/Seats.h"
#include "session/Session.h"
#include "window/ClassSet.h"
#include "winui/UiThreadQueue.h"

namespace winui {

using ClassSetJob = kalix::window::ClassSetJob;

class ClassSetWindow : private kalix::window::ClassSetListener {
  public:
    using State = kalix::window::SeatState;

    // Starts at once on these seats. `closed` runs once the window has closed and every line
    // is let go; the owner destroys the window later, not inside that call.
    ClassSetWindow(HINSTANCE instance, HWND owner, ClassSetJob job,
                   std::vector<kalix::session::Seat> seats, kalix::session::LineSpeed speed,
                   std::function<void()> closed);
    ~ClassSetWindow() override;
    ClassSetWindow(const ClassSetWindow&) = delete;
    ClassSetWindow& operator=(const ClassSetWindow&) = delete;

    HWND Window() const { return dialog_; }
    bool IsDialogMessage(MSG& message) const;
    // Every calculator has ended (or none answered).
    bool Finished() const;
    State StateOf(std::size_t row) const;
    void CancelAll();

  private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM w, LPARAM l);
    // kalix::window::ClassSetListener
    void RowChanged(std::size_t row) override;
    void SummaryChanged() override;
    void QuestionChanged() override;
    void AskPendingQuestion();
    void Close();

    HINSTANCE instance_;
    HWND dialog_ = nullptr;
    HWND list_ = nullptr;
    std::function<void()> closed_;
    std::unique_ptr<UiThreadQueue> queue_;
    std::unique_ptr<kalix::window::ClassSet> set_;
    std::uint64_t questionShown_ = 0;
    bool closeWhenDone_ = false;
};

}  // namespace winui
