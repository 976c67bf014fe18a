/*
 * Prepares a ledger in which the partner overviews can be computed and offers helpers to feed it
 * and read the results. A test writes journal lines with gline, runs an overview through books or
 * reps with choices such as allPartners gives, and flattens the outcome with texts or rows for
 * comparison. The open-items module has its date pinned, so results don't depend on the day of the
 * run. SetUp builds the modules on the base fixture's database, and TearDown releases them before
 * that fixture goes.
 */
#pragma once
// The receivables and payables overviews on the ledger's session: journal
// lines written straight into the client-year, the open-items part of DM1,
// the books' part and the report form's header row.

#include "books/dm1_books.h"
#include "books/partneroverviews.h"
#include "data/fields.h"
#include "ledger/ledger_journal_fixture.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/reports/reps.h"
#include "report/prepared.h"

namespace kovra::test {

// Must agree with the default state date in allPartners, which spells the same day as 30-06-25.
inline const QDate OverviewToday(2025, 6, 30);

class OverviewsTest : public JournalTest {
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        // Adds two partners and two account pairs with different flags, den on 1300/2300 and dev
        // on 1210/2210, so tests can post to either sort.
        scenario.partner(8, QStringLiteral("Гама ДОО"))
            .partner(9, QStringLiteral("Делта ДОО"))
            .accountPair("1300", "2300", {{"den", 1}})
            .accountPair("1210", "2210", {{"dev", 1}});
        // Matched chronologically: no invoice links in these lines.
        db().exec(QStringLiteral("update clients set f_otvoreni=0 where knig=1 and client=1"));
        openitems = std::make_unique<ledger::Dm1OpenItems>(db());
        // Replaces the clock before books is built on this object.
        openitems->today = [] { return OverviewToday; };
        books = std::make_unique<books::Dm1Books>(db(), *openitems);
        reps = std::make_unique<ledger::Tf_reps>();
        session = dm1shell->scope();
    }
    void TearDown() override
    {
        // Reverse order of creation: books was built on openitems and has to be released before
        // it.
        reps.reset();
        books.reset();
        openitems.reset();
        JournalTest::TearDown();
    }

    // One journal line of client 1 (year `godina`, voucher `nalog`).
    void gline(int firma, const QString& konto, const QDate& data, double dolguva, double pobaruva,
               const QString& opis = {}, const QString& svaluta = {}, double doleur = 0, double pobeur = 0,
               const QString& nalog = QStringLiteral("10-0001"))
    {
        auto amount = [](double v) { return QVariant::fromValue(core::Currency::fromDouble(v)); };
        // The year comes from the date, so a line dated in 2024 lands in the 2024 client-year
        // without further arguments.
        const int godina = data.year();
        const QString kcg = QStringLiteral("1#1#%1").arg(godina);
        // The composite keys are built here and must match their plain columns. For partner 8,
        // account 1300 and a 2025 date: kcg 1#1#2025, kcgpn 1#1#2025#10#10-0001, ckonto
        // 1#000#1300, cfirma 1#1#8. The group 10 is fixed in both places, whatever voucher is
        // passed. The date is bound twice, so the valuta column equals the document date.
        db().exec(data::Sql("insert into gkniga (knig,client,godina,kcg,podgrupa_kn,nalog,kcgpn,konto,ckonto,firma,cfirma,"
                            "data,valuta,opis,dolguva,pobaruva,svaluta,doleur,pobeur) values "
                            "(1,1,?,?,'10',?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                            {godina, kcg, nalog, kcg + QStringLiteral("#10#") + nalog, konto,
                             QStringLiteral("1#000#") + konto, firma, QStringLiteral("1#1#%1").arg(firma), data, data,
                             opis, amount(dolguva), amount(pobaruva), svaluta, amount(doleur), amount(pobeur)}));
    }

    books::PageChoices allPartners(const QString& stateDate = QStringLiteral("30-06-25")) const
    {
        books::PageChoices c;
        // Fields not set here keep the defaults of PageChoices.
        c.onePartner = false;
        c.stateDate = stateDate;
        return c;
    }

    // Every text of every page of a prepared report, in reading order.
    static QStringList texts(const report::PreparedReport& r)
    {
        QStringList all;
        for (int p = 0; p < r.pageCount(); ++p)
            all << r.pageText(p);
        return all;
    }

    // Rows of a dataset as "f1|f2|..." (amounts with two decimals).
    static QStringList rows(data::Dataset& ds, std::initializer_list<const char*> fields)
    {
        QStringList out;
        // Walks the dataset itself, so its cursor stands at the end afterwards; a test that needs
        // a current record must position it again.
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList r;
            for (const char* f : fields) {
                const data::Field* field = data::F(ds, f);
                const data::FieldType t = field->dataType();
                // Float fields go through asCurrency too, so both numeric types compare in one
                // format; other types use their own text.
                r << (t == data::FieldType::Currency || t == data::FieldType::Float ? field->asCurrency().toString(2)
                                                                                     : field->asString());
            }
            out << r.join(u'|');
        }
        return out;
    }

    data::Session session;
    std::unique_ptr<ledger::Dm1OpenItems> openitems;
    std::unique_ptr<books::Dm1Books> books;
    std::unique_ptr<ledger::Tf_reps> reps;
};

} // namespace kovra::test
