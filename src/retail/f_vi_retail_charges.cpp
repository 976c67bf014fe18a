// The page "Директно задолжување": the direct charges of persons to the
// shop (DBGrid42 on Qdok3b), each tied to a partner by its short code or by
// the partner search, and the partner by short code the tab's other boxes
// use too.

#include "retail/f_vi_retail.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "retail/dm1_retail.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QBoxLayout>
#include <QLabel>

namespace kovra::retail {

using data::F;
using data::hasRows;
using data::text;

void RetailTab::buildCharges()
{
    QWidget* page = subPages[kSubCharges];
    Label_charges = create<QLabel>("Label_charges", QStringLiteral("Почетни салда, директни финансии и прегледи "));
    DBGrid42 = create<ui::DBGrid>("DBGrid42");
    DBGrid42->setDataSource(&m_retail.DQdok3b);
    DBGrid42->addColumn(QStringLiteral("opis1"), QStringLiteral("Барај лице"), 140);
    DBGrid42->addColumn(QStringLiteral("firma"), QStringLiteral("#"), 50);
    DBGrid42->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име на лицето"), 260).setReadOnly(true);
    DBGrid42->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 80).setFormat(QStringLiteral("dd-MM-yy"));
    DBGrid42->addColumn(QStringLiteral("mag"), QStringLiteral("Продавн."), 60);
    DBGrid42->addColumn(QStringLiteral("vkupno2"), QStringLiteral("Долг"), 90);
    DBGrid42->addColumn(QStringLiteral("platil"), QStringLiteral("Платил"), 90);
    DBGrid42->onColExit = [this] { DBGrid42ColExit(); };
    DBGrid42->onCellClick = [this](int) { DBGrid42CellClick(); };

    auto* box = qobject_cast<QBoxLayout*>(page->layout());
    box->addWidget(Label_charges);
    box->addWidget(DBGrid42, 1);

    // Choice mode 5: the partner picked from the list goes into the current
    // direct charge.
    m_goods.pickRoutes.partner[5] = [this] {
        m_retail.setChargePartner(m_ledger.currentFirma());
        DBGrid42->setFocus();
    };
}

int RetailTab::baraj_firkod(const QString& kod)
{
    const QString code = kod.trimmed();
    if (code.isEmpty())
        return 0;
    data::Query& q = m_retail.Qfirkod;
    q.close();
    q.setParam(QStringLiteral("ckod"), m_shell.scope().kn_fgr() + u'#' + code);
    q.open();
    if (!hasRows(q) || F(q, "firma")->asInteger() <= 0)
        return 0;
    m_ledger.openQfirmi(F(q, "cfirma")->asString());
    return 1;
}

void RetailTab::DBGrid42ColExit()
{
    data::Query& q = m_retail.Qdok3b;
    if (!hasRows(q))
        return;
    const QString typed = F(q, "opis1")->asString().trimmed();
    if (!typed.isEmpty()) {
        if (DBGrid42->selectedColumn() == 0)
            chargeSearch(typed);
        else
            m_retail.clearChargeSearch();
    }
    const int firma = F(q, "firma")->asInteger();
    if (firma != m_ledger.currentFirma())
        m_vi.postavi_firma(firma);
}

void RetailTab::chargeSearch(const QString& typed)
{
    if (baraj_firkod(typed) == 1) {
        m_retail.setChargePartner(m_ledger.currentFirma());
        return;
    }
    // The number of a partner leaves the row as it is; any hits are listed.
    ledger::pickPartnerHit(
        ledger::searchPartner(m_shell, m_ledger, typed), m_ledger, [](int) {},
        [this] {
            m_goods.kadebaraj = 5;
            m_vi.showPartnerList();
        },
        ledger::OneHit::Listed);
}

void RetailTab::DBGrid42CellClick()
{
    const data::Query& q = m_retail.Qdok3b;
    if (hasRows(q))
        m_vi.postavi_firma(F(q, "firma")->asInteger());
}

} // namespace kovra::retail
