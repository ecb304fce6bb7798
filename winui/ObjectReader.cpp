/*
 * Fetches an object through an asynchronous session operation into a temporary file, then loads
 * that file into memory. Until the completion callback marks the outcome as ended, a nested
 * message loop keeps the thread's messages flowing. The temporary file is removed on success,
 * failure and quit alike.
 */
#include "winui/ObjectReader.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/TempFolder.h"

namespace winui {

namespace fs = std::filesystem;
namespace session = kalix::session;

std::optional<std::string> ReadObjectWaiting(session::Session& session,
                                             const session::Folder& folder,
                                             const std::string& calcName,
                                             std::optional<session::Error>& failure) {
    // Dispatching messages below can start another call before this one returns. The process id
    // and a rising number keep the file names apart, as in "outgoing-4321-1.tmp" and
    // "outgoing-4321-2.tmp".
    static std::atomic<unsigned> serial{0};
    fs::path file;
    try {
        file = fs::path(platform::GetTempDir()) /
               ("outgoing-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++serial) + ".tmp");
    } catch (const std::exception& e) {
        failure = session::Error(session::ErrorKind::PcFile, e.what());
        return std::nullopt;
    }
    struct Outcome {
        bool ended = false;
        std::optional<session::Error> error;
    };
    // Shared: a quit ends the wait before the session has answered.
    auto outcome = std::make_shared<Outcome>();
    session::OperationHandle handle = session.Get(
        {{folder, calcName, file.string()}}, [outcome](session::Result<session::Nothing> result) {
            outcome->ended = true;
            if (!result) outcome->error = result.Failure();
        });
    while (!outcome->ended) {
        MSG message{};
        // GetMessageW returns 0 for WM_QUIT and -1 on an error; both cancel the operation and
        // leave the wait.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // The quit belongs to the loop outside.
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
            handle.Cancel();
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    std::optional<std::string> bytes;
    // After a quit neither branch applies, so the caller gets no bytes and `failure` is left as it
    // was.
    if (outcome->ended && !outcome->error) {
        std::ifstream in(file, std::ios::binary);
        std::string read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad())
            failure = session::Error(session::ErrorKind::PcFile,
                                     "The fetched object could not be read back");
        else
            bytes = std::move(read);
    } else if (outcome->error) {
        failure = outcome->error;
    }
    // The error code overload does not throw when the file is missing or cannot be deleted, so the
    // result is still returned.
    std::error_code ignored;
    fs::remove(file, ignored);
    return bytes;
}

}  // namespace winui
