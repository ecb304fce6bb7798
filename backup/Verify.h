#pragma once
// The comparison of a backup with the calculator, as a backup's and a restore's verify run it.
#include <filesystem>

#include "backup/Backup.h"
#include "backup/Manifest.h"
#include "platform/ConfinedFolder.h"

namespace kalix::backup {

// Compares the backup whose files lie in `folder` (whose manifest is given, its entries checked
// by BackupIn) with the calculator's folder
// calcTop and what it holds: the backup's files against the manifest, the listings against
// the folders and objects it lists, and the bytes of every object whose listing matches,
// fetched into a private temporary file each. Neither the calculator nor the folder changes.
TJobResult VerifyBackup(TXModemServer& server, const platform::ConfinedFolder& folder,
                        const TManifest& manifest, const TCalcPath& calcTop,
                        IJobProgress* progress);

}  // namespace kalix::backup
