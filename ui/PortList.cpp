#include "ui/PortList.h"

#include <QCollator>
#include <algorithm>

namespace {

constexpr char kAuto[] = "Auto";
constexpr char kDisconnect[] = "disconnect";
// What an entry stands for, in its item data.
enum Word { kPort, kAutoWord, kDisconnectWord };

// The ports' paths in the case-insensitive order of the user's locale, compared character by
// character (COM10 before COM2).
QStringList SortedPorts(const kalix::session::PortList& records) {
    QStringList ports;
    for (const kalix::session::PortRecord& port : records)
        if (!port.path.empty()) ports.append(QString::fromStdString(port.path));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    std::stable_sort(ports.begin(), ports.end(), [&](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return ports;
}

}  // namespace

TPortList::TPortList(QWidget* parent) : QComboBox(parent), autoText_(kAuto) {
    setEditable(true);
    // A typed path is tried, not kept among the entries: the list shows what the PC has.
    setInsertPolicy(QComboBox::NoInsert);
    // No completion: a path typed that starts like a listed port (/dev/pts/3 and /dev/pts/35)
    // must stay the path typed.
    setCompleter(nullptr);
}

int TPortList::WordOf(const QString& text) const {
    const int index = findText(text);
    return index >= 0 ? itemData(index).toInt() : kPort;
}

void TPortList::Reload() {
    const QString selected = currentText();
    const int word = count() == 0 ? kAutoWord : WordOf(selected);
    QStringList ports = SortedPorts(Lister ? Lister() : kalix::session::PortList());
    if (word == kPort && !selected.isEmpty() && !ports.contains(selected)) ports.append(selected);
    // Rebuilt without signals: a new list is no choice of the user.
    const QSignalBlocker quiet(this);
    clear();
    addItem(autoText_, kAutoWord);
    for (const QString& port : ports) addItem(port, kPort);
    addItem(kDisconnect, kDisconnectWord);
    if (word == kAutoWord)
        setCurrentIndex(0);
    else if (word == kDisconnectWord)
        setCurrentIndex(count() - 1);
    else
        setCurrentIndex(findText(selected));
}

kalix::session::PortChoice TPortList::Choice() const {
    switch (WordOf(currentText())) {
        case kAutoWord:
            return kalix::session::AutoPort{};
        case kDisconnectWord:
            return kalix::session::NoPort{};
        default:
            return currentText().trimmed().toStdString();
    }
}

bool TPortList::Typed() const {
    return findText(currentText()) < 0;
}

void TPortList::ChoosePort(const QString& path) {
    const QSignalBlocker quiet(this);
    int index = findText(path);
    if (index < 0) {
        insertItem(count() - 1, path, kPort);
        index = findText(path);
    }
    setCurrentIndex(index);
}

void TPortList::ShowFound(const QString& port) {
    autoText_ = port.isEmpty() ? QString(kAuto) : QString("%1: %2").arg(kAuto, port);
    const QSignalBlocker quiet(this);
    // The field follows the entry it stands on, unless it holds a path typed.
    const QString typed = Typed() ? currentText() : QString();
    setItemText(0, autoText_);
    if (!typed.isEmpty())
        setEditText(typed);
    else if (currentIndex() == 0)
        setEditText(autoText_);
}

void TPortList::showPopup() {
    Reload();
    QComboBox::showPopup();
}
