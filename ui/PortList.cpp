#include "ui/PortList.h"

#include <QCollator>
#include <algorithm>

namespace {

constexpr char kAuto[] = "Auto";
constexpr char kDisconnect[] = "disconnect";
// What an entry stands for, in its item data.
enum Word { kPort, kAutoWord, kDisconnectWord };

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
    QStringList ports = SortedPorts(Lister ? Lister() : std::string());
    if (!selected.isEmpty() && !ports.contains(selected) && selected != kAuto &&
        selected != kDisconnect)
        ports.append(selected);
    // Rebuilt without signals: a new list is no choice of the user.
    const QSignalBlocker quiet(this);
    clear();
    addItem(kAuto, kAutoWord);
    for (const QString& port : ports) addItem(port, kPort);
    addItem(kDisconnect, kDisconnectWord);
    setCurrentIndex(selected.isEmpty() ? 0 : findText(selected));
}

kalix::session::PortChoice TPortList::Choice() const {
    switch (currentData().toInt()) {
        case kAutoWord:
            return kalix::session::AutoPort{};
        case kDisconnectWord:
            return kalix::session::NoPort{};
        default:
            return currentText().toStdString();
    }
}

void TPortList::showPopup() {
    Reload();
    QComboBox::showPopup();
}
