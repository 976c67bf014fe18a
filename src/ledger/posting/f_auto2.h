#pragma once
// "Шеми за контирање": the posting-scheme editor. Warehouses and their
// document kinds, the posting kinds with their scheme and description rows,
// a test document of the chosen warehouse and kind, the scheme letters with
// that document's amounts, and the preview of a test run ("Тест").

#include "ledger/posting/dm1_schemes.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <optional>

namespace kovra::ledger {

class Tf_auto2 : public ui::Form {
    Q_OBJECT
public:
    // On DM1's schemes part (the form-creation order).
    explicit Tf_auto2(Dm1Schemes& dm, QWidget* parent = nullptr);
    Dm1Schemes& schemes() const { return m_dm; }

    ui::DBGrid* DBGrid1;       // warehouses
    ui::DBGrid* DBGrid2;       // document kinds of the warehouse
    ui::DBGrid* DBGrid3;       // posting kinds
    ui::DBGrid* DBGrid4;       // scheme rows
    ui::DBGrid* DBGrid5;       // description rows
    ui::DBGrid* DBGrid7;       // preview
    ui::DBGrid* DBGrid8;       // letters
    ui::DBText* DBText1;       // test document: number
    ui::DBText* DBText2;       // date
    ui::DBText* DBText3;       // invoice
    QLineEdit* Edit1;          // document number
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QPushButton* Button1;      // "Тест"
    QPushButton* Button2;      // predefined kinds
    QCheckBox* CheckBox1;      // "Корегирај <5"
    QPushButton* Label6;       // FAKTURA template
    QPushButton* Label2;       // PLT
    QPushButton* Label18;      // RNAL
    QLabel* Label15;           // difference
    QLabel* Label16;           // debit
    QLabel* Label17;           // credit
    QTimer* Timer1;            // opening: the receipts' kinds, started by whoever shows the window

    // 1 receipts, 2 issues.
    int direction() const { return m_direction; }
    const Preview& preview() const { return m_preview; }

    // The formula engine, for every area that evaluates scheme cells.
    static QString Calculate(const QString& expression, int decimals) { return ledger::Calculate(expression, decimals); }
    QString konvertirajf2(const QString& formula, int direction) const;

    // "Тест": the current kind's scheme on the test document into the preview.
    void Button1Click();
    // Import-cost lines of the test document, appended to the preview.
    void Uvozni_trosoci();
    // Makes the chosen warehouse and kind current and re-reads the test document.
    void postavi_dok();
    // Re-reads the test document and the letters' amounts.
    void postavi_dok2();

    void RadioButton1Click();
    void RadioButton2Click();
    void DBGrid1CellClick();
    void DBGrid2CellClick();
    void DBGrid3DblClick();
    void DBGrid4CellClick();
    void DBGrid7CellClick();
    void Edit1Exit();
    void Label6Click();
    void Label2Click();
    void Label18Click();
    void Button2Click();
    void Timer1Timer();

protected:
    void FormActivate() override;

private:
    void showTotals(const PreviewTotals& t);
    RunInput currentInput() const;
    Dm1Schemes& m_dm;
    int m_direction = 1;
    Preview m_preview;
    std::optional<LoadedDocument> m_doc;
};

extern Tf_auto2* f_auto2;
// The main window's "Шеми за книжење": the schemes of the session as it
// stands, the window shown and its opening timer started.
Tf_auto2* showF_auto2();

} // namespace kovra::ledger
