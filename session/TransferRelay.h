#pragma once
// The server's transfer view inside a session: it waits on the session's worker, serving the
// transfer thread's reports, hands each report to the front end and ends the transfer with a
// cancel as soon as the operation is asked to stop.
#include <functional>
#include <string>

#include "link/WaitingTransferView.h"
#include "session/Session.h"

namespace kalix::session {

class TransferRelay : public TWaitingTransferView {
  public:
    using Post = std::function<void(std::function<void()>)>;
    TransferRelay(Post post, const Observer& observer)
        : post_(std::move(post)), observer_(observer) {}

  protected:
    void Shown(const std::string& caption) override;
    void Reported(const std::string& text, int kind, int position, int total) override;
    void Closed(int modalResult) override;

  private:
    Post post_;
    const Observer& observer_;
    std::string caption_;
};

}  // namespace kalix::session
