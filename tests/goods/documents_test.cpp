// goods::Documents, the one writer of dok1/dok2: a document of every kind
// made, linked to a voucher and removed whole with everything hanging on it;
// the voucher and archive number spread over a partner's invoice; the write
// guard; eight workstations numbering and removing documents at once.

#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/documents.h"
#include "goods_fixture.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace kovra::goods::testing {
namespace {

const QString M1 = QStringLiteral("M1");
const QString M2 = QStringLiteral("M2");

// The tables a document's rows live in, each with how its rows name it.
const char* const kDocumentTables[] = {"dok1", "dok2", "sbroevi", "sizeskol", "dok_link", "uvoz2", "dok_tros"};

class DocumentsTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        for (const QString& mag : {M1, M2})
            warehouse(mag);
        goodsOperator();
    }
    data::WriteRule rule() { return data::WriteRule(shell.session(), data::Right("f02"), data::WriteScope::Year); }
    NewHeader newHeader(const QString& dok, const QString& mag = M1)
    {
        NewHeader h;
        h.knig = Knig;
        h.client = Client;
        h.godina = Godina;
        h.kcg = kcg();
        h.mag = mag;
        h.dok = dok;
        h.userId = QStringLiteral("op");
        h.now = QDateTime(QDate(2025, 5, 1), QTime(9, 0));
        return h;
    }
    // The rows of document `key` in `table`: by its key, and for the
    // rows of a line by the line.
    qint64 rowsOf(const char* table, const QString& key)
    {
        const QByteArray t(table);
        if (t == "dok1" || t == "dok2" || t == "dok_link" || t == "uvoz2" || t == "dok_tros")
            return db().scalar(data::Sql(QByteArray("select count(*) from ") + t + " where dokbroj1=?", {key})).toLongLong();
        return db()
            .scalar(data::Sql(QByteArray("select count(*) from ") + t +
                                  " r where (r.dokbroj1=?) or r.iddok2 in (select iddok2 from dok2 where dokbroj1=?)",
                              {key, key}))
            .toLongLong();
    }
    // What hangs on a document besides its header and lines, one row each;
    // the size row of the second line does not carry the document's key
    // (a retail bill's line writes it by the line alone).
    void hangOn(const QString& key, qint64 line1, qint64 line2)
    {
        db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj) values (?,?,'S1')", {key, line1}));
        db().exec(data::Sql("insert into sizeskol (dokbroj1, iddok2, icolor) values (?,?,'C1')", {key, line1}));
        db().exec(data::Sql("insert into sizeskol (iddok2, icolor) values (?,'C2')", {line2}));
        db().exec(data::Sql("insert into dok_link (dokbroj1, link) values (?,'a.pdf')", {key}));
        db().exec(data::Sql("insert into uvoz2 (dokbroj1, vid) values (?,1)", {key}));
        db().exec(data::Sql("insert into dok_tros (dokbroj1, vid_tros) values (?,'T')", {key}));
    }
};

struct Kind {
    const char* what;
    const char* dok;
    QString mag2;      // a transfer's receiving warehouse
    bool ownSeries;    // numbered outside the goods series (the retail day)
    bool bill;         // the lines are a retail bill's (dokbroj2)
};

