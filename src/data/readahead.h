#pragma once
// Statements read ahead of the caller, each on a connection of its own in a
// thread of its own: while the caller writes out the rows of one statement,
// the server already scans and sorts the next ones. Each reading thread turns
// its rows into records of bytes (`Encode`, run in that thread) and hands
// them over in blocks through a short queue; the caller takes the blocks of
// the first statement, then of the second, and so on. At most `parallel`
// statements are read at a time and each queue holds a few blocks, so memory
// stays bounded whatever the number of rows: a reader whose queue is full
// waits, and the server waits for it.
//
// The reads are plain consistent reads of their own, outside any
// transaction: they do not see what the caller's connection has written and
// not yet committed. `Encode` must not touch the caller's datasets or
// windows.

#include "data/connection.h"
#include "data/sql.h"

#include <QByteArray>
#include <QByteArrayView>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kovra::data {

// Records of bytes one after another.
class RecordBlock {
public:
    // The record being built: append its bytes, then end() it.
    QByteArray& bytes() { return m_bytes; }
    void end() { m_ends.push_back(m_bytes.size()); }
    qsizetype count() const { return qsizetype(m_ends.size()); }
    QByteArrayView record(qsizetype i) const;
    qsizetype size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_ends;
};

class ReadAhead {
public:
    // Called in the reading thread for every row: appends the row's
    // records to the block (none, one or more). An exception ends the read
    // and is thrown to the caller where it takes that statement's blocks.
    using Encode = std::function<void(const ResultSet& row, RecordBlock& out)>;

    explicit ReadAhead(ConnectionParams params, int parallel = 3);
    // Reads still running are stopped and their threads joined.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Added before the first next().
    void add(Sql statement, Encode encode);
    // The next block of records, in the order the statements were added;
    // `statement` tells whose it is. False when every statement is read. A
    // statement that failed (the server's error, Encode's) throws here.
    bool next(RecordBlock& block, int& statement);

    // The size a block is handed over at, and the blocks a queue holds.
    static constexpr qsizetype BlockBytes = 1 << 16;
    static constexpr int QueuedBlocks = 8;

private:
    struct Read;
    void start(Read& r);
    void run(Read& r);
    // Waits for room in the queue; false once the reads are stopped.
    bool hand(Read& r, RecordBlock&& block);

    ConnectionParams m_params;
    int m_parallel;
    std::vector<std::unique_ptr<Read>> m_reads;
    size_t m_current = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopped = false;
};

} // namespace kovra::data
