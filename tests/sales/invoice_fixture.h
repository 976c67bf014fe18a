/*
 * Writes issues straight into dok1 and dok2 and opens them in the goods datasets, so that invoice
 * printing and archiving run on known figures. SetUp prepares the kinds, the letterhead and the
 * archive folder that the later steps count on. seedIssue then writes header, lines, line amounts
 * and header totals in that order, as each step reads the one before. openSeeded puts the datasets
 * on the seeded issue, and printer() works from them, with its print record in the report form
 * where record() reads it. The text helpers turn laid-out pages or a finished PDF into plain text
 * to search.
 */
#pragma once
// Invoices on the issue-lines fixture: a client with its letterhead, the
// buyer 15 with an address, the issue kinds the invoice print treats apart,
// and issues seeded with their lines and totals and opened as the outgoing
// tab opens them. The print record is a report form's own.

#include "ledger/reports/reps.h"
#include "report/prepared.h"
#include "sales/invoiceprint.h"
#include "sales_lines_fixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kovra::sales::testing {

// Base of the invoice tests. It owns the report form with the print record and an archive folder
// of its own for each test, so archived files of one test are not seen by another.
class InvoiceTest : public IssueLinesTest {
protected:
    void SetUp() override
    {
        IssueLinesTest::SetUp();
        // Must exist before printer() or record() is called, as both reach through it.
        reps = std::make_unique<ledger::Tf_reps>();
        db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red, mat, dol, pob) values"
                                 " ('fnod', 'Финансиско одобрение', 2, 30, 0, 0, 0),"
                                 " ('islon', 'Лон фактура', 2, 31, 1, 0, 1),"
                                 " ('dbtnt', 'Дебитно известување', 2, 32, 0, 0, 0),"
                                 " ('OdKns', 'Одјава', 2, 33, 1, 0, 1)"));
        // The kinds are also allowed in warehouse M1, where the issues are seeded.
        kinds(M1, {"fnod", "fnzdi", "islon", "dbtnt", "OdKns"});
        // The book code that archiving needs. A kind that gets none, such as rshd, is refused by
        // giveArchiveNumber, and the archive tests count on that.
        db().exec(QStringLiteral("update dok set kod_doks='IF' where dok in ('isk','is2k','povK','avf','izvoz','crdnt',"
                                 "'dbtnt','islon','fnod','fnzdi','OdKns')"));
        // The client's letterhead as the invoice prints it. folderkadro points to the temporary
        // folder, with a slash at its end, so archive copies land there and not in a real archive.
        db().exec(data::Sql("update clients set cl_ime=?, cl_mesto='Скопје', cl_adresa='ул. Партизанска 12', cl_post='1000',"
                            " cl_edb='MK4030999123456', cl_mb='6543210', cl_smetka1='300000000012345',"
                            " cl_dep1='Комерцијална банка', cl_smetka2='210000000067890', cl_dep2='НЛБ банка',"
                            " upravitel='Петар Петровски', upravitel2='Petar Petrovski', faktura_vid=1, folderkadro=?",
                            {QStringLiteral("Трговија Пример ДООЕЛ"), archiveRoot.path() + u'/'}));
        db().exec(QStringLiteral("update firmi set fir_adresa='ул. Илинденска 5', fir_mesto='Битола', "
                                 "fir_edb='4002999777888' where firma=15"));
    }
    void TearDown() override
    {
        // The form is released before the base takes down what was set up ahead of it.
        reps.reset();
        IssueLinesTest::TearDown();
    }

    // One line of a seeded issue, filled by position, so the field order must stay as it is.
    // Numbers are given as text and reach the database without passing through a double. Left out,
    // the VAT rate is 18 % and the discount and list price are 0.
    struct Line {
        const char* itemno;
        const char* kol0;
        const char* cena01;   // price without VAT after the discounts
        const char* ddvp = "18";
        const char* rabatp = "0";
        const char* cena0 = "0";
    };
    // An issue of kind `dok` numbered `broj` for buyer 15 with invoice
    // `nfakt` ("0000n-25M"), its lines and the header's totals, plus the
    // assignments `set`.
    QString seedIssue(const QString& dok, int broj, int nfakt, const QList<Line>& lines, const QString& set = {})
    {
        // The key that ties the lines to their header, and what the tests use to find the issue
        // again.
        const QString key = goods::dokbroj1(kcg(), M1, dok, broj);
        // Invoice 7 becomes "00007-25M". With 0 the text stays empty, which is how a document
        // without an invoice is seeded.
        const QString faktura = nfakt > 0 ? QStringLiteral("%1-25M").arg(nfakt, 5, 10, QLatin1Char('0')) : QString();
        // The dates fit together: 10 March plus 15 days of payment term gives the due date of 25
        // March.
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, cbroj, data, dfak,"
                            " dval, valuta2, user_id, firma, cfirma, nfakt, faktura)"
                            " values (?,?,?,?,?,?,?,?,?,?,'2025-03-10','2025-03-10',15,'2025-03-25','u1',15,?,?,?)",
                            {Knig, Client, Godina, kcg(), M1, goods::cmag(Knig, Client, M1), dok, broj, key,
                             QStringLiteral("%1-25M").arg(broj, 5, 10, QLatin1Char('0')), session().cfirma(15), nfakt,
                             faktura}));
        // With no lines only the header is written, and the totals below come out as 0 through
        // coalesce.
        for (const Line& l : lines)
            db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena0,"
                                " rabatp, cena01, ddvp) values (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                {key, Knig, Client, Godina, M1, dok, QLatin1String(l.itemno),
                                 QStringLiteral("1#1#") + QLatin1String(l.itemno), QLatin1String(l.kol0),
                                 QLatin1String(l.cena0), QLatin1String(l.rabatp), QLatin1String(l.cena01),
                                 QLatin1String(l.ddvp)}));
        // Every amount is worked out from kol0, cena01 and ddvp. For 3 x 250.5 at 18 % the net is
        // 751.5, the VAT 135.27 and the gross 886.77. The gross adds the two rounded parts, so net
        // and VAT always sum to it exactly.
        db().exec(data::Sql("update dok2 set cena1=cena01, cena2=round(cena01*(1+ddvp/100),4), iznos01=round(kol0*cena01,4),"
                            " iznos1=round(kol0*cena01,4), izn_ddv=round(kol0*cena01*ddvp/100,4),"
                            " iznos2=round(kol0*cena01,4)+round(kol0*cena01*ddvp/100,4) where dokbroj1=?",
                            {key}));
        // The rates' rows as the totals write them: tariff 1 (18 %) in osn1..,
        // tariff 2 (5 %) in osn2.., tariff 3 (10 %) in osn5.., no VAT in osn0.
        db().exec(data::Sql("update dok1 set"
                            " osn0=(select coalesce(sum(iznos1),0) from dok2 where dokbroj1=? and ddvp=0),"
                            " osn1=(select coalesce(sum(iznos1),0) from dok2 where dokbroj1=? and ddvp=18),"
                            " ddv1=(select coalesce(sum(izn_ddv),0) from dok2 where dokbroj1=? and ddvp=18),"
                            " vkup1=(select coalesce(sum(iznos2),0) from dok2 where dokbroj1=? and ddvp=18),"
                            " osn2=(select coalesce(sum(iznos1),0) from dok2 where dokbroj1=? and ddvp=5),"
                            " ddv2=(select coalesce(sum(izn_ddv),0) from dok2 where dokbroj1=? and ddvp=5),"
                            " vkup2=(select coalesce(sum(iznos2),0) from dok2 where dokbroj1=? and ddvp=5),"
                            " osn5=(select coalesce(sum(iznos1),0) from dok2 where dokbroj1=? and ddvp=10),"
                            " ddv5=(select coalesce(sum(izn_ddv),0) from dok2 where dokbroj1=? and ddvp=10),"
                            " vkup5=(select coalesce(sum(iznos2),0) from dok2 where dokbroj1=? and ddvp=10),"
                            " dolguva_f=(select coalesce(sum(iznos2),0) from dok2 where dokbroj1=?) where dokbroj1=?",
                            {key, key, key, key, key, key, key, key, key, key, key, key}));
        // Comes last so that a test can override anything written above, such as the partner or
        // the archive number. The text goes into the statement as it is and has to be valid SQL
        // assignments.
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key}));
        return key;
    }
    // The seeded issue opened as the tab opens it.
    void openSeeded(const QString& dok, int broj)
    {
        goods.Qmag_iz.close();
        openKind(dok);
        // A failed ASSERT leaves only this function; the calling test goes on. It also requires
        // the function to return void.
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), broj));
        // Opens whichever of the header and line queries is not active yet, and leaves an already
        // open one alone.
        for (data::Query* q : {&goods.Qizlez1, &goods.Qizlez2})
            if (!q->isActive())
                q->open();
    }
    // The usual invoice: a chair and a table at 18%, invoice 7.
    QString usualInvoice(const QString& set = {}, const QString& dok = QStringLiteral("isk"))
    {
        // Figures to expect: net 2000 + 751.5 = 2751.5, VAT 360 + 135.27 = 495.27, in all 3246.77.
        const QString key = seedIssue(dok, 1, 7, {{"A1", "2", "1000"}, {"B2", "3", "250.5", "18"}}, set);
        openSeeded(dok, 1);
        return key;
    }

    // A copy of the fixture's session with the archive right f08 set or taken away. The session
    // itself stays unchanged, so one test can use both.
    data::Session rightsSession(bool archive = true)
    {
        data::Session s = session();
        s.rights.set(QStringLiteral("f08"), archive);
        return s;
    }
    // Each call gives a new printer over the same print record, so record() shows what the latest
    // print left there.
    InvoicePrinter printer(bool archive = true) { return InvoicePrinter(goods, rightsSession(archive), reps->Mtemp); }
    QString record(const char* field) { return reps->Mtemp.fieldByName(QLatin1String(field))->asString(); }

    // Every page's text, one item a line.
    static QString text(const report::PreparedReport& pages)
    {
        QStringList all;
        for (int p = 0; p < int(pages.pages.size()); ++p)
            all << pages.pageText(p);
        return all.join(u'\n');
    }
    // A PDF's text with its white space made single blanks.
    static QString pdfText(const QString& path)
    {
        // Needs the pdftotext tool on the machine. The "-" sends the text to standard output, so
        // no extra file is left behind.
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        // Also false when the tool cannot be started. The empty text then makes a search for a
        // phrase fail instead of holding up the test run.
        if (!pdftotext.waitForFinished(30000))
            return {};
        // simplified() turns line breaks into blanks too, so a phrase split over two lines of the
        // PDF is still found.
        return QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
    }

    // Created together with the fixture, before SetUp needs its path, and removed with its
    // contents when the fixture is destroyed.
    QTemporaryDir archiveRoot;
    std::unique_ptr<ledger::Tf_reps> reps;
};

} // namespace kovra::sales::testing
