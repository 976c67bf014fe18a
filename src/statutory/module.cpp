#include "statutory/module.h"

#include "books/archive_module.h"
#include "books/f_kupdob.h"
#include "books/partneroverviews.h"
#include "statutory/annual.h"
#include "statutory/ddv04goods.h"
#include "ledger/posting/dm1_schemes.h"
#include "ledger/window/finansii.h"
#include "shell/glaven0.h"
#include "statutory/dm3_statutory.h"
#include "statutory/dm5_statutory.h"
#include "statutory/dm7_statutory.h"
#include "statutory/mdbprint.h"
#include "statutory/f_obrazci.h"
#include "statutory/f_xml.h"

namespace kovra::statutory {

StatutoryModule::StatutoryModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Schemes& schemes,
                                 goods::Dm1GoodsReports& goodsReports, std::function<Dm3Statutory&()> dm3, std::function<Dm5Statutory&()> dm5,
                                 std::function<Dm7Statutory&()> dm7)
    : m_shell(shell), m_clients(clients), m_schemes(schemes), m_goodsReports(goodsReports), m_dm3(std::move(dm3)), m_dm5(std::move(dm5)),
      m_dm7(std::move(dm7))
{
}

void StatutoryModule::declareForms(shell::FormList& forms)
{
    forms.add(70, [this](ui::FormOwner& owner) { owner.create(f_xml, "f_xml", m_dm3(), m_shell, m_clients); });
    forms.add(79, [this](ui::FormOwner& owner) {
        owner.create(f_obrazci, "f_obrazci", m_dm5(), m_dm7, m_shell, m_clients);
    });
}

void StatutoryModule::install(shell::TGlaven0& main)
{
    // The closing entry of a return is shown in the posting preview.
    f_obrazci->DBGrid22->setDataSource(&m_schemes.DMknizi);
    f_obrazci->showEntry = [this](const ledger::Preview& p) { m_schemes.showPreview(p); };
    f_obrazci->goodsInvoices = [this](bool issued, const QString& kcg, const QDate& d1, const QDate& d2) {
        return issued ? ddvIssuedGoodsRows(m_goodsReports, kcg, d1, d2) : ddvReceivedGoodsRows(m_goodsReports, kcg, d1, d2);
    };
    f_obrazci->monthNames = [&main] { return main.mmesec; };
    // The monthly advance's entry in the same posting preview; its form.
    f_obrazci->DBGrid14->setDataSource(&m_schemes.DMknizi);
    f_obrazci->printMdbForm = [this] { printMdbForm(m_dm7()); };
    // The profit-tax returns' period: the ledger window's period boxes.
    f_xml->ledgerPeriod = []() -> std::pair<QString, QString> {
        if (!ledger::f_finansii)
            return {};
        return {ledger::f_finansii->ME1->text(), ledger::f_finansii->ME2->text()};
    };
    f_obrazci->showLedger = [] {
        if (ledger::f_finansii) {
            ledger::f_finansii->showNormal();
            ledger::f_finansii->show();
        }
    };
    f_obrazci->treasuryVisible = [&main] {
        const QPushButton* b = main.moduleButton(QStringLiteral("b_tris"));
        return b && b->isVisible();
    };
    // The return's documents: the store's link fields of the main window,
    // then the store.
    f_obrazci->showDocuments = [&main](const QString& vrska, const QString& opis2) {
        books::DocLink link;
        link.poteklo = QStringLiteral("FOB1");
        link.poteklo2 = QStringLiteral("FOB");
        link.vrska = vrska;
        link.firma = 0;
        link.opis1 = QStringLiteral("DDV Prijava:");
        link.opis2 = opis2;
        books::setLink(main, link);
        books::showDocumentStore(main);
    };
    if (books::f_kupdob) {
        books::f_kupdob->setTaxFormsOpener([] { showF_obrazci(); });
        books::f_kupdob->setStatementsOpener([] { showF_xml(); });
        // The annual accounts' year end is the overviews window's
        // "За книжења до дата"; a box that does not read stops the
        // calculation before it reads anything.
        m_dm3().yearEnd = [] {
            try {
                return books::requireDateBox(books::f_kupdob->ME1->text(), QStringLiteral("За книжења до дата"));
            } catch (const books::OverviewInputError& e) {
                throw AnnualError(e.text());
            }
        };
    }
}

} // namespace kovra::statutory
