#pragma once
// The small list of the line's operations, as file managers show their jobs: what runs and what
// waits, each with Cancel. It opens from the status bar and follows the session's queue while
// it is up.
#include <QFrame>
#include <cstdint>
#include <vector>

#include "window/WindowCore.h"

class QVBoxLayout;

class OperationsPopup : public QFrame {
    Q_OBJECT
  public:
    explicit OperationsPopup(QWidget* parent);

    // The rows, in place of those shown: the running operation first.
    void SetOperations(const std::vector<kalix::window::OperationRow>& operations);
    // The rows' texts, as shown ("Reading /GAMES (running)").
    QStringList Texts() const;
    // Opens above the point given (the status bar's button), kept on the screen.
    void PopUpAbove(const QPoint& globalBottomLeft);

  signals:
    void CancelRequested(std::uint64_t id);

  private:
    QVBoxLayout* rows_;
};
