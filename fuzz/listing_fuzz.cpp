// The listing parser over any bytes: a listing it takes is whole records that lay out to
// exactly the bytes it was given, and objects are made only from such a listing, and only when
// it names no object twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "link/CalcObject.h"
#include "link/Line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    const auto records = kalix::ParseListingRecords(data);
    std::size_t laidOut = 0;
    bool nameTwice = false;
    if (records) {
        std::set<std::string_view> names;
        for (const kalix::TListingRecord& r : *records) {
            if (r.name.size() > 255 || r.typeCode > 0xFFFF || r.nibbles > 0xFFFFFF) std::abort();
            if (data.substr(laidOut + 1, r.name.size()) != r.name) std::abort();
            laidOut += r.name.size() + 8;
            nameTwice = nameTwice || !names.insert(r.name).second;
        }
        if (laidOut != size) std::abort();
    }
    try {
        kalix::TItemList objects = kalix::ParseListing(kalix::ByteString(data), nullptr);
        if (!records || nameTwice || objects.size() != records->size()) std::abort();
        for (kalix::TCalcObject* o : objects) {
            if (o->Size < 0) std::abort();
            delete o;
        }
    } catch (const kalix::Exception&) {
        if (records && !nameTwice) std::abort();
    }
    return 0;
}
