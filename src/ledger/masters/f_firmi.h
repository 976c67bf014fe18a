#pragma once
// The business-partner register window (Tf_firmi, f_firmi, "Фирми за
// соработка"): the partners of the session's group over Qfirmi with the
// register's rules as its events, business units over Qfir_del, numbering,
// search with its hit list, the employee view, delete, merge, initial
// partners, the tax office's page and the two partner layouts.

#include "data/session.h"
#include "data/query.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/firmi.h"
#include "ledger/masters/lookups.h"
#include "ledger/masters/pickgrid.h"
#include "ledger/session.h"
#include "report/prepared.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <optional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::ledger {

class Tf_firmi : public ui::Form {
    Q_OBJECT
public:
    // On the program's connection and DM1 (the form-creation order).
    Tf_firmi(shell::Dm1Shell& shell, Dm1Ledger& dm1, QWidget* parent = nullptr);
    // On its own connection and session (setSession), following no activation.
    Tf_firmi(data::Connection& conn, Dm1Ledger& dm1, QWidget* parent = nullptr);
    // The session record's session, with the rights as they now stand.
    void takeSession();
    Dm1Ledger& ledgerPart() const { return m_dm1; }

    void setSession(const data::Session& session);
    const data::Session& session() const { return m_session; }

    data::Query Qfirmi;       // "where (kn_fgr=:kn_fgr) and (rab=:rab55)"; filter activ=1
    data::DataSource DQfirmi;
    data::Query Qfir_del;     // units of the current partner
    data::DataSource DQfir_del;
    data::Query Qdrzavi;      // the countries, by English name
    data::DataSource DQdrzavi;

    QCheckBox* CheckBox1;     // "Може промени"
    QCheckBox* CheckBox2;     // "Вработени"
    QCheckBox* CheckBox3;     // "Прикажи само активни"
    QPushButton* Button1;     // "Нова фирма"
    QPushButton* Button2;     // "Активирај иницијални фирми"
    QPushButton* Button3;     // "Бриши фирма"
    QLineEdit* Edit1;         // "барај"
    QPushButton* SpeedButton1;   // "*": search texts rebuilt
    QPushButton* Label22;     // "En>Mak"
    QPushButton* Button5;     // "На плик"
    QPushButton* Button6;     // "A5"
    QPushButton* Button7;     // "ujp"
    QPushButton* Button11;    // "Картички за лојалност" (clients with loyalty cards)
    // What Button11 opens; set where the card form is made.
    std::function<void()> openLoyaltyCards;
    QCheckBox* CheckBox4;     // "Спојување на фирми !?!"
    QLabel* Label20;          // the merge's explanation
    QGroupBox* Panel2;        // merge
    ui::DBText* DBText1;      // the partner merged
    QLineEdit* Edit2;         // target number
    QPushButton* Button4;     // "Спроведи"
    ui::DBLookupComboBox* DBLookupComboBox1;   // the country of drz_sif, by name
    ui::DBGrid* DBGrid1;      // the register
    QTabWidget* PageControl1;
    ui::DBGrid* DBGrid3;      // business units
    PartnerPickGrid* DBGrid2; // search hits
    // Data fields of the current partner, by column name.
    QHash<QString, ui::DBEdit*> edits;
    QHash<QString, ui::DBCheckBox*> checks;

    // ---- the register as a service for other windows
    // Appends, numbers and stores a new partner of the current view; it
    // becomes the current row.
    void nova_firma();
    // Brings the register up to date and applies the employee view.
    void Fir_Refr();
    // Saves a pending edit and applies the cached changes.
    void firmi_update();
    // Partners 0 and 1 of the group when missing.
    void Button2Click();
    // The current partner's texts from Latin keyboard letters to Cyrillic.
    void Label22Click();

    // ---- handlers
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void Button1Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void SpeedButton1Click();
    void Edit1Exit();
    void DBGrid2Pick(int firma);
    void fir_edbExit();
    void fir_mbExit();

    // The current partner's number, -1 when the list is empty.
    int currentFirma() const;
    // Makes the partner current in the register, switching the employee
    // view to the partner's kind; false when the group has no such partner.
    bool showPartner(int firma);

    // The partner layouts ("frxRPLIK" envelope, "frxRA5" A5 sheet) filled
    // for the current partner, which becomes the session's current partner.
    report::PreparedReport preparePartnerLayout(const QString& name);

    // The business year's activity level for the search (DM1.Qgod.activ).
    int yearActiv() const;

protected:
    void FormShow() override { Fir_Refr(); }
    void FormClose() override;

private:
    PartnerRegister& reg();
    void setUpDatasets();
    void setUpControls();
    void showLayout(const QString& name);
    void duplicateCheck(bool tax);

    data::Connection& m_conn;
    void followSession(data::SessionHub& hub);
    Dm1Ledger& m_dm1;
    shell::Dm1Shell* m_shell = nullptr;
    data::Session m_session;
    std::optional<PartnerRegister> m_reg;
};

extern Tf_firmi* f_firmi;
// Shows the register for the session as it stands (main window button).
Tf_firmi* showF_firmi();

} // namespace kovra::ledger