// Two documents of each kind: the first linked to a voucher and removed
// whole leaves nothing in any table, the second keeps every row.
TEST_F(DocumentsTest, EveryKindIsMadeLinkedAndRemovedWhole)
{
    const Kind kinds[] = {
        {"receipt", "prd", {}, false, false},
        {"issue", "isk", {}, false, false},
        {"invoice", "fnzdi", {}, false, false},
        {"transfer", "pren", M2, false, false},
        {"retail day with a bill", "DP", {}, true, true},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        const QString dok = QLatin1String(k.dok);
        Documents docs(db(), rule());
        QString keys[2];
        for (int n = 0; n < 2; ++n) {
            if (k.ownSeries) {
                keys[n] = dokbroj1(kcg(), M1, dok, n + 1);
                docs.insertHeader({{"knig", Knig}, {"client", Client}, {"godina", Godina}, {"kcg", kcg()},
                                   {"mag", M1}, {"dok", dok}, {"broj", n + 1}, {"dokbroj1", keys[n]}});
            } else {
                const CreatedHeader h = docs.create(newHeader(dok), 1, true);
                ASSERT_TRUE(h.created);
                EXPECT_EQ(h.broj, n + 1);
                keys[n] = h.dokbroj1;
                if (!k.mag2.isEmpty())
                    db().exec(data::Sql("update dok1 set mag2=? where dokbroj1=?", {k.mag2, keys[n]}));
            }
            qint64 lines[2];
            for (int l = 0; l < 2; ++l) {
                Columns row{{"dokbroj1", keys[n]}, {"knig", Knig}, {"client", Client}, {"godina", Godina},
                            {"mag", M1},          {"dok", dok},   {"itemno", QStringLiteral("A%1").arg(l + 1)}};
                if (k.bill)
                    row.push_back({"dokbroj2", keys[n] + QStringLiteral("#1")});
                lines[l] = docs.addLine(row);
            }
            EXPECT_NE(lines[0], lines[1]);
            hangOn(keys[n], lines[0], lines[1]);
        }
        EXPECT_EQ(docs.linkVoucher(QStringLiteral("10-0001"), data::Sql("dokbroj1=?", {keys[0]})), 1);
        EXPECT_EQ(db().scalar(data::Sql("select nalog from dok1 where dokbroj1=?", {keys[0]})).toString(),
                  QStringLiteral("10-0001"));

        const qint64 iddok1 = db().scalar(data::Sql("select iddok1 from dok1 where dokbroj1=?", {keys[0]})).toLongLong();
        std::vector<StockPlace> places = docs.remove(iddok1, keys[0]);
        std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.itemno < b.itemno; });
        EXPECT_EQ(places, (std::vector<StockPlace>{{M1, QStringLiteral("A1")}, {M1, QStringLiteral("A2")}}));
        for (const char* table : kDocumentTables) {
            EXPECT_EQ(rowsOf(table, keys[0]), 0) << table;
            EXPECT_GT(rowsOf(table, keys[1]), 0) << table;
        }
        EXPECT_EQ(count("select count(*) from sizeskol where iddok2 not in (select iddok2 from dok2)"), 0);
        EXPECT_EQ(count("select count(*) from sbroevi where iddok2 not in (select iddok2 from dok2)"), 0);
    }
}

// A retail bill's lines go alone, the day's other bill and header stay; a
// single line goes with its own rows.
TEST_F(DocumentsTest, BillAndLineRemovalTakeOnlyTheirRows)
{
    Documents docs(db(), rule());
    const QString day = dokbroj1(kcg(), M1, QStringLiteral("DP"), 1);
    docs.insertHeader({{"kcg", kcg()}, {"mag", M1}, {"dok", QStringLiteral("DP")}, {"broj", 1}, {"dokbroj1", day}});
    std::map<QString, qint64> line;
    for (const char* bill : {"#1", "#2"})
        for (const char* item : {"A1", "A2"})
            line[QString::fromLatin1(bill) + QLatin1String(item)] =
                docs.addLine({{"dokbroj1", day}, {"dokbroj2", day + QLatin1String(bill)}, {"mag", M1},
                              {"itemno", QLatin1String(item)}});
    for (const auto& [name, id] : line)
        db().exec(data::Sql("insert into sizeskol (iddok2, icolor) values (?,'C1')", {id}));

    EXPECT_EQ(docs.removeBillLines(day + QStringLiteral("#1")).size(), 2u);
    EXPECT_EQ(count("select count(*) from dok2"), 2);
    EXPECT_EQ(count("select count(*) from sizeskol"), 2);
    EXPECT_EQ(docs.removeLine(line[QStringLiteral("#2A1")]),
              (std::vector<StockPlace>{{M1, QStringLiteral("A1")}}));
    EXPECT_EQ(db().scalar(QStringLiteral("select group_concat(itemno) from dok2")).toString(), QStringLiteral("A2"));
    EXPECT_EQ(count("select count(*) from sizeskol"), 1);
    EXPECT_EQ(count("select count(*) from dok1"), 1);
}

