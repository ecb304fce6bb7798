#pragma once
// One check for both views: the menus a view has built, read back from its real menus (Qt's
// QMenus, a Win32 HMENU and accelerator table), against the core's command table. It returns
// each difference as a line; none when the view offers every command as the core names it.
#include <algorithm>
#include <string>
#include <vector>

#include "window/CommandTable.h"

namespace commandcheck {

struct DrawnItem {
    std::string label;              // "-" for a separator
    std::string shownKey;           // the key the item shows after its label, or ""
    std::vector<std::string> keys;  // every key that runs it, as ShortcutText words it
};

struct DrawnMenu {
    std::string title;
    std::vector<DrawnItem> items;
};

struct DrawnCommands {
    std::vector<DrawnMenu> bar;
    DrawnMenu context;
};

inline void CompareMenu(const kalix::window::MenuRow& core, const DrawnMenu& drawn, bool checkKeys,
                        std::vector<std::string>& differences) {
    using namespace kalix::window;
    const std::string where = core.title.empty() ? "the context menu" : core.title;
    std::vector<DrawnItem> expected;
    for (const std::optional<Command>& item : core.items) {
        if (!item) {
            expected.push_back({"-", "", {}});
            continue;
        }
        const CommandRow& row = RowOf(*item);
        if (row.hidden) continue;
        DrawnItem want{row.label, "", {}};
        if (core.showsShortcuts && !row.shortcuts.empty())
            want.shownKey = ShortcutText(row.shortcuts.front());
        for (const Shortcut& shortcut : row.shortcuts) want.keys.push_back(ShortcutText(shortcut));
        expected.push_back(want);
    }
    if (drawn.title != core.title)
        differences.push_back(where + ": the view's title is \"" + drawn.title + "\"");
    const std::size_t count = std::max(expected.size(), drawn.items.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string place = where + " item " + std::to_string(i + 1) + ": ";
        if (i >= drawn.items.size()) {
            differences.push_back(place + "\"" + expected[i].label + "\" is missing");
            continue;
        }
        if (i >= expected.size()) {
            differences.push_back(place + "\"" + drawn.items[i].label + "\" is not the core's");
            continue;
        }
        const DrawnItem& want = expected[i];
        const DrawnItem& got = drawn.items[i];
        if (got.label != want.label) {
            differences.push_back(place + "\"" + got.label + "\" where the core has \"" +
                                  want.label + "\"");
            continue;
        }
        if (got.shownKey != want.shownKey)
            differences.push_back(place + got.label + " shows the key \"" + got.shownKey +
                                  "\", the core \"" + want.shownKey + "\"");
        if (!checkKeys) continue;
        for (const std::string& key : want.keys)
            if (std::find(got.keys.begin(), got.keys.end(), key) == got.keys.end())
                differences.push_back(place + got.label + " does not run on " + key);
        for (const std::string& key : got.keys)
            if (std::find(want.keys.begin(), want.keys.end(), key) == want.keys.end())
                differences.push_back(place + got.label + " runs on " + key +
                                      ", which the core does not give it");
    }
}

inline std::vector<std::string> DifferencesFromCore(const DrawnCommands& drawn) {
    using namespace kalix::window;
    std::vector<std::string> differences;
    const std::vector<MenuRow>& bar = MenuBar();
    if (drawn.bar.size() != bar.size())
        differences.push_back("the menu bar has " + std::to_string(drawn.bar.size()) +
                              " menus, the core " + std::to_string(bar.size()));
    for (std::size_t i = 0; i < std::min(bar.size(), drawn.bar.size()); ++i)
        CompareMenu(bar[i], drawn.bar[i], true, differences);
    CompareMenu(ContextMenu(), drawn.context, false, differences);
    return differences;
}

// The differences as one text, for a failure's message.
inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace commandcheck
