#pragma once
// The calculator's directory tree as the PC mirrors it: one TCalcObject per entry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/Line.h"

namespace kalix {

class TXModemServer;
class TCalcObject;

using TItemList = std::vector<TCalcObject*>;

class TCalcObject {
  public:
    TCalcObject(TXModemServer* server, std::string name, std::int32_t size, std::int32_t kind,
                TCalcObject* parent = nullptr);
    virtual ~TCalcObject();
    TCalcObject(const TCalcObject&) = delete;
    TCalcObject& operator=(const TCalcObject&) = delete;

    // Lists this directory on the calculator the first time; afterwards the cached entries.
    const TItemList& GetChildren();
    void ClearChildren();
    std::string GetPath() const;
    bool IsDirectory() const { return Kind == 0; }

    TItemList Children;  // owned
    bool Listed = false;
    TCalcObject* Parent = nullptr;
    std::string Name;
    std::int32_t Size = 0;
    std::int32_t Kind = 0;  // 0 directory, 1 other object, 3 program or code object
    unsigned TypeCode = 0;  // as listed; 0 for the top directory, which is never listed
    TXModemServer* Server = nullptr;
};

// Parses the data of a listing reply into new, parentless objects; a record cut short at the
// end is ignored.
// One record of a listing as it lies in the reply.
struct TListingRecord {
    std::string name;
    unsigned typeCode;
    std::uint32_t nibbles;
};
// The records of a listing reply, or nothing when the data are not whole records.
std::optional<std::vector<TListingRecord>> ParseListingRecords(std::string_view data);
// The records of a listing reply; raises for data that are not whole records, or that name an
// object twice (a working calculator sends neither: such a listing cannot be trusted).
std::vector<TListingRecord> CheckedListingRecords(std::string_view data);
// An object's size in bytes as its record lists it.
std::int32_t ListedBytes(const TListingRecord& record);
// New parentless objects for a listing reply; raises as CheckedListingRecords does.
TItemList ParseListing(const ByteString& data, TXModemServer* server);
// Kind of a listing record's type code.
std::int32_t KindOfTypeCode(unsigned typeCode);

}  // namespace kalix
