#pragma once
// One job on every calculator of a class set at once, in a window that is not modal: each
// chosen port gets a session of its own, so the lines work side by side. A row per port (the
// calculator's name, what it does, how far it is, its result); Cancel All, and Close, which
// cancels what still runs before it closes. A calculator that fails fails alone.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/Seats.h"
#include "session/Session.h"
#include "winui/UiThreadQueue.h"

namespace winui {

// What to do on every calculator.
struct ClassSetJob {
    enum class Kind { SendFiles, BackUp };
    Kind kind = Kind::SendFiles;
    std::vector<std::string> files;  // SendFiles: PC files for the top folder
    std::string destination;         // BackUp: each calculator into DESTINATION/NAME
};

class ClassSetWindow {
  public:
    enum class State { Looking, Working, Done, Failed, Cancelled, Absent };

    // Starts at once on these seats. `closed` runs once the window has closed and every line
    // is let go; the owner destroys the window later, not inside that call.
    ClassSetWindow(HINSTANCE instance, HWND owner, ClassSetJob job,
                   std::vector<kalix::session::Seat> seats, kalix::session::LineSpeed speed,
                   std::function<void()> closed);
    ~ClassSetWindow();
    ClassSetWindow(const ClassSetWindow&) = delete;
    ClassSetWindow& operator=(const ClassSetWindow&) = delete;

    HWND Window() const { return dialog_; }
    bool IsDialogMessage(MSG& message) const;
    // Every calculator has ended (or none answered).
    bool Finished() const;
    State StateOf(std::size_t row) const;
    void CancelAll();

  private:
    struct Seat;
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM w, LPARAM l);
    void Probe(Seat& seat);
    void Begin(Seat& seat);
    void End(Seat& seat, State state, const std::wstring& result);
    void Show(Seat& seat, const std::wstring& state);
    void Progress(Seat& seat, std::int64_t done, std::int64_t total);
    void UpdateSummary();
    void Close();

    HWND dialog_ = nullptr;
    HWND list_ = nullptr;
    ClassSetJob job_;
    kalix::session::LineSpeed speed_;
    std::function<void()> closed_;
    std::unique_ptr<UiThreadQueue> queue_;
    std::vector<std::unique_ptr<Seat>> seats_;
    std::int64_t filesBytes_ = 0;
    bool closeWhenDone_ = false;
};

}  // namespace winui
