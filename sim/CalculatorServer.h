#pragma once
// The XModem server loop of the virtual calculator: command letters, frames and block
// transfers, on its own thread.
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "link/Wire.h"
#include "sim/SharedState.h"
#include "sim/Terminal.h"

namespace sim {

// The start signals a receiver may send, one per block check.
inline bool IsStartSignal(char c) {
    return c == kalix::kStartSum || c == kalix::kStartCrc || c == kalix::kStartNibbleCrc;
}

class VirtualCalculator::Server {
  public:
    Server(std::shared_ptr<State> state, int bitRate);
    ~Server();  // stops the thread

    const std::string& Path() const { return line_.Path(); }
    std::uint64_t BytesReceived() const { return line_.BytesReceived(); }

  private:
    // Thrown when the PC starts a new command in the middle of an exchange it gave up.
    struct NewCommand {
        std::uint8_t letter;
    };

    void Run();
    // True when the exchange ran to its end: the PC has nothing more to send for it.
    bool Serve(std::uint8_t letter);

    // Frames.
    std::optional<std::string> ReadFrame();
    bool SendFrame(const std::string& data);

    // Block transfers.
    bool SendObject(const std::string& name);  // both: true when the transfer completed
    bool ReceiveObject(const std::string& name);

    // The next byte before the deadline; a command letter after a quiet spell ends the exchange.
    std::optional<std::uint8_t> Await(Clock::time_point deadline);
    void SendNoiseIfDue();
    std::optional<std::uint8_t> AwaitAnswer(Clock::time_point deadline);  // ACK, NAK or CAN

    // The text, or with EscapeTexts pending, the text among terminal controls.
    std::string Hostile(const std::string& text);

    // Hostile lines.
    void Babble(const std::string& burst, Ms pause);
    void Chatter();
    void DropLineIfDue();

    std::shared_ptr<State> state_;
    Terminal line_;
    std::thread thread_;
};

}  // namespace sim
