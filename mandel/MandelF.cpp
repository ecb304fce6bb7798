#include "MandelF.h"

TForm8* Form8 = nullptr;

TForm8::TForm8(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Easter Egg");
}

TForm8::~TForm8() = default;
