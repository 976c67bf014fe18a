/*
 * Builds the print record of the tax offset request and fills the layouts of two requests for the
 * session's client. Typed amounts first become whole numbers and totals in a plain record, without
 * touching the database. The prepare functions then put the shared header table Mtemp of f_reps
 * into the state their layout needs, and only after that load the layout, bind the client and
 * municipality rows and prepare the preview.
 */
#include "statutory/requests.h"

#include "books/clientrow.h"
#include "core/text.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/session.h"
#include "data/sql.h"
#include "ledger/reports/reps.h"

namespace kovra::statutory {

using data::F;

namespace {

// Blanks around the number are ignored, but "", "12.5" or a value beyond 64 bits fails to parse
// and gives 0. A minus sign is accepted, so "-5" stays -5.
qint64 whole(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

const QStringList ClientFields{QStringLiteral("cl_ime"),    QStringLiteral("cl_adresa"), QStringLiteral("cl_mesto"),
                               QStringLiteral("cl_tel1"),   QStringLiteral("email"),     QStringLiteral("cl_edb"),
                               QStringLiteral("kontakt"),   QStringLiteral("embg1"),     QStringLiteral("upravitel"),
                               QStringLiteral("embg2"),     QStringLiteral("cl_zemja"),  QStringLiteral("opst")};

// Returns the report bound but not yet prepared; the callers do that last step. The name picks the
// layout file and is also passed to f_reps.
report::Report load(const QString& name, data::Connection& conn, const data::Session& s)
{
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("statutory/") + name + QStringLiteral(".xml")));
    ledger::f_reps->prepare(rep, name, ledger::ReportTitle{});
    auto client = books::clientRow(conn, s, ClientFields);
    // The municipality's name beside its code.
    auto place = std::make_shared<report::ScratchRow>(QStringList{QStringLiteral("ime_opstina")});
    {
        data::ResultSet rs = conn.query(data::Sql("select ime_opstina from opstini where opstina_kod=?",
                                                  {client->get(QStringLiteral("opst")).toString().trimmed().toInt()}));
        // Without a matching municipality the row stays unfilled, yet it is still bound below, so
        // the layout's "opstini" source exists either way.
        if (rs.next())
            place->set(QStringLiteral("ime_opstina"), rs.text(0));
    }
    rep.bind(QStringLiteral("clients"), client);
    rep.bind(QStringLiteral("opstini"), place);
    return rep;
}

} // namespace

// Transliteration comes first because the removal matches only the Latin capitals.
QString requestTaxNumber(const QString& cl_edb) { return core::mb_en2(cl_edb).trimmed().remove(QStringLiteral("MK")); }

// Missing texts count as 0 and surplus ones are ignored: claims "100", "", "50" give 100, 0, 50,
// 0, 0, 0 and a total of 150.
OffsetRequest offsetRequest(const QString& cl_edb, const QStringList& claims, const QStringList& debts)
{
    OffsetRequest r;
    r.opis1 = requestTaxNumber(cl_edb);
    for (std::size_t i = 0; i < r.claims.size(); ++i) {
        r.claims[i] = int(i) < claims.size() ? whole(claims.at(int(i))) : 0;
        r.claimTotal += r.claims[i];
    }
    for (std::size_t i = 0; i < r.debts.size(); ++i) {
        r.debts[i] = int(i) < debts.size() ? whole(debts.at(int(i))) : 0;
        r.debtTotal += r.debts[i];
    }
    return r;
}

report::PreparedReport prepareOffsetRequest(data::Connection& conn, const data::Session& s, const OffsetRequest& r)
{
    ledger::Tf_reps& reps = *ledger::f_reps;
    reps.newHeaderRow();
    data::MemTable& m = reps.Mtemp;
    F(m, "opis1")->setAsString(r.opis1);
    // The index is shifted to the layout's numbering: claims fill izn1 to izn6 with their total in
    // izn7, debts start at izn11 and end with the total in izn19.
    for (std::size_t i = 0; i < r.claims.size(); ++i)
        F(m, QStringLiteral("izn%1").arg(i + 1).toLatin1().constData())->setAsLargeInt(r.claims[i]);
    F(m, "izn7")->setAsLargeInt(r.claimTotal);
    for (std::size_t i = 0; i < r.debts.size(); ++i)
        F(m, QStringLiteral("izn%1").arg(i + 11).toLatin1().constData())->setAsLargeInt(r.debts[i]);
    F(m, "izn19")->setAsLargeInt(r.debtTotal);
    m.post();
    return load(QStringLiteral("frxRUJP_UN_32_38"), conn, s).prepare();
}

// Emptying the header table keeps amounts of an earlier offset request out of this one.
report::PreparedReport prepareCertificateRequest(data::Connection& conn, const data::Session& s)
{
    ledger::f_reps->Mtemp.emptyTable();
    return load(QStringLiteral("frxRbupd"), conn, s).prepare();
}

} // namespace kovra::statutory
