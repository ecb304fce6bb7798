// The command table both views build their menus and keys from.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "window/CommandTable.h"

namespace {

using namespace kalix::window;

// The letter after a lone '&', lower-cased; 0 when the label has none.
char Mnemonic(const std::string& label) {
    // Stops one short of the end, so that label[i + 1] exists. An empty label or a lone '&' at the
    // very end therefore gives 0.
    for (std::size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&') continue;
        // A doubled '&' stands for the character itself, so both are stepped over. In "Tom &&
        // &Jerry" the pair is passed and the later '&' gives 'j'.
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        // tolower is undefined for negative values other than EOF, which a plain char can hold for
        // bytes beyond ASCII; hence the cast to unsigned char first.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(label[i + 1])));
    }
    return 0;
}

// Counts rows and menu places by command. Looking up a command that was not counted gives 0, so
// one left out of the menu bar fails the check just as one placed twice does.
TEST(CommandTable, EveryCommandHasOneRowAndOnePlaceInTheMenuBar) {
    std::map<Command, int> rows;
    for (const CommandRow& row : Commands()) ++rows[row.command];
    std::map<Command, int> placed;
    for (const MenuRow& menu : MenuBar())
        for (const std::optional<Command>& item : menu.items)
            if (item) ++placed[*item];
    for (const CommandRow& row : Commands()) {
        EXPECT_EQ(rows[row.command], 1) << row.label;
        EXPECT_EQ(placed[row.command], 1) << row.label << " stands in the menu bar once";
    }
    // The context menu offers the menu bar's commands, so they are enabled together.
    for (const std::optional<Command>& item : ContextMenu().items) {
        // Items without a command have no row to look up.
        if (!item) continue;
        EXPECT_EQ(placed[*item], 1) << RowOf(*item).label;
    }
}

TEST(CommandTable, NoTwoItemsOfAMenuShareAMnemonicAndNoTwoCommandsAKey) {
    // The context menu keeps the old window's labels, whose P&roperties and &Refresh share a
    // letter there: it goes to each in turn.
    for (const MenuRow& menu : MenuBar()) {
        // Starts afresh for each menu, as a letter must be unique only among the items of one
        // menu.
        std::map<char, std::string> taken;
        for (const std::optional<Command>& item : menu.items) {
            if (!item || RowOf(*item).hidden) continue;
            const std::string& label = RowOf(*item).label;
            const char letter = Mnemonic(label);
            if (!letter) continue;
            // emplace leaves an entry already there alone, so on a clash taken[letter] still names
            // the first item that had the letter.
            EXPECT_TRUE(taken.emplace(letter, label).second)
                << menu.title << ": " << label << " and " << taken[letter];
        }
    }
    // One map for the whole table, unlike the letters above. It goes by the shortcut's text, so
    // two shortcuts that read alike clash too, even within one command.
    std::map<std::string, std::string> keys;
    for (const CommandRow& row : Commands())
        for (const Shortcut& shortcut : row.shortcuts) {
            EXPECT_TRUE(keys.emplace(ShortcutText(shortcut), row.label).second)
                << ShortcutText(shortcut) << ": " << row.label << " and "
                << keys[ShortcutText(shortcut)];
        }
}

TEST(CommandTable, KeysAndLabelsAreWordedAsMenusShowThem) {
    // The last flag is Alt and the two before it are Ctrl and Shift. The character counts for
    // Key::Letter; the other keys here pass 0.
    const std::pair<Shortcut, std::string> keys[] = {
        {{Key::Letter, 'N', true, true, false}, "Ctrl+Shift+N"},
        {{Key::Up, 0, false, false, true}, "Alt+Up"},
        {{Key::F5, 0, false, false, false}, "F5"},
        {{Key::Delete, 0, false, false, false}, "Del"},
        {{Key::Backspace, 0, false, false, false}, "Backspace"},
        {{Key::Enter, 0, false, false, true}, "Alt+Enter"},
    };
    for (const auto& [shortcut, text] : keys) EXPECT_EQ(ShortcutText(shortcut), text);
    // A lone '&' is dropped, a doubled one becomes a single '&', and the ellipsis at the end goes.
    // Brackets stay.
    const std::pair<std::string, std::string> labels[] = {
        {"Copy to F&older\u2026", "Copy to Folder"},
        {"(R&e)Connect", "(Re)Connect"},
        {"Tom && &Jerry", "Tom & Jerry"},
        {"Close", "Close"},
    };
    for (const auto& [label, plain] : labels) EXPECT_EQ(PlainLabel(label), plain);
}

}  // namespace
