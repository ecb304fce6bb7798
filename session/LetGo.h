#pragma once
// Lines that ended sessions are still letting go. A session that ends hands its line to its
// worker, which finishes what the last operation owes the calculator (a put's clean-up text and
// pauses) and closes the line after; the front end does not wait for that. The port stays locked
// meanwhile: a new session on it waits here first, and the program waits for all before it exits.
#include <functional>
#include <string>

namespace kalix::session {

// The worker `owner` ended holding `port` ("" for no line); it is let go at LetGoDone.
void LetGoStarted(const void* owner, const std::string& port);
void LetGoDone(const void* owner);

// Waits, on a session's worker, until no ended session holds `port` (any port for ""), telling
// `waiting` once which port it waits for. A stop of the thread's operation ends the wait with
// platform::OperationCancelled.
void AwaitLetGo(const std::string& port, const std::function<void(const std::string&)>& waiting);

// Whether an ended session still holds its line.
bool LetGoPending();

// Waits until every ended session has let go of its line; the programs call it before they
// exit, and it runs at exit in any case.
void AwaitAllLetGo();

}  // namespace kalix::session
