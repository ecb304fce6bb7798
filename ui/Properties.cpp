/*
 * Shows file names with their total size and an estimated time in a dialog, and holds the
 * functions that work out and word the figures. EstimatedSeconds() turns bytes and line speed into
 * seconds; the form does not call it but takes the seconds ready-made. SetProperties() words both
 * figures through SizeText() and TimeText(), and ShowProperties() does the same and then runs the
 * dialog.
 */
#include "ui/Properties.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

// Starts null and the constructor does not set it, so it must be assigned before use.
TForm2* Form2 = nullptr;

namespace {
constexpr std::int32_t kKilo = 1024;
constexpr std::int32_t kMinimumSeconds = 60;
constexpr int kBitsPerByte = 10;  // 8 data bits with a start and a stop bit
}  // namespace

// Whole kilobytes, rounded down, and only above 1024: 1024 gives "1024B", 1025 and 2047 both give
// "1KB".
QString SizeText(std::int32_t totalBytes) {
    if (totalBytes > kKilo) return QString::number(totalBytes / kKilo) + "KB";
    return QString::number(totalBytes) + "B";
}

// Anything under a minute is shown as one minute, so 0 and 59 give "1mn : 0s"; 125 gives "2mn :
// 5s", the seconds without padding.
QString TimeText(std::int32_t seconds) {
    if (seconds < kMinimumSeconds) seconds = kMinimumSeconds;
    return QString::number(seconds / 60) + "mn : " + QString::number(seconds % 60) + "s";
}

// At 9600 bits per second 960 bytes pass each second, so 28800 bytes take 30 seconds; fractions
// are dropped. The check below also keeps a speed under 10 from dividing by zero.
std::int32_t EstimatedSeconds(std::int32_t totalBytes, int bitsPerSecond) {
    const int bytesPerSecond = bitsPerSecond / kBitsPerByte;
    if (bytesPerSecond <= 0) return 0;  // no speed chosen: no estimate
    return totalBytes / bytesPerSecond;
}

TForm2::TForm2(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel("File name(s)", this)),
      ListBox1(new QListWidget(this)),
      Label2(new QLabel("Total File size", this)),
      Size(new QLabel("Size", this)),
      Label3(new QLabel("Estimated download time", this)),
      Time(new QLabel("Time", this)),
      Button1(new QPushButton("Close", this)) {
    setObjectName("Form2");
    setWindowTitle("Properties");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    Label1->setObjectName("Label1");
    ListBox1->setObjectName("ListBox1");
    Label2->setObjectName("Label2");
    Size->setObjectName("Size");
    Label3->setObjectName("Label3");
    Time->setObjectName("Time");
    Button1->setObjectName("Button1");

    // The designed arrangement: names on the left, the two figures on the right, Close at the
    // bottom right; a grid keeps it readable whatever the desktop's font.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ListBox1, 1, 0, 4, 1);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(Size, 0, 2);
    grid->addWidget(Label3, 1, 1, Qt::AlignTop);
    grid->addWidget(Time, 1, 2, Qt::AlignTop);
    grid->addWidget(Button1, 4, 2, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(0, 1);
    // Row 3 has nothing in the right-hand columns and takes the spare height, which holds the
    // figures at the top and Close at the bottom.
    grid->setRowStretch(3, 1);
    ListBox1->setMinimumSize(105, 97);
    setMinimumSize(317, 137);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TForm2::SetProperties(const QString& names, std::int32_t totalBytes, std::int32_t seconds) {
    QStringList lines = names.split('\n');
    // Names may end with a line break: "A\nB\n" splits into "A", "B" and an empty piece, which is
    // dropped. An empty string splits into one empty piece and so leaves the list empty.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    ListBox1->clear();
    ListBox1->addItems(lines);
    Size->setText(SizeText(totalBytes));
    Time->setText(TimeText(seconds));
}

void TForm2::ShowProperties(const QString& names, std::int32_t totalBytes, std::int32_t seconds) {
    SetProperties(names, totalBytes, seconds);
    exec();
}
