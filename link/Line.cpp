#include "link/Line.h"

#include <algorithm>
#include <memory>

#include "platform/Clock.h"
#include "platform/SerialPortList.h"

namespace kalix {

void RaiseConnectionError() { throw Exception(ConnectionError); }

void RaiseError(const std::string& text) { throw Exception("Error (" + text + ")"); }

TPortHandle OpenPort(const std::string& name, int speed) {
    try {
        return platform::SerialPort::Open(name, speed).release();
    } catch (const platform::SerialError&) {
        RaiseConnectionError();
    }
}

void ClosePort(TPortHandle handle) {
    delete handle;  // closing never raises; nullptr is no port
}

void PurgeInput(TPortHandle handle) {
    if (handle) handle->PurgeInput();
}

void SetReadTimeouts(TPortHandle handle, int constant, int perByte) {
    if (!handle) RaiseConnectionError();
    handle->SetReadTimeouts(constant, perByte);
}

int ReadBytes(TPortHandle handle, ByteString& buffer) {
    platform::Sleep(150);
    if (!handle) RaiseConnectionError();
    std::size_t got = 0;
    try {
        got = handle->Read(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size());
    } catch (const platform::SerialError&) {
        RaiseConnectionError();
    }
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), '\0');
    return static_cast<int>(got);
}

void WriteBytes(TPortHandle handle, const ByteString& data) {
    if (!handle) RaiseConnectionError();
    try {
        handle->Write(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    } catch (const platform::SerialError&) {
        RaiseConnectionError();
    }
}

void Resync(TPortHandle handle, int constant, int perByte) {
    SetReadTimeouts(handle, 200, 0);
    const ByteString quiet(10, '\0');
    for (int pass = 0;; ++pass) {
        if (pass == kResyncMaxPasses) RaiseConnectionError();
        ByteString buffer = quiet;
        PurgeInput(handle);
        ReadBytes(handle, buffer);
        if (buffer == quiet) break;
    }
    SetReadTimeouts(handle, constant, perByte);
}

std::string ListCommPorts() {
    std::string result;
    for (const std::string& port : platform::ListSerialPorts()) {
        if (!result.empty()) result += '\n';
        result += port;
    }
    return result;
}

}  // namespace kalix
