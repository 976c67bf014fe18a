// The service job's reception confirmations on their layouts.

#include "sales/offerprint.h"

#include "data/fields.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "report/dataset_source.h"
#include "report/layout.h"
#include "report/report.h"
#include "sales/dm1_offers.h"
#include "sales/invoiceprint.h"

namespace kovra::sales {

QString OfferPrinter::guaranteeText() { return QStringLiteral("Уредот е во ГАРАНТЕН ПЕРИОД"); }

QString OfferPrinter::storageNoticeText()
{
    return QStringLiteral("Почитувани овој ДОКУМЕНТ треба да го приложите при преземање на производот кој ви е"
                          " оставен на СЕРВИС.    За ЧУВАЊЕ на производ кој е со завршен сервис се наплаќа"
                          " дополнително 150 ден. од ден!");
}

// Gathers what the sheet needs in the single m_mtemp record, then binds that record, the job's
// header and its lines to the layout that kind selects.
report::PreparedReport OfferPrinter::reception(Reception kind, bool storageNotice)
{
    data::Connection& conn = m_goods.connection();
    data::Query& h = m_offers.Qprof1;
    // Called first, ahead of letterhead() and of the reads from h below.
    m_offers.Qprofapdate();
    const std::shared_ptr<report::MemorySource> clientRow = letterhead();
    const InvoiceClient cl{clientRow};

    // Emptying first leaves one record, so texts of an earlier print cannot reach this one.
    m_mtemp.emptyTable();
    m_mtemp.append();
    auto set = [&](const char* name, const QVariant& v) { m_mtemp.fieldByName(QLatin1String(name))->setValue(v); };
    set("ima", pictureExists(cl.s("logo")) ? 1 : 0);
    // opis11, opis12 and bigopis1 are set only when their condition holds; otherwise the new
    // record keeps them as append() left them.
    if (data::F(h, "fl1")->asInteger() == 1)
        set("opis11", guaranteeText());
    {
        // Code and description are joined, so "05" and "Centar" print as "05 - Centar"; with no
        // such shop opis12 is not set.
        data::ResultSet rs = conn.query(data::Sql("select mag, mag_opis from mag where (knig=?) and (client=?) and (mag=?)",
                                                  {m_session.knig, m_session.client, shop}));
        if (rs.next())
            set("opis12", rs.text(0).trimmed() + QStringLiteral(" - ") + rs.text(1).trimmed());
    }
    // The notice needs both the item list kind and the flag; a Confirmation ignores storageNotice.
    if (kind == Reception::WithItemList && storageNotice)
        set("bigopis1", storageNoticeText());
    m_mtemp.post();

    const QString layout =
        kind == Reception::Confirmation ? QStringLiteral("frxRrn_servis3") : QStringLiteral("frxRrn_servis2");
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("sales/") + layout +
                                                                           QStringLiteral(".xml")));
    bindDocumentHeader(rep, conn, h, QStringLiteral("prof1"), m_mtemp, cl, {});
    // An already open line set is used as it stands and is not queried again.
    if (!m_offers.Qprof2.isActive())
        m_offers.Qprof2.open();
    report::bindDataset(rep, QStringLiteral("prof2"), m_offers.Qprof2);
    return rep.prepare();
}

} // namespace kovra::sales
