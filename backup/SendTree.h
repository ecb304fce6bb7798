#pragma once
// Putting a tree of PC files into a calculator folder: what a restore and a folder copy to the
// calculator share. Everything that would refuse is checked before the first byte is sent.
#include <cstdint>
#include <string>
#include <vector>

#include "backup/Backup.h"
#include "backup/CalcTree.h"

namespace kalix::backup {

struct TSendPlan {
    std::vector<TCalcPath> folders;  // below the target, to be there afterwards
    struct Object {
        TCalcPath path;      // below the target, the object's name last
        std::string pcFile;  // what goes
        std::int64_t bytes = 0;
    };
    std::vector<Object> objects;
};

// Checks the names, then the calculator: an object in the way of a folder, or a folder in the
// way of an object, is refused, and so is an existing object unless replace. Then makes the
// missing folders and puts every object.
TJobResult SendTree(TXModemServer& server, const TCalcPath& target, const TSendPlan& plan,
                    bool replace, IJobProgress* progress);

}  // namespace kalix::backup
