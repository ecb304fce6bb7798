#include "ui/PortList.h"

#include <variant>

#include "window/PortEntries.h"

namespace {

// What an entry stands for, in its item data.
enum Word { kPort, kAutoWord, kDisconnectWord };

Word WordOfChoice(const kalix::session::PortChoice& choice) {
    if (std::holds_alternative<kalix::session::AutoPort>(choice)) return kAutoWord;
    if (std::holds_alternative<kalix::session::NoPort>(choice)) return kDisconnectWord;
    return kPort;
}

}  // namespace

TPortList::TPortList(QWidget* parent) : QComboBox(parent), autoText_(kalix::window::kAutoEntry) {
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
    const std::vector<kalix::window::PortEntry> entries =
        kalix::window::PortEntries(Lister ? Lister() : kalix::session::PortList());
    // Rebuilt without signals: a new list is no choice of the user.
    const QSignalBlocker quiet(this);
    clear();
    for (const kalix::window::PortEntry& entry : entries) {
        const Word kind = WordOfChoice(entry.choice);
        addItem(kind == kAutoWord ? autoText_ : QString::fromStdString(entry.text), kind);
    }
    // A port typed before stays among them, before "disconnect".
    if (word == kPort && !selected.isEmpty() && findText(selected) < 0)
        insertItem(count() - 1, selected, kPort);
    if (word == kAutoWord)
        setCurrentIndex(0);
    else if (word == kDisconnectWord)
        setCurrentIndex(count() - 1);
    else
        setCurrentIndex(findText(selected));
}

kalix::session::PortChoice TPortList::Choice() const {
    // "Auto: /dev/ttyUSB0" is still Auto.
    if (WordOf(currentText()) == kAutoWord) return kalix::session::AutoPort{};
    return kalix::window::PortChoiceOf(currentText().trimmed().toStdString());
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
    autoText_ = QString::fromStdString(kalix::window::AutoText(port.toStdString()));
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
