#pragma once
// The name rules the window applies before anything is sent: which calculator name a PC file
// goes under, which names a rename or a new folder may take. Names in UTF-8 unless said.
#include <optional>
#include <string>
#include <vector>

#include "session/Entry.h"

namespace kalix::window {

// The calculator name (Latin-1) of a name typed or a PC file's name; nothing when it holds a
// character the calculator does not have.
std::optional<std::string> CalcNameOf(const std::string& utf8);
// Why the calculator cannot store under a calculator name (Latin-1); nothing when it can.
std::optional<std::string> WhyNotStorable(const std::string& calcName);
// Why the calculator cannot store under a PC file's own name; nothing when it can.
std::optional<std::string> WhyNotItsOwnName(const std::string& fileName);
// Why a name typed in answer to NameRefused will not do (UTF-8), nothing when it will: one the
// calculator cannot store under, or one of `taken` (Latin-1).
std::optional<std::string> WhyNotTheName(const std::string& typed,
                                         const std::vector<std::string>& taken);
// A name near a PC file's name that the calculator can store under.
std::string SuggestedName(const std::string& fileName);
// "Tiny1", "Tiny2"...: the first that the calculator can store under and is not taken (all
// Latin-1).
std::string NextFreeName(const std::string& name, const std::vector<std::string>& taken);
// The first of "NEWDIR", "NEWDIR1"... that the listing does not hold.
std::string NewFolderName(const session::Listing& listing);
// Why OLD cannot become NEW in a folder that lists `listing`; nothing when it can. A rename
// purges the object before it stores it under the new name, so a name the calculator cannot
// store under loses the object, and another object's name loses that one.
std::optional<std::string> WhyNotRenamed(const std::string& oldName, const std::string& newName,
                                         const session::Listing& listing);

}  // namespace kalix::window
