/*
 * Runs the open-items engine for the maturity pages and writes the resulting rows to workbooks.
 * The workbook functions share one pattern: titles in row 2, one line per dataset row from row 3,
 * and the result of the save returned. They read through the caller's dataset itself, so its
 * cursor moves and ends on the first row, not where it stood before. An empty dataset gives a
 * workbook with titles only.
 */
#include "books/maturity.h"

#include "core/eurorate.h"
#include "data/fields.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/reports/ledgerworkbook.h"

namespace kovra::books {

using core::Currency;
using data::F;

namespace {

// Runs parallel to DueTitles: dosp1 is headed "За 90 д." and dosp7 "Надминат рок". Headings and
// values are written in separate loops, so a change of order in one array must be made in the
// other too.
const char* const DueBands[] = {"dosp1", "dosp2", "dosp3", "dosp4", "dosp5", "dosp6", "dosp7"};
const char* const DueTitles[] = {"За 90 д.", "За 60 д.", "За 30 д.", "За 20 д.", "За 10 д.", "За <10 д.", "Надминат рок"};

// Titles in row 2 (bold), from column 1.
void titles(ledger::LedgerWorkbook& wb, const QStringList& texts)
{
    // Sheet columns count from 1 and the list from 0, hence the shift by one.
    for (int col = 1; col <= texts.size(); ++col)
        wb.heading(2, col, texts.at(col - 1));
    wb.boldRow(2);
}

QStringList texts(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* t : list)
        out << QString::fromUtf8(t);
    return out;
}

// A band column: the whole-unit bands are integers, the others amounts.
void band(ledger::LedgerWorkbook& wb, int row, int col, data::Dataset& ds, const char* field)
{
    const data::Field* f = F(ds, field);
    if (f->dataType() == data::FieldType::Integer)
        wb.number(row, col, f->asInteger());
    else
        wb.amount(row, col, f->asCurrency());
}

// Firma, name and town of a partner row.
void partnerColumns(ledger::LedgerWorkbook& wb, int row, data::Dataset& ds)
{
    wb.number(row, 1, F(ds, "firma")->asInteger());
    wb.text(row, 2, F(ds, "imefirma")->asString());
    wb.text(row, 3, F(ds, "mestofirma")->asString());
}

// The first three widths fit what partnerColumns writes; `lastColumn` has to cover the fixed
// columns plus the bands, such as 9 + 7 = 16 for the single invoices.
void standardWidths(ledger::LedgerWorkbook& wb, int lastColumn)
{
    wb.widths({{1, 12}, {2, 35}, {3, 20}});
    for (int col = 4; col <= lastColumn; ++col)
        wb.widths({{col, 12}});
}

} // namespace

// The page's choices become engine settings with the three flags fixed here; nothing is returned,
// and progress texts go to `status`.
void maturityRows(ledger::Dm1OpenItems& dm, const data::Session& session, const PageChoices& c,
                  const std::function<void(const QString&)>& status)
{
    runEngine(dm, session, engineSettings(c, false, false, true), status);
}

// Throws OverviewInputError when no rate can be read, quoting the text handed back, so a caller
// never goes on to divide by a missing rate.
Currency fixedEurRate()
{
    QString text;
    const std::optional<Currency> rate = core::fixedEurRate(&text);
    if (!rate)
        throw OverviewInputError(QStringLiteral("\"money.fixed_eur_rate\": \"%1\" не е курс").arg(text));
    return *rate;
}

QString dueItemsWorkbook(data::Dataset& misp3)
{
    ledger::LedgerWorkbook wb;
    standardWidths(wb, 16);
    QStringList heads = texts({"Фирма", "Име на фирмата", "Место", "Фактура", "Дата", "Износ", "д/о", "д.вал", "Доспева"});
    for (const char* t : DueTitles)
        heads << QString::fromUtf8(t);
    titles(wb, heads);
    int row = 3;
    for (misp3.first(); !misp3.eof(); misp3.next(), ++row) {
        partnerColumns(wb, row, misp3);
        wb.text(row, 4, F(misp3, "faktura")->asString());
        wb.sheet().setValue(row, 5, F(misp3, "datafak")->asDate());
        wb.amount(row, 6, F(misp3, "iznosfak")->asCurrency());
        wb.number(row, 7, F(misp3, "koef")->asInteger());
        wb.number(row, 8, F(misp3, "dval")->asInteger());
        wb.sheet().setValue(row, 9, F(misp3, "valuta")->asDate());
        // Nine fixed columns come first, so dosp1 lands in column 10 and dosp7 in column 16, under
        // their titles.
        int col = 10;
        for (const char* b : DueBands)
            band(wb, row, col++, misp3, b);
    }
    misp3.first();
    return wb.save(QStringLiteral("Kovra_Dospevanje_otvoreni_fakturi"));
}

