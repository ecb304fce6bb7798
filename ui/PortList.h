#pragma once
// The tool bar's port list: "Auto", the PC's serial ports, "disconnect". The ports are read again
// each time the list opens, so that an adapter plugged in or pulled out since shows as it is.
// The list is editable: a path typed into it (a pseudo-terminal, say) is tried as a port.
#include <QComboBox>
#include <functional>
#include <string>

#include "session/Connection.h"
#include "session/Vocabulary.h"

class TPortList : public QComboBox {
  public:
    explicit TPortList(QWidget* parent = nullptr);

    // Where the ports come from, as kalix::session::ListCommPorts gives them.
    kalix::session::PortLister Lister;

    // Reads the ports again. The entry selected stays selected, also when its port is gone:
    // only a choice of the user changes the line.
    void Reload();

    // The entry chosen, as the session takes it: "Auto" and "disconnect" are words of this list
    // only; any other text is a port's path.
    kalix::session::PortChoice Choice() const;
    // Whether the text in the list is one typed in, not one of its entries.
    bool Typed() const;

    // Chooses a port by its path, adding it to the list when it is not there.
    void ChoosePort(const QString& path);
    // "Auto" shows the port it found ("Auto: /dev/ttyUSB0"); empty: just "Auto".
    void ShowFound(const QString& port);

    void showPopup() override;

  private:
    int WordOf(const QString& text) const;
    QString autoText_;
};
