/*
 * Opens the ledger's account and partner cards, picks their denar or currency form, and writes the
 * settled card to a workbook. A run binds the filter and selection into a prepared statement and
 * opens it, which already calculates the first row; the names are read afterwards in batches and
 * the cursor returns to the first row, so that row is calculated again with them. The opened lines
 * are then tested for currency amounts, and a second dataset is bound where the form shown is held
 * by another query. The calculated fields depend on state kept between these steps: the name
 * tables per dataset and the from-account of the last run. The workbook part takes the resulting
 * form and reads its dataset from first row to last.
 */
#include "ledger/reports/cards.h"

#include "data/connection.h"
#include "data/sql.h"

#include "ledger/reports/ledgerworkbook.h"


#include <algorithm>

namespace kovra::ledger {

using core::Currency;
using data::FieldType;
using data::Query;

namespace {

const QString Ref1 = QStringLiteral(" > ф-ра: ");    // the account card's description
const QString Ref2 = QStringLiteral("  > ф-ра: ");   // the invoice reference rule

// Begins with "and" because it is placed after a complete where line; on its own it is no valid
// statement.
const QString UnitLine = QStringLiteral("and (a.edin=:edin)");
// The partner's region through its key: the card reads partner names once per
// key after the open instead of joining the register to every line.
const QString RegionLine =
    QStringLiteral("and exists (select 1 from firmi b where (b.cfirma=a.cfirma) and (b.fir_reon=:reon))");

// Both tests apply and all bounds are inclusive: a line dated inside d1 to d2 is still left out
// when its mes lies outside mes1 to mes2.
const QString Period =
    QStringLiteral("and (a.data>=:d1) and (a.data<=:d2) and (a.mes>=:mes1) and (a.mes<=:mes2)");

// A card statement: the unit and region lines follow `where`, then the order.
QStringList card(const QString& columns, const QString& from, const QString& where, const QString& order)
{
    // Six lines: 0 columns, 1 from, 2 where, 3 unit, 4 region, 5 order. The two empty ones are
    // slots that bind fills or clears before each open, so the count and order here must stay in
    // step with UnitLineIndex.
    return {columns, from, where, QString(), QString(), order};
}
// The region line is addressed as this index plus one, so the two slots have to remain neighbours.
constexpr int UnitLineIndex = 3;

// One statement serves both forms of the account card; the caller's order decides whether lines of
// an account run by date or are first grouped by svaluta.
QStringList accountCard(const char* order)
{
    // The column is renamed opis0 so that the name opis stays free for the calculated field the
    // constructor adds to the same dataset.
    return card(QStringLiteral("select a.konto, a.nalog, a.data, a.dval, a.mes, a.opis as opis0, a.dolguva, a.pobaruva,"
                               " a.svaluta, a.kurs, a.doleur, a.pobeur, a.idgkniga, a.vvrska, a.firma, a.cfirma,"
                               " a.zabeleska, a.jgr, a.jpgr, a.ckonto, a.podgrupa_kn, a.edin"),
                QStringLiteral("from gkniga a"),
                QStringLiteral("where (a.kcg=:kcg) and (a.konto>=:k1) and (a.konto<=:k2) ") + Period,
                QLatin1String(order));
}

// Here opis keeps its own name, as this card calculates opis2 instead; calc reads the stored opis
// directly.
QStringList accountPartnerCard(const char* order)
{
    return card(QStringLiteral("select a.konto, a.firma, a.nalog, a.data, a.dval, a.mes, a.opis, a.zabeleska,"
                               " a.dolguva, a.pobaruva, a.svaluta, a.kurs, a.doleur, a.pobeur, a.vvrska, a.idgkniga,"
                               " a.jgr, a.jpgr, a.cfirma, a.ckonto, a.podgrupa_kn, a.edin"),
                QStringLiteral("from gkniga a"),
                QStringLiteral("where (a.kcg=:kcg) and (a.konto>=:k1) and (a.konto<=:k2)"
                               " and (a.firma>=:f1) and (a.firma<=:f2) ") + Period,
                QLatin1String(order));
}

QStringList allYearsCard(bool currency)
{
    // Only the currency statement selects svaluta, doleur, pobeur and kurs. Code that works on
    // both forms must therefore not ask the denar form for them, which is why calc and openCard
    // treat this card separately. The denar form runs by date across the years, the currency form
    // by year and then by currency.
    return card(currency ? QStringLiteral("select a.nalog, a.godina, a.data, a.dval, a.opis, a.zabeleska, a.dolguva,"
                                          " a.pobaruva, a.idgkniga, a.svaluta, a.doleur, a.pobeur, a.kurs, a.vvrska,"
                                          " a.konto, a.edin")
                         : QStringLiteral("select a.nalog, a.godina, a.data, a.dval, a.opis, a.zabeleska, a.dolguva,"
                                          " a.pobaruva, a.idgkniga, a.vvrska, a.kcgpn, a.konto, a.edin"),
                QStringLiteral("from gkniga a"),
                QStringLiteral("where (a.knig=:knig) and (a.cfirma=:cfirma) and (a.konto=:konto)"
                               " and (a.client=:client)"),
                currency ? QStringLiteral("order by a.godina, a.svaluta, a.data, a.idgkniga")
                         : QStringLiteral("order by a.data, a.idgkniga"));
}

// These three helpers use the field they look up at once, so the name must be among the dataset's
// selected or calculated fields.
QString text(const data::Dataset& ds, const char* f) { return ds.fieldByName(QLatin1String(f))->asString(); }
Currency amount(const data::Dataset& ds, const char* f) { return ds.fieldByName(QLatin1String(f))->asCurrency(); }
void set(data::Dataset& ds, const char* f, const QString& v) { ds.fieldByName(QLatin1String(f))->setAsString(v); }

} // namespace

int cardMonth(const QString& nalog, const QDate& data)
{
    // An opening voucher dated 1 January gives 0 while any other voucher of that day gives 1, so
    // the opening balance keeps a key of its own ahead of the months.
    return nalog == QLatin1String(OpeningVoucher) ? 0 : data.month();
}

QString invoiceReference(const QString& base, const QString& withReference, QChar klasa, Currency debit,
                         Currency credit, const QString& vvrska)
{
    // Only the test against zero matters, so a negative (reversing) amount counts as a debit or
    // credit just like a positive one.
    const Currency zero;
    if (klasa == u'1' && credit != zero)
        return withReference;
    // Unlike class '1', this class also needs a link: class '2' with a debit of 500 and an empty
    // vvrska returns `base`, while class '1' with a credit of 500 returns `withReference` whatever
    // vvrska holds.
    if (klasa == u'2' && debit != zero && !vvrska.isEmpty())
        return withReference;
    return base;
}

// Each dataset is configured once here; later runs change only the unit and region lines and the
// parameters. The calculation handlers capture this object, so it has to stay at its address while
// the datasets are in use.
Dm1Cards::Dm1Cards(data::Connection& conn, Dm1Reports& reports) : m_conn(conn), m_reports(reports)
{
    struct CardDataset {
        Query* q;
        const char* name;
        QStringList sql;
        CardKind kind;
        bool currency;
    };
    // `kind` decides which calculated fields a dataset gets and `currency` how its texts are
    // built. Qknkartf stands here once, as denar form, though it shows both forms; its order
    // already groups by svaluta for that reason.
    const CardDataset cardDatasets[] = {
        {&Qknkartan, "Qknkartan", accountCard("order by a.konto, a.data, a.idgkniga"), CardKind::Account, false},
        {&QDEVknkartan, "QDEVknkartan", accountCard("order by a.konto, a.svaluta, a.data, a.idgkniga"),
         CardKind::Account, true},
        {&Qknkartf, "Qknkartf",
         card(QStringLiteral("select a.nalog, a.data, a.dval, a.mes, a.opis as opis0, a.dolguva, a.pobaruva, a.svaluta,"
                             " a.kurs, a.doleur, a.pobeur, a.idgkniga, a.vvrska, a.konto, a.ckonto, a.jgr, a.jpgr,"
                             " a.zabeleska, a.cozp, a.podgrupa_kn, a.edin"),
              QStringLiteral("from gkniga a"),
              QStringLiteral("where (a.kcg=:kcg) and (a.firma=:firma) ") + Period,
              QStringLiteral("order by a.konto, a.svaluta, a.data, a.idgkniga")),
         CardKind::Partner, false},
        {&Qknkartanf, "Qknkartanf", accountPartnerCard("order by a.konto, a.firma, a.data, a.idgkniga"),
         CardKind::AccountPartner, false},
        {&QDEVknkartanf, "QDEVknkartanf", accountPartnerCard("order by a.konto, a.firma, a.svaluta, a.data, a.idgkniga"),
         CardKind::AccountPartner, true},
        {&Qknfirgod, "Qknfirgod", allYearsCard(false), CardKind::AllYears, false},
        {&Qknfirgoddev, "Qknfirgoddev", allYearsCard(true), CardKind::AllYears, true},
    };
    for (const CardDataset& s : cardDatasets) {
        s.q->setObjectName(QLatin1String(s.name));
        s.q->setConnection(&conn);
        s.q->setReadOnly(true);
        s.q->setSql(s.sql);
        s.q->addCalculatedField(QStringLiteral("mm"), FieldType::Integer);
        // The conditions from here on mirror the branches of calc: a field that calc sets for a
        // kind has to be added for that same kind. The all-years card gets no name fields, and
        // bind accordingly skips readNames for it.
        if (s.kind != CardKind::AllYears) {
            s.q->addCalculatedField(QStringLiteral("konto_ime"), FieldType::String, 60);
            s.q->addCalculatedField(QStringLiteral("konto_descr"), FieldType::String, 120);
            s.q->addCalculatedField(QStringLiteral("konto_ime2"), FieldType::String, 120);
        }
        if (s.kind == CardKind::Account || s.kind == CardKind::AccountPartner)
            s.q->addCalculatedField(QStringLiteral("fir_ime"), FieldType::String, 120);
        if (s.kind == CardKind::Account || s.kind == CardKind::Partner)
            s.q->addCalculatedField(QStringLiteral("opis"), FieldType::String, 200);
        if (s.kind != CardKind::Account)
            s.q->addCalculatedField(QStringLiteral("opis2"), FieldType::String, 200);
        if (s.kind == CardKind::AllYears)
            s.q->addCalculatedField(QStringLiteral("opis3"), FieldType::String, 200);
        // Copied out of the table because the handler outlives it: cardDatasets is local to the
        // constructor.
        const CardKind kind = s.kind;
        const bool currency = s.currency;
        s.q->onCalcFields = [this, kind, currency](data::Dataset& ds) { calc(ds, kind, currency); };
    }
}

// Fills the calculated fields of the current line. It runs while the query opens as well as on
// later moves, so all it reads besides the line itself (m_names, m_k1, the language in m_reports)
// is either set before the open or followed by a return to the first row.
void Dm1Cards::calc(data::Dataset& ds, CardKind kind, bool currency)
{
    ds.fieldByName("mm")->setAsInteger(cardMonth(text(ds, "nalog"), ds.fieldByName("data")->asDate()));
    const QString vvrska = text(ds, "vvrska");
    const QString zabeleska = text(ds, "zabeleska");
    // False only for the denar form of the all-years card, whose statement lacks doleur and
    // pobeur.
    const bool withCurrency = kind != CardKind::AllYears || currency;
    // Denars and currency are added merely to learn whether the line has a debit at all; the sum
    // is never shown. A line with dolguva 0 and doleur 100 thus still counts as a debit line.
    const Currency debit = amount(ds, "dolguva") + (withCurrency ? amount(ds, "doleur") : Currency());
    const Currency credit = amount(ds, "pobaruva") + (withCurrency ? amount(ds, "pobeur") : Currency());
    if (kind != CardKind::AllYears) {
        // Keyed by the dataset's address, the same key readNames uses. Before the first run the
        // lookup creates an empty entry, and the name fields are then simply not set.
        const CardNames& names = m_names[&ds];
        auto put = [&ds](const QHash<QString, QString>& from, const char* key, const char* f) {
            const auto it = from.constFind(text(ds, key));
            if (it != from.constEnd())
                set(ds, f, *it);
        };
        put(names.ime, "ckonto", "konto_ime");
        put(names.descr, "konto", "konto_descr");
        if (kind != CardKind::Partner)
            put(names.firmi, "cfirma", "fir_ime");
        // Comes after the names are put, since it works on the same line and should find konto_ime
        // and konto_descr filled.
        m_reports.printableName(ds);
    }

    switch (kind) {
    case CardKind::Account: {
        const QString opis0 = text(ds, "opis0");
        // With opis0 "Uplata", vvrska "15" and zabeleska "x" both forms give "Uplata > ф-ра: 15
        // x". They differ in trimming: the denar form trims the whole text, the currency form only
        // the part before the note, so an empty note leaves a closing space there.
        QString opis;
        if (vvrska.isEmpty())
            opis = (opis0 + u' ' + zabeleska).trimmed();
        else if (currency)
            opis = (opis0 + Ref1 + vvrska).trimmed() + u' ' + zabeleska;
        else
            opis = (opis0 + Ref1 + vvrska + u' ' + zabeleska).trimmed();
        set(ds, "opis", opis);
        break;
    }
    case CardKind::Partner: {
        // opis2 builds on this text: "Uplata" with link "15" becomes "Uplata  > ф-ра: 15" where
        // invoiceReference asks for it, and stays equal to opis otherwise. The partner card spans
        // many accounts, so the class comes from each line's own account.
        const QString opis = (text(ds, "opis0") + u' ' + zabeleska).trimmed();
        set(ds, "opis", opis);
        set(ds, "opis2", invoiceReference(opis, (opis + Ref2 + vvrska).trimmed(), text(ds, "konto").front(), debit,
                                          credit, vvrska));
        break;
    }
    case CardKind::AccountPartner: {
        const QString opis = text(ds, "opis");
        const QChar klasa = m_k1.isEmpty() ? QChar() : m_k1.front();
        // The currency form carries the note zabeleska inside opis2, with or without the
        // reference; the denar form leaves it out of both texts.
        if (currency)
            set(ds, "opis2", invoiceReference(opis + u' ' + zabeleska,
                                              (opis + Ref2 + vvrska + u' ' + zabeleska).trimmed(), klasa, debit,
                                              credit, vvrska));
        else
            set(ds, "opis2", invoiceReference(opis, (opis + Ref2 + vvrska).trimmed(), klasa, debit, credit, vvrska));
        break;
    }
    case CardKind::AllYears: {
        // opis3 is the plain trimmed description and opis2 the same text with the invoice
        // reference where the rule applies. The class is taken from the line, and an empty account
        // yields a null character that matches neither class.
        const QString opis3 = text(ds, "opis").trimmed();
        set(ds, "opis3", opis3);
        const QString konto = text(ds, "konto");
        set(ds, "opis2", invoiceReference(opis3, (opis3 + Ref2 + vvrska).trimmed(),
                                          konto.isEmpty() ? QChar() : konto.front(), debit, credit, vvrska));
        break;
    }
    }
}

// The dataset must be open and must have doleur and pobeur among its fields. An empty card gives
// false, hence the denar form.
bool Dm1Cards::hasCurrencyLine(Query& q)
{
    // Read by row without moving the cursor: no calculated fields and no
    // scroll events for each of the card's lines.
    const Currency zero;
    // The indexes are looked up once, before the loop, rather than by name for each row.
    const int debit = q.fieldByName("doleur")->index();
    const int credit = q.fieldByName("pobeur")->index();
    bool found = false;
    for (int row = 0, n = q.recordCount(); row < n && !found; ++row)
        found = q.currencyAt(row, debit) != zero || q.currencyAt(row, credit) != zero;
    q.first();
    return found;
}

void Dm1Cards::bind(Query& q, const data::Session& session, const ReportContext& ctx, const ReportFilter& filter,
                    const CardSelection& sel, CardKind kind)
{
    // Closed first because the SQL lines and parameters below are changed for the next open.
    q.close();
    const bool region = kind == CardKind::Account || kind == CardKind::AccountPartner;
    // Both slots are written on every run, also with an empty text; otherwise the condition of an
    // earlier run would stay in the statement together with its parameter.
    q.setSqlLine(UnitLineIndex, filter.edin.isEmpty() ? QString() : UnitLine);
    q.setSqlLine(UnitLineIndex + 1, region && !filter.reon.isEmpty() ? RegionLine : QString());
    // Set only when the line is in place, since :edin occurs nowhere else in the statement; the
    // same holds for :reon below.
    if (!filter.edin.isEmpty())
        q.setParam(QStringLiteral("edin"), filter.edin);
    if (region && !filter.reon.isEmpty())
        q.setParam(QStringLiteral("reon"), filter.reon);

    // These datasets have neither period nor number range: they select by the session's book and
    // client and by the exact account and partner key, and need no names afterwards.
    if (kind == CardKind::AllYears) {
        q.setParam(QStringLiteral("knig"), session.knig);
        q.setParam(QStringLiteral("cfirma"), sel.cfirma);
        q.setParam(QStringLiteral("konto"), sel.konto);
        q.setParam(QStringLiteral("client"), session.client);
        q.open();
        return;
    }
    q.setParam(QStringLiteral("kcg"), ctx.i_kcg);
    q.setParam(QStringLiteral("d1"), ctx.i_oddata);
    q.setParam(QStringLiteral("d2"), ctx.i_dodata);
    q.setParam(QStringLiteral("mes1"), filter.mes1);
    q.setParam(QStringLiteral("mes2"), filter.mes2);
    // A single account is expressed as a range with equal ends, so one statement serves both
    // cases: konto "1200" gives k1 = k2 = "1200".
    const QString k1 = sel.range ? filter.odkonto : sel.konto;
    const QString k2 = sel.range ? filter.dokonto : sel.konto;
    if (kind == CardKind::Partner) {
        // The range switch has no effect on the partner card, which covers the partner's lines on
        // every account.
        q.setParam(QStringLiteral("firma"), sel.firma);
    } else {
        q.setParam(QStringLiteral("k1"), k1);
        q.setParam(QStringLiteral("k2"), k2);
    }
    if (kind == CardKind::AccountPartner) {
        // Has to be set before q.open(), because the first line is calculated during the open and
        // takes its account class from here.
        m_k1 = k1;
        // With the range switch on, the current partner is ignored and the numbers 0 to 9999999
        // are taken; without it both ends are the one partner, for example 57 to 57.
        q.setParam(QStringLiteral("f1"), sel.range ? 0 : sel.firma);
        q.setParam(QStringLiteral("f2"), sel.range ? 9999999 : sel.firma);
    }
    q.open();
    readNames(q, session);
}

void Dm1Cards::readNames(Query& q, const data::Session& session)
{
    // Each account's name and translated name, and each partner's name, once
    // for the card rather than a join and a subquery for each of its lines.
    // Where a key has two rows the one entered first wins.
    CardNames& names = m_names[&q];
    // Emptied first so that names of an earlier run, perhaps in another language, do not remain
    // for keys that now find none.
    names = CardNames();
    // The keys of one column in the order met, each once.
    auto keysOf = [&q](const char* column) {
        QVariantList keys;
        for (const QString& key : q.distinctTexts(QLatin1String(column)))
            keys << key;
        return keys;
    };
    // Reads key and name pairs for the given keys into one table. Keys go out in groups of 2000,
    // so 4500 keys take three statements of 2000, 2000 and 500, and an empty list sends none. As
    // the keys are distinct, each falls into one group only, and the order by id within that group
    // settles which row comes first.
    auto read = [this](const QVariantList& keys, QHash<QString, QString>& into, const auto& statement) {
        constexpr qsizetype Chunk = 2000;
        for (qsizetype from = 0; from < keys.size(); from += Chunk) {
            auto rs = m_conn.query(statement(QVariantList(keys.begin() + from,
                                                          keys.begin() + std::min(keys.size(), from + Chunk))));
            while (rs.next()) {
                const QString key = rs.text(0);
                if (!into.contains(key))
                    into.insert(key, rs.text(1));
            }
        }
    };
    read(keysOf("ckonto"), names.ime, [](const QVariantList& keys) {
        return data::Sql("select c.ckonto, c.konto_ime from konta c where (c.ckonto in (:keys)) order by c.idkonta")
            .bindList("keys", keys);
    });
    // The translated names depend on the session's kn_kgr and language, not on the account alone,
    // so they are only valid for the run they were read for.
    read(keysOf("konto"), names.descr, [&session](const QVariantList& keys) {
        return data::Sql("select e.konto, e.konto_descr from konta_eng e where (e.kn_kgr=:kn_kgr)"
                         " and (e.lng=:lng) and (e.konto in (:keys)) order by e.idkonta_eng")
            .bind("kn_kgr", session.kn_kgr())
            .bind("lng", session.lng)
            .bindList("keys", keys);
    });
    // The field exists only on the account card and the account-and-partner card, the same two for
    // which calc puts fir_ime.
    if (q.findField(QStringLiteral("fir_ime")))
        read(keysOf("cfirma"), names.firmi, [](const QVariantList& keys) {
            return data::Sql("select b.cfirma, b.fir_ime from firmi b where (b.cfirma in (:keys)) order by b.idfirmi")
                .bindList("keys", keys);
        });
    // The first row was calculated while opening, before the names.
    q.first();
}

Query& Dm1Cards::openPartnerDenars(const data::Session& session, const ReportContext& ctx, const ReportFilter& filter,
                                  const CardSelection& sel)
{
    // Set ahead of bind, since opening the dataset already calls m_reports.printableName through
    // calc.
    m_reports.lng = session.lng;
    bind(Qknkartf, session, ctx, filter, sel, CardKind::Partner);
    return Qknkartf;
}

// At most two datasets are opened: the one that is tested and, if the decision falls on the other
// form, that one too. The returned form points into this object's datasets, so it describes the
// card only until the next run of the same dataset.
CardForm Dm1Cards::openCard(CardKind kind, const data::Session& session, const ReportContext& ctx,
                            const ReportFilter& filter, const CardSelection& sel, bool denonly)
{
    m_reports.lng = session.lng;
    // In each pair, index 0 is the denar form and index 1 the currency form; the bool `currency`
    // is used directly as the index below.
    struct Forms {
        Query* denars;
        Query* currency;
        int kluc[2];
        const char* layout[2];
        const char* grid[2];
    };
    const Forms f = [&]() -> Forms {
        switch (kind) {
        case CardKind::Account:
            return {&Qknkartan, &QDEVknkartan, {14, 15}, {"frxRQknkartan", "frxRQknkartan2"}, {"DBGrid18", "DBGrid19"}};
        case CardKind::Partner:
            // Both forms share one dataset, so the partner card is never bound twice; only the key
            // and the layout change.
            return {&Qknkartf, &Qknkartf, {16, 17}, {"frxRQknkartf", "frxRQknkartf2"}, {"DBGrid17", "DBGrid17"}};
        case CardKind::AccountPartner:
            return {&Qknkartanf, &QDEVknkartanf, {12, 13}, {"frxRQknkartanf", "frxRQknkartanf2"},
                    {"DBGrid21", "DBGrid20"}};
        case CardKind::AllYears:
            break;
        }
        return {&Qknfirgod, &Qknfirgoddev, {0, 0}, {"frxRQknfirgod", "frxRQknfirgoddev"}, {"", ""}};
    }();

    // The all-years card tests its currency dataset first; the others their
    // denar dataset.
    Query* tested = kind == CardKind::AllYears ? f.currency : f.denars;
    // For the all-years card this has to be the currency dataset, because Qknfirgod has no doleur
    // or pobeur to test.
    bind(*tested, session, ctx, filter, sel, kind);
    // With `denonly` set the result is false even when currency lines exist; the all-years card
    // then opens its denar dataset as a second step.
    const bool currency = hasCurrencyLine(*tested) && !denonly;
    Query* shown = currency ? f.currency : f.denars;
    if (shown != tested)
        bind(*shown, session, ctx, filter, sel, kind);

    CardForm form;
    form.dataset = shown;
    form.currency = currency;
    form.kluc = f.kluc[currency];
    form.layout = QLatin1String(f.layout[currency]);
    form.grid = QLatin1String(f.grid[currency]);
    // Key 0 belongs to the all-years card, which has no standards row to look up.
    if (form.kluc)
        m_reports.locateStandard(session, form.kluc);
    return form;
}

// ------------------------------------------------------------ workbooks

namespace {

// A code or text stays text in the sheet (what a leading apostrophe did).
enum class Cell { Text, Date, Number, Amount };
// The card form in which a column appears; a column marked Both is written in either.
enum class Form { Both, Denars, Currency };

// One column of a sheet. The tables below list them in sheet order, and the last three members may
// be left out for a whole, translated column shown in both forms.
struct SheetColumn {
    double width;          // 0: the sheet's default
    const char* heading;
    const char* field;
    Cell cell;
    // 0 keeps the whole text.
    int chars = 0;         // the first characters only
    bool translate = true;
    Form form = Form::Both;
};

// Gives the positional `translate` argument a readable name in the tables.
constexpr bool Untranslated = false;

// 12 columns in the denar form, 16 in the currency form. konto_ime2 is cut to 30 characters and
// fir_ime to 45.
const SheetColumn AccountColumns[] = {
    {8, "Конто", "konto", Cell::Text},
    {15, "Име на конто", "konto_ime2", Cell::Text, 30},
    {8, "Налог", "nalog", Cell::Text},
    {10, "Дата", "data", Cell::Date},
    {4, "Вал.", "dval", Cell::Number},
    {4, "м.ддв", "mes", Cell::Number},
    {6, "Фирма", "firma", Cell::Number},
    {35, "Име на фирмата", "fir_ime", Cell::Text, 45},
    {35, "Опис", "opis", Cell::Text},
    {20, "Забелешка", "zabeleska", Cell::Text},
    {12, "Долгува", "dolguva", Cell::Amount},
    {12, "Побарува", "pobaruva", Cell::Amount},
    {8, "Курс", "kurs", Cell::Amount, 0, Untranslated, Form::Currency},
    {4, "Дев.", "svaluta", Cell::Text, 0, Untranslated, Form::Currency},
    {12, "Долгува дев", "doleur", Cell::Amount, 0, Untranslated, Form::Currency},
    {12, "Побарува дев", "pobeur", Cell::Amount, 0, Untranslated, Form::Currency},
};

const SheetColumn PartnerColumns[] = {
    {8, "Налог", "nalog", Cell::Text},
    {10, "Дата", "data", Cell::Date},
    {4, "Вал.", "dval", Cell::Number},
    {4, "м.ддв", "mes", Cell::Number},
    {8, "Конто", "konto", Cell::Text},
    {35, "Име на контото", "konto_ime2", Cell::Text, 45},
    {35, "Опис", "opis", Cell::Text},
    {20, "Заворање", "vvrska", Cell::Text},
    {12, "Забелешка", "zabeleska", Cell::Text},
    {12, "Долгува", "dolguva", Cell::Amount},
    {12, "Побарува", "pobaruva", Cell::Amount},
    {8, "Курс", "kurs", Cell::Amount, 0, true, Form::Currency},
    {4, "Дев.", "svaluta", Cell::Text, 0, true, Form::Currency},
    {12, "Долгува дев", "doleur", Cell::Amount, 0, true, Form::Currency},
    {12, "Побарува дев", "pobeur", Cell::Amount, 0, true, Form::Currency},
};

// edin is listed twice because its place depends on the form: it is column 10 in the denar form
// and comes last, as column 14, behind the currency columns in the other.
const SheetColumn AccountPartnerColumns[] = {
    {8, "Налог", "nalog", Cell::Text},
    {10, "Дата", "data", Cell::Date},
    {4, "Вал.", "dval", Cell::Number},
    {4, "м.ддв", "mes", Cell::Number},
    {35, "Опис", "opis", Cell::Text},
    {20, "Затворање", "vvrska", Cell::Text},
    {12, "Забелешка", "zabeleska", Cell::Text},
    {12, "Долгува", "dolguva", Cell::Amount},
    {12, "Побарува", "pobaruva", Cell::Amount},
    {8, "Един", "edin", Cell::Text, 0, true, Form::Denars},
    {8, "Курс", "kurs", Cell::Amount, 0, Untranslated, Form::Currency},
    {4, "Дев.", "svaluta", Cell::Text, 0, Untranslated, Form::Currency},
    {12, "Долгува дев", "doleur", Cell::Amount, 0, Untranslated, Form::Currency},
    {12, "Побарува дев", "pobeur", Cell::Amount, 0, Untranslated, Form::Currency},
    {0, "Един", "edin", Cell::Text, 0, true, Form::Currency},
};

// The columns marked Currency name fields that Qknfirgod does not select, so the mark also keeps
// the denar export from asking for them.
const SheetColumn AllYearsColumns[] = {
    {6, "Година", "godina", Cell::Number},
    {8, "Налог", "nalog", Cell::Text},
    {10, "Дата", "data", Cell::Date},
    {4, "Вал.", "dval", Cell::Number},
    {40, "Опис", "opis", Cell::Text},
    {20, "Затворање", "vvrska", Cell::Text},
    {20, "Забелешка", "zabeleska", Cell::Text},
    {12, "Долгува", "dolguva", Cell::Amount},
    {12, "Побарува", "pobaruva", Cell::Amount},
    {10, "Edin", "edin", Cell::Text, 0, true, Form::Denars},
    {10, "Курс", "kurs", Cell::Amount, 0, Untranslated, Form::Currency},
    {4, "Дев.", "svaluta", Cell::Text, 0, Untranslated, Form::Currency},
    {12, "Долгува дев", "doleur", Cell::Amount, 0, Untranslated, Form::Currency},
    {12, "Побарува дев", "pobeur", Cell::Amount, 0, Untranslated, Form::Currency},
    {0, "Edin", "edin", Cell::Text, 0, Untranslated, Form::Currency},
};

struct CardSheet {
    const SheetColumn* columns;
    size_t count;
    int headingRow;
    const char* file;
};

// The heading row leaves one empty row below the title: row 3 for the partner card with its single
// title row, row 4 for the cards that write account and partner in rows 1 and 2.
CardSheet cardSheet(CardKind kind)
{
    switch (kind) {
    case CardKind::Account:
        return {AccountColumns, std::size(AccountColumns), 3, "Kovra_Kartica_Konto"};
    case CardKind::Partner:
        return {PartnerColumns, std::size(PartnerColumns), 3, "Kovra_Kartica_Firma"};
    case CardKind::AccountPartner:
        return {AccountPartnerColumns, std::size(AccountPartnerColumns), 4, "Kovra_Kartica_Firma_Konto"};
    case CardKind::AllYears:
        break;
    }
    return {AllYearsColumns, std::size(AllYearsColumns), 4, "Kovra_Kartica_Firma_Konto_vkupna"};
}

} // namespace

// `form` has to come from openCard with the same `kind`, its dataset still open: the columns
// chosen here must match the fields of that dataset.
QString exportCard(CardKind kind, const CardForm& form, const CardSheetTitle& title)
{
    const CardSheet sheet = cardSheet(kind);
    std::vector<const SheetColumn*> columns;
    for (size_t i = 0; i < sheet.count; ++i) {
        const SheetColumn& c = sheet.columns[i];
        // For a denar card a Currency column compares true with false and is dropped, while a
        // Denars column compares false with false and stays. The kept columns are numbered afresh,
        // so a dropped one leaves no gap in the sheet.
        if (c.form == Form::Both || (c.form == Form::Currency) == form.currency)
            columns.push_back(&c);
    }

    LedgerWorkbook wb;
    if (kind == CardKind::Partner) {
        wb.number(1, 1, title.firma);
        wb.text(1, 2, title.fir_ime);
        wb.sheet().style(1, 2).bold = true;
    } else {
        if (kind != CardKind::Account) {
            wb.text(1, 1, title.konto);
            wb.text(1, 2, title.konto_ime);
            wb.number(2, 1, title.firma);
            wb.text(2, 2, title.fir_ime);
        }
        wb.sheet().style(1, 1).bold = true;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        const int col = int(i) + 1;
        // Width 0 leaves the column at the sheet's default.
        if (columns[i]->width > 0)
            wb.widths({{col, columns[i]->width}});
        wb.heading(sheet.headingRow, col, QString::fromUtf8(columns[i]->heading), columns[i]->translate);
    }
    wb.boldRow(sheet.headingRow);

    data::Dataset& q = *form.dataset;
    int row = sheet.headingRow + 1;
    // Keeps bound controls from following the cursor through every line; it is paired with
    // enableControls after the loop.
    q.disableControls();
    for (q.first(); !q.eof(); q.next(), ++row) {
        for (size_t i = 0; i < columns.size(); ++i) {
            const SheetColumn& c = *columns[i];
            const int col = int(i) + 1;
            const data::Field* f = q.fieldByName(QLatin1String(c.field));
            switch (c.cell) {
            case Cell::Text:
                // Cut only when the column sets a limit, so a name of 50 characters in a column
                // limited to 45 loses its last 5.
                wb.text(row, col, c.chars ? f->asString().left(c.chars) : f->asString());
                break;
            case Cell::Date:
                wb.sheet().setValue(row, col, f->asDate());
                wb.sheet().style(row, col).numberFormat = QStringLiteral("dd.mm.yyyy");
                break;
            case Cell::Number:
                wb.number(row, col, f->asInteger());
                break;
            case Cell::Amount:
                wb.amount(row, col, f->asCurrency());
                break;
            }
        }
    }
    // The cursor ends on the first row, not on the row that was current before the export.
    q.first();
    q.enableControls();
    return wb.save(QLatin1String(sheet.file));
}

} // namespace kovra::ledger
