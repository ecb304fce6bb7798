// The calculator's directory tree: TCalcObject, listings and the directory operations.
#include <set>

#include "link/Blocks.h"
#include "link/Commands.h"
#include "link/Server.h"
#include "link/Timing.h"
#include "platform/Clock.h"
#include "support/Latin1.h"
#include "support/Utils.h"

namespace kalix {

namespace {

constexpr int kRecordOverhead = 8;  // length byte, type code, nibble count, two spare bytes

}  // namespace

// The parent is only pointed to, not owned; ownership runs downwards, from an item to its
// children.
TCalcObject::TCalcObject(TXModemServer* server, std::string name, std::int32_t size,
                         std::int32_t kind, TCalcObject* parent)
    : Parent(parent), Name(std::move(name)), Size(size), Kind(kind), Server(server) {}

TCalcObject::~TCalcObject() {
    ClearChildren();
}

// The first call asks the calculator and later ones return the cached list, even an empty one,
// since Listed decides and not the list's size. If ListDirectory raises, Listed stays false and
// the next call asks again.
const TItemList& TCalcObject::GetChildren() {
    if (!Listed) {
        TItemList listed = Server->ListDirectory(GetPath());
        // ParseListing passes no parent, and GetPath needs this link to build a child's full path.
        for (TCalcObject* child : listed) child->Parent = this;
        Children = std::move(listed);
        Listed = true;
    }
    return Children;
}

// Each child's destructor clears its own children, so the whole subtree goes and pointers taken
// from GetChildren dangle.
void TCalcObject::ClearChildren() {
    for (TCalcObject* child : Children) delete child;
    Children.clear();
    Listed = false;
}

std::string TCalcObject::GetPath() const {
    // The topmost item gives its name alone: A under HOME yields HOME\A.
    return Parent ? Parent->GetPath() + "\\" + Name : Name;
}

// ListedSizeOf relies on 0 standing for directories alone.
std::int32_t KindOfTypeCode(unsigned typeCode) {
    switch (KindOfType(typeCode)) {
        case TypeKind::Directory:
            return 0;
        case TypeKind::Program:
        case TypeKind::Code:
            return 3;
        default:
            return 1;
    }
}

std::optional<std::vector<TListingRecord>> ParseListingRecords(std::string_view data) {
    std::vector<TListingRecord> records;
    // Without the unsigned cast a byte from 0x80 up could turn negative and spoil the lengths and
    // shifts.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    for (std::size_t pos = 0; pos < data.size();) {
        const std::size_t n = byte(pos);
        // A 3-character name needs 3 + 8 = 11 bytes from pos on. The check comes before the fixed
        // fields are read and keeps those reads inside the data.
        if (data.size() - pos < n + kRecordOverhead) return std::nullopt;
        const std::size_t at = pos + 1 + n;
        // Numbers come low byte first: nibble count bytes 0A 01 00 give 10 + 256 = 266.
        records.push_back(
            {std::string(data.substr(pos + 1, n)),
             static_cast<unsigned>(byte(at) | byte(at + 1) << 8),
             static_cast<std::uint32_t>(byte(at + 2) | byte(at + 3) << 8 | byte(at + 4) << 16)});
        pos += n + kRecordOverhead;
    }
    return records;
}

std::vector<TListingRecord> CheckedListingRecords(std::string_view data) {
    std::optional<std::vector<TListingRecord>> records = ParseListingRecords(data);
    if (!records)
        RaiseError("The listing the calculator sent does not hold whole records; list again");
    // The views point into the names held by records, which must not change while the set is in
    // use.
    std::set<std::string_view> names;
    for (const TListingRecord& r : *records)
        if (!names.insert(r.name).second)
            RaiseError("The listing the calculator sent names " + Latin1ToUtf8(r.name) +
                       " twice; list again");
    return std::move(*records);
}

std::int32_t ListedBytes(const TListingRecord& record) {
    // An odd nibble takes up a whole byte: 5 nibbles give 3 bytes.
    return static_cast<std::int32_t>((record.nibbles + 1) / 2);
}

TItemList ParseListing(const ByteString& data, TXModemServer* server) {
    // All or nothing: a listing that is not whole records would show a wrong directory.
    const std::vector<TListingRecord> records = CheckedListingRecords(data);
    // The records were checked before the first new, so a bad listing raises with no item
    // allocated. The items belong to the caller.
    TItemList result;
    result.reserve(records.size());
    for (const TListingRecord& r : records) {
        result.push_back(
            new TCalcObject(server, r.name, ListedBytes(r), KindOfTypeCode(r.typeCode)));
        result.back()->TypeCode = r.typeCode;
    }
    return result;
}

void TXModemServer::ChangeDir(const std::string& path) {
    Exchange exchange(*this);
    // A directory name from a listing goes into a command text just as an object name does.
    CheckNameForCommandText(path);
    CheckConnected();
    std::string dir = path + "\\";
    while (dir.find("\\\\") != std::string::npos) dir = ReplaceAll(dir, "\\\\", "\\");
    ReportStatus("Change current dir to " + Latin1ToUtf8(dir));
    const std::string text = ChangeDirText(dir);
    PurgeInput(PortHandle);
    SendCommand(cmdExecute);
    SendFramed(text);
}

// The calculator stays in this directory afterwards, since the list command is sent without a path
// and covers the current one.
TItemList TXModemServer::ListDirectory(const std::string& path) {
    Exchange exchange(*this);
    CheckConnected();
    ChangeDir(path);
    return ParseListing(ListCurrentDirectory(), this);
}

ByteString TXModemServer::ListCurrentDirectory() {
    Exchange exchange(*this);
    CheckConnected();
    ReportStatus("Get list of files from device");
    SendCommand(cmdList);
    platform::Sleep(timing::kListPause);
    return ReadReply(timing::kListTimeout);
}

std::optional<std::int32_t> TXModemServer::ListedSizeOf(const std::string& name) {
    Exchange exchange(*this);
    // Names are compared whole, so a name with a path in front finds nothing; directories are
    // passed over.
    for (const TListingRecord& r : CheckedListingRecords(ListCurrentDirectory()))
        if (r.name == name && KindOfTypeCode(r.typeCode) != 0) return ListedBytes(r);
    return std::nullopt;
}

std::string TXModemServer::GetFreeMemory() {
    Exchange exchange(*this);
    CheckConnected();
    SendCommand(cmdMemory);
    platform::Sleep(timing::kMemoryPause);
    return ReadReply(timing::kMemoryTimeout, kMaxTextReply);
}

}  // namespace kalix
