/*
 * Lays out the amount boxes in a claims and a debts column and turns button clicks into previewed
 * requests. The boxes hold plain text; nothing is checked here, since offsetRequest does the
 * parsing when the offset button is clicked. The lists from claims() and debts() fix the order of
 * the boxes for layout, printing and resetting alike. The client comes from the shell's session at
 * the moment of the click, not from when the page was built.
 */
#include "statutory/requestspage.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "ledger/reports/reps.h"
#include "shell/dm1shell.h"
#include "statutory/requests.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QLabel>

namespace kovra::statutory {

RequestsPage::RequestsPage(data::Connection& conn, shell::Dm1Shell& shell, QWidget* parent)
    : QWidget(parent), m_conn(conn), m_shell(shell)
{
    setObjectName(QStringLiteral("RequestsPage"));
    // Each box starts at "0", the same text the reset puts back, and carries its member's name as
    // object name so that it can be found by that name.
    auto box = [this](const char* name) {
        auto* e = new QLineEdit(QStringLiteral("0"), this);
        e->setObjectName(QLatin1String(name));
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    Edit6 = box("Edit6");
    Edit7 = box("Edit7");
    Edit8 = box("Edit8");
    Edit9 = box("Edit9");
    Edit10 = box("Edit10");
    Edit11 = box("Edit11");
    Edit12 = box("Edit12");
    Edit13 = box("Edit13");
    Edit14 = box("Edit14");
    Edit15 = box("Edit15");
    Edit16 = box("Edit16");
    Edit17 = box("Edit17");
    Edit18 = box("Edit18");
    Edit19 = box("Edit19");
    Button19 = new QPushButton(QStringLiteral("UJP-UN-32-38/1"), this);
    Button19->setObjectName(QStringLiteral("Button19"));
    ui::onClick(Button19, [this] { ui::guard([this] { Button19Click(); }); });
    Button20 = new QPushButton(QStringLiteral("Барање за Уверение за состојба на даноци и придонеси Б/УПД"), this);
    Button20->setObjectName(QStringLiteral("Button20"));
    ui::onClick(Button20, [this] { ui::guard([this] { Button20Click(); }); });
    Label183 = new ui::ClickLabel(QStringLiteral("Нулирај"), this);
    Label183->setObjectName(QStringLiteral("Label183"));
    ui::asCommand(Label183, {}, [this] { Label183Click(); });

    // One caption list serves both columns: claims use the first six entries, debts all eight. The
    // entries must therefore stay in the order of the boxes.
    const QStringList captions{QStringLiteral("ДДВ"), QStringLiteral("ДДВ камата"), QStringLiteral("ДД"),
                               QStringLiteral("ДД камата"), QStringLiteral("ПДД"), QStringLiteral("ПДД камата"),
                               QStringLiteral("Еднократна такса"), QStringLiteral("Глоби")};
    ui::Box page = ui::Box::vertical(this);
    page.add(new QLabel(QStringLiteral("Останати образци"), this));
    ui::Box columns = page.row();
    ui::Box left = columns.column();
    left.add(new QLabel(QStringLiteral("Даночно побарување"), this));
    ui::Fields lf = left.fields();
    // claims() and debts() read the Edit members, so the boxes have to be created before these
    // loops run.
    for (int i = 0; i < 6; ++i)
        lf.add(captions.at(i), claims().at(i));
    left.stretch();
    ui::Box right = columns.column();
    right.add(new QLabel(QStringLiteral("Даночен долг"), this));
    ui::Fields rf = right.fields();
    for (int i = 0; i < 8; ++i)
        rf.add(captions.at(i), debts().at(i));
    columns.stretch();
    page.row().add(Button19).add(Label183).stretch();
    page.row().add(Button20).stretch();
    page.stretch();
}

// The position in this list decides the printed field: Edit6 becomes claims[0] and ends up in
// izn1, Edit11 in izn6.
QList<QLineEdit*> RequestsPage::claims() const { return {Edit6, Edit7, Edit8, Edit9, Edit10, Edit11}; }

// Same rule for the debts: Edit12 is printed in izn11 and Edit19 in izn18.
QList<QLineEdit*> RequestsPage::debts() const { return {Edit12, Edit13, Edit14, Edit15, Edit16, Edit17, Edit18, Edit19}; }

void RequestsPage::Button19Click()
{
    QStringList c, d;
    for (QLineEdit* e : claims())
        c << e->text();
    for (QLineEdit* e : debts())
        d << e->text();
    // The session is taken once, so the tax number and the client data on the layout belong to the
    // same client. The lookup needs both knig and client.
    const data::Session s = m_shell.session();
    const QString edb = m_conn.scalar(data::Sql("select cl_edb from clients where knig=? and client=?", {s.knig, s.client})).toString();
    ledger::f_reps->showPreview(prepareOffsetRequest(m_conn, s, offsetRequest(edb, c, d)), QStringLiteral("frxRUJP_UN_32_38"));
}

void RequestsPage::Label183Click()
{
    // Only the boxes change; a request already previewed was made from its own copy of the
    // amounts.
    for (QLineEdit* e : claims() + debts())
        e->setText(QStringLiteral("0"));
}

// This request reads none of the amount boxes.
void RequestsPage::Button20Click()
{
    ledger::f_reps->showPreview(prepareCertificateRequest(m_conn, m_shell.session()), QStringLiteral("frxRbupd"));
}

} // namespace kovra::statutory
