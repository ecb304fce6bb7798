#include "ui/PortList.h"

#include <QCollator>
#include <algorithm>

namespace {

constexpr char kAuto[] = "Auto";
constexpr char kDisconnect[] = "disconnect";

// The port names one per line, in the case-insensitive order of the user's locale, compared
// character by character (COM10 before COM2).
QStringList SortedPorts(const std::string& joined) {
    QStringList ports = QString::fromStdString(joined).split('\n', Qt::SkipEmptyParts);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    std::stable_sort(ports.begin(), ports.end(), [&](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return ports;
}

}  // namespace

TPortList::TPortList(QWidget* parent) : QComboBox(parent) {}

void TPortList::Reload() {
    const QString selected = currentText();
    QStringList entries{kAuto};
    entries += SortedPorts(Lister ? Lister() : std::string());
    if (!selected.isEmpty() && !entries.contains(selected) && selected != kDisconnect)
        entries.append(selected);
    entries.append(kDisconnect);
    // Rebuilt without signals: a new list is no choice of the user.
    const QSignalBlocker quiet(this);
    clear();
    addItems(entries);
    setCurrentIndex(selected.isEmpty() ? 0 : static_cast<int>(entries.indexOf(selected)));
}

void TPortList::showPopup() {
    Reload();
    QComboBox::showPopup();
}
