// Colour/size rows of incoming and outgoing lines, the size columns of a
// size group, the stock the colour/size popup shows and takes into an
// outgoing line, and the analysis tables per colour and per serial number.

#include "goods/dm1_goods.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "shell/dm1shell.h"

namespace kovra::goods {

using data::Dataset;
using data::FieldType;
using data::Query;
using data::Sql;
using data::editing;
using data::F;
using data::hasRows;
using data::reopen;
using data::startEdit;
using data::toSearchKey;

namespace {

QString sizeField(const char* prefix, int k)
{
    return QLatin1String(prefix) + QString::number(k);
}

// The colour's name from the client's register, for statements over
// tables that keep only the code.
const char* const kColourName =
    "(select max(c.opis_color) from colors c where (c.knig=a.knig) and (c.client=a.client) and (c.icolor=a.icolor))"
    " as opis_color";

// Whole days from `from` to `now`, rounded; over a year (or no date) 0.
// Calendar arithmetic: the table recalculates it on every field it fills.
int daysSince(const QDate& from, const QDateTime& now)
{
    // An invalid date ends here, before `now` is looked at; onCalcFields of Mcs2 relies on that
    // when it passes an empty time.
    if (!from.isValid())
        return 0;
    // The time of day counts towards the rounding: from the 1st to the 3rd at 18:00 is 2.75 days
    // and gives 3, at 06:00 it is 2.25 and gives 2.
    const double seconds = double(from.daysTo(now.date())) * 86400.0 + now.time().msecsSinceStartOfDay() / 1000.0;
    const int days = qRound(seconds / 86400.0);
    // 365 is still returned, 366 becomes 0. A date after today is not cut and comes out negative.
    return days > 365 ? 0 : days;
}

} // namespace

// Gives a colour-row query its colour fields and the defaults of a new row, the same way for both
// directions; `vi` is the sign stored in each row, 1 for incoming and -1 for outgoing.
void Dm1Goods::colourRowsOf(Query& rows, data::DataSource& lines, int vi)
{
    // The dataset is taken once, here, and the new-record handler keeps a reference to it. The
    // source must therefore have its dataset before this call, and that dataset must outlive
    // `rows`.
    Dataset& line = *lines.dataset();
    rows.addDataField(QStringLiteral("icolor"), FieldType::String, 4)->onChange = toSearchKey;
    // The name is looked up by code in Qcolor_names and is not stored with the row, so that query
    // has to be open for names to show.
    rows.addLookupField(QStringLiteral("opis_color"), FieldType::String, 20, QStringLiteral("icolor"), &Qcolor_names,
                        QStringLiteral("icolor"), QStringLiteral("opis_color"));
    rows.onNewRecord = [&line, vi](Dataset& ds) {
        // The keys come from the line that is current at the moment of the insert; iddok2 is what
        // ties the row to its line.
        F(ds, "iddok2")->setValue(F(line, "iddok2")->value());
        F(ds, "dokbroj1")->setAsString(F(line, "dokbroj1")->asString());
        F(ds, "citemno")->setAsString(F(line, "citemno")->asString());
        F(ds, "vi")->setAsInteger(vi);
        F(ds, "icolor")->setAsString(QString());
        for (int k = 1; k <= kSizePositions; ++k)
            ds.fieldByName(sizeField("k", k))->setAsInteger(0);
    };
}

void Dm1Goods::setUpColourSizes()
{
    // The colour register behind the opis_color lookup, bound to the tenant and client of the
    // session.
    Qcolor_names.setObjectName(QStringLiteral("Qcolor_names"));
    Qcolor_names.setConnection(&m_conn);
    Qcolor_names.setSql(
        QStringList{"select icolor, opis_color from colors", "where (knig=:knig) and (client=:client)", "order by icolor"});
    Qcolor_names.setReadOnly(true);
    m_shell.activation.followDataset(&Qcolor_names, [](Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("knig"), s.knig);
        q.setParam(QStringLiteral("client"), s.client);
    });
    m_shell.activation.onActivation([this](const data::Session&, bool) {
        if (!Qcolor_names.isActive())
            Qcolor_names.open();
    });

