/*
 * Works out the tax withheld on farm purchases, writes the purchase list to a workbook and keeps
 * the register entry behind a farmer's processing confirmation. buyOffWorkbook runs buyOffAmounts
 * on each dataset row with one percentage for the whole list, the figure deductionPercent looks up
 * by code. For a confirmation, processingEntry finds or adds the entry, and confirmationTexts
 * turns it into print texts together with the sum from processingTotal. The loops over a dataset
 * move its own cursor and leave it on the first row, not on the row where it stood.
 */
#include "stockreports/buyoff.h"

#include "books/archive.h"
#include "core/formats.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/transaction.h"
#include "ledger/journal/journallines.h"
#include "office/workbook.h"

namespace kovra::stockreports {

using core::Currency;
using data::F;

namespace {

// a x b / c to whole units, half to even; exact for the amounts of a line.
qint64 roundedShare(qint64 a, qint64 b, qint64 c)
{
    // The product is formed in qint64 before the division, so a * b has to fit there. A tie goes
    // to the even unit: 1005 x 10 / 100 = 100.5 gives 100.
    return (Currency::fromUnits(a * b) / Currency::fromUnits(c)).roundToUnits();
}

} // namespace

BuyOffAmounts buyOffAmounts(Currency iznos02, int procent, bool naturalPerson)
{
    BuyOffAmounts a;
    a.gross = iznos02.roundToUnits();
    // Each step starts from the rounded result of the one before, so the order matters. With
    // iznos02 = 1250.50 and procent = 80: gross 1250, share 1000, base 250, tax 25, and a natural
    // person is paid 1225.
    a.base = a.gross - roundedShare(a.gross, procent, 100);
    a.tax = roundedShare(a.base, 1, 10);
    a.paid = naturalPerson ? a.gross - a.tax : a.gross;
    return a;
}

std::optional<int> deductionPercent(data::Connection& conn, int code)
{
    // Should several rows carry the code, the one with the lowest idpodprihodi decides.
    auto rs = conn.query(data::Sql("select procent from podprihodi where (podprih_kod=?) order by idpodprihodi limit 1", {code}));
    if (!rs.next())
        return std::nullopt;
    return rs.value(0).toInt();
}

QString buyOffWorkbook(data::Dataset& Qotkup3, int procent, const AnalysisBoxes& boxes, const Translate& tr, bool open)
{
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    const double widths[] = {25, 13, 13, 15, 12, 12, 12, 12};
    for (int c = 0; c < 8; ++c)
        sheet.setColumnWidth(c + 1, widths[c]);
    sheet.setValue(1, 1, tr(QStringLiteral("Otkup za period")));
    sheet.setValue(2, 1, QStringLiteral("'") + boxes.maskEdit1 + u' ' + boxes.maskEdit2);
    // The order of the captions fixes the columns: the row loop below writes by literal column
    // number, so both change together.
    const char* const captions[] = {"Име и презиме - Субјект", "ЕМБГ", "ЕДБ", "Број на договор", "Откупена количина",
                                    "Дата", "Исплатен износ", "Бруто", "Магацин", "Отк.белешка", "Приватно Л.",
                                    "Код", "Артикал", "Општина", "Име на општина"};
    for (int c = 0; c < 15; ++c)
        sheet.cell(4, c + 1).setValue(tr(QString::fromUtf8(captions[c]))).setBold();
    // The leading apostrophe keeps a value as text, so a code made of digits is not turned into a
    // number.
    auto text = [](data::Dataset& d, const char* name) { return QVariant(QStringLiteral("'") + F(d, name)->asString()); };
    int row = 5;
    for (Qotkup3.first(); !Qotkup3.eof(); Qotkup3.next(), ++row) {
        data::Dataset& d = Qotkup3;
        const bool natural = F(d, "plice")->asInteger() == 1;
        const BuyOffAmounts a = buyOffAmounts(F(d, "iznos02")->asCurrency(), procent, natural);
        sheet.setValue(row, 1, text(d, "fir_ime"));
        // One field feeds two columns: fir_edb stands under the second caption for a natural
        // person and under the third for anyone else, and the other cell stays empty.
        sheet.setValue(row, natural ? 2 : 3, text(d, "fir_edb"));
        sheet.setValue(row, 4, text(d, "datafak"));
        sheet.setValue(row, 5, F(d, "kol0")->asCurrency().toDouble());
        // A null date leaves the cell empty instead of writing a made-up day.
        sheet.setValue(row, 6, F(d, "data")->isNull() ? QVariant() : QVariant(F(d, "data")->asDate()));
        sheet.setValue(row, 7, a.paid);
        sheet.setValue(row, 8, a.gross);
        sheet.setValue(row, 9, F(d, "mag")->asString());
        sheet.setValue(row, 10, F(d, "broj")->asInteger());
        sheet.setValue(row, 11, F(d, "plice")->asInteger());
        sheet.setValue(row, 12, text(d, "itemno"));
        sheet.setValue(row, 13, text(d, "opis_item"));
        sheet.setValue(row, 14, F(d, "opstina")->asInteger());
        sheet.setValue(row, 15, F(d, "ime_opstina")->asString());
    }
    Qotkup3.first();
    return book.saveToTemp(QStringLiteral("Kovra_Otkup 3.xlsx"),
                           open ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

Currency processingTotal(data::Dataset& Qzaobrabotka)
{
    Currency total;
    for (Qzaobrabotka.first(); !Qzaobrabotka.eof(); Qzaobrabotka.next())
        total += F(Qzaobrabotka, "kol")->asCurrency();
    Qzaobrabotka.first();
    return total;
}

ProcessingEntry processingEntry(data::Connection& conn, const data::Session& session, int year, int firma,
                                const QDate& today)
{
    return data::runTransaction(conn, [&](data::Connection& c) {
        // The right is checked before the lock is taken, so a refused user does not hold up the
        // numbering of others.
        data::guardWrite(c, books::archiveEntryRule(session, year));
        // The book's numbering row first: the look-up and the new entry are
        // one turn, so one farmer never gets two entries.
        data::lockRow(c, ledger::archiveSeries(c, session.knig, session.client, year, kProcessingBook));
        ProcessingEntry e;
        {
            // The lowest archive number wins if the farmer has several entries. The inner block
            // destroys the result set before the connection is used for writing.
            auto rs = c.query(data::Sql("select idarhiva, arhivskibroj, data from arhiva where (knig=?) and (client=?) and"
                                        " (godina=?) and (kod_doks=?) and (firma=?) order by arhivskibroj limit 1",
                                        {session.knig, session.client, year, kProcessingBook, firma}));
            if (rs.next()) {
                e.id = rs.value(0).toInt();
                e.number = rs.value(1).toInt();
                e.data = rs.value(2).toDate();
                // An entry found is returned as stored, with added left false; its text and date
                // are not touched.
                return e;
            }
        }
        const books::NewEntry added = books::addArchiveEntry(c, session, year, kProcessingBook, today);
        // Writing firma here is what lets the look-up above find the entry next time; without it a
        // second call would add another one.
        c.exec(data::Sql("update arhiva set opis=?, firma=?, cfirma=?, folderdok='' where idarhiva=?",
                         {kProcessingEntryText, firma, session.cfirma(firma), added.id}));
        e.id = added.id;
        e.number = added.number;
        e.data = today;
        e.added = true;
        return e;
    });
}

ConfirmationTexts confirmationTexts(const ProcessingEntry& entry, int year, Currency total, const AnalysisBoxes& boxes)
{
    ConfirmationTexts t;
    t.celarhivski = books::archiveReference(kProcessingBook, entry.number, year);
    t.opis1 = core::formatFloat(QStringLiteral("#,##0.00"), total, u',', u'.');
    // For an entry found in the register this is its stored date, so a later print keeps the first
    // date.
    t.opis2 = core::dateText(entry.data);
    t.opis11 = boxes.maskEdit1 + QStringLiteral(" до ") + boxes.maskEdit2;
    return t;
}

} // namespace kovra::stockreports
