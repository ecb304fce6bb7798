#pragma once
// The tool has no event loop: it starts one operation of its session at a time and serves the
// session's calls on its own thread until that operation has ended.
#include <optional>
#include <utility>

#include "cli/CliContext.h"
#include "cli/InterruptCatcher.h"
#include "cli/TerminalProgressView.h"
#include "session/Result.h"

// Runs the operation that `start` begins (start takes the operation's callback and returns its
// handle) to its end: returns its value or raises its session::Error. Ctrl+C (or SIGTERM,
// SIGHUP) cancels it; an operation ended so raises the error of kind Cancelled with the text of
// the signal ("Interrupted"), whatever the cancel made it fail with.
template <class T, class Start>
T Await(CliContext& ctx, Start start) {
    namespace session = kalix::session;
    std::optional<session::Result<T>> result;
    session::OperationHandle handle =
        start([&result](session::Result<T> ended) { result.emplace(std::move(ended)); });
    ctx.queue.RunUntil([&] { return result.has_value(); },
                       [&] {
                           if (InterruptCatcher::Interrupted() && !handle.Cancelled())
                               handle.Cancel();
                       });
    ctx.progress.OperationEnded(result->Ok());
    if (result->Ok()) return std::move(result->Value());
    if (handle.Cancelled())
        throw session::Error(session::ErrorKind::Cancelled, InterruptCatcher::Text(), false);
    throw result->Failure();
}