    Qizlez_cs.setObjectName(QStringLiteral("Qizlez_cs"));
    Qizlez_cs.setConnection(&m_conn);
    Qizlez_cs.setSql(QStringList{"select * from sizeskol", "where iddok2=:iddok2", "order by idsizeskol"});
    Qizlez_cs.setUpdatingTable(QStringLiteral("sizeskol"));
    Qizlez_cs.setKeyFields(QStringLiteral("idsizeskol"));
    // A post stays in memory until writeLineDetails sends it, which is why the post and delete
    // handlers below call it first.
    Qizlez_cs.setCachedUpdates(true);
    Qizlez_cs.setMasterSource(&DQizlez2);
    // The document is looked up when the rule is asked, not now, so it follows the operator from
    // one document to the next.
    Qizlez_cs.setWriteRule([this] { return documentWriteRule(GuardedTab::Outgoing, detailDocument(Qizlez_cs)); });
    colourRowsOf(Qvlez_cs, DQvlez2, 1);
    colourRowsOf(Qizlez_cs, DQizlez2, -1);
    // Rows left pending (a refused write) go their owner's way when the
    // rows close or the line moves on.
    for (Query* q : {&Qvlez_cs, &Qizlez_cs}) {
        // `q` is captured by value, because the handler runs long after this loop has ended.
        q->beforeClose = [this, q](Dataset&) { writeLineDetails(*q); };
        q->applyBeforeMasterMove = [this](Query& rows) { writeLineDetails(rows); };
    }

    // Incoming rows: every save is written at once, the line's total and
    // the stock queue follow.
    for (Dataset::Event* e : {&Qvlez_cs.beforeInsert, &Qvlez_cs.beforeEdit})
        *e = [this](Dataset& ds) {
            if (DaliMatVlez())
                ds.abortSilently();
        };
    // The item is queued here because afterDelete only writes and totals; without this a deleted
    // row would leave the stock queue untouched.
    Qvlez_cs.beforeDelete = [this](Dataset& ds) {
        if (DaliMatVlez())
            ds.abortSilently();
        queueLineItem(F(Qvlez2, "itemno")->asString());
    };
    Qvlez_cs.afterPost = [this](Dataset&) {
        writeLineDetails(Qvlez_cs);
        QvlezCS_total();
        queueLineItem(F(Qvlez2, "itemno")->asString());
    };
    Qvlez_cs.afterDelete = [this](Dataset&) {
        writeLineDetails(Qvlez_cs);
        QvlezCS_total();
    };

    // Outgoing rows: the issue warehouse and a transfer's receiving one.
    auto queueOutgoing = [this] {
        // Queues the item for both warehouses of the document. The handlers hold copies of this
        // lambda, since it is local to the set-up.
        const QString itemno = F(Qizlez2, "itemno")->asString();
        dodaj_nesred(F(Qizlez1, "mag")->asString(), itemno, F(Qmag_iz, "f_brzo")->asInteger());
        const QString mag2 = F(Qizlez1, "mag2")->asString();
        const data::Session s = m_shell.scope();
        // Only the issue warehouse has its record at hand in Qmag_iz, so the second one's f_brzo
        // is read from the table; max with coalesce returns one row even for an unknown warehouse,
        // with 0.
        const int f_brzo2 = m_conn
                                .scalar(Sql("select coalesce(max(f_brzo),0) from mag where (knig=?) and (client=?) and (mag=?)",
                                            {s.knig, s.client, mag2}))
                                .toInt();
        dodaj_nesred(mag2, itemno, f_brzo2);
    };
    // A new row copies iddok2 and citemno from its line, so the line must already have both;
    // takeColourStock posts the line first for this reason.
    Qizlez_cs.beforeInsert = [this](Dataset& ds) {
        if (DaliMatIzlez() || !hasRows(Qizlez2) || F(Qizlez2, "iddok2")->isNull() ||
            F(Qizlez2, "citemno")->asString().isEmpty())
            ds.abortSilently();
    };
    Qizlez_cs.beforeEdit = [this](Dataset& ds) {
        if (DaliMatIzlez())
            ds.abortSilently();
    };
    Qizlez_cs.beforeDelete = [this, queueOutgoing](Dataset& ds) {
        if (DaliMatIzlez())
            ds.abortSilently();
        queueOutgoing();
    };
    Qizlez_cs.afterPost = [this, queueOutgoing](Dataset&) {
        writeLineDetails(Qizlez_cs);
        QizlezCS_total();
        queueOutgoing();
    };
    Qizlez_cs.afterDelete = [this](Dataset&) {
        writeLineDetails(Qizlez_cs);
        QizlezCS_total();
    };

