#pragma once
// The month window of the later payroll (Tf_plnova2, f_plnova2, "Манипулации
// со плата"): a new month formed from the previous one or from the first
// generation's payroll of that month, and a whole month deleted. The later
// payroll window fills its boxes from its current month.

#include "ui/form.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <optional>

namespace kovra::ui {
class ClickLabel;
}

namespace kovra::payroll {

class Dm2LaterPayroll;

// A month box as the month's key keeps it: "1".."12" (leading blanks and
// zeros allowed) as two digits, none for anything else.
std::optional<QString> monthBox(const QString& text);

class Tf_plnova2 : public ui::Form {
    Q_OBJECT
public:
    Tf_plnova2(Dm2LaterPayroll& later, QWidget* parent = nullptr);

    QLineEdit* Edit1;          // "Година": source year
    QLineEdit* Edit2;          // "Месец": source month
    QLineEdit* Edit3;          // source sequence
    QLineEdit* Edit4;          // new year
    QLineEdit* Edit5;          // new month
    QLineEdit* Edit6;          // new sequence
    QLineEdit* Edit7;          // "Обврска"
    QCheckBox* CheckBox2;      // "Пресметка"
    QCheckBox* CheckBox1;      // "Празна"
    QCheckBox* CheckBox5;      // "стар мпин"
    QCheckBox* CheckBox3;      // "Одбитоци" (shown only)
    QCheckBox* CheckBox4;      // "Додатоци" (shown only)
    QCheckBox* CheckBox7;      // "1 враб.103" (shown only)
    QPushButton* BitBtn1;      // "Бриши цела пресметка за месец"
    QPushButton* BitBtn2;      // "Формирај нов месец со подататоците  од претходниот"
    ui::ClickLabel* Label7;    // "/123"
    QStatusBar* StatusBar1;

    // The boxes from a month of the later payroll: it is the source, the new
    // month the next one with the same sequence ("01" of the next year after
    // "12").
    void fillFrom(int year, const QString& mes, const QString& kroz, const QString& obvrska);

    // Deletes the month of Edit1, Edit2, Edit3; the window closes once it
    // has deleted.
    void BitBtn1Click();
    // Forms the month of Edit4 .. Edit7 from the month of Edit1 .. Edit3;
    // the window closes at the end, unless a box was refused.
    void BitBtn2Click();
    // "/123": a correction of the source month (sequence "1", obligation "103").
    void Label7Click();
    // A one-character new month gets its leading "0".
    void Edit5Exit();

protected:
    void FormActivate() override;

private:
    std::optional<int> yearBox(QLineEdit* box, bool payrollYear);
    std::optional<QString> monthOf(QLineEdit* box);

    Dm2LaterPayroll& m_later;
};

extern Tf_plnova2* f_plnova2;

} // namespace kovra::payroll
