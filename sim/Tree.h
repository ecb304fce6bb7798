#pragma once
// The calculator's memory: a tree of directories below HOME, the current directory, and what
// the command texts of the PC do to them. Not thread-safe; the owner locks.
#include <optional>
#include <string>
#include <vector>

#include "sim/VirtualCalculator.h"

namespace sim {

class Tree {
  public:
    explicit Tree(Entry home);

    // Directory names below HOME; nullptr when a name is missing or not a directory.
    const Entry* Directory(const std::vector<std::string>& path) const;
    Entry* Directory(const std::vector<std::string>& path);
    const Entry* Find(const std::vector<std::string>& dir, const std::string& name) const;

    const std::vector<std::string>& Current() const { return current_; }
    const Entry& CurrentDirectory() const { return *Directory(current_); }

    // Adds the entry in front (the newest first, as the calculator's variable menu shows
    // them), or replaces an entry of that name in place. False when the directory is missing,
    // or when an object would replace a directory.
    bool Store(const std::vector<std::string>& dir, Entry entry);

    // Carries out a command text of the PC in the current directory, step by step; the
    // calculator's error message when a step failed.
    std::optional<std::string> Execute(const std::string& text);

    // The steps of a command text, in the current directory.
    void Home() { current_.clear(); }
    bool Enter(const std::string& name);   // false when no directory of that name is here
    bool Remove(const std::string& name);  // an object, or a directory with all it holds

    std::string ListingRecords() const;  // of the current directory
    long FreeMemory() const;

    static std::vector<std::string> SplitPath(const std::string& path, char separator);

  private:
    Entry home_;
    std::vector<std::string> current_;
};

// Listed size in nibbles of an object of n bytes (see VirtualCalculator.h).
unsigned ListedNibbles(std::size_t n);

}  // namespace sim
