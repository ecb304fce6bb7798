/*
 * Builds a data object for the selected files whose contents are fetched later. Names and sizes
 * are worked out at once, while a callback keeps the folder and the calculator's names and reads
 * one object when asked for its index. The session is looked up anew at each read, as it may have
 * closed since.
 */
#include "winui/SelectionDataObject.h"

#include <utility>

#include "backup/FileNames.h"
#include "session/FetchedSize.h"
#include "winui/ObjectReader.h"
#include "winui/WideText.h"

namespace winui {

namespace session = kalix::session;

IDataObject* NewSelectionDataObject(const kalix::window::WindowCore& core, SessionSource source,
                                    ReadFailed failed) {
    if (!core.Shown()) return nullptr;
    // A copy of what was selected: the selection may change before the paste.
    const session::Folder folder = *core.Shown();
    std::vector<std::string> calcNames;
    std::vector<OutgoingObject> objects;
    for (const session::Entry& entry : core.SelectedEntries()) {
        // Skipping a folder skips it in both lists, so calcNames[i] and objects[i] keep naming the
        // same entry.
        if (entry.IsDirectory()) continue;
        calcNames.push_back(entry.calcName);
        objects.push_back({Wide(kalix::backup::FileNameOf(entry.calcName)),
                           static_cast<std::uint64_t>(session::FetchedFileSize(entry))});
    }
    if (objects.empty()) return nullptr;
    return NewObjectDataObject(
        std::move(objects),
        [folder, calcNames = std::move(calcNames), source = std::move(source),
         failed = std::move(failed)](std::size_t index) -> std::optional<std::string> {
            session::Session* session = source();
            if (!session) return std::nullopt;
            std::optional<session::Error> failure;
            std::optional<std::string> bytes =
                ReadObjectWaiting(*session, folder, calcNames[index], failure);
            // A cancel is the user's own doing and is not reported; `failed` may also be empty.
            if (failure && failure->Kind() != session::ErrorKind::Cancelled && failed)
                failed(*failure);
            return bytes;
        });
}

}  // namespace winui