    // The popup's stock.
    for (Query* q : {&Qzaliha_cs3, &Qzaliha_cs4}) {
        q->setConnection(&m_conn);
        q->setReadOnly(true);
    }
    Qzaliha_cs3.setObjectName(QStringLiteral("Qzaliha_cs3"));
    // The colour name is a subselect with max: a code registered twice still gives one stock row,
    // and an unregistered one keeps its row with a null name.
    Qzaliha_cs3.setSql(QStringList{
        QStringLiteral("select a.*, %1 from zaliha_cs a").arg(QLatin1String(kColourName)),
        "where (a.knig=:knig) and (a.client=:client) and (a.godina=:godina) and (a.mag=:mag) and (a.itemno=:itemno)"
        " and (a.icolor>'')",
        "order by a.icolor"});
    Qzaliha_cs4.setObjectName(QStringLiteral("Qzaliha_cs4"));
    // The same stock seen the other way, one colour across warehouses; the outer join keeps a
    // warehouse that has no register entry.
    Qzaliha_cs4.setSql(QStringList{
        QStringLiteral("select a.*, %1, m.mag_opis from zaliha_cs a").arg(QLatin1String(kColourName)),
        "left outer join mag m on (m.knig=a.knig) and (m.client=a.client) and (m.mag=a.mag)",
        "where (a.knig=:knig) and (a.client=:client) and (a.godina=:godina) and (a.itemno=:itemno)"
        " and (a.icolor=:icolor)",
        "order by a.mag"});
    // The analysis tables.
    Mcs2.setObjectName(QStringLiteral("Mcs2"));
    Mcs2.addFieldDef(QStringLiteral("itemno"), FieldType::String, 20);
    Mcs2.addFieldDef(QStringLiteral("icolor"), FieldType::String, 5);
    Mcs2.addFieldDef(QStringLiteral("opiscolor"), FieldType::String, 20);
    // Three sets of sixteen sizes. The prefixes do not match the totals' initials: n1..n16 add up
    // to kvlez, k1..k16 to kizlez and s1..s16 to ksaldo.
    for (const char* prefix : {"k", "n", "s"})
        for (int k = 1; k <= kSizePositions; ++k)
            Mcs2.addFieldDef(sizeField(prefix, k), FieldType::Integer);
    for (const char* name : {"kvlez", "kizlez", "ksaldo"})
        Mcs2.addFieldDef(QLatin1String(name), FieldType::Integer);
    Mcs2.addFieldDef(QStringLiteral("data1"), FieldType::Date);
    Mcs2.addFieldDef(QStringLiteral("data2"), FieldType::Date);
    Mcs2.addFieldDef(QStringLiteral("opis_item"), FieldType::String, 50);
    Mcs2.addFieldDef(QStringLiteral("grp"), FieldType::String, 5);
    Mcs2.addFieldDef(QStringLiteral("grupa_opis"), FieldType::String, 45);
    Mcs2.addCalculatedField(QStringLiteral("den1"), FieldType::Integer);
    Mcs2.addCalculatedField(QStringLiteral("den2"), FieldType::Integer);
    Mcs2.onNewRecord = [](Dataset& ds) {
        for (const char* prefix : {"k", "n", "s"})
            for (int k = 1; k <= kSizePositions; ++k)
                ds.fieldByName(sizeField(prefix, k))->setAsInteger(0);
    };
    Mcs2.beforePost = [](Dataset& ds) {
        // Totals are overwritten at every post, so values set by hand are lost. With n1 = 3 and n4
        // = 2, kvlez becomes 5. ksaldo is the sum of the s fields, not kvlez less kizlez, so
        // whoever fills a row must fill those too.
        for (auto [total, prefix] : {std::pair{"kvlez", "n"}, {"kizlez", "k"}, {"ksaldo", "s"}}) {
            int sum = 0;
            for (int k = 1; k <= kSizePositions; ++k)
                sum += ds.fieldByName(sizeField(prefix, k))->asInteger();
            F(ds, total)->setAsInteger(sum);
        }
    };
    Mcs2.onCalcFields = [this](Dataset& ds) {
        const QDate data1 = F(ds, "data1")->asDate();
        // One clock reading serves both dates, so den1 and den2 of a row cannot fall on different
        // sides of midnight.
        const QDate data2 = F(ds, "data2")->asDate();
        // The clock only for a row with a date: the lists fill many without.
        const QDateTime now = data1.isValid() || data2.isValid() ? m_shell.clock() : QDateTime();
        F(ds, "den1")->setAsInteger(daysSince(data1, now));
        F(ds, "den2")->setAsInteger(daysSince(data2, now));
    };
    Mcs2.createTable();

