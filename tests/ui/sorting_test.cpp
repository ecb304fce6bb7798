// The object list as a file manager's: Size and Type columns read from the session's entries,
// a header click sorts (folders first, names in natural order) and a second click turns the
// order round, later folders keep the order chosen; Small Icons and List lay items out apart.
#include <QHeaderView>
#include <QListView>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>

#include "sim/ObjectBytes.h"
#include "tests/ui/TransferSupport.h"

namespace {

void ClickHeader(QHeaderView* header, int column) {
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace

class SortingTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TErrorRecorder errors_;
    std::unique_ptr<TConnectedWindow> w_;

    QHeaderView* Header() const { return w_->List()->ReportView()->header(); }
    QString Cell(int row, int column) const {
        return w_->List()->Model()->index(row, column).data().toString();
    }
    // Names that a plain character order would put otherwise: a2 before A10, a folder b5 that
    // a name order without folders first would put among the objects.
    static void Seeded(sim::VirtualCalculator* calculator) {
        calculator->Put("", sim::Entry{"A10",
                                       false,
                                       sim::kStringType,
                                       sim::ObjectBytes(sim::kStringType, std::string(40, 'x')),
                                       {}});
        calculator->Put("", sim::Entry{"a2",
                                       false,
                                       sim::kStringType,
                                       sim::ObjectBytes(sim::kStringType, std::string(7, 'y')),
                                       {}});
        calculator->Put("", sim::Entry{"b5", true, sim::kDirectoryType, {}, {}});
    }

  private slots:
    void init() {
        w_ = std::make_unique<TConnectedWindow>();
        // Seeded once the window has its calculator, and the top read again.
        Seeded(w_->calculator.get());
        w_->form->refreshAction->trigger();
        QVERIFY(w_->WaitForIdle());
        QVERIFY(w_->Captions().contains("a2"));
        errors_.clear();
    }
    void cleanup() { w_.reset(); }

    void columnsShowSizeAndKindFromTheEntries() {
        QStandardItemModel* model = w_->List()->Model();
        QCOMPARE(model->columnCount(), 3);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("Files"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("Size"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QString("Type"));
        struct Case {
            QString name, type, code;
        };
        const QList<Case> cases = {
            {"GAMES", "directory", "0x2A96"}, {"Hello", "program", "0x2D9D"},
            {"FastLib", "code", "0x2DCC"},    {"Notes", "string", "0x2A2C"},
            {"Xv", "real number", "0x2A4E"},  {"a2", "string", "0x2A2C"},
        };
        for (const Case& c : cases) {
            const int row = w_->Row(c.name);
            QVERIFY2(row >= 0, qPrintable(c.name));
            QCOMPARE(Cell(row, 2), c.type);
            QCOMPARE(model->index(row, 2).data(Qt::ToolTipRole).toString(), "Type code " + c.code);
            const kalix::session::Entry entry = w_->List()->EntryAt(row);
            // A folder shows no size; an object its listed size.
            QCOMPARE(Cell(row, 1), entry.IsDirectory() ? QString() : QString::number(entry.size));
            QVERIFY(entry.IsDirectory() || entry.size > 0);
        }
    }

    void headerClicksSortFoldersFirstInNaturalOrder() {
        const QStringList folders = {"b5", "EMPTY", "GAMES", "MATH"};
        const QStringList objects = {"a2", "A10", "FastLib", "Hello", "Notes", "Tiny", "Xv"};
        ClickHeader(Header(), 0);
        QCOMPARE(w_->Captions(), folders + objects);
        QVERIFY(Header()->isSortIndicatorShown());
        QCOMPARE(Header()->sortIndicatorOrder(), Qt::AscendingOrder);

        // A second click turns the order round; folders stay first.
        ClickHeader(Header(), 0);
        QStringList reversedFolders = folders, reversedObjects = objects;
        std::reverse(reversedFolders.begin(), reversedFolders.end());
        std::reverse(reversedObjects.begin(), reversedObjects.end());
        QCOMPARE(w_->Captions(), reversedFolders + reversedObjects);

        // By size: folders first, then the objects from the smallest up; and back.
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            ClickHeader(Header(), 1);
            QCOMPARE(Header()->sortIndicatorOrder(), order);
            const QStringList captions = w_->Captions();
            for (int i = 0; i < folders.size(); ++i)
                QVERIFY2(folders.contains(captions[i]), qPrintable(captions.join(' ')));
            for (int i = static_cast<int>(folders.size()) + 1; i < w_->List()->Count(); ++i) {
                const std::int64_t before = w_->List()->EntryAt(i - 1).size;
                const std::int64_t here = w_->List()->EntryAt(i).size;
                QVERIFY2(order == Qt::AscendingOrder ? before <= here : before >= here,
                         qPrintable(captions.join(' ')));
            }
        }

        // By type: kinds in the order of their names, equal kinds by name.
        ClickHeader(Header(), 2);
        QStringList kinds;
        for (int i = static_cast<int>(folders.size()); i < w_->List()->Count(); ++i)
            kinds.append(Cell(i, 2));
        QCOMPARE(kinds, (QStringList{"code", "program", "real number", "real number", "string",
                                     "string", "string"}));
        QCOMPARE(w_->Captions().mid(folders.size()),
                 (QStringList{"FastLib", "Hello", "Tiny", "Xv", "a2", "A10", "Notes"}));
    }

    void theSelectionStaysOnItsObjectsAndLaterFoldersKeepTheOrder() {
        w_->SelectOnly({"Notes", "GAMES"});
        ClickHeader(Header(), 0);
        ClickHeader(Header(), 0);
        QCOMPARE(w_->List()->SelCount(), 2);
        QVERIFY(w_->List()->Selected(w_->Row("Notes")));
        QVERIFY(w_->List()->Selected(w_->Row("GAMES")));

        ClickHeader(Header(), 0);  // ascending again
        QTreeWidgetItem* math = nullptr;
        for (int i = 0; i < w_->form->RootNode()->childCount(); ++i)
            if (w_->form->RootNode()->child(i)->text(0) == "MATH")
                math = w_->form->RootNode()->child(i);
        QVERIFY(math);
        w_->form->directoryTree->setCurrentItem(math);
        QVERIFY(QTest::qWaitFor(
            [&] { return w_->form->ShownFolder() == kalix::session::Folder{"MATH"}; }, 30000));
        QCOMPARE(w_->Captions(), (QStringList{"Mtx", "Pi100", "Primes", "Solve"}));
    }

    void smallIconsLayOutInRowsAndListInColumns() {
        QListView* icons = w_->List()->IconView();
        const auto rect = [&](int row) {
            return icons->visualRect(w_->List()->Model()->index(row, 0));
        };
        w_->form->smallIconsAction->trigger();
        QCOMPARE(w_->List()->CurrentView(), icons);
        QCOMPARE(rect(1).top(), rect(0).top());
        QVERIFY(rect(1).left() > rect(0).left());
        // Cells of one width, as file managers lay small icons out, whatever the names' lengths.
        QCOMPARE(rect(2).top(), rect(0).top());
        QCOMPARE(rect(2).left() - rect(1).left(), rect(1).left() - rect(0).left());

        w_->form->listAction->trigger();
        QCOMPARE(rect(1).left(), rect(0).left());
        QVERIFY(rect(1).top() > rect(0).top());
    }
};

QTEST_MAIN(SortingTest)
#include "sorting_test.moc"
