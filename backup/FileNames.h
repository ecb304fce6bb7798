#pragma once
// Calculator names as PC file names, both ways. A calculator name is up to 255 bytes of
// Latin-1 and may hold what no PC file name can: "/" or "\", control characters, the
// characters Windows refuses, a trailing dot or space, "." and "..", a device name such as
// CON. Such bytes become "%XX" (and "%" itself "%25"); the name is readable otherwise.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ConfinedFolder.h"

namespace kalix::backup {

// The longest file name made, in bytes of UTF-8: what Linux, Windows and macOS all take.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The PC file name (UTF-8) of a calculator name. A name whose mapped form is longer than
// kMaxFileNameBytes is cut and given a hash of the whole name: distinct names stay distinct,
// and the manifest keeps the original.
std::string FileNameOf(std::string_view calcName);

// The calculator name (Latin-1) a PC file name stands for: FileNameOf's inverse, also the
// plain name of a file FileNameOf did not make. Nothing for a cut long name, or a name that
// has characters outside Latin-1.
std::optional<std::string> CalcNameOf(std::string_view fileName);

// Whether `fileName` is a name the map gives calcName in some folder: FileNameOf's, a form
// that keeps it apart from another name there, or a cut one.
bool StandsFor(std::string_view fileName, std::string_view calcName);

// The PC names given in one PC folder, each apart from every other there as the folder's file
// system tells names apart (a folder that folds case takes "ABC" and "abc" for one), and from
// the names the folder keeps for itself. The first calculator name of a kind gets FileNameOf's
// name; the next one of a name already taken gets that name with its first letter, or all its
// letters, written as escapes ("Abc" beside "ABC" becomes "%41bc"), which CalcNameOf reads back
// as the calculator's own name, so that a copy without a manifest comes back whole too.
class TPcNames {
  public:
    explicit TPcNames(platform::NameRules rules, std::vector<std::string> reserved = {});
    // Takes `fileName`, given to calcName by an earlier run, when it still stands for it and is
    // free: so an object keeps its file from run to run.
    bool Keep(std::string_view calcName, const std::string& fileName);
    // A name for calcName apart from every name taken; nothing when none is (no form of it is
    // free).
    std::optional<std::string> Give(std::string_view calcName);
    // Whether a name given here is the same file as `fileName` on this folder's file system.
    bool Taken(const std::string& fileName) const;
    // Takes `fileName` as it is, for a name chosen elsewhere; false when it is the same file as
    // one taken already.
    bool Claim(const std::string& fileName);

  private:
    std::string Key(std::string_view fileName) const;
    platform::NameRules rules_;
    std::set<std::string> reserved_;  // keys
    std::set<std::string> taken_;     // keys
};

// The calculator names of the PC files of one folder, each once: two files that stand for one
// calculator name ("caf\xC3\xA9" and "caf%E9") cannot both be sent.
class TCalcNames {
  public:
    // The calculator name `fileName` stands for; the reason in words when it stands for none,
    // or when another file of the folder stands for it already (both files named).
    struct Taken {
        std::optional<std::string> calcName;
        std::string why;
    };
    Taken Take(const std::string& fileName);

  private:
    std::map<std::string, std::string> files_;  // calculator name -> the file that took it
};

}  // namespace kalix::backup