    Msb_vi.setObjectName(QStringLiteral("Msb_vi"));
    Msb_vi.addFieldDef(QStringLiteral("itemno"), FieldType::String, 20);
    Msb_vi.addFieldDef(QStringLiteral("sbroj"), FieldType::String, 30);
    Msb_vi.addFieldDef(QStringLiteral("kv"), FieldType::Integer);
    Msb_vi.addFieldDef(QStringLiteral("ki"), FieldType::Integer);
    Msb_vi.addCalculatedField(QStringLiteral("kkus"), FieldType::Integer);
    Msb_vi.addCalculatedField(QStringLiteral("kvis"), FieldType::Integer);
    Msb_vi.onCalcFields = [](Dataset& ds) {
        const int kv = F(ds, "kv")->asInteger();
        const int ki = F(ds, "ki")->asInteger();
        // At most one of the two is above 0: kv 5 and ki 3 give kkus 2 and kvis 0, equal counts
        // give 0 in both.
        F(ds, "kkus")->setAsInteger(ki < kv ? kv - ki : 0);   // shortage
        F(ds, "kvis")->setAsInteger(kv < ki ? ki - kv : 0);   // surplus
    };
    Msb_vi.createTable();
}

namespace {

// Reopens a stock query of the session's tenant, client and year on `keys`.
void reopenInYear(Query& q, const data::Session& s, std::initializer_list<std::pair<const char*, QString>> keys)
{
    // Closed first so that the rows are fetched again under the new parameters. Names in `keys`
    // must match the parameters of the query's statement.
    q.close();
    q.setParam(QStringLiteral("knig"), s.knig);
    q.setParam(QStringLiteral("client"), s.client);
    q.setParam(QStringLiteral("godina"), s.godina);
    for (const auto& [name, value] : keys)
        q.setParam(QLatin1String(name), value);
    q.open();
}

} // namespace

// One item in one warehouse, a row per colour, for the session's year.
void Dm1Goods::openColourStock(const QString& mag, const QString& itemno)
{
    reopenInYear(Qzaliha_cs3, m_shell.scope(), {{"mag", mag}, {"itemno", itemno}});
}

