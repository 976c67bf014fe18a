#pragma once
// "Составница": the bills of materials of the session's product group. The
// heads grid lists the products with their bills, the lines grid the
// current bill's components; around them the item search and pick list, the
// where-used list, copying a bill, flattening every bill by one level, the
// unit price of one or all bills, and the two workbooks.

#include "production/boms.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace kovra::goods {
class Dm1Items;
}

namespace kovra::production {

class Dm1Production;

class Tf_sostav : public ui::Form {
    Q_OBJECT
public:
    Tf_sostav(Dm1Production& dm, goods::Dm1Items& items, QWidget* parent = nullptr);

    QLabel* Label1;            // "Дефинирање на составници за производство"
    ui::DBText* DBText1;       // the current head's code, name, batch and unit
    ui::DBText* DBText2;
    ui::DBText* DBText3;
    ui::DBText* DBText4;
    QLineEdit* Edit1;          // product search
    QLineEdit* Edit2;          // component search
    QCheckBox* CheckBox1;      // "Може промени"
    QCheckBox* CheckBox2;      // "Влегува во ГП"
    ui::DBGrid* DBGrid1;       // heads
    ui::DBGrid* DBGrid2;       // lines
    ui::DBGrid* DBGrid3;       // pick list
    ui::DBGrid* DBGrid4;       // where-used
    QLineEdit* Edit3;          // copy: source product
    QLineEdit* Edit4;          // copy: source version
    QPushButton* Button1;      // "Копирај"
    QPushButton* Button2;      // "Нормализирај ги составниците на едно ниво"
    QPushButton* Button3;      // "Освежи 1 цена"
    QPushButton* Button4;      // "Освежи цени"
    QPushButton* Button5;      // "Export 2 Excel 1"
    QPushButton* Button6;      // "Export 2 Excel сите"
    QStatusBar* StatusBar1;

    // The search boxes when left with text; the pick list's click.
    void Edit1Exit();
    void Edit2Exit();
    void DBGrid3CellClick();
    void DBGrid4CellClick();
    // Where-used list of an item code.
    void showWhereUsed(const QString& itemno);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    void search(const QString& text, int mode);
    void pick(const QString& itemno);
    // Runs a bill operation: its refusal text in the status bar (or as a
    // message where `asMessage`), the lists read again afterwards.
    void run(const std::function<void()>& work, bool asMessage = false);
    // A run over every bill with its progress in the status bar; the
    // products left out are named there afterwards.
    void runOverBills(const std::function<void(const BomProgress&, QStringList*)>& work);
    QString currentHeadCode() const;
    qint64 currentHeadId() const;

    Dm1Production& m_dm;
    goods::Dm1Items& m_items;
    int m_pickMode = 0;   // 1 product search, 2 component search
};

extern Tf_sostav* f_sostav;

} // namespace kovra::production
