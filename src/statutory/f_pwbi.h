#pragma once
// "Power Bi" (Tf_pwbi, f_pwbi): the older window of the analysis source
// files, for the vendor's service mode. It writes into the same "Source"
// folder as the tax-forms window's tab, but for the session year only, with
// amounts as stored and its own stamp "id.csv", which empties the folder
// only when it names another tenant, client or year. "Firmi xls" writes the
// partner and municipality workbooks, "Firmi_csv" the active partners,
// "Fin" the ledger files and the partners with a line this year.

#include "data/dataset.h"
#include "statutory/bifiles.h"
#include "ui/form.h"

#include <QPushButton>
#include <QStatusBar>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::statutory {

class Tf_pwbi : public ui::Form {
    Q_OBJECT
public:
    Tf_pwbi(data::Connection& conn, shell::Dm1Shell& shell, QWidget* parent = nullptr);

    QPushButton* Button1;      // "Firmi xls"
    QPushButton* Button2;      // "Firmi_csv"
    QPushButton* Button3;      // "Fin"
    QStatusBar* StatusBar1;

    // The partner window's list brought up to date (f_firmi.Qfirmi after
    // Fir_Refr); tests give another.
    std::function<data::Dataset&()> partners;
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // "Source" made and stamped, emptied only for another tenant, client or
    // year; whether it was emptied.
    bool ProveriFolder();
    void export_firmi_xlsx();

    void Button1Click();
    void Button2Click();
    void Button3Click();

private:
    BiFiles files();

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
};

extern Tf_pwbi* f_pwbi;

} // namespace kovra::statutory
