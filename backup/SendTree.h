#pragma once
// Putting a tree of PC files into a calculator folder: what a restore and a folder copy to the
// calculator share. Everything that would refuse is checked before the first byte is sent.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backup/Backup.h"
#include "backup/CalcTree.h"
#include "platform/Files.h"

namespace kalix::backup {

struct TSendPlan {
    std::vector<TCalcPath> folders;  // below the target, to be there afterwards
    struct Object {
        TCalcPath path;      // below the target, the object's name last
        std::string pcFile;  // what goes, as the texts name it
        std::int64_t bytes = 0;
        // Reads the bytes that go, through the folder they were checked in; none: pcFile is
        // read as it is then.
        std::function<platform::FileSnapshot()> read = nullptr;
    };
    std::vector<Object> objects;
};

// What happens to objects that exist: `existing`, or what `ask` answers when it is set.
struct TSendRules {
    TExisting existing = TExisting::Refuse;
    TAskExisting ask = nullptr;
};

// Raises unless every name of `path` passes the calculator's rule for names (NameRule.h) and
// can go into a command text.
void CheckNames(const TCalcPath& path);

// Checks every name of every path, then the calculator: an object in the way of a folder, or a
// folder in the way of an object, is refused, and so is an existing object as the rules say. Then
// makes the missing folders, those above every folder and object included, and puts every object
// (but skipped ones). Each folder made and each object put is checked against the calculator's
// next listing: what did not arrive fails the job, with its names.
TJobResult SendTree(TXModemServer& server, const TCalcPath& target, const TSendPlan& plan,
                    const TSendRules& rules, IJobProgress* progress);

}  // namespace kalix::backup
