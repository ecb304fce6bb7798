#pragma once
// The properties of the selected objects: names, total size, estimated transfer time.
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class PropertiesDialog : public QDialog {
    Q_OBJECT
  public:
    explicit PropertiesDialog(QWidget* parent = nullptr);

    // Names separated and ended by line feeds, the size and time texts of the window core;
    // shows the dialog modally until it is closed.
    void ShowProperties(const QString& names, const QString& size, const QString& time);
    // Fills the controls as ShowProperties does, without showing the dialog.
    void SetProperties(const QString& names, const QString& size, const QString& time);

    QLabel* namesCaption;
    QListWidget* nameList;
    QLabel* sizeCaption;
    QLabel* sizeLabel;
    QLabel* timeCaption;
    QLabel* timeLabel;
    QPushButton* closeButton;
};

// The one properties dialog, set by the program block after creating it.
extern PropertiesDialog* ThePropertiesDialog;
