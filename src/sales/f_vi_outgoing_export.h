#pragma once
// The outgoing tab's sub-tabs "Извоз" (the current document's currency,
// sign and rate, its value in currency, the export texts, the packing list,
// the customs tariffs and transport template, and the reel and packing
// workbooks) and "Шпед" (the forwarding fields of the same header). Every box
// saves the header when left; leaving the rate posts every line again.
// Built on the tab by the sales module; owned by the tab.

#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbmemo.h"

#include <QObject>

#include <functional>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell
namespace kovra::data { class Query; }
namespace kovra::goods {
class Dm1Goods;
class Tf_vi;
} // namespace kovra::goods

namespace kovra::sales {

class Dm1Sales;
class OutgoingTab;

class OutgoingExport : public QObject {
    Q_OBJECT
public:
    OutgoingExport(goods::Tf_vi& vi, OutgoingTab& tab, Dm1Sales& sales, goods::Dm1Goods& goods,
                   shell::Dm1Shell& shell);

    // ---- "Извоз"
    ui::DBEdit* DBEdit27;         // kurs "Курс"
    ui::DBEdit* DBEdit28;         // svaluta "Валута"
    ui::DBEdit* DBEdit38;         // symbol "Симбол"
    ui::DBText* DBText_iznosdev;  // "Вредност (дев)"
    ui::DBEdit* DBEdit_sm12iz;    // sm12 "Сметка 012"
    ui::DBEdit* DBEdit_invovid;   // "Јазик за извозна фактура E, D, I"
    ui::DBMemo* DBMemo3;          // opis5
    ui::DBMemo* DBMemo4;          // opis6
    QLabel* Label154;             // "EUR"
    QLabel* Label155;             // "USD"
    QLabel* Label156;             // "GBP"
    QLabel* Label157;             // "€"
    QLabel* Label158;             // "$"
    QLabel* Label159;             // "£"
    QLabel* Label377;             // "Packing"
    QLabel* Label380;             // "Cust.No.>"
    QLabel* Label483;             // "Trs/CMR>"
    QLabel* Label456;             // "PM2excel"
    QLabel* Label519;             // "Pck2Exc"
    // The currency and its sign into the header, posted and saved ("GBP"
    // takes "£" too, so that a pound invoice prints its own sign).
    void Label154Click();
    void Label155Click();
    void Label156Click();
    // Leaving the rate: the header saved, every line posted again through
    // its rules, the lines written and the header saved with its totals.
    void DBEdit27Exit();
    // The packing list frxRpacking, the partner made current.
    void Label377Click();
    // The lines' customs tariffs (Dm1Sales::Quvoz1) appended to opis5.
    void Label380Click();
    // opis5 replaced by the transport template.
    void Label483Click();
    // The serial numbers with their rolls' reel data and number, and the
    // lines' packing data, as workbooks in the temp folder.
    void Label456Click();
    void Label519Click();

    // ---- "Шпед"
    ui::DBMemo* DBMemo5;          // opis5 "Опис на робата"
    ui::DBMemo* DBMemo6;          // opis6 "Прилози"
    ui::DBEdit* DBEdit_porackakup;   // "Наш знак"
    ui::DBEdit* DBEdit_opis2;     // "Испраќач"
    ui::DBEdit* DBEdit_lot;       // "Паритет"
    ui::DBEdit* DBEdit_ECD;       // "Увоз-Изв."
    ui::DBEdit* DBEdit_poporacka; // "Вид прев."
    ui::DBEdit* DBEdit_mzr;       // "Тежина"

private:
    void buildExport();
    void buildForwarding();
    ui::DBEdit* headerBox(const char* name, const char* field, int width);
    ui::DBMemo* headerMemo(const char* name, const char* field);
    QLabel* command(const char* name, const char* caption, const char* hint, void (OutgoingExport::*click)());
    // `change` applied to the header in an edit, then the header posted and
    // saved; nothing without a document or when its edit guard refuses.
    bool writeHeader(const std::function<void(data::Query&)>& change);
    void setCurrency(const QString& svaluta, const QString& symbol);
    // The header saved and its lines read again; false without a document.
    bool issueRead();

    goods::Tf_vi& m_vi;
    OutgoingTab& m_tab;
    Dm1Sales& m_sales;
    goods::Dm1Goods& m_goods;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::sales
