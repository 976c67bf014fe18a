#pragma once
// The "Power Bi" tab of the tax-forms window: the source files of the
// outside analysis reports for the session's client and year (bifiles.h),
// and the commands that open the report files, the report program's
// download page, the tutorial and the report files' archive page.

#include "statutory/bifiles.h"
#include "ui/commandlabel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::payroll {
class Dm7Payroll;
}

namespace kovra::statutory {

class BiPage : public QWidget {
    Q_OBJECT
public:
    BiPage(data::Connection& conn, shell::Dm1Shell& shell, std::function<payroll::Dm7Payroll&()> payroll,
           QWidget* parent = nullptr);

    QLineEdit* Edit20;             // "За колку години", "3"
    QRadioButton* RadioButton1;    // "Денари (без корекција)"
    QRadioButton* RadioButton3;    // "Валута"
    QLineEdit* Edit21;             // the currency code, "EUR"
    QLineEdit* Edit22;             // the rate, "61.5"
    QPushButton* Button25;         // "Припреми финансии"
    QPushButton* Button23;         // "Припреми продавници"
    QPushButton* Button21;         // "Припреми плата и кадровска"
    QPushButton* Button18;         // "Otvori Finansii.pbix"
    QPushButton* Button22;         // "Otvori Plati.pbix"
    QPushButton* Button24;         // "Otvori Prodavnici.pbix"
    ui::ClickLabel* Image9;        // the report program's download page
    ui::ClickLabel* Label184;      // "Видео упатство"
    ui::ClickLabel* Label185;      // "Download Analiza.rar"

    void Button25Click();
    void Button23Click();
    void Button21Click();
    void Button18Click();
    void Button22Click();
    void Button24Click();
    void Image9Click();
    void Label184Click();
    void Label185Click();

    // The window's status bar (the module: f_obrazci's, kept alive).
    std::function<void(const QString&)> status;
    // The chart window's "Прикажи само аналитики" (the module).
    std::function<bool()> analyticOnly;
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // The preparation's files for the session as the boxes stand; with
    // `readRate` the rate box must hold a rate (the ledger's amounts).
    BiFiles files(bool readRate);

private:
    void openReport(const QString& name);
    void openSetting(const char* key);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    std::function<payroll::Dm7Payroll&()> m_payroll;
};

} // namespace kovra::statutory
