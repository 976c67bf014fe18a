#include "core/errors.h"
#include "data/readahead.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace kovra;
using data::ReadAhead;
using data::RecordBlock;
using data::ResultSet;
using data::Sql;

namespace {

// Each row's first column as a record.
void firstColumn(const ResultSet& rs, RecordBlock& out)
{
    out.bytes().append(rs.rawData(0), qsizetype(rs.rawLength(0)));
    out.end();
}

// Every record of every statement, "statement:record" one a line.
QByteArray readAll(ReadAhead& reads)
{
    QByteArray all;
    RecordBlock block;
    int statement = -1;
    while (reads.next(block, statement))
        for (qsizetype i = 0; i < block.count(); ++i)
            all += QByteArray::number(statement) + ':' + block.record(i).toByteArray() + '\n';
    return all;
}

QByteArray expected(int statement, int from, int to)
{
    QByteArray all;
    for (int n = from; n <= to; ++n)
        all += QByteArray::number(statement) + ':' + QByteArray::number(n) + '\n';
    return all;
}

} // namespace

// More rows than the queues hold (the readers wait for the caller), a
// statement without rows, and more statements than are read at once: every
// record comes once, in the order of the statements and of their rows.
TEST(ReadAhead, StatementsInOrderWhateverTheirSize)
{
    ReadAhead reads(test::dbParams(), 2);
    reads.add(Sql("select seq from seq_1_to_300000 order by seq desc"), firstColumn);
    reads.add(Sql("select seq from seq_1_to_10 where seq > ?", {10}), firstColumn);
    reads.add(Sql("select seq from seq_1_to_200000"), firstColumn);
    reads.add(Sql("select seq from seq_5_to_7"), firstColumn);
    QByteArray want;
    for (int n = 300000; n >= 1; --n)
        want += "0:" + QByteArray::number(n) + '\n';
    want += expected(2, 1, 200000) + expected(3, 5, 7);
    EXPECT_EQ(readAll(reads), want);
}

// The server's error and one of Encode reach the caller at that statement's
// turn, after the rows before it.
TEST(ReadAhead, FailuresComeAtTheirStatementsTurn)
{
    {
        ReadAhead reads(test::dbParams());
        reads.add(Sql("select seq from seq_1_to_3"), firstColumn);
        reads.add(Sql("select nothing from no_such_table"), firstColumn);
        reads.add(Sql("select seq from seq_1_to_3"), firstColumn);
        RecordBlock block;
        int statement = -1;
        ASSERT_TRUE(reads.next(block, statement));
        EXPECT_EQ(statement, 0);
        EXPECT_EQ(block.count(), 3);
        EXPECT_THROW(reads.next(block, statement), data::DbError);
    }
    {
        ReadAhead reads(test::dbParams());
        reads.add(Sql("select seq from seq_1_to_100000"), [](const ResultSet& rs, RecordBlock& out) {
            if (rs.text(0) == u"70000")
                throw core::KovraError(QStringLiteral("cannot be written"));
            firstColumn(rs, out);
        });
        qsizetype records = 0;
        RecordBlock block;
        int statement = -1;
        try {
            while (reads.next(block, statement))
                records += block.count();
            FAIL() << "the failure was not passed on";
        } catch (const core::KovraError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("cannot be written"));
        }
        EXPECT_LT(records, 70000);
    }
}

// A caller that stops half-way (its file could not be written) ends the
// reads still running, those waiting on a full queue included.
TEST(ReadAhead, StoppingHalfWayEndsTheReads)
{
    ReadAhead reads(test::dbParams(), 3);
    for (int k = 0; k < 3; ++k)
        reads.add(Sql("select seq from seq_1_to_500000"), firstColumn);
    RecordBlock block;
    int statement = -1;
    ASSERT_TRUE(reads.next(block, statement));
    EXPECT_EQ(statement, 0);
}
