/*
 * Builds the warning about a name already in use, runs it modally and translates the clicked
 * button into a TReplaceChoice. The buttons are recognised by object name, so the names set in
 * NewReplaceQuestion and those looked up in AskToReplace must stay the same.
 */
#include "ui/ReplaceQuestion.h"

#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "ui/ErrorReport.h"

namespace ui {

QMessageBox* NewReplaceQuestion(const QString& name, int later, QWidget* parent, bool keepBoth,
                                const QString& pcFolder) {
    // An empty folder means that the clash is on the calculator; this picks both the question and
    // its explanation.
    const bool pc = !pcFolder.isEmpty();
    auto* box = new QMessageBox(
        QMessageBox::Warning, ApplicationTitle(),
        pc ? QString("\u201C%1\u201D is already in \u201C%2\u201D. Replace it?")
                 .arg(name, QDir::toNativeSeparators(pcFolder))
           : QString("\u201C%1\u201D is already on the calculator in this folder. Replace it?")
                 .arg(name),
        QMessageBox::NoButton, parent);
    box->setObjectName("replaceQuestion");
    // Names are shown as they are, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(
        pc ? QString("Replace writes the calculator's object over the file, which is lost; Skip "
                     "leaves the file and does not copy the object; Keep Both copies it under "
                     "the next free name; Cancel copies nothing.")
           : QString("Replace stores the file over the calculator's object, which is lost; Skip "
                     "leaves the object and does not send the file; Keep Both stores the file "
                     "under the next free name; Cancel sends nothing."));
    box->addButton("&Replace", QMessageBox::DestructiveRole)->setObjectName("replaceButton");
    box->addButton("&Skip", QMessageBox::NoRole)->setObjectName("skipButton");
    if (keepBoth) box->addButton("Keep &Both", QMessageBox::YesRole)->setObjectName("keepButton");
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // With 0 later names there is no check box, with 1 the singular text, with 3 "the other 3
    // names in use".
    if (later > 0) {
        auto* forAll = new QCheckBox(
            later == 1 ? QString("Do the same for the other name in use")
                       : QString("Do the same for the other %1 names in use").arg(later),
            box);
        forAll->setObjectName("forAllBox");
        box->setCheckBox(forAll);
    }
    return box;
}

TReplaceChoice AskToReplace(const QString& name, int later, QWidget* parent, bool keepBoth,
                            const QString& pcFolder) {
    // Deletes the box on return; otherwise it would live on as a child of the parent after each
    // question.
    std::unique_ptr<QMessageBox> box(NewReplaceQuestion(name, later, parent, keepBoth, pcFolder));
    box->exec();
    TReplaceChoice choice;
    const QAbstractButton* clicked = box->clickedButton();
    // Without Keep Both its lookup gives null, so that branch also tests clicked: null must not
    // match null. Cancel, Escape and no click match no branch and leave the default answer,
    // Cancel.
    if (clicked == box->findChild<QPushButton*>("replaceButton"))
        choice.answer = ReplaceAnswer::Replace;
    else if (clicked == box->findChild<QPushButton*>("skipButton"))
        choice.answer = ReplaceAnswer::Skip;
    else if (clicked && clicked == box->findChild<QPushButton*>("keepButton"))
        choice.answer = ReplaceAnswer::KeepBoth;
    choice.forAll = box->checkBox() && box->checkBox()->isChecked();
    return choice;
}

}  // namespace ui
