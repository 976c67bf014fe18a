#pragma once
// "Фајлови за импорт" (Tf_izvsodrzina, f_izvsodrzina): the files of the
// statement folder, the picked one's text, the files each bank gives, and
// emptying the folder or deleting one file.

#include "money/statement_folder.h"
#include "ui/form.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace kovra::money {

class Tf_izvsodrzina : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_izvsodrzina(QWidget* parent = nullptr);

    QLabel* Label1;            // "Фајлови во  <folder>"
    QListWidget* FLB1;         // the folder's files
    QPlainTextEdit* Memo1;     // the picked file
    QLabel* Label2;            // "Банки и можни фајлови"
    QTableWidget* StringGrid1;  // bank and file names
    QLabel* Label3;            // the note below it
    QPushButton* BitBtn1;      // "Очисти фолдер"
    QPushButton* BitBtn2;      // "Избриши 1 фајл"
    QPushButton* Button1;      // "Отвори фолдер"

    // The folder shown; the statement window sets it.
    void setFolder(const QString& folder);
    const StatementFolder& folder() const { return m_folder; }

    void FLB1Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void Button1Click();
    void readFolder();

protected:
    void FormActivate() override;

private:
    StatementFolder m_folder;
};

extern Tf_izvsodrzina* f_izvsodrzina;

// The message naming files that could not be deleted or copied; empty
// when there are none.
QString filesNotDone(const QString& what, const QStringList& names);

} // namespace kovra::money