// One line per side and partner: partner, amount, side and `bands`.
static QString partnerBandsWorkbook(data::Dataset& qmisp3, const QStringList& bandTitles,
                             std::initializer_list<const char*> bands, const QString& name)
{
    ledger::LedgerWorkbook wb;
    standardWidths(wb, 12);
    titles(wb, texts({"Фирма", "Име на фирмата", "Место", "Износ", "д/о"}) + bandTitles);
    int row = 3;
    for (qmisp3.first(); !qmisp3.eof(); qmisp3.next(), ++row) {
        partnerColumns(wb, row, qmisp3);
        wb.amount(row, 4, F(qmisp3, "iznosfak")->asCurrency());
        wb.number(row, 5, F(qmisp3, "koef")->asInteger());
        // The bands follow five fixed columns: seven of them end in column 12, six in column 11.
        // `bandTitles` and `bands` must agree in length and order, as nothing here compares them.
        int col = 6;
        for (const char* b : bands)
            band(wb, row, col++, qmisp3, b);
    }
    qmisp3.first();
    return wb.save(name);
}

QString dueCumulativeWorkbook(data::Dataset& qmisp3)
{
    QStringList heads;
    for (const char* t : DueTitles)
        heads << QString::fromUtf8(t);
    // The names are spelled out because an initializer_list parameter cannot be made from the
    // DueBands array; keep them in the order of DueTitles.
    return partnerBandsWorkbook(qmisp3, heads, {"dosp1", "dosp2", "dosp3", "dosp4", "dosp5", "dosp6", "dosp7"},
                                QStringLiteral("Kovra_Dospevanje_kumulativno"));
}

QString overdueCumulativeWorkbook(data::Dataset& qmisp3)
{
    // The field numbers skip from ndosp3 to ndosp6, so "90 - 365д." reads ndosp6 and "> 365д."
    // ndosp7; a title's place does not give its field number.
    return partnerBandsWorkbook(qmisp3, texts({"Недоспеани", "0 - 30д", "30 - 60д.", "60 - 90д.", "90 - 365д.", "> 365д."}),
                                {"ndosp0", "ndosp1", "ndosp2", "ndosp3", "ndosp6", "ndosp7"},
                                QStringLiteral("Kovra_Dospeani_kumulativno"));
}

QString secondFormatWorkbook(data::Dataset& qmisp3, bool currencyPart, Currency eurRate)
{
    ledger::LedgerWorkbook wb;
    wb.widths({{1, 35}, {2, 12}, {3, 12}, {4, 12}, {5, 12}, {6, 12}, {7, 12}});
    titles(wb, texts({"Име на фирмата", "Надминат рок", "За <10 д.", "За 10 д.", "За 20 д.", "За 30 д.", "Износ",
                      currencyPart ? "EUR" : "Износ ЕУР", "Реон"}));
    int row = 3;
    for (qmisp3.first(); !qmisp3.eof(); qmisp3.next(), ++row) {
        const Currency amount = F(qmisp3, "iznosfak")->asCurrency();
        wb.text(row, 1, F(qmisp3, "imefirma")->asString());
        // The bands run backwards here, overdue first and then the nearest due dates, so the
        // fields are named one by one instead of looping over DueBands.
        band(wb, row, 2, qmisp3, "dosp7");
        band(wb, row, 3, qmisp3, "dosp6");
        band(wb, row, 4, qmisp3, "dosp5");
        band(wb, row, 5, qmisp3, "dosp4");
        // Everything due in more than 30 days.
        wb.amount(row, 6, F(qmisp3, "dosp3")->asCurrency() + F(qmisp3, "dosp2")->asCurrency() +
                              F(qmisp3, "dosp1")->asCurrency());
        wb.amount(row, 7, amount);
        // `eurRate` is used only without the currency part. With a rate of 61.5, an amount of 1000
        // is written as 16.26.
        if (!currencyPart)
            wb.amount(row, 8, (amount / eurRate).roundTo(2));
        wb.text(row, 9, F(qmisp3, "fir_reon")->asString());
    }
    qmisp3.first();
    return wb.save(QStringLiteral("Kovra_Dospevanje_kumulativno2"));
}

} // namespace kovra::books
