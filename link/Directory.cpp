// The calculator's directory tree: TCalcObject, listings and the directory operations.
#include "link/Blocks.h"
#include "platform/Clock.h"
#include "link/Commands.h"
#include "link/Server.h"
#include "support/Utils.h"

namespace kalix {

namespace {

constexpr int kRecordOverhead = 8;  // length byte, type code, nibble count, two spare bytes

}  // namespace

TCalcObject::TCalcObject(TXModemServer* server, std::string name, std::int32_t size,
                         std::int32_t kind, TCalcObject* parent)
    : Parent(parent), Name(std::move(name)), Size(size), Kind(kind), Server(server) {}

TCalcObject::~TCalcObject() { ClearChildren(); }

const TItemList& TCalcObject::GetChildren() {
    if (!Listed) {
        TItemList listed = Server->ListDirectory(GetPath());
        for (TCalcObject* child : listed) child->Parent = this;
        Children = std::move(listed);
        Listed = true;
    }
    return Children;
}

void TCalcObject::ClearChildren() {
    for (TCalcObject* child : Children) delete child;
    Children.clear();
    Listed = false;
}

std::string TCalcObject::GetPath() const {
    return Parent ? Parent->GetPath() + "\\" + Name : Name;
}

std::int32_t KindOfTypeCode(unsigned typeCode) {
    switch (typeCode) {
        case 0x2A96: return 0;
        case 0x2D9D:
        case 0x2DCC: return 3;
        default: return 1;
    }
}

TItemList ParseListing(const ByteString& data, TXModemServer* server) {
    TItemList result;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    for (std::size_t pos = 0; pos < data.size();) {
        const std::size_t n = byte(pos);
        if (data.size() - pos < n + kRecordOverhead) break;  // a record cut short is ignored
        const std::size_t at = pos + 1 + n;
        const unsigned typeCode = byte(at) | byte(at + 1) << 8;
        const std::uint32_t nibbles = byte(at + 2) | byte(at + 3) << 8 | byte(at + 4) << 16;
        result.push_back(new TCalcObject(server, data.substr(pos + 1, n),
                                         static_cast<std::int32_t>((nibbles + 1) / 2),
                                         KindOfTypeCode(typeCode)));
        pos += n + kRecordOverhead;
    }
    return result;
}

void TXModemServer::ChangeDir(const std::string& path) {
    Operation op(*this);
    CheckConnected();
    std::string dir = path + "\\";
    while (dir.find("\\\\") != std::string::npos) dir = ReplaceAll(dir, "\\\\", "\\");
    ReportStatus("Change current dir to " + dir);
    const std::string text = ChangeDirText(dir);
    PurgeInput(PortHandle);
    SendCommand(cmdExecute);
    SendFramed(text);
}

TItemList TXModemServer::ListDirectory(const std::string& path) {
    Operation op(*this);
    CheckConnected();
    ChangeDir(path);
    ReportStatus("Get list of files from device");
    SendCommand(cmdList);
    platform::Sleep(800);
    return ParseListing(ReadReply(2000), this);
}

std::string TXModemServer::GetFreeMemory() {
    Operation op(*this);
    CheckConnected();
    SendCommand(cmdMemory);
    platform::Sleep(100);
    return ReadReply(2000);
}

}  // namespace kalix
