#pragma once
// The properties of the selected objects: names, total size, estimated transfer time.
#include <QDialog>
#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;

class PropertiesDialog : public QDialog {
    Q_OBJECT
  public:
    explicit PropertiesDialog(QWidget* parent = nullptr);

    // Names separated and ended by line feeds; shows the dialog modally until it is closed.
    void ShowProperties(const QString& names, std::int32_t totalBytes, std::int32_t seconds);
    // Fills the controls as ShowProperties does, without showing the dialog.
    void SetProperties(const QString& names, std::int32_t totalBytes, std::int32_t seconds);

    QLabel* namesCaption;
    QListWidget* nameList;
    QLabel* sizeCaption;
    QLabel* sizeLabel;
    QLabel* timeCaption;
    QLabel* timeLabel;
    QPushButton* closeButton;
};

// "97KB" above 1024 bytes, else "1024B".
QString SizeText(std::int32_t totalBytes);
// "6mn : 56s"; anything under a minute shows one minute.
QString TimeText(std::int32_t seconds);
// The seconds a transfer of the bytes takes at the speed (bits per second, ten per byte).
std::int32_t EstimatedSeconds(std::int32_t totalBytes, int bitsPerSecond);

// The one properties dialog, set by the program block after creating it.
extern PropertiesDialog* ThePropertiesDialog;
