#pragma once
// Calculator objects offered to the shell as files that do not exist yet: a data object with
// their names and sizes (CFSTR_FILEDESCRIPTORW) and each one's bytes (CFSTR_FILECONTENTS),
// read only when a drop or a paste asks for them. A drag that is cancelled reads nothing and
// leaves nothing behind. The same object goes on the clipboard for Copy.
#include <windows.h>

#include <objidl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace winui {

struct OutgoingObject {
    std::wstring fileName;   // its PC file name
    std::uint64_t size = 0;  // of the file it makes
};

// The bytes of object `index`, read while the caller waits; nothing when they could not be.
using ObjectReader = std::function<std::optional<std::string>(std::size_t index)>;

// A new data object, with the one reference the caller holds. Each object is read at most
// once: a read that failed is not tried again (the shell may ask again, the user heard once).
IDataObject* NewObjectDataObject(std::vector<OutgoingObject> objects, ObjectReader read);

}  // namespace winui
