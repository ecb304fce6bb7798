#pragma once
// Which new names a rename in the list refuses before anything is sent. The calculator's rename
// purges the object before it stores it under the new name, so a name it cannot store under
// loses the object, and storing over another object's name loses that one.
#include <QString>
#include <QStringList>
#include <optional>

namespace ui {

// Why OLD cannot become NEW in a folder that also holds OTHERS (the other names it lists);
// nothing when it can.
std::optional<QString> WhyNotRenamed(const QString& oldName, const QString& newName,
                                     const QStringList& others);

}  // namespace ui
