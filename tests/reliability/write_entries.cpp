/*
 * Makes each write of a table once per denial and once permitted, and judges it by checksums of
 * the tables it may touch. checkWriteEntries derives the denials from an entry's flags; run
 * empties the database, arranges the data while everything is allowed, applies the denial, then
 * takes checksums on either side of the write. Applying the denial after arranging and before the
 * first checksum keeps its own updates out of the comparison. QuietDialogs swaps in dialogs that
 * answer at once.
 */
#include "write_entries.h"

#include "core/errors.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {

namespace {

enum class Denial { None, ViewOnly, NoRight, YearLocked, VoucherLocked };

const char* nameOf(Denial d)
{
    switch (d) {
    case Denial::None: return "nothing denied";
    case Denial::ViewOnly: return "a view-only session";
    case Denial::NoRight: return "without the right";
    case Denial::YearLocked: return "the year locked by another workstation";
    case Denial::VoucherLocked: return "the voucher locked by another workstation";
    }
    return "";
}

QStringList checksums(const QStringList& tables)
{
    QStringList sums;
    // The result is read from its connection: it stays open while it is.
    const auto conn = newConnection();
    for (const QString& t : tables) {
        auto rs = conn->query(data::Sql(QByteArray("checksum table ") + data::Connection::identifier(t)));
        sums << (rs.next() ? rs.value(1).toString() : QStringLiteral("none"));
        // Reads the result to its end, so that the connection is free for the next table's
        // statement.
        while (rs.next()) {
        }
    }
    return sums;
}

void run(const WriteEntry& e, Denial denial)
{
    SCOPED_TRACE(nameOf(denial));
    wipeTables();
    db().exec("insert into aktivni (knig, godina, client, zk) values (7,2024,1,0)", {});
    // Declared before `write` and `other`, so it goes last: the returned write may hold references
    // to the case and to what `kept` owns.
    WriteCase c;
    c.session.knig = 7;
    c.session.client = 1;
    c.session.godina = 2024;
    c.session.userId = QStringLiteral("ana");
    const QStringList rights = QString::fromLatin1(e.rights).split(u' ', Qt::SkipEmptyParts);
    for (const QString& r : rights)
        c.session.rights.set(r, true);
    std::function<void()> write;
    try {
        write = e.arrange(c);
    } catch (const std::exception& ex) {
        ADD_FAILURE() << "arranging failed: " << ex.what();
        return;
    }
    auto other = newConnection();
    switch (denial) {
    case Denial::None: break;
    case Denial::ViewOnly: c.session.viewOnly = true; break;
    case Denial::NoRight:
        for (const QString& r : rights)
            c.session.rights.set(r, false);
        break;
    case Denial::YearLocked:
        other->exec("update aktivni set zk=1 where (knig=?) and (client=?) and (godina=?)",
                    {c.session.knig, c.session.client, c.session.godina});
        break;
    case Denial::VoucherLocked:
        // An entry that declares a voucher must name it while arranging; without a key the lock
        // would hit no row and the run would prove nothing.
        ASSERT_FALSE(c.voucher.isEmpty()) << "the arrangement names no voucher";
        other->exec("update gkniga2 set zk=1 where kcgpn=?", {c.voucher});
        break;
    }
    const QStringList before = checksums(e.tables);
    QString refusal;
    try {
        write();
    } catch (const std::exception& ex) {
        refusal = QString::fromUtf8(ex.what());
    }
    const QStringList after = checksums(e.tables);
    if (denial == Denial::None) {
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        EXPECT_NE(before, after) << "the write changed none of " << e.tables.join(u',').toStdString();
    } else {
        // Only the tables are judged here: a refused write may return quietly, so an empty refusal
        // is no failure.
        EXPECT_EQ(before, after) << "written despite the refusal";
    }
    other->exec("update aktivni set zk=0 where (knig=?) and (client=?) and (godina=?)",
                {c.session.knig, c.session.client, c.session.godina});
    if (!c.voucher.isEmpty())
        other->exec("update gkniga2 set zk=0 where kcgpn=?", {c.voucher});
}

} // namespace

void checkWriteEntries(const std::vector<WriteEntry>& entries)
{
    for (const WriteEntry& e : entries) {
        SCOPED_TRACE(e.name);
        std::vector<Denial> denials{Denial::ViewOnly};
        if (*e.rights)
            denials.push_back(Denial::NoRight);
        if (e.year)
            denials.push_back(Denial::YearLocked);
        if (e.voucher)
            denials.push_back(Denial::VoucherLocked);
        // Rights "f01" with year and voucher set give five runs, the permitted one last; no right,
        // no year and no voucher leave two, view-only and permitted.
        denials.push_back(Denial::None);
        for (const Denial d : denials)
            run(e, d);
    }
}

namespace {

class Unread : public ui::Dialogs {
protected:
    void showMessage(ui::DialogKind, const QString&) override {}
    // Hands back the caller's default answer, so a question never blocks the run.
    ui::Answer ask(ui::DialogKind, const QString&, ui::Answers, ui::Answer answer) override { return answer; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString chooseFile(bool, const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    std::optional<QColor> chooseColor(const QColor&, const QString&) override { return std::nullopt; }
};

} // namespace

// install returns the dialogs in place until now; they are kept here and put back by the
// destructor.
QuietDialogs::QuietDialogs() : before(ui::Dialogs::install(std::make_unique<Unread>())) {}

QuietDialogs::~QuietDialogs()
{
    ui::Dialogs::install(std::move(before));
}

} // namespace kovra::test
