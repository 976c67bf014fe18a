#pragma once
// The windows of the small goods registers, each over a dataset of a data
// module: brands (Tf_brendovi), business units (Tf_edin), colours
// (Tf_colors), customs tariffs (Tf_cartarifi) and the client's export-invoice
// data (Tf_izvozna). Rows are added, changed and deleted in the grids, which
// post a row when they leave it; each window translates itself when it
// becomes active.

#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QPushButton>

#include <functional>

namespace kovra::data { class Query; }
namespace kovra::shell { class Dm1Clients; }

namespace kovra::goods {

class Dm1GoodsRegisters;
class Dm3Tariffs;

// "Брендови": the brands of the session's item group.
class Tf_brendovi : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_brendovi(Dm1GoodsRegisters& registers, QWidget* parent = nullptr);
    Dm1GoodsRegisters& registers() const { return m_registers; }

    QLabel* Label1;        // "Брендови за артикли"
    ui::DBGrid* DBGrid1;

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    Dm1GoodsRegisters& m_registers;
};

// "Единици": the client's plants or business units.
class Tf_edin : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_edin(Dm1GoodsRegisters& registers, QWidget* parent = nullptr);

    QLabel* Label1;        // heading
    QLabel* Label2;        // what the sign is for
    QLabel* Label3;        // "* за горни проценти"
    ui::DBGrid* DBGrid1;

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    Dm1GoodsRegisters& m_registers;
};

// "Дефиниција на бои за артикли": the client's colours.
class Tf_colors : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_colors(Dm1GoodsRegisters& registers, QWidget* parent = nullptr);

    QLabel* Label1;        // heading
    ui::DBGrid* DBGrid1;
    QPushButton* Button1;  // "1,2,3..."
    QPushButton* Button2;  // "X Brisi boi"

    // Colours without a code take the numbers after the highest code.
    void Button1Click();
    // Every colour of the client, after a question.
    void Button2Click();

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    Dm1GoodsRegisters& m_registers;
};

// "Царински тарифи": the tenant's customs tariffs.
class Tf_cartarifi : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_cartarifi(Dm3Tariffs& tariffs, QWidget* parent = nullptr);

    ui::DBGrid* DBGrid1;
    QPushButton* Button1;  // "Пополни царински тарифи од Материјали"

    // Adds the tariff codes the items use that the register lacks.
    void Button1Click();

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    Dm3Tariffs& m_tariffs;
};

// "Податоци за извозна фактура": the export-invoice columns of the client
// row that DM1.Qclients stands on, under the client register's rules.
class Tf_izvozna : public ui::DialogForm {
    Q_OBJECT
public:
    explicit Tf_izvozna(shell::Dm1Clients& clients, QWidget* parent = nullptr);

    // The box of a column.
    ui::DBEdit* edit(const QString& column) const;
    QPushButton* Label4;   // "State": writes the country's English name
    QPushButton* Button1;  // "415х90": the logo picture of the export invoice

    void Label4Click();
    void Button1Click();

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    // Edits the client row, lets `change` set it and posts it; nothing when
    // the register's rules refuse the edit.
    void changeRow(const std::function<void(data::Dataset&)>& change);

    shell::Dm1Clients& m_clients;
    QList<ui::DBEdit*> m_edits;
};

extern Tf_brendovi* f_brendovi;
extern Tf_edin* f_edin;
extern Tf_colors* f_colors;
extern Tf_cartarifi* f_cartarifi;
extern Tf_izvozna* f_izvozna;

// The item form's "Бренд": shows the brand register to an administrator;
// anyone else gets "Nemate administratorski prava".
void showF_brendovi();
// Shows a register window created at start-up.
void showRegister(ui::Form* window);
// A register window's heading: bold, two points above the window's font.
QLabel* heading(ui::Form* form, const char* name, const QString& text);
// A grid's open row is posted when its window closes.
void postOpenRow(data::Query& q);

} // namespace kovra::goods
