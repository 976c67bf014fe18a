#pragma once
// The loyalty-card form (Tf_loyalcart, f_loyalcart, "Картички за лојалност"):
// the cards of a kind with their filter, "+1", the card search, the validity
// transfer, the card list's import and export; the turnover analysis of the
// bills paid with a card; the card kinds. The rules are DM6's card part
// (Dm6Cards).

#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace kovra::shell { class Dm1Shell; }

namespace kovra::goods {

class Dm6Cards;

class Tf_loyalcart : public ui::Form {
    Q_OBJECT
public:
    Tf_loyalcart(shell::Dm1Shell& shell, Dm6Cards& cards, QWidget* parent = nullptr);

    enum Page { PageCards = 0, PageAnalysis = 1, PageKinds = 2 };

    QTabWidget* PageControl1;
    // "Листа на картички"
    ui::DBGrid* DBGrid1;        // kinds
    ui::DBGrid* DBGrid2;        // cards of the kind
    QRadioButton* RadioButton1; // "Сите"
    QRadioButton* RadioButton2; // "Активни"
    QRadioButton* RadioButton3; // "Слободни"
    QPushButton* Button1;       // "+1"
    QLineEdit* Edit1;           // card search ("Барај")
    QLineEdit* Edit2;           // validity date
    QPushButton* Button2;       // "Пренеси важност на сите клиенти"
    QPushButton* Button3;       // "Import od Loyalti Card List.xlsx"
    QPushButton* Button4;       // "Export Loyalti Card List 2.xlsx"
    ui::DBGrid* DBGrid7;        // card search result list
    // "Анализа"
    QLabel* Label185;           // "Од"
    QLineEdit* Edit3;           // from
    QLineEdit* Edit4;           // to
    ui::DBGrid* DBGrid3;        // kinds
    QPushButton* Button5;       // "Освежи"
    ui::DBGrid* DBGrid4;        // per card
    ui::DBGrid* DBGrid5;        // per line
    QLabel* Label10;            // turnover total
    QLabel* Label11;            // discount total
    // "Видови"
    ui::DBGrid* DBGrid6;        // kinds, edited in place

    // The analysis period: 1 January of the year before the business year
    // to 31 December of the business year.
    void Label185Click();
    // What the menu entry and the partner register do: the period, the
    // kinds and cards of the session's client, the form shown.
    void showCards();

    void DBGrid1CellClick();
    void DBGrid1TitleClick();
    void DBGrid2CellClick(int col);
    void RadioButtonClick();
    void Button1Click();
    void Edit1Enter();
    void Edit1Exit();
    void DBGrid7CellClick();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    void kindsGrid(ui::DBGrid* grid);
    void collapse(ui::DBGrid* grid);

    shell::Dm1Shell& m_shell;
    Dm6Cards& m_cards;
};

extern Tf_loyalcart* f_loyalcart;

// The message of a card search that found no candidate.
inline const QString kNoChoiceText = QStringLiteral("Нема избор !");

} // namespace kovra::goods
