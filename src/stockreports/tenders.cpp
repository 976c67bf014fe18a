/*
 * Reads the headers of tenders and their deliveries from dok1, folds them into one row per order
 * number and puts the rows in the in-memory table Mpro2. refresh runs that whole path: it copies
 * the records of Qdok_tender1 into plain structs, closes the query and hands them to tenderRows,
 * which touches no database. The folding compares neighbours only, so it depends on the order by
 * clause of that query. openDeliveries is separate and leaves Qpriisp_tender open on one tender's
 * documents.
 */
#include "stockreports/tenders.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"

namespace kovra::stockreports {

using core::Currency;
using data::F;
using data::FieldType;

namespace {

// These two tests together cover the delivery kinds named in both queries below. A kind added to
// the SQL but not here would still raise np and mag2 while adding nothing to the delivered value.
// The comparison is case-sensitive.
bool deliveredIn(const QString& dok) { return dok == u"prd" || dok == u"povd"; }
bool deliveredOut(const QString& dok) { return dok == u"isk" || dok == u"povK"; }

// Trimming drops the leading space of the first entry and makes an empty warehouse code leave the
// list as it was. Codes are not checked for repeats: povd and prd groups in M1 give "M1 M1".
void appendWarehouse(QString& list, const QString& mag) { list = (list + u' ' + mag).trimmed(); }

} // namespace

// The sign is removed first, so over-delivery counts like under-delivery: against 1000 contracted,
// 990 and 1010 are settled, 1011 is not.
bool TenderRow::settled() const
{
    const Currency d = pobaruva_m1 - dolguva_m1;
    return (d < Currency() ? -d : d) <= Currency::fromUnits(10);
}

std::vector<TenderRow> tenderRows(const std::vector<TenderHeader>& headers, bool activeOnly)
{
    std::vector<TenderRow> out;
    size_t i = 0;
    while (i < headers.size()) {
        TenderRow t;
        t.orderno = headers[i].orderno;
        bool partner = false;
        while (i < headers.size() && headers[i].orderno == t.orderno) {
            // The reference stays on the group's first header while i moves on, so its kind,
            // warehouse and partner can still be read after the inner loop. That loop's condition
            // holds at least once, which guarantees that i advances.
            const TenderHeader& first = headers[i];
            int count = 0;
            Currency contracted, delivered;
            while (i < headers.size() && headers[i].orderno == t.orderno && headers[i].dok == first.dok &&
                   headers[i].mag == first.mag) {
                contracted += headers[i].vkup3;
                if (deliveredIn(first.dok))
                    delivered += headers[i].pobaruva_f;
                else if (deliveredOut(first.dok))
                    delivered += headers[i].dolguva_f;
                ++count;
                ++i;
            }
            if (first.dok == u"tend") {
                appendWarehouse(t.mag1, first.mag);
                t.nd += count;
                t.dolguva_m1 += contracted;
                // The tender document's date, partner and note replace the
                // deliveries' (they sort before it).
                t.data = first.data;
                t.fir_ime = first.fir_ime;
                t.firma = first.firma;
                t.zabeleska = first.datafak;
                partner = true;
            } else {
                appendWarehouse(t.mag2, first.mag);
                t.np += count;
                t.pobaruva_m1 += delivered;
                // Only the first delivery group supplies a partner, which is kept when the order
                // number has no tender document; the date then stays invalid.
                if (!partner) {
                    t.fir_ime = first.fir_ime;
                    t.firma = first.firma;
                    t.zabeleska = first.datafak;
                    partner = true;
                }
            }
        }
        // Tested only once all groups are in, since the deliveries are added before the tender's
        // own value.
        if (!(activeOnly && t.settled()))
            out.push_back(t);
    }
    return out;
}

TenderOverview::TenderOverview(data::Connection& conn)
{
    for (data::Query* q : {&Qdok_tender1, &Qpriisp_tender}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    Qdok_tender1.setObjectName(QStringLiteral("Qdok_tender1"));
    // When kcg and kcg2 are equal, the or does not double any header. The outer join keeps
    // documents whose partner is not found in firmi, with an empty name.
    Qdok_tender1.setSql(QStringList{
        QStringLiteral("select a.iddok1, a.dokbroj1, a.mag, a.dok, a.broj, a.data, a.nalog, a.vkup3, a.pobaruva_f,"
                       " a.dolguva_f, a.orderno, a.datafak, a.firma, coalesce(f.fir_ime,'') as fir_ime"),
        QStringLiteral("from dok1 a left outer join firmi f on (f.cfirma=a.cfirma)"),
        QStringLiteral("where ((a.kcg=:kcg) or (a.kcg=:kcg2)) and (a.orderno like :pattern) and (a.orderno<>'')"
                       " and (a.dok in ('tend','prd','povd','isk','povK'))"),
        QStringLiteral("order by a.orderno, a.dok, a.mag, a.broj")});
    Qpriisp_tender.setObjectName(QStringLiteral("Qpriisp_tender"));
    // Here pobaruva_f is the sum of both value columns, unlike the column of that name in
    // Qdok_tender1, and orderno must match exactly instead of by pattern.
    Qpriisp_tender.setSql(QStringList{
        QStringLiteral("select a.iddok1, a.dokbroj1, a.mag, a.dok, a.broj, a.data, a.nalog, a.pobaruva_m1, a.dolguva_m1,"
                       " a.orderno, a.pobaruva_f+a.dolguva_f as pobaruva_f, coalesce(f.fir_ime,'') as fir_ime"),
        QStringLiteral("from dok1 a left outer join firmi f on (f.cfirma=a.cfirma)"),
        QStringLiteral("where ((a.kcg=:kcg) or (a.kcg=:kcg2)) and (a.dok in ('prd','povd','isk','povK'))"
                       " and (a.orderno=:orderno) and (a.orderno<>'')"),
        QStringLiteral("order by a.orderno, a.dok, a.mag, a.broj")});

    Mpro2.setObjectName(QStringLiteral("Mpro2"));
    // The sizes are repeated in refresh, where text is cut to them, so a new size has to be set in
    // both places.
    for (const auto& [name, size] : {std::pair{"orderno", 20}, {"fir_ime", 25}, {"zabeleska", 30}, {"mag1", 8},
                                     {"mag2", 8}})
        Mpro2.addFieldDef(QLatin1String(name), FieldType::String, size);
    Mpro2.addFieldDef(QStringLiteral("data"), FieldType::Date);
    for (const char* name : {"firma", "nd", "np"})
        Mpro2.addFieldDef(QLatin1String(name), FieldType::Integer);
    for (const char* name : {"dolguva_m1", "pobaruva_m1", "pobaruva_m2", "vlez", "izlez"})
        Mpro2.addFieldDef(QLatin1String(name), FieldType::Currency);
    Mpro2.addIndex(QStringLiteral("data"), QStringLiteral("data"));
    Mpro2.createTable();
    Mpro2.setIndexName(QStringLiteral("data"));
}

QString TenderOverview::secondKey(const data::Session& s, bool previousYear)
{
    return previousYear ? s.kcgOf(s.godina - 1) : s.kcg();
}

int TenderOverview::refresh(const data::Session& s, const QString& filter, bool previousYear, bool activeOnly)
{
    data::reopen(Qdok_tender1, {{"kcg", s.kcg()},
                                {"kcg2", secondKey(s, previousYear)},
                                {"pattern", data::containsPattern(core::mb_en2(filter).trimmed())}});
    std::vector<TenderHeader> headers;
    for (Qdok_tender1.first(); !Qdok_tender1.eof(); Qdok_tender1.next()) {
        auto str = [this](const char* n) { return F(Qdok_tender1, n)->asString(); };
        auto cur = [this](const char* n) { return F(Qdok_tender1, n)->asCurrency(); };
        // The values are given by position, so their order must follow the members of
        // TenderHeader. The warehouse is trimmed here because tenderRows compares it and joins it
        // into lists.
        headers.push_back({str("orderno"), str("dok"), str("mag").trimmed(), str("fir_ime"), str("datafak"),
                           F(Qdok_tender1, "firma")->asInteger(), F(Qdok_tender1, "data")->asDate(), cur("vkup3"),
                           cur("pobaruva_f"), cur("dolguva_f")});
    }
    Qdok_tender1.close();
    const std::vector<TenderRow> rows = tenderRows(headers, activeOnly);
    Mpro2.disableControls();
    Mpro2.emptyTable();
    for (const TenderRow& t : rows) {
        Mpro2.append();
        // Text longer than its field is cut to the field's size.
        auto str = [this](const char* n, const QString& v, int size) { F(Mpro2, n)->setAsString(v.left(size)); };
        str("orderno", t.orderno, 20);
        str("mag1", t.mag1, 8);
        str("fir_ime", t.fir_ime, 25);
        str("zabeleska", t.zabeleska, 30);
        str("mag2", t.mag2, 8);
        if (t.data.isValid())
            F(Mpro2, "data")->setAsDate(t.data);
        F(Mpro2, "dolguva_m1")->setAsCurrency(t.dolguva_m1);
        F(Mpro2, "pobaruva_m1")->setAsCurrency(t.pobaruva_m1);
        F(Mpro2, "nd")->setAsInteger(t.nd);
        F(Mpro2, "np")->setAsInteger(t.np);
        F(Mpro2, "firma")->setAsInteger(t.firma);
        Mpro2.post();
    }
    Mpro2.first();
    Mpro2.enableControls();
    return int(rows.size());
}

void TenderOverview::openDeliveries(const data::Session& s, bool previousYear, const QString& orderno)
{
    data::reopen(Qpriisp_tender, {{"kcg", s.kcg()}, {"kcg2", secondKey(s, previousYear)}, {"orderno", orderno}});
}

} // namespace kovra::stockreports
