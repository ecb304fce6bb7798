// Opening and closing lines, the automatic port search, the speed and the status callback.
#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "link/Commands.h"
#include "link/Server.h"
#include "link/Timing.h"
#include "platform/Cancel.h"

namespace kalix {

namespace {

std::string Lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Port names are paths on this system and keep their case; only the two words are
// recognised in any case.
bool IsWord(const std::string& name, const char* word) {
    return Lowered(name) == word;
}

}  // namespace

TXModemServer::TXModemServer() = default;

TXModemServer::~TXModemServer() = default;

void TXModemServer::DropLostLine() {
    if (!PortHandle.Lost()) return;
    ClosePort(PortHandle);
    LineName.clear();
    try {
        ReportStatus(kLineLostStatus);
    } catch (...) {
        // runs while an error may be on its way out; the status is a courtesy
    }
}

void TXModemServer::ReportStatus(const std::string& text) {
    if (OnStatus) OnStatus(*this, text);
}

void TXModemServer::CheckConnected() const {
    if (!IsConnected())
        RaiseError("No device connected. Check you are in Xmodem server (RShift RightArrow)");
}

void TXModemServer::OpenLine(const std::string& name) {
    Exchange exchange(*this);
    const bool isAuto = IsWord(name, "auto");
    const std::string line = isAuto ? "AUTO" : name;
    // A line that failed and was closed is opened again under the same name.
    if (line == LineName && (PortHandle || !Speed || LineName.empty())) return;

    ClosePort(PortHandle);
    sendsCheck_.reset();
    heardOnLine_ = false;
    LineName = line;
    if (IsWord(name, "disconnect")) {
        LineName.clear();
        return;
    }
    if (isAuto) {
        AutoDetect();
        return;
    }
    if (LineName.empty() || !Speed) return;
    OpenGuarded(name);
}

void TXModemServer::OpenGuarded(const std::string& name) {
    // Every way out but success leaves no line; the text says what went wrong.
    auto fail = [&](const std::string& text, PortOpenFailed::Cause cause) {
        ClosePort(PortHandle);
        LineName.clear();
        throw PortOpenFailed(text, cause);
    };
    ReportStatus("Opening Comm " + LineName);
    try {
        PortHandle = OpenPort(LineName, BitsPerSecond(*Speed));
    } catch (const PortOpenFailed&) {
        ClosePort(PortHandle);
        LineName.clear();
        throw;
    }
    try {
        SendCommand(cmdVersion);
        Version = ReadReply(timing::kVersionTimeout, kMaxTextReply);
    } catch (const platform::OperationCancelled&) {
        ClosePort(PortHandle);
        LineName.clear();
        throw;
    } catch (const std::exception&) {
        fail("No answer from a calculator on " + name +
                 ": is its XModem server running? (RShift RightArrow)",
             PortOpenFailed::Cause::NoAnswer);
    }
    NoVersion = Version.empty();
    heardOnLine_ = true;
    ReportStatus("Device connected on " + LineName);
}

void TXModemServer::AutoDetect() {
    Exchange exchange(*this);
    for (const std::string& port : PortsToProbe(PortLister())) {
        try {
            OpenLine(port);
            return;
        } catch (const platform::OperationCancelled&) {
            throw;
        } catch (const std::exception&) {
            // the next port may answer
        }
    }
    LineName.clear();
    ReportStatus("No device detected. Check: The cable connection. If the device is turned ON");
}

void TXModemServer::SetBaudRate(LineSpeed speed) {
    Exchange exchange(*this);
    if (speed == Speed) return;
    const std::string line = LineName;
    OpenLine("");
    Speed = speed;
    OpenLine(line);
}

}  // namespace kalix