// The voucher typed into one receipt reaches the supplier's other receipts
// of that invoice and no other; the archive number the partner's other
// issues of the invoice that have none.
TEST_F(DocumentsTest, VoucherAndArchiveNumberSpreadOverThePartnersInvoice)
{
    struct Row {
        const char* dok;
        int firma;
        const char* faktura;
        int nfakt;
        int arhivskibroj;
        const char* nalog;   // after the voucher spread
        int archive;         // after the archive spread
    };
    const Row rows[] = {
        {"prd", 55, "F1", 0, 0, "", 0},          // the one typed into
        {"prd", 55, "F1", 0, 0, "10-0007", 0},   // same supplier and invoice
        {"prd", 55, "F2", 0, 0, "", 0},          // another invoice
        {"prd", 56, "F1", 0, 0, "", 0},          // another supplier
        {"isk", 55, "F1", 0, 0, "", 0},          // another kind
        {"isk", 70, "", 9, 4, "", 4},            // the issue numbered
        {"isk", 70, "", 9, 0, "", 4},            // same partner and invoice number
        {"isk", 70, "", 9, 2, "", 2},            // numbered already
        {"isk", 71, "", 9, 0, "", 0},            // another partner
        {"prd", 70, "", 9, 0, "", 0},            // a receipt is no issue
    };
    QList<qint64> ids;
    int broj = 0;
    for (const Row& r : rows) {
        const QString key = dokbroj1(kcg(), M1, QLatin1String(r.dok), ++broj);
        db().exec(data::Sql("insert into dok1 (kcg, mag, dok, broj, dokbroj1, firma, faktura, nfakt, arhivskibroj)"
                            " values (?,?,?,?,?,?,?,?,?)",
                            {kcg(), M1, QLatin1String(r.dok), broj, key, r.firma, QLatin1String(r.faktura), r.nfakt,
                             r.arhivskibroj}));
        ids << db().scalar(QStringLiteral("select last_insert_id()")).toLongLong();
    }
    Documents docs(db(), rule());
    EXPECT_EQ(docs.spreadVoucher({QStringLiteral("10-0007"), kcg(), QStringLiteral("prd"), 55, QStringLiteral("F1"),
                                  ids[0]}),
              1);
    EXPECT_EQ(docs.spreadArchiveNumber({4, kcg(), 70, 9, ids[5]}), 1);
    for (int i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        auto rs = db().query(data::Sql("select nalog, arhivskibroj from dok1 where iddok1=?", {ids[i]}));
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.text(0), QLatin1String(rows[i].nalog));
        EXPECT_EQ(rs.value(1).toInt(), rows[i].archive);
    }
}

