#pragma once
// The tool bar's port list: "Auto", the PC's serial ports, "disconnect". The ports are read again
// each time the list opens, so that an adapter plugged in or pulled out since shows as it is.
#include <QComboBox>
#include <functional>
#include <string>

#include "session/Connection.h"

class TPortList : public QComboBox {
  public:
    explicit TPortList(QWidget* parent = nullptr);

    // Where the names come from: one per line, as kalix::ListCommPorts gives them.
    std::function<std::string()> Lister;

    // Reads the ports again. The entry selected stays selected, also when its port is gone:
    // only a choice of the user changes the line.
    void Reload();

    // The entry chosen, as the session takes it: "Auto" and "disconnect" are words of this list
    // only.
    kalix::session::PortChoice Choice() const;

    void showPopup() override;
};