void Dm1Goods::openColourInWarehouses(const QString& itemno, const QString& icolor)
{
    reopenInYear(Qzaliha_cs4, m_shell.scope(), {{"itemno", itemno}, {"icolor", icolor}});
}

void Dm1Goods::openHolders(const QString& itemno)
{
    reopen(Qkajgoima, {{"kcgi", m_shell.scope().kcg() + u'#' + itemno}});
}

// No value means an empty or unknown size group. A known group without sizes gives a result with
// no titles and nothing visible, so callers can tell the two apart.
std::optional<SizeColumns> Dm1Goods::sizeColumns(const QString& vidsize)
{
    if (vidsize.isEmpty() ||
        m_conn.scalar(Sql("select count(*) from sizes1 where vidsize=?", {vidsize})).toInt() == 0)
        return std::nullopt;
    std::vector<std::pair<QString, int>> sizes;
    // With two sizes on the same red the order by idsizes2 settles it: the later one's title
    // overwrites the earlier.
    auto rs = m_conn.query(Sql("select isize, red from sizes2 where vidsize=? order by red, idsizes2", {vidsize}));
    while (rs.next())
        sizes.emplace_back(rs.text(0), rs.value(1).toInt());
    // The qualifier is needed: inside this method the plain name finds the member, not the free
    // function.
    return goods::sizeColumns(sizes);
}

// Takes stock into the line's row of that colour, then carries the line's quantity along. False
// means no colour row was saved; true is also returned when the row was saved but the line itself
// could not be edited afterwards.
bool Dm1Goods::takeColourStock(const QString& icolor, const SizeRow& stock, int gridColumn)
{
    if (icolor.isEmpty() || !hasRows(Qizlez2))
        return false;
    // The line is saved before its colour rows are touched, because a new row needs the line's
    // iddok2.
    if (editing(Qizlez2))
        Qizlez2.post();
    if (!Qizlez_cs.isActive())
        Qizlez_cs.open();
    // An existing row of the colour is edited, so taking the same colour twice replaces figures
    // and does not add a second row.
    if (Qizlez_cs.locate(QStringLiteral("icolor"), icolor)) {
        if (!startEdit(Qizlez_cs))
            return false;
    } else {
        // beforeInsert may refuse without raising an error, hence the check before any field is
        // written.
        Qizlez_cs.append();
        if (Qizlez_cs.lastOperationAborted())
            return false;
        F(Qizlez_cs, "icolor")->setAsString(icolor);
    }
    // The present sizes are read first, so a click on one size keeps the other fifteen: grid
    // column 4 is position 3 and only k3 changes.
    SizeRow row{};
    for (int k = 1; k <= kSizePositions; ++k)
        row[size_t(k - 1)] = Qizlez_cs.fieldByName(sizeField("k", k))->asInteger();
    takeSizes(row, stock, gridColumn);
    for (int k = 1; k <= kSizePositions; ++k)
        Qizlez_cs.fieldByName(sizeField("k", k))->setAsInteger(row[size_t(k - 1)]);
    // Posting runs afterPost, which writes the row, takes the total and queues the stock before
    // the line is edited below.
    Qizlez_cs.post();
    // As typed into the quantity column of the lines grid.
    if (!startEdit(Qizlez2))
        return true;
    // The selection lasts until the method returns, so both the assignment and the post see kol0
    // as the selected column.
    const data::FieldSelection quantity(Qizlez2, QStringLiteral("kol0"));
    bool number = false;
    // `fa` is text; when it does not read as a whole number, the quantity becomes 0.
    const int fa = F(Qizlez2, "fa")->asString().toInt(&number);
    F(Qizlez2, "kol0")->setAsCurrency(core::Currency::fromUnits(number ? fa : 0));
    Qizlez2.post();
    return true;
}

} // namespace kovra::goods
