// TForm1: commands on the listed objects. Copying, pasting, deleting and renaming arrive
// with the transfers from the window; until then these commands leave the calculator alone.
#include "ListView.h"
#include "Unit1.h"

void TForm1::Delete1Click() {}

void TForm1::Copy1Click() {}

void TForm1::Pastel1Click() {}

void TForm1::ListView1Edited(int item, const QString& oldCaption, const QString& /*newCaption*/) {
    // Nothing is renamed yet: the list keeps showing the calculator's name.
    ListView1->SetCaption(item, oldCaption);
}
