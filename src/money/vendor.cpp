/*
 * Compares what the vendor has booked for its customers with what the customers have booked
 * themselves. One part serves a single billed firm: its cards on both sides, its invoices and a
 * printable invoice. The other builds the table of customers, adding to the vendor's ledger sums
 * those from the customers' own books and from a second set of books, and maintains the links
 * between them. Books are addressed by a key of the form tenant#client#year; a partner's kn_i5,
 * cl_i5, fir_i5 and ko_i5 say where its counterpart is booked, and maticna is its number in the
 * second books. A missing link leaves that comparison out.
 */
#include "money/vendor.h"

#include "core/settings.h"
#include "core/text.h"
#include "data/sql.h"
#include "ledger/masters/firmi.h"
#include "shell/channelconnect.h"

#include <map>
#include <memory>

namespace kovra::money {

namespace {

// The fallback serves twice: as the value of a missing key and in place of a text that is not a
// whole number.
int intSetting(const char* key, int fallback)
{
    bool ok = false;
    const int v = core::Settings::instance().value(QLatin1String(key), QString::number(fallback)).toInt(&ok);
    return ok ? v : fallback;
}

// Keeps null apart from 0, which matters for cl_i5: a client number 0 counts as filled in.
std::optional<int> optionalInt(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toInt();
}

// Here 0 means not filled in, just like null. It is used for kn_i5 and fir_i5, so that later
// checks need only ask whether a value is there.
std::optional<int> setNumber(const QVariant& v)
{
    const auto n = optionalInt(v);
    return n && *n != 0 ? n : std::nullopt;
}

// Null becomes zero, so sums over no rows and empty columns can be added without checks. A value
// that already is a Currency is taken as it is; other types are converted through their text.
core::Currency money(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return core::Currency();
    if (v.metaType() == QMetaType::fromType<core::Currency>())
        return v.value<core::Currency>();
    return core::Currency::fromString(v.toString());
}

} // namespace

VendorSettings VendorSettings::fromSettings()
{
    const auto& s = core::Settings::instance();
    VendorSettings v;
    v.tenant = intSetting("vendor.tenant", 1001);
    v.client1 = intSetting("vendor.client.1", 2);
    v.client2 = intSetting("vendor.client.2", 3);
    // Labels are cut to two characters; they only tell the two vendor clients apart in merged
    // lists.
    v.label1 = s.value(QStringLiteral("vendor.client.1.label")).trimmed().left(2);
    v.label2 = s.value(QStringLiteral("vendor.client.2.label")).trimmed().left(2);
    v.booksTenant = intSetting("vendor.books.tenant", 1007);
    v.booksGroup = intSetting("vendor.books.group", 2);
    bool ok = false;
    const core::Currency price =
        core::Currency::fromString(s.value(QStringLiteral("vendor.takeover.price"), QStringLiteral("850")), &ok);
    // A missing price gives 850, while an unreadable one leaves the value the structure starts
    // with.
    if (ok)
        v.takeoverPrice = price;
    return v;
}

QString VendorSettings::labelOf(int client) const
{
    // Tested in this order, so if both settings name the same client, the first label wins. A
    // client that is neither gets an empty label.
    if (client == client1)
        return label1;
    if (client == client2)
        return label2;
    return QString();
}

// The ledger key of one client and year under the vendor's tenant: with the default settings,
// client 2 in 2024 gives 1001#2#2024.
QString VendorSettings::kcg(int client, int year) const
{
    return QStringLiteral("%1#%2#%3").arg(tenant).arg(client).arg(year);
}

data::ConnectionParams vendorParams(const QString& channelAddress)
{
    return shell::accountFromSettings(QStringLiteral("vendor"), channelAddress, 3336, QStringLiteral("kovra"));
}

data::ConnectionParams channelAccount()
{
    return shell::accountFromSettings(QStringLiteral("channels"), QString(), 3306, QStringLiteral("kovra"));
}

// The balance is debit less credit: lines of 1500 debit and 1000 credit give 500, and a negative
// balance means more was credited. No lines give zeros.
CardTotals cardTotals(const std::vector<CardLine>& lines)
{
    CardTotals t;
    for (const CardLine& l : lines) {
        t.dolguva += l.dolguva;
        t.pobaruva += l.pobaruva;
    }
    t.saldo = t.dolguva - t.pobaruva;
    return t;
}

QString BilledFirm::ownKcg(int year) const
{
    // An empty key is the sign that the firm's own books are not linked; ownCard checks for it
    // before it queries. A client number 0 is still a valid part of the key.
    if (!kn_i5 || !cl_i5)
        return QString();
    return QStringLiteral("%1#%2#%3").arg(*kn_i5).arg(*cl_i5).arg(year);
}

// The totals are derived from the header's columns each time and not read from the database. Each
// adds its parts across the endings 0, 1, 2 and 5, or just 1, 2 and 5 for the two VAT sums, which
// have no column ending in 0.
InvoiceSums invoiceSums(const InvoiceHeader& h)
{
    InvoiceSums s;
    s.vkup03 = h.vkup00 + h.vkup01 + h.vkup02 + h.vkup05;
    s.ddv3 = h.ddv1 + h.ddv2 + h.ddv5;
    s.ddv03 = h.ddv01 + h.ddv02 + h.ddv05;
    s.osn03 = h.osn0 + h.osn1 + h.osn2 + h.osn5;
    // Counted in calendar days from dfak: 31 January 2024 with dval 15 falls due on 15 February.
    // Without a valid date there is no due date.
    s.ddvaluta = h.dfak.isValid() ? h.dfak.addDays(h.dval) : QDate();
    return s;
}

// ------------------------------------------------------------ account view

VendorAccount::VendorAccount(data::Connection& vendor, data::Connection& own, VendorSettings settings, int knig)
    : m_vendor(vendor), m_own(own), m_settings(std::move(settings)), m_knig(knig)
{
}

QList<int> VendorAccount::years()
{
    QList<int> out;
    data::ResultSet rs = m_vendor.query(QStringLiteral("select godina from godini order by godina desc"));
    while (rs.next())
        out << rs.value(0).toInt();
    return out;
}

std::vector<BilledFirm> VendorAccount::billedFirms(int year)
{
    // Balances are read first, in one grouped query over both vendor clients, and then matched by
    // partner number. This avoids a ledger query for each firm.
    std::map<int, core::Currency> saldo;
    {
        data::ResultSet rs = m_vendor.query(
            "select firma, sum(dolguva-pobaruva) from gkniga where (kcg in (?,?)) and (konto='1200') and (firma>0) "
            "group by firma",
            {m_settings.kcg(m_settings.client1, year), m_settings.kcg(m_settings.client2, year)});
        while (rs.next())
            saldo[rs.value(0).toInt()] = money(rs.value(1));
    }
    std::vector<BilledFirm> out;
    // The firms come from the obligations of the first vendor client that are billed to this
    // tenant. The rows are grouped by firm, so max() serves to pick one value for the other
    // columns, and the outer join keeps a firm that has no partner record, with its name empty.
    data::ResultSet rs = m_vendor.query(
        "select a.firma, max(b.fir_ime), max(a.cfirma), max(b.fir_i5), max(b.kn_i5), max(b.cl_i5) from obvrski a "
        "left outer join firmi b on (b.cfirma=a.cfirma) "
        "where (a.knig=?) and (a.client=?) and (a.knig2=?) and (a.gotovinski in (0,2)) "
        "group by a.firma order by a.firma",
        {m_settings.tenant, m_settings.client1, m_knig});
    while (rs.next()) {
        BilledFirm f;
        f.firma = rs.value(0).toInt();
        f.fir_ime = rs.text(1);
        f.cfirma = rs.text(2);
        f.fir_i5 = setNumber(rs.value(3));
        f.kn_i5 = setNumber(rs.value(4));
        f.cl_i5 = optionalInt(rs.value(5));
        // A firm without ledger entries gets a zero balance, because the map creates the missing
        // entry.
        f.saldo = saldo[f.firma];
        out.push_back(f);
    }
    return out;
}

namespace {

// Columns are read by position, so every statement passed in must select client, nalog, konto,
// data, valuta, opis, dolguva and pobaruva in this order. Settings are given only where lines of
// two clients are mixed and need a label; with null the label stays empty.
std::vector<CardLine> readCard(data::Connection& c, const data::Sql& sql, const VendorSettings* settings)
{
    std::vector<CardLine> out;
    data::ResultSet rs = c.query(sql);
    while (rs.next()) {
        CardLine l;
        l.label = settings ? settings->labelOf(rs.value(0).toInt()) : QString();
        l.nalog = rs.text(1);
        l.konto = rs.text(2);
        l.data = rs.date(3);
        l.valuta = rs.date(4);
        l.opis = rs.text(5);
        l.dolguva = money(rs.value(6));
        l.pobaruva = money(rs.value(7));
        out.push_back(l);
    }
    return out;
}

} // namespace

std::vector<CardLine> ledgerCard(data::Connection& c, const QString& kcg, const QString& konto, int firma)
{
    return readCard(c,
                    data::Sql("select client, nalog, konto, data, valuta, opis, dolguva, pobaruva from gkniga "
                              "where (kcg=?) and (konto=?) and (firma=?) order by data, idgkniga",
                              {kcg, konto, firma}),
                    nullptr);
}

// Merges the entries of both vendor clients on account 1200 into one card. Sorting by date and
// then by id keeps entries of the same day in a fixed order, and the label shows which client each
// line belongs to.
std::vector<CardLine> VendorAccount::vendorCard(int firma, int year)
{
    return readCard(m_vendor,
                    data::Sql("select client, nalog, konto, data, valuta, opis, dolguva, pobaruva from gkniga "
                              "where (kcg in (?,?)) and (konto='1200') and (firma=?) and (firma>0) "
                              "order by data, idgkniga",
                              {m_settings.kcg(m_settings.client1, year), m_settings.kcg(m_settings.client2, year),
                               firma}),
                    &m_settings);
}

// The other side of the same relation, read over the customer's own connection: there the vendor
// is the partner fir_i5, on the accounts that begin with 220. All of kn_i5, cl_i5 and fir_i5 must
// be known, otherwise the card is empty without a query.
std::vector<CardLine> VendorAccount::ownCard(const BilledFirm& firm, int year)
{
    const QString kcg = firm.ownKcg(year);
    if (kcg.isEmpty() || !firm.fir_i5)
        return {};
    return readCard(m_own,
                    data::Sql("select client, nalog, konto, data, valuta, opis, dolguva, pobaruva from gkniga "
                              "where (kcg=?) and (substring(konto,1,3)='220') and (firma=?) and (firma>0) "
                              "order by data, idgkniga",
                              {kcg, *firm.fir_i5}),
                    nullptr);
}

// Documents of both vendor clients in one list by date, each labelled with its client.
std::vector<VendorInvoice> VendorAccount::invoices(int firma, int year)
{
    std::vector<VendorInvoice> out;
    data::ResultSet rs = m_vendor.query(
        "select client, dokbroj1, faktura, data, dolguva_f from dok1 "
        "where (kcg in (?,?)) and (mag='M1') and (dok in ('isk','povK')) and (firma=?) order by data, dok, broj",
        {m_settings.kcg(m_settings.client1, year), m_settings.kcg(m_settings.client2, year), firma});
    while (rs.next())
        out.push_back({m_settings.labelOf(rs.value(0).toInt()), rs.text(1), rs.text(2), rs.date(3), money(rs.value(4))});
    return out;
}

QString VendorAccount::issuerText(int client)
{
    data::ResultSet rs = m_vendor.query(
        "select cl_ime, cl_mesto, cl_adresa, cl_edb from clients where (knig=?) and (client=?)", {m_settings.tenant, client});
    if (!rs.next())
        return QString();
    QStringList parts;
    // Blank parts are left out together with their separator, so an issuer without an address
    // reads "name, town, tax number" with no empty gap.
    for (int i = 0; i < 4; ++i)
        if (!rs.text(i).trimmed().isEmpty())
            parts << rs.text(i).trimmed();
    return parts.join(QStringLiteral(", "));
}

// Reads the header with its partner, derives the totals, then adds the issuer and the lines. An
// unknown document number gives no value at all, which callers can tell from an invoice without
// lines.
std::optional<InvoicePrint> VendorAccount::invoice(const QString& dokbroj1)
{
    InvoicePrint p;
    int client = 0;
    {
        data::ResultSet rs = m_vendor.query(
            "select a.faktura, a.data, a.dfak, a.dval, a.dolguva_f, a.vkup00, a.vkup01, a.vkup02, a.vkup05, a.ddv1, "
            "a.ddv2, a.ddv5, a.ddv01, a.ddv02, a.ddv05, a.osn0, a.osn1, a.osn2, a.osn5, a.client, b.fir_ime, "
            "b.fir_adresa, b.fir_mesto, b.fir_edb from dok1 a "
            "left outer join firmi b on (b.cfirma=a.cfirma) "
            "where a.dokbroj1=?",
            {dokbroj1});
        if (!rs.next())
            return std::nullopt;
        p.faktura = rs.text(0);
        p.data = rs.date(1);
        InvoiceHeader& h = p.header;
        h.dfak = rs.date(2);
        h.dval = rs.value(3).toInt();
        p.dolguva_f = money(rs.value(4));
        // The order must match the select list exactly: these fourteen amounts are columns 5 to
        // 18, and the client follows as 19. A column added to the query in between shifts
        // everything after it.
        core::Currency* cols[] = {&h.vkup00, &h.vkup01, &h.vkup02, &h.vkup05, &h.ddv1, &h.ddv2, &h.ddv5,
                                  &h.ddv01,  &h.ddv02,  &h.ddv05,  &h.osn0,   &h.osn1, &h.osn2, &h.osn5};
        for (int i = 0; i < 14; ++i)
            *cols[i] = money(rs.value(5 + i));
        client = rs.value(19).toInt();
        p.partner = rs.text(20);
        p.partnerAddress = (rs.text(21) + u' ' + rs.text(22)).trimmed();
        p.partnerEdb = rs.text(23);
        // The join can return more than one row; the first is used and the others are read off
        // before further queries run on this connection.
        while (rs.next()) {
        }
    }
    p.sums = invoiceSums(p.header);
    p.issuer = issuerText(client);
    data::ResultSet ls = m_vendor.query(
        "select coalesce(b.opis_item, ''), a.opis, coalesce(b.em, ''), a.kol0, a.cena3, a.ddvp, a.iznos3 from dok2 a "
        "left outer join parts b on (b.citemno=a.citemno) where a.dokbroj1=? order by a.iddok2",
        {dokbroj1});
    // The description joins the part's name with the line's own text. Trimming removes the space
    // left over when the line has no matching part or no text.
    while (ls.next())
        p.lines.push_back({(ls.text(0) + u' ' + ls.text(1)).trimmed(), ls.text(2), money(ls.value(3)),
                           money(ls.value(4)), money(ls.value(5)), money(ls.value(6))});
    return p;
}

// ---------------------------------------------------------------- overview

bool keptByZero(const OverviewRow& r)
{
    // All four conditions must hold. An amount of exactly 500 is not enough, and the row drops out
    // once the debit in the vendor's ledger equals the credit in the customer's: 12000 against
    // 12000 is settled between the books, 12000 against 11000 is kept.
    return r.s1() > core::Currency::fromUnits(500) && r.fir_i5.has_value() && !r.ko_i5.trimmed().isEmpty()
           && r.d1 != r.p2;
}

// Every word must occur somewhere in the search text, in whatever order and as part of a longer
// word. A blank text has no words and therefore matches every row.
bool matchesSearch(const QString& zbirno, const QString& text)
{
    const QStringList words = core::mb_en2(text).split(u' ', Qt::SkipEmptyParts);
    for (const QString& w : words)
        if (!zbirno.contains(w, Qt::CaseInsensitive))
            return false;
    return true;
}

VendorOverview::VendorOverview(data::Connection& main, data::Session session, VendorSettings settings)
    : m_main(main), m_session(std::move(session)), m_settings(std::move(settings))
{
}

// Works in stages: billing links, the vendor's ledger joined with the active partners, the
// customers' own books on each channel, and last the second books. The rows are fixed after the
// second stage; the later ones only fill in amounts.
std::vector<OverviewRow> VendorOverview::refresh(int year, bool withNines, const ChannelConnector& connect,
                                                 const std::function<void(const QString&)>& progress,
                                                 const std::function<void(int, const QString&)>& channelError)
{
    auto say = [&](const QString& s) {
        if (progress)
            progress(s);
    };
    const QString kcg = m_session.kcgOf(year);
    // From partner number to the tenant billed for it; the highest one is taken if a partner is
    // billed for several.
    std::map<int, int> billed;
    {
        data::ResultSet rs = m_main.query(
            "select firma, max(knig2) from obvrski where (knig=?) and (client=?) and (gotovinski=0) group by firma",
            {m_session.knig, m_session.grupaf});
        while (rs.next())
            billed[rs.value(0).toInt()] = rs.value(1).toInt();
    }
    std::vector<OverviewRow> rows;
    {
        // The inner join limits the table to active partners with entries on account 1200 dated
        // within the year; a partner without such entries does not appear.
        data::ResultSet rs = m_main.query(
            "select g.firma, sum(g.dolguva), sum(g.pobaruva), f.fir_ime, f.fir_mesto, f.contact, f.zbirno, f.kn_i5, "
            "f.cl_i5, f.ko_i5, f.fir_i5, f.maticna from gkniga g "
            "join firmi f on (f.kn_fgr=?) and (f.firma=g.firma) and (f.activ=1) "
            "where (g.kcg=?) and (g.konto='1200') and (g.data between ? and ?) "
            "group by g.firma order by g.firma",
            {m_session.kn_fgr(), kcg, QDate(year, 1, 1), QDate(year, 12, 31)});
        while (rs.next()) {
            OverviewRow r;
            r.ko_i5 = rs.text(9).trimmed();
            r.fir_i5 = setNumber(rs.value(10));
            // A linked customer without an account of its own is looked up on 2200. The default
            // lives only in the row and is not written back to the partner.
            if (r.fir_i5 && r.ko_i5.isEmpty())
                r.ko_i5 = QStringLiteral("2200");
            // Rows with the account 9 are left out here, before the channel queries, unless the
            // caller asks for them.
            if (r.ko_i5 == QLatin1String("9") && !withNines)
                continue;
            r.firma = rs.value(0).toInt();
            r.d1 = money(rs.value(1));
            r.p1 = money(rs.value(2));
            r.fir_ime = rs.text(3);
            r.fir_mesto = rs.text(4);
            r.contact = rs.text(5);
            r.zbirno = rs.text(6);
            r.kn_i5 = setNumber(rs.value(7));
            r.cl_i5 = optionalInt(rs.value(8));
            r.maticna = rs.value(11).toInt();
            const auto b = billed.find(r.firma);
            // 0 stands for a partner without a billing link.
            r.knig2 = b == billed.end() ? 0 : b->second;
            rows.push_back(r);
        }
    }
    say(QStringLiteral("%1 фирми").arg(rows.size()));

    // The customers' own books, channel by channel; only channels 1 to 3
    // hold customers.
    for (int channel = 1; channel <= 3; ++channel) {
        // Holds pointers into rows, so rows must not grow or be reordered while the channels are
        // being read.
        std::vector<OverviewRow*> here;
        for (OverviewRow& r : rows)
            if (r.kn_i5 && r.fir_i5 && r.cl_i5 && shell::tenantChannel(*r.kn_i5) == channel)
                here.push_back(&r);
        // A channel without linked customers is not connected to at all.
        if (here.empty() || !connect)
            continue;
        std::unique_ptr<data::Connection> c;
        try {
            c = connect(channel);
        } catch (const data::DbError& e) {
            // A channel that cannot be reached is reported and passed over; its rows keep the
            // amounts they had, and the next channel is still read.
            if (channelError)
                channelError(channel, e.text());
            continue;
        }
        if (!c)
            continue;
        int n = 0;
        for (OverviewRow* r : here) {
            data::ResultSet s = c->query(
                "select coalesce(sum(dolguva),0), coalesce(sum(pobaruva),0) from gkniga "
                "where (kcg=?) and (konto=?) and (firma=?)",
                {QStringLiteral("%1#%2#%3").arg(*r->kn_i5).arg(*r->cl_i5).arg(year), r->ko_i5, *r->fir_i5});
            if (s.next()) {
                r->d2 = money(s.value(0));
                r->p2 = money(s.value(1));
            }
            // Progress is reported after every 25th customer of the channel: with 60 customers, at
            // 25 and 50.
            if (++n % 25 == 0)
                say(QStringLiteral("Сервер %1: %2 / %3").arg(channel).arg(n).arg(here.size()));
        }
    }

    // The second books, on the vendor's own server.
    const QString booksKcg = QStringLiteral("%1#%2#%3").arg(m_settings.booksTenant).arg(m_settings.booksGroup).arg(year);
    // Read in one grouped query and matched by maticna, as these sums sit on the main connection
    // and need no query for each row.
    std::map<int, std::pair<core::Currency, core::Currency>> books;
    {
        data::ResultSet s = m_main.query(
            "select firma, sum(dolguva), sum(pobaruva) from gkniga where (kcg=?) and (konto='1200') group by firma",
            {booksKcg});
        while (s.next())
            books[s.value(0).toInt()] = {money(s.value(1)), money(s.value(2))};
    }
    for (OverviewRow& r : rows) {
        if (r.maticna == 0)
            continue;
        const auto it = books.find(r.maticna);
        if (it != books.end()) {
            r.dz = it->second.first;
            r.pz = it->second.second;
        }
    }
    return rows;
}

// Copies partners that are not yet in the second books and links each to its copy. Two registers
// share one connection: target works under the session changed to the second books, own under the
// vendor's session. A row that fails at some step is passed over and the others continue.
int VendorOverview::addToBooks(std::vector<OverviewRow>& rows)
{
    data::Session books = m_session;
    books.knig = m_settings.booksTenant;
    books.grupaf = m_settings.booksGroup;
    ledger::PartnerRegister target(m_main, books);
    target.setEditGate(true);
    ledger::PartnerRegister own(m_main, m_session);
    own.setEditGate(true);
    // These columns identify the record within its own register or link it onward, so the copy
    // must not inherit them.
    static const QStringList skipped{QStringLiteral("knig"),   QStringLiteral("grupaf"), QStringLiteral("kn_fgr"),
                                     QStringLiteral("cfirma"), QStringLiteral("rcsifra"), QStringLiteral("firma"),
                                     QStringLiteral("maticna"), QStringLiteral("idfirmi")};
    int done = 0;
    for (OverviewRow& r : rows) {
        // A partner already linked is not copied again, so the call can be repeated for the same
        // rows.
        if (r.maticna != 0)
            continue;
        auto source = own.partner(r.firma);
        if (!source)
            continue;
        ledger::Partner copy;
        for (auto it = source->cbegin(); it != source->cend(); ++it)
            if (!skipped.contains(it.key()))
                copy.insert(it.key(), it.value());
        const ledger::PartnerResult added = target.novaFirma(copy);
        if (!added.ok)
            continue;
        // The link can be written only now, since the number of the new partner comes from the
        // register. idfirmi picks the vendor's own record, and the change holds no other column
        // than maticna.
        ledger::Partner mapping{{QStringLiteral("idfirmi"), source->value(QStringLiteral("idfirmi"))},
                                {QStringLiteral("maticna"), added.firma}};
        if (own.save(mapping)) {
            r.maticna = added.firma;
            ++done;
        }
    }
    return done;
}

bool VendorOverview::setMapping(int firma, const QString& column, const QString& value)
{
    // The column name comes from the caller and becomes a key of the saved record, so only the
    // five link columns are let through.
    static const QStringList columns{QStringLiteral("kn_i5"), QStringLiteral("cl_i5"), QStringLiteral("fir_i5"),
                                     QStringLiteral("ko_i5"), QStringLiteral("maticna")};
    if (!columns.contains(column))
        return false;
    ledger::PartnerRegister own(m_main, m_session);
    own.setEditGate(true);
    const auto p = own.partner(firma);
    if (!p)
        return false;
    QVariant v;
    if (column == QLatin1String("ko_i5")) {
        v = value.trimmed().left(10);
    } else {
        bool ok = false;
        const int n = value.trimmed().toInt(&ok);
        // A text such as "12a" is refused, whereas a blank one clears the link. Cleared means 0
        // for maticna and null for the number columns, which is how refresh recognises a missing
        // link.
        if (!value.trimmed().isEmpty() && !ok)
            return false;
        v = ok ? QVariant(n) : (column == QLatin1String("maticna") ? QVariant(0) : QVariant());
    }
    ledger::Partner change{{QStringLiteral("idfirmi"), p->value(QStringLiteral("idfirmi"))}, {column, v}};
    return own.save(change);
}

namespace {

// The partners of a tenant's group whose search text holds every word of
// `name` (search-key form, each word a bound pattern), at most 200.
std::vector<VendorOverview::Hit> partnersByWords(data::Connection& c, int knig, int grupaf, const QString& name)
{
    // Each word adds one condition with one bound value, so the text and its values grow together.
    // A name without words adds none, and the first 200 partners of the group come back.
    data::Sql sql("select firma, fir_ime, fir_mesto from firmi where (knig=?) and (grupaf=?)", {knig, grupaf});
    for (const QString& w : core::mb_en2(name).split(u' ', Qt::SkipEmptyParts))
        sql += data::Sql(" and (zbirno like ?)", {data::containsPattern(w)});
    sql += data::Sql(" order by fir_ime limit 200");
    std::vector<VendorOverview::Hit> out;
    data::ResultSet rs = c.query(sql);
    while (rs.next())
        out.push_back({rs.value(0).toInt(), rs.text(1), rs.text(2)});
    return out;
}

} // namespace

std::vector<VendorOverview::Hit> VendorOverview::searchBooks(const QString& name)
{
    return partnersByWords(m_main, m_settings.booksTenant, m_settings.booksGroup, name);
}

// Searches the second books once for each row that has a name but no link yet. Hits are appended
// as they come, so a partner found for two rows is listed twice.
std::vector<VendorOverview::Hit> VendorOverview::searchBooksForAll(const std::vector<OverviewRow>& rows)
{
    std::vector<Hit> out;
    for (const OverviewRow& r : rows) {
        if (r.maticna != 0 || r.fir_ime.trimmed().isEmpty())
            continue;
        // Only the first 15 characters are used, so that differences later in the name do not
        // prevent a hit; a word cut in the middle still matches, as the pattern looks for it
        // inside the text.
        for (Hit& h : searchBooks(r.fir_ime.left(15)))
            out.push_back(std::move(h));
    }
    return out;
}

// Names the first link still to be filled in before a list can be shown, or returns an empty text
// when nothing is missing. The links build on each other: clients need the tenant, partners also
// the client, and accounts also the partner.
QString VendorOverview::missingFor(const OverviewRow& row, MappingList list)
{
    if (!row.kn_i5)
        return QStringLiteral("Прво внесете kn_i5");
    if (list != MappingList::Clients && !row.cl_i5)
        return QStringLiteral("Прво внесете cl_i5");
    if (list == MappingList::Accounts && !row.fir_i5)
        return QStringLiteral("Прво внесете fir_i5");
    return QString();
}

std::vector<VendorOverview::CustomerClient> VendorOverview::customerClients(data::Connection& channel, int kn_i5)
{
    std::vector<CustomerClient> out;
    data::ResultSet rs = channel.query("select client, cl_ime, grupaf from clients where knig=? order by client", {kn_i5});
    while (rs.next())
        out.push_back({rs.value(0).toInt(), rs.text(1), rs.value(2).toInt()});
    return out;
}

QString VendorOverview::vendorName()
{
    return m_main.scalar("select cl_ime from clients where (knig=?) and (client=?)", {m_session.knig, m_session.client})
        .toString()
        .trimmed();
}

std::vector<VendorOverview::Hit> VendorOverview::customerPartners(data::Connection& channel, int kn_i5, int cl_i5,
                                                                  const QString& name)
{
    // Stops here because a blank name would place no condition on the partner search.
    if (name.trimmed().isEmpty())
        return {};
    // Partners are kept by group and not by client, so the client's group is looked up first; an
    // unknown client gives no hits.
    const QVariant grupaf = channel.scalar("select grupaf from clients where (knig=?) and (client=?)", {kn_i5, cl_i5});
    if (!grupaf.isValid() || grupaf.isNull())
        return {};
    return partnersByWords(channel, kn_i5, grupaf.toInt(), name);
}

// Shows on which accounts the customer has booked this partner in the year, with debit and credit
// for each, using the same key form as refresh.
std::vector<VendorOverview::AccountSum> VendorOverview::customerAccounts(data::Connection& channel, int kn_i5,
                                                                        int cl_i5, int fir_i5, int year)
{
    std::vector<AccountSum> out;
    data::ResultSet rs = channel.query(
        "select konto, sum(dolguva), sum(pobaruva) from gkniga where (kcg=?) and (firma=?) group by konto order by konto",
        {QStringLiteral("%1#%2#%3").arg(kn_i5).arg(cl_i5).arg(year), fir_i5});
    while (rs.next())
        out.push_back({rs.text(0), money(rs.value(1)), money(rs.value(2))});
    return out;
}

} // namespace kovra::money
