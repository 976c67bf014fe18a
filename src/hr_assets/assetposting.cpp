// Posting the depreciation of one date and one voucher number: one credit
// line (the group's depreciation account) and one debit line (its expense
// account) per asset group, credits first.

#include "core/formats.h"
#include "data/connection.h"
#include "data/sql.h"
#include "hr_assets/fixedassets.h"

namespace kovra::hr_assets {

using core::Currency;
using data::Sql;

ledger::Preview FixedAssets::postingPreview(const QDate& d, const QString& nalog, const QString& opis)
{
    struct Group {
        QString grupa_opis, konto, konto_d;
        Currency ispravka;
    };
    std::vector<Group> groups;
    // Active and inactive assets alike: what was depreciated on the date
    // under that voucher.
    auto rs = m_conn.query(Sql("SELECT m.grupa, SUM(p.ispravka), COALESCE(g.grupa_opis,''), COALESCE(g.konto,''),"
                               " COALESCE(g.konto_d,'')"
                               " FROM osn_promet p"
                               " JOIN osn_maticna m ON m.knig=p.knig AND m.client=p.client AND m.kod=p.kod"
                               " LEFT JOIN osn_grupi g ON g.knig=m.knig AND g.grupa=m.grupa"
                               " WHERE p.knig=? AND p.client=? AND p.dok='AMO' AND p.data BETWEEN ? AND ?"
                               " AND m.aktivno IN (1,0) AND p.nalog=?"
                               " GROUP BY m.grupa, g.grupa_opis, g.konto, g.konto_d ORDER BY m.grupa",
                               {m_session.knig, m_session.client, d, d, nalog}));
    while (rs.next()) {
        Group g{rs.text(2), rs.text(3), rs.text(4), rs.amount(1)};
        if (g.ispravka != Currency())
            groups.push_back(g);
    }
    // One posting of the depreciation of this date and voucher: a second
    // transfer replaces the lines of the first.
    const QString key =
        m_session.kcg() + QStringLiteral("#OS#") + d.toString(QStringLiteral("yyyyMMdd")) + u'#' + nalog;
    ledger::Preview out;
    const auto line = [&](const Group& g, bool credit) {
        ledger::PreviewLine l;
        l.nalog = nalog;
        l.data = d;
        l.konto = credit ? g.konto : g.konto_d;
        l.opis = (opis + (credit ? QStringLiteral("-") : QStringLiteral(" -")) + g.grupa_opis).left(60);
        (credit ? l.pobaruva : l.dolguva) = g.ispravka;
        l.dval = 0;
        l.zabeleska = QStringLiteral("амортизација");
        l.dokbroj1 = key;
        l.mknizi_id = int(out.size()) + 2;
        out.push_back(l);
    };
    for (const Group& g : groups)
        line(g, true);
    for (const Group& g : groups)
        line(g, false);
    return out;
}

void FixedAssets::setPreviewVoucher(ledger::Preview& preview, const QString& nalog)
{
    for (ledger::PreviewLine& l : preview)
        l.nalog = nalog;
}

ledger::PostingResult FixedAssets::transfer(ledger::Preview preview, const QString& nalog, const QDate& d)
{
    setPreviewVoucher(preview, nalog);
    ledger::PostingService service(m_conn, ledger::PostingScope::fromSession(m_session));
    ledger::PostingService::Options options;
    options.voucherDate = d;
    return service.postIntoVoucher(nalog, preview, options);
}

} // namespace kovra::hr_assets
