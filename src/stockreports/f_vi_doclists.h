#pragma once
// The buy-off reports and the document lists on "Анализа 1" of the page
// "Анализа": the farm buy-off list, the amounts owed to farmers, the
// analytic buy-off workbook and the processing confirmation; every
// document, the exempt outgoing invoices, the import costs, the receipt
// sheets of a warehouse, the operators' documents, the bulk archiving of
// outgoing invoices and the audit workbook. They read the page's boxes.

#include "stockreports/f_vi_analysis.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>

namespace kovra::stockreports {

class DocumentListsPage : public QObject {
    Q_OBJECT
public:
    DocumentListsPage(AnalysisPage& analysis, goods::Tf_vi& vi, Dm1StockReports& dm, goods::Dm1Goods& goods,
                      goods::Dm1GoodsReports& reports, shell::Dm1Shell& shell, const AnalysisParts& parts);

    static DocumentListsPage* of(goods::Tf_vi& vi);

    // ---- farm buy-off
    QRadioButton* RadioButton42;   // "Физички лица"
    QRadioButton* RadioButton43;   // "Правни лица"
    QLineEdit* Edit67;             // income sub-kind of the deduction, "142"
    QPushButton* Button128;        // "Откуп на земјоделски производи"
    QPushButton* Button245;        // "Откуп аналитички во Excel"
    QPushButton* Button160;        // "Финансиска обврска"
    QPushButton* Button176;        // "Потврда за откупено овошје за преработка"
    // ---- document lists
    QPushButton* Button102;        // "Листа на сите документи"
    QPushButton* Button187;        // "Излезни ослободени по член"
    QCheckBox* CheckBox110;        // "Член 32"
    QCheckBox* CheckBox111;        // "Отпад"
    QCheckBox* CheckBox112;        // "Друг член"
    QPushButton* Button269;        // "Увозни трошоци"
    QPushButton* Button275;        // "ПЛТ"
    QPushButton* Button254;        // "Users - Documents"
    QPushButton* Button130;        // "Стави ги излезните фактури во архива !!!"
    QLabel* Label470;              // the audit workbook

    void Button128Click();
    void Button245Click();
    void Button160Click();
    void Button176Click();
    void Button102Click();
    void Button187Click();
    void Button269Click();
    void Button275Click();
    void Button254Click();
    void Button130Click();
    void Label470Click();

    // The flags of the exempt-invoice list: 1 for a ticked box, -1 (no
    // invoice has it) otherwise.
    struct ArticleFlags {
        int fl2, fl3, fl6;
    };
    ArticleFlags articleFlags() const;

private:
    void status(const QString& text);
    void preview(const char* layout, const QString& alias, data::Dataset& rows, const QString& opis1);

    AnalysisPage& m_analysis;
    goods::Tf_vi& m_vi;
    Dm1StockReports& m_dm;
    goods::Dm1Goods& m_goods;
    goods::Dm1GoodsReports& m_reports;
    shell::Dm1Shell& m_shell;
    AnalysisParts m_parts;
};

} // namespace kovra::stockreports
