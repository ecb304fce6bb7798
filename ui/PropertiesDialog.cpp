/*
 * Shows file names, a size and a time in a dialog with a single Close button. The size and time
 * arrive as finished texts and are shown unchanged; only the names are taken apart, one per line.
 * SetProperties() replaces all the contents, so one dialog can be shown repeatedly, and
 * ShowProperties() fills it and then runs it.
 */
#include "ui/PropertiesDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

// Null at start; creating a dialog does not set it, so whoever creates one for shared use must
// assign it.
PropertiesDialog* ThePropertiesDialog = nullptr;

PropertiesDialog::PropertiesDialog(QWidget* parent)
    : QDialog(parent),
      namesCaption(new QLabel("File name(s)", this)),
      nameList(new QListWidget(this)),
      sizeCaption(new QLabel("Total File size", this)),
      sizeLabel(new QLabel("Size", this)),
      timeCaption(new QLabel("Estimated download time", this)),
      timeLabel(new QLabel("Time", this)),
      closeButton(new QPushButton("Close", this)) {
    setObjectName("propertiesDialog");
    setWindowTitle("Properties");
    // CustomizeWindowHint turns off the default title bar hints, so that only those named here are
    // asked for.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    namesCaption->setObjectName("namesCaption");
    nameList->setObjectName("nameList");
    sizeCaption->setObjectName("sizeCaption");
    sizeLabel->setObjectName("sizeLabel");
    timeCaption->setObjectName("timeCaption");
    timeLabel->setObjectName("timeLabel");
    closeButton->setObjectName("closeButton");

    // The designed arrangement: names on the left, the two figures on the right, Close at the
    // bottom right; a grid keeps it readable whatever the desktop's font.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(namesCaption, 0, 0);
    grid->addWidget(nameList, 1, 0, 4, 1);
    grid->addWidget(sizeCaption, 0, 1);
    grid->addWidget(sizeLabel, 0, 2);
    grid->addWidget(timeCaption, 1, 1, Qt::AlignTop);
    grid->addWidget(timeLabel, 1, 2, Qt::AlignTop);
    grid->addWidget(closeButton, 4, 2, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(0, 1);
    // The stretch goes to the row between the figures and the button, so extra height opens there
    // and not between the captions.
    grid->setRowStretch(3, 1);
    nameList->setMinimumSize(105, 97);
    setMinimumSize(317, 137);
    closeButton->setDefault(true);
    // Close ends exec() as accepted, while the title bar's close button ends it as rejected;
    // ShowProperties() ignores the difference, as there is nothing to confirm.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

void PropertiesDialog::SetProperties(const QString& names, const QString& size,
                                     const QString& time) {
    QStringList lines = names.split('\n');
    // Drops the empty piece that a final line break leaves, so no blank row ends the list. Only
    // one is removed: "A\n\n" still gives "A" and a blank row.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    nameList->clear();
    nameList->addItems(lines);
    sizeLabel->setText(size);
    timeLabel->setText(time);
}

void PropertiesDialog::ShowProperties(const QString& names, const QString& size,
                                      const QString& time) {
    // Must come before exec(), which does not return until the dialog is closed.
    SetProperties(names, size, time);
    exec();
}