// Every write passes the guard: without the right, or in a year locked on
// the server, nothing is written and nothing removed.
TEST_F(DocumentsTest, RefusedWritesLeaveTheTablesAsTheyWere)
{
    Documents mine(db(), rule());
    const CreatedHeader h = mine.create(newHeader(QStringLiteral("prd")), 1, true);
    const qint64 line = mine.addLine({{"dokbroj1", h.dokbroj1}, {"itemno", QStringLiteral("A1")}});
    const qint64 iddok1 = db().scalar(data::Sql("select iddok1 from dok1 where dokbroj1=?", {h.dokbroj1})).toLongLong();

    const struct Case {
        const char* what;
        bool right;
        bool locked;
        data::Refusal refusal;
    } cases[] = {
        {"no right", false, false, data::Refusal::NoRight},
        {"the year locked elsewhere", true, true, data::Refusal::YearLocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data::Session s = shell.session();
        if (!c.right)
            s.rights = data::Rights();
        test::newConnection()->exec(data::Sql("update aktivni set zk=?", {c.locked ? 1 : 0}));
        Documents docs(db(), data::WriteRule(s, data::Right("f02"), data::WriteScope::Year));
        const std::vector<std::function<void()>> writes{
            [&] { docs.create(newHeader(QStringLiteral("prd")), 1, true); },
            [&] { docs.addLine({{"dokbroj1", h.dokbroj1}}); },
            [&] { docs.removeLine(line); },
            [&] { docs.linkVoucher(QStringLiteral("10-0001"), data::Sql("iddok1=?", {iddok1})); },
            [&] { docs.setArchiveNumber(iddok1, 5); },
            [&] { docs.remove(iddok1, h.dokbroj1); },
        };
        for (const auto& write : writes) {
            try {
                write();
                ADD_FAILURE() << "written";
            } catch (const data::Refused& e) {
                EXPECT_EQ(e.reason(), c.refusal);
            }
        }
        EXPECT_EQ(count("select count(*) from dok1"), 1);
        EXPECT_EQ(count("select count(*) from dok2"), 1);
        EXPECT_EQ(count("select count(*) from dok1 where (nalog='') and (arhivskibroj=0)"), 1);
    }
}

// The operators window's code change: only in collection mode, only the
// tenant's headers of the old code.
TEST_F(DocumentsTest, OwnerChangesInCollectionModeOnlyTheTenantsHeaders)
{
    for (const auto& [knig, user] : {std::pair{Knig, "bob"}, {Knig, "eva"}, {Knig + 1, "bob"}})
        db().exec(data::Sql("insert into dok1 (knig, client, godina, user_id) values (?,1,2025,?)",
                            {knig, QString::fromLatin1(user)}));
    const auto owners = [this] {
        return db().scalar(QStringLiteral("select group_concat(concat(knig, user_id) order by knig, user_id) from dok1")).toString();
    };
    const QString before = owners();
    data::Session s = shell.session();
    s.rights.set(QStringLiteral("f00"), true);
    s.rights.set(QStringLiteral("f_termini"), false);
    const auto change = [&](const QString& to) {
        return Documents(db(), data::WriteRule(s, data::Right("f00"), data::WriteScope::Any))
            .changeOwner(QStringLiteral("bob"), to);
    };
    EXPECT_THROW(change(QStringLiteral("ana")), core::KovraError);
    EXPECT_EQ(owners(), before);
    s.rights.set(QStringLiteral("f_termini"), true);
    EXPECT_EQ(change(QStringLiteral("  ")), 0);
    EXPECT_EQ(change(QStringLiteral("anastasia")), 1);
    EXPECT_EQ(count("select count(*) from dok1 where user_id='anast' and knig=" + QString::number(Knig)), 1);
    EXPECT_EQ(count("select count(*) from dok1 where user_id='bob'"), 1);
    EXPECT_EQ(count("select count(*) from dok1 where user_id='eva'"), 1);
}

// Eight workstations, four numbering receipts and four issues in one
// warehouse, each removing every other document it made while the others
// number: every header kept holds its own number, has its two lines, and no
// line outlives its header.
TEST_F(DocumentsTest, EightWorkstationsNumberAndRemoveAtOnce)
{
    constexpr int kWorkers = 8;
    constexpr int kRounds = 6;
    const data::Session session = shell.session();
    const std::map<QString, NewHeader> headerOf{{QStringLiteral("prd"), newHeader(QStringLiteral("prd"))},
                                                {QStringLiteral("isk"), newHeader(QStringLiteral("isk"))}};
    std::vector<std::unique_ptr<data::Connection>> conns;
    for (int w = 0; w < kWorkers; ++w)
        conns.push_back(test::newConnection());
    std::mutex guard;
    std::set<QString> kept;
    QStringList errors;
    auto work = [&](int w) {
        const QString dok = w % 2 ? QStringLiteral("isk") : QStringLiteral("prd");
        Documents docs(*conns[w], data::WriteRule(session, data::Right("f02"), data::WriteScope::Year));
        try {
            for (int round = 0; round < kRounds; ++round) {
                const CreatedHeader h = docs.create(headerOf.at(dok), 1, true);
                if (!h.created)
                    throw std::runtime_error("no header made");
                for (const char* item : {"A1", "A2"})
                    docs.addLine({{"dokbroj1", h.dokbroj1}, {"mag", M1}, {"dok", dok}, {"itemno", QLatin1String(item)}});
                if (round % 2) {
                    const qint64 id = conns[w]
                                          ->scalar(data::Sql("select iddok1 from dok1 where dokbroj1=?", {h.dokbroj1}))
                                          .toLongLong();
                    docs.remove(id, h.dokbroj1);
                    continue;
                }
                const std::lock_guard lock(guard);
                if (!kept.insert(h.dokbroj1).second)
                    errors << QStringLiteral("number given twice: ") + h.dokbroj1;
            }
        } catch (const std::exception& e) {
            const std::lock_guard lock(guard);
            errors << QString::fromUtf8(e.what());
        }
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w)
        threads.emplace_back(work, w);
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    EXPECT_EQ(kept.size(), size_t(kWorkers * kRounds / 2));
    std::set<QString> headers;
    auto rs = db().query(QStringLiteral("select dokbroj1 from dok1"));
    while (rs.next())
        headers.insert(rs.text(0));
    EXPECT_EQ(headers, kept);
    EXPECT_EQ(count("select count(*) from (select dok, broj from dok1 group by dok, broj having count(*)>1) d"), 0);
    EXPECT_EQ(count("select count(*) from dok2 where dokbroj1 not in (select dokbroj1 from dok1)"), 0);
    EXPECT_EQ(count("select count(*) from dok2"), qint64(kept.size() * 2));
}

} // namespace
} // namespace kovra::goods::testing
