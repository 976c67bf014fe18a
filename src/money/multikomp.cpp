/*
 * Builds a chain of firms that settle debts in a circle, brings their invoices down to the amount
 * all can compensate, and prepares the printed statement. Qkompf1 holds the participants by place
 * (red) and Mkompf2 their invoices, tied by the same red and filtered to m_filterRed. Changes to
 * invoices are summed back into the participant by Mkompf2_total(), from the table events for hand
 * edits and by explicit calls while Busy silences those events. statement() goes through
 * fillPrintRow(), which normalizes the chain first and leaves one wide row in QMcmp_nas.
 */
#include "money/multikomp.h"

#include "data/fields.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "report/report.h"

#include <QScopeGuard>

#include <algorithm>

namespace kovra::money {

using core::Currency;
using data::Dataset;
using data::F;
using data::FieldType;

namespace {

struct Column {
    const char* name;
    FieldType type;
    int size = 0;
};

// The fields must be defined before createTable(), which builds the table from them.
void define(data::MemTable& t, const char* name, std::initializer_list<Column> columns)
{
    t.setObjectName(QLatin1String(name));
    for (const Column& c : columns)
        t.addFieldDef(QLatin1String(c.name), c.type, c.size);
    t.createTable();
}

// Marks the chain busy while it walks and moves its tables itself.
struct Busy {
    // A counter and not a flag, because the marked methods call each other: start() calls
    // removeParticipant(), and the chain must stay busy when the inner one returns.
    int& n;
    explicit Busy(int& count) : n(count) { ++n; }
    ~Busy() { --n; }
};

// Runs `fn` over every row of `t`, the filter lifted meanwhile.
template <typename Fn>
void unfiltered(Dataset& t, Fn fn)
{
    // The previous state is put back, not simply "on", so nested use stays correct, and the guard
    // does it even when fn throws.
    const bool was = t.filtered();
    t.setFiltered(false);
    const auto restore = qScopeGuard([&] { t.setFiltered(was); });
    fn();
}

} // namespace

CompensationChain::CompensationChain()
{
    const FieldType S = FieldType::String, I = FieldType::Integer, D = FieldType::Date, C = FieldType::Currency;
    define(Qkompf1, "Qkompf1",
           {{"red", I}, {"ime_firma", S, 30}, {"mesto", S, 20}, {"iznos", C}, {"iznos2", C}, {"status", S, 3},
            {"red2", I}});
    // The index keeps the participants in order of place, whatever order they were added in.
    Qkompf1.addIndex(QStringLiteral("red"), QStringLiteral("red"));
    Qkompf1.setIndexName(QStringLiteral("red"));
    // Defaults of a middle firm: the next free place and status M. addMiddle() relies on them
    // entirely; appendParticipant() overwrites place and status.
    Qkompf1.onNewRecord = [this](Dataset& ds) {
        F(ds, "red")->setAsInteger(highestRed() + 1);
        F(ds, "status")->setAsString(QStringLiteral("M"));
        F(ds, "iznos")->setAsCurrency({});
        F(ds, "iznos2")->setAsCurrency({});
        F(ds, "red2")->setAsInteger(0);
    };

    define(Mkompf2, "Mkompf2",
           {{"red", I}, {"faktura", S, 20}, {"data", D}, {"iznos", C}, {"iznos2", C}, {"red2", I}});
    Mkompf2.onNewRecord = [this](Dataset& ds) {
        // A row typed in the grid gets the place being shown; with another number the filter would
        // hide it at once.
        F(ds, "red")->setAsInteger(m_filterRed);
        F(ds, "faktura")->setAsString(QStringLiteral("фактури"));
        if (handDate.isValid())
            F(ds, "data")->setAsDate(handDate);
        F(ds, "iznos")->setAsCurrency({});
        F(ds, "iznos2")->setAsCurrency({});
        F(ds, "red2")->setAsInteger(0);
    };
    // A new or changed amount counts as compensated in full until normaliziraj() cuts it.
    // addInvoice() depends on this, as it sets iznos alone.
    F(Mkompf2, "iznos")->onChange = [](data::Field& f) {
        F(*f.dataset(), "iznos2")->setAsCurrency(f.asCurrency());
    };
    Mkompf2.setFiltered(true);
    refilterInvoices();
    // An invoice typed or deleted in the grid; the chain's own walks total
    // what they change themselves.
    Mkompf2.afterPost = [this](Dataset& ds) {
        if (!busy())
            Mkompf2_total(F(ds, "red")->asInteger());
    };
    // The deleted row can no longer be asked for its place, so the place shown by the filter is
    // used.
    Mkompf2.afterDelete = [this](Dataset&) {
        if (!busy())
            Mkompf2_total(m_filterRed);
    };

    // The print table is one flat row: three common fields, then firma, mesto, fir and vkup
    // repeated with the numbers 1 to MaxParticipants.
    QList<Column> print{{"pd", S, 1}, {"iznos", C}, {"kolkufir", I}};
    std::vector<QByteArray> names;
    for (int k = 1; k <= MaxParticipants; ++k)
        for (const char* f : {"firma", "mesto", "fir", "vkup"})
            names.push_back(QByteArray(f) + QByteArray::number(k));
    QMcmp_nas.setObjectName(QStringLiteral("QMcmp_nas"));
    for (const Column& c : print)
        QMcmp_nas.addFieldDef(QLatin1String(c.name), c.type, c.size);
    for (const QByteArray& n : names) {
        const bool vkup = n.startsWith("vkup");
        QMcmp_nas.addFieldDef(QString::fromLatin1(n), vkup ? C : S, n.startsWith("mesto") ? 20 : 30);
    }
    QMcmp_nas.createTable();
}

CompensationModel CompensationChain::model() const
{
    // Any letter but "D", an empty one included, means claims.
    return pd == QLatin1String("D") ? CompensationModel::Obligations : CompensationModel::Claims;
}

Currency CompensationChain::whole(Currency v)
{
    return Currency::fromUnits(v.roundToUnits());
}

int CompensationChain::participantCount() const
{
    return Qkompf1.recordCount();
}

// Reads the rows by number, so the current row does not move; onNewRecord can call it in the
// middle of an append. An empty chain gives 0, and the first firm gets place 1.
int CompensationChain::highestRed() const
{
    int m = 0;
    const int c = F(Qkompf1, "red")->index();
    for (int r = 0; r < Qkompf1.rowCount(); ++r)
        m = std::max(m, Qkompf1.valueAt(r, c).toInt());
    return m;
}

// Returns copies in order of place, so callers can delete or renumber rows while they go through
// the list.
std::vector<CompensationChain::Participant> CompensationChain::participants() const
{
    std::vector<Participant> out;
    const Dataset& q = Qkompf1;
    const int cRed = F(q, "red")->index(), cIme = F(q, "ime_firma")->index(), cMesto = F(q, "mesto")->index(),
              cStatus = F(q, "status")->index(), cIznos = F(q, "iznos")->index(), cIznos2 = F(q, "iznos2")->index();
    for (int r = 0; r < q.rowCount(); ++r)
        out.push_back({q.valueAt(r, cRed).toInt(), q.valueAt(r, cIme).toString(), q.valueAt(r, cMesto).toString(),
                       q.valueAt(r, cStatus).toString(), q.currencyAt(r, cIznos), q.currencyAt(r, cIznos2)});
    std::stable_sort(out.begin(), out.end(), [](const Participant& a, const Participant& b) { return a.red < b.red; });
    return out;
}

std::vector<CompensationChain::Invoice> CompensationChain::invoicesOf(int red) const
{
    std::vector<Invoice> out;
    // The cast is needed to lift the filter from a const method; the filter state is restored
    // before it returns.
    auto& t = const_cast<data::MemTable&>(Mkompf2);
    unfiltered(t, [&] {
        const int cRed = F(t, "red")->index(), cFak = F(t, "faktura")->index(), cData = F(t, "data")->index(),
                  cIznos = F(t, "iznos")->index(), cIznos2 = F(t, "iznos2")->index();
        for (int r = 0; r < t.rowCount(); ++r)
            if (t.valueAt(r, cRed).toInt() == red)
                out.push_back({t.valueAt(r, cFak).toString(), t.valueAt(r, cData).toDate(), t.currencyAt(r, cIznos),
                               t.currencyAt(r, cIznos2)});
    });
    return out;
}

void CompensationChain::refilterInvoices()
{
    // Called after each change of m_filterRed, so the table is filtered by the new place.
    Mkompf2.setFilter([this](const Dataset& ds) { return F(ds, "red")->asInteger() == m_filterRed; });
}

bool CompensationChain::locateParticipant(int red)
{
    return Qkompf1.locate(QStringLiteral("red"), red);
}

void CompensationChain::appendParticipant(int red, const QString& name, const QString& place, const QString& status)
{
    Qkompf1.append();
    F(Qkompf1, "red")->setAsInteger(red);
    // The cuts to 30 and 20 characters match the field sizes set in the constructor.
    F(Qkompf1, "ime_firma")->setAsString(name.left(30));
    F(Qkompf1, "mesto")->setAsString(place.left(20));
    F(Qkompf1, "status")->setAsString(status);
    Qkompf1.post();
    // Ends on the new row, which postavi_Mkompf2() then uses to choose the invoices shown.
    locateParticipant(red);
}

// Deletes the firm's invoices first and then the firm, so no invoices are left for a later firm
// with the same place to inherit. The other places are not renumbered.
void CompensationChain::removeParticipant(int red)
{
    const Busy busy(m_busy);
    Mkompf2.checkBrowseMode();
    unfiltered(Mkompf2, [&] {
        Mkompf2.first();
        while (!Mkompf2.eof()) {
            // After a deletion the following row becomes current, so next() is called just for
            // rows that stay; otherwise a row would be skipped.
            if (F(Mkompf2, "red")->asInteger() == red)
                Mkompf2.remove();
            else
                Mkompf2.next();
        }
    });
    if (locateParticipant(red))
        Qkompf1.remove();
}

void CompensationChain::removeWithStatus(const QString& status)
{
    // Goes through a copy of the participants, so removing rows does not disturb the loop.
    for (const Participant& p : participants())
        if (p.status == status)
            removeParticipant(p.red);
}

void CompensationChain::addInvoice(int red, const LinkInvoice& invoice)
{
    const Busy busy(m_busy);
    // The filter moves to this firm before the append, so the new row is visible when posted. It
    // stays there, and callers finish with postavi_Mkompf2() to match it to the current
    // participant again.
    m_filterRed = red;
    refilterInvoices();
    Mkompf2.append();
    F(Mkompf2, "red")->setAsInteger(red);
    F(Mkompf2, "faktura")->setAsString(invoice.faktura.left(20));
    F(Mkompf2, "data")->setAsDate(invoice.data);
    F(Mkompf2, "iznos")->setAsCurrency(whole(invoice.iznos));
    Mkompf2.post();
    // The chain is busy, so afterPost does not total and it is done here.
    Mkompf2_total(red);
}

// Replaces the first firm and the second, each with its invoices; firms from place 3 on stay as
// they are.
void CompensationChain::start(const QString& client, const QString& clientPlace,
                              const std::vector<LinkInvoice>& invoices, const QString& partner,
                              const QString& partnerPlace)
{
    const Busy busy(m_busy);
    removeParticipant(1);
    appendParticipant(1, client, clientPlace, QStringLiteral("S"));
    for (const LinkInvoice& i : invoices)
        addInvoice(1, i);
    // Needed for an empty invoice list, where addInvoice() has not totalled anything.
    Mkompf2_total(1);
    setSecond(partner, partnerPlace);
}

void CompensationChain::setSecond(const QString& partner, const QString& partnerPlace)
{
    const Busy busy(m_busy);
    removeParticipant(2);
    appendParticipant(2, partner, partnerPlace, QStringLiteral("M"));
    postavi_Mkompf2();
}

std::optional<QString> CompensationChain::addMiddle()
{
    const std::vector<Participant> all = participants();
    auto has = [&](const char* status) {
        return std::any_of(all.begin(), all.end(), [&](const Participant& p) { return p.status == QLatin1String(status); });
    };
    const Busy busy(m_busy);
    std::optional<QString> refusal;
    if (!has("S"))
        refusal = QStringLiteral("Прво активирај [1,2>] за прва фирма со која се прави компензацијата!");
    else if (has("E"))
        refusal = QStringLiteral("Веќе ти е поставена крајната фирма за компензацијата!");
    else if (highestRed() > 7)
        refusal = QStringLiteral("Можат највеќе до 9 фирми да бидат во мултикомпензацијата!");
    if (!refusal) {
        Qkompf1.append();
        Qkompf1.post();
    }
    // Runs after a refusal too, so the invoices shown match the current participant in both cases.
    postavi_Mkompf2();
    return refusal;
}

void CompensationChain::setEnd(const QString& partner, const QString& partnerPlace,
                               const std::vector<LinkInvoice>& invoices)
{
    const Busy busy(m_busy);
    removeWithStatus(QStringLiteral("E"));
    // Read after the old end firm is gone, so its replacement takes the same place: with 1, 2 and
    // an end at 3, the highest is 2 and the new end gets 3.
    const int red = highestRed() + 1;
    appendParticipant(red, partner, partnerPlace, QStringLiteral("E"));
    for (const LinkInvoice& i : invoices)
        addInvoice(red, i);
    Mkompf2_total(red);
    locateParticipant(red);
    postavi_Mkompf2();
}

void CompensationChain::postavi_Mkompf2()
{
    // Place 0 belongs to no firm, as numbering starts at 1, so an empty chain shows no invoices.
    m_filterRed = Qkompf1.isEmpty() ? 0 : F(Qkompf1, "red")->asInteger();
    refilterInvoices();
    Mkompf2.first();
}

// Sums all invoices of the place, whatever the filter shows, into its participant. If the place
// has no participant, nothing is written.
void CompensationChain::Mkompf2_total(int red)
{
    const Busy busy(m_busy);
    Currency iznos, iznos2;
    for (const Invoice& i : invoicesOf(red)) {
        iznos += i.iznos;
        iznos2 += i.iznos2;
    }
    // Locating the participant moves the current row, so the user's row is remembered and returned
    // to; 0 stands for no row.
    const Dataset::Bookmark at = Qkompf1.isEmpty() ? 0 : Qkompf1.bookmark();
    if (locateParticipant(red)) {
        Qkompf1.edit();
        F(Qkompf1, "iznos")->setAsCurrency(iznos);
        F(Qkompf1, "iznos2")->setAsCurrency(iznos2);
        Qkompf1.post();
    }
    if (at && Qkompf1.bookmarkValid(at))
        Qkompf1.gotoBookmark(at);
}

void CompensationChain::Mkompf2_total()
{
    if (!Qkompf1.isEmpty())
        Mkompf2_total(F(Qkompf1, "red")->asInteger());
}

// The smallest invoice total in the chain, since a circle can settle no more than its weakest
// link. One firm without invoices makes it 0.
Currency CompensationChain::amount() const
{
    const std::vector<Participant> all = participants();
    if (all.empty())
        return {};
    Currency a = all.front().iznos;
    for (const Participant& p : all)
        a = std::min(a, p.iznos);
    return a;
}

Currency CompensationChain::largestCompensated() const
{
    Currency a;
    // The flag lets the first total start the comparison, so the result is a real total and not
    // the initial zero.
    bool any = false;
    for (const Participant& p : participants()) {
        a = any ? std::max(a, p.iznos2) : p.iznos2;
        any = true;
    }
    return a;
}

// Lets each firm compensate up to amount(), filling its invoices in table order. It starts from
// iznos each time, so a repeated call gives the same result and earlier cuts do not add up.
void CompensationChain::normaliziraj()
{
    // Done before the chain is marked busy, so an edit posted here is still totalled by afterPost
    // and counts in amount().
    Mkompf2.checkBrowseMode();
    const Busy busy(m_busy);
    const Currency a = amount();
    // With a firm that has no invoices yet there is nothing to spread, and the compensated amounts
    // are left alone.
    if (a <= Currency())
        return;
    for (const Participant& p : participants()) {
        Currency s;
        unfiltered(Mkompf2, [&] {
            for (Mkompf2.first(); !Mkompf2.eof(); Mkompf2.next()) {
                if (F(Mkompf2, "red")->asInteger() != p.red)
                    continue;
                Currency part = F(Mkompf2, "iznos")->asCurrency();
                // With a = 100 and invoices of 60 and 70, the first has excess 0 and s becomes 60;
                // the second has 60 + 70 - 100 = 30 over and keeps 40. A further invoice of 20 is
                // wholly excess and gets 0.
                const Currency excess = std::max(Currency(), s + part - a);
                part -= excess;
                s += part;
                Mkompf2.edit();
                F(Mkompf2, "iznos2")->setAsCurrency(part);
                Mkompf2.post();
            }
        });
        Mkompf2_total(p.red);
    }
    postavi_Mkompf2();
}

void CompensationChain::setModel(CompensationModel m)
{
    const QString letter = m == CompensationModel::Claims ? QStringLiteral("P") : QStringLiteral("D");
    Mkompf2.checkBrowseMode();
    Qkompf1.checkBrowseMode();
    const Busy busy(m_busy);
    const std::vector<Participant> all = participants();
    const int n = int(all.size());
    // A chain of fewer than two firms has no link to turn, so just the letter changes at the end.
    if (n > 1 && letter != pd) {
        // The k-th participant (from 0) takes place n-k+1, the client place
        // 1; the invoices of the k-th place go to place n-k, so each link
        // stays between the same two firms with its side turned.
        std::vector<Dataset::Bookmark> people(size_t(n), 0);
        // Rows are collected by bookmark before anything is renumbered. Changing them while
        // searching by place would mix them: an invoice moved from place 1 to 4 would be taken
        // again for one of place 4.
        std::vector<std::vector<Dataset::Bookmark>> bills(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            locateParticipant(all[size_t(k)].red);
            people[size_t(k)] = Qkompf1.bookmark();
        }
        unfiltered(Mkompf2, [&] {
            for (Mkompf2.first(); !Mkompf2.eof(); Mkompf2.next()) {
                const int red = F(Mkompf2, "red")->asInteger();
                for (int k = 0; k < n; ++k)
                    if (all[size_t(k)].red == red)
                        bills[size_t(k)].push_back(Mkompf2.bookmark());
            }
            for (int k = 0; k < n; ++k)
                for (Dataset::Bookmark b : bills[size_t(k)]) {
                    Mkompf2.gotoBookmark(b);
                    Mkompf2.edit();
                    // With four firms the invoices of places 1, 2, 3 and 4 go to 4, 3, 2 and 1.
                    // The filter is lifted meanwhile, as a changed row would otherwise drop out of
                    // view.
                    F(Mkompf2, "red")->setAsInteger(n - k);
                    Mkompf2.post();
                }
        });
        for (int k = 0; k < n; ++k) {
            Qkompf1.gotoBookmark(people[size_t(k)]);
            Qkompf1.edit();
            // With four firms, places 1, 2, 3 and 4 become 1, 4, 3 and 2. Two firms share a number
            // for a while, so they are reached by bookmark and not by place. The status follows
            // from the new place alone.
            const int to = k == 0 ? 1 : n - k + 1;
            F(Qkompf1, "red")->setAsInteger(to);
            F(Qkompf1, "status")->setAsString(to == 1 ? QStringLiteral("S") : to == n ? QStringLiteral("E")
                                                                                     : QStringLiteral("M"));
            Qkompf1.post();
        }
        // The invoices have changed owners, so all the stored totals are out of date.
        for (int red = 1; red <= n; ++red)
            Mkompf2_total(red);
        locateParticipant(1);
        postavi_Mkompf2();
    }
    pd = letter;
}

void CompensationChain::fillPrintRow(CompensationModel m)
{
    // Printing spreads the amounts first, so the stored iznos2 values can change by this call.
    normaliziraj();
    const std::vector<Participant> all = participants();
    const int n = int(all.size());
    QMcmp_nas.emptyTable();
    QMcmp_nas.append();
    F(QMcmp_nas, "pd")->setAsString(m == CompensationModel::Claims ? QStringLiteral("P") : QStringLiteral("D"));
    F(QMcmp_nas, "iznos")->setAsCurrency(largestCompensated());
    F(QMcmp_nas, "kolkufir")->setAsInteger(n);
    for (int k = 1; k <= n && k <= MaxParticipants; ++k) {
        const Participant& p = all[size_t(k - 1)];
        QMcmp_nas.fieldByName(QStringLiteral("firma%1").arg(k))->setAsString(p.ime_firma);
        QMcmp_nas.fieldByName(QStringLiteral("mesto%1").arg(k))->setAsString(p.mesto);
        // Each firm is the counterpart of the one before it, and the first closes the circle: with
        // three firms, fir1 is firm 2, fir2 is firm 3 and fir3 is firm 1.
        const int link = k == 1 ? n : k - 1;
        QMcmp_nas.fieldByName(QStringLiteral("fir%1").arg(link))->setAsString((p.ime_firma + u' ' + p.mesto).left(30));
        Currency vkup;
        for (const Invoice& i : invoicesOf(p.red))
            if (i.iznos2 > Currency())
                vkup += i.iznos2;
        QMcmp_nas.fieldByName(QStringLiteral("vkup%1").arg(k))->setAsCurrency(vkup);
    }
    QMcmp_nas.post();
}

// The data passes through QMcmp_nas, so fillPrintRow() must run first; the participants are read
// after it to match the row.
report::PreparedReport CompensationChain::statement(CompensationModel m)
{
    fillPrintRow(m);
    const bool claims = m == CompensationModel::Claims;
    const std::vector<Participant> all = participants();
    // One row per link: its page (three links a page), the participant, the
    // counterpart and the link's total, as the print row holds them.
    auto links = std::make_shared<report::MemorySource>(
        QStringList{"red", "strana", "firma", "mesto", "odnos", "fir", "uloga", "vkup"});
    auto bills = std::make_shared<report::MemorySource>(QStringList{"red", "faktura", "data", "iznos2"});
    for (int k = 1; k <= int(all.size()); ++k) {
        auto v = [&](const QString& f) { return QMcmp_nas.fieldByName(f + QString::number(k))->value(); };
        // Integer division gives the page: links 1 to 3 are on page 1 and link 4 is on (4 - 1) / 3
        // + 1 = 2. The model changes just the wording.
        links->appendRow({k, (k - 1) / 3 + 1, v(QStringLiteral("firma")), v(QStringLiteral("mesto")),
                          claims ? QStringLiteral("побарува од") : QStringLiteral("должи на"), v(QStringLiteral("fir")),
                          claims ? QStringLiteral("доверителот") : QStringLiteral("должникот"),
                          v(QStringLiteral("vkup"))});
        for (const Invoice& i : invoicesOf(all[size_t(k - 1)].red))
            if (i.iznos2 > Currency())
                bills->appendRow({k, i.faktura, i.data, i.iznos2.toDouble()});
    }
    auto nas = std::make_shared<report::ScratchRow>();
    nas->set(QStringLiteral("pd"), F(QMcmp_nas, "pd")->value());
    nas->set(QStringLiteral("iznos"), F(QMcmp_nas, "iznos")->value());
    nas->set(QStringLiteral("kolkufir"), F(QMcmp_nas, "kolkufir")->value());
    report::Report rep =
        report::Report::fromFile(report::Layout::filePath(QStringLiteral("money/frxMulticomp.xml")));
    rep.bind(QStringLiteral("QMcmp_nas"), nas);
    rep.bind(QStringLiteral("linkovi"), links);
    rep.bind(QStringLiteral("fakturi"), bills);
    return rep.prepare();
}

void CompensationChain::reset()
{
    // Edits in progress are settled before the tables are emptied. The model letter and handDate
    // are kept for the next chain.
    Mkompf2.checkBrowseMode();
    Qkompf1.checkBrowseMode();
    Mkompf2.emptyTable();
    Qkompf1.emptyTable();
    m_filterRed = 0;
    refilterInvoices();
}

} // namespace kovra::money
