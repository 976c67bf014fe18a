#pragma once
// The hand-over of the monthly return to the tax office's client program
// (Tf_mpin, f_mpin, "Плата во МПИН"): writes the return of the payroll
// window's payroll, starts the client program, checks on every activation
// that the firm's signature code is there and not about to expire, and takes
// a renewed code into the firm's code folder.

#include "report/report.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ui {
class ClickLabel;
}

namespace kovra::payroll {

class Dm2Payroll;
class Tf_plati;

// What the check finds, one line each: no obligation, the code's age (valid
// 1825 days from its file's date), a missing code, a payroll month more
// than 40 days before the current one.
QStringList mpinFindings(const QString& obligation, std::optional<QDate> codeDate, QDate payrollMonth, QDate today);

// A renewed code ("<edb>.loz", with "<edb>.pfx" beside it) copied over the
// firm's code folder: refused when 49 months old or older. The folder and
// the copies are readable by the owner only. The lines for the operator.
QStringList copySignatureCode(const QString& lozFile, const QString& codeFolder, const QString& edb, QDate today);

class Tf_mpin : public ui::Form {
    Q_OBJECT
public:
    Tf_mpin(shell::Dm1Shell& shell, Dm2Payroll& dm2, Tf_plati& payroll, QWidget* parent = nullptr);

    ui::ClickLabel* Image3;    // "Креирај МПИН ТХТ фајл"
    ui::ClickLabel* Image2;    // "Отвори МПИН клиентски софтвер"
    QCheckBox* CheckBox1;      // "+MPIN"
    QPushButton* Button1;      // "Отвори го фолдерот со КОД"
    QPushButton* Button2;      // "Барање за нов код"
    QPushButton* Button3;      // "Симни МПИН"
    QPushButton* Button4;      // "Симни dotnetfx"
    QPushButton* Button5;      // "Превземи КОД од УСБ"
    QPlainTextEdit* Memo1;     // the findings
    QLabel* Image1;            // the warning sign
    QLabel* StatusBar1;        // the return's path

    // The firm's tax number and code folder (computed by test()).
    QString edb() const { return m_edb; }
    QString folderKod() const { return m_folderKod; }
    void test();
    void Image3Click();
    void Button1Click();
    // The request form for a new code (frxBarajKod) with the firm's data.
    report::PreparedReport requestForm();
    void Button2Click();
    void Button5Click();
    void downloadClick(const QString& path);
    void setStatus(const QString& text) { StatusBar1->setText(text); }

protected:
    void FormActivate() override;

private:
    shell::Dm1Shell& m_shell;
    Dm2Payroll& m_dm2;
    Tf_plati& m_payroll;
    QString m_edb, m_folderKod;
};

extern Tf_mpin* f_mpin;

} // namespace kovra::payroll
