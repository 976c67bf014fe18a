/*
 * Reads several statements in background threads and returns their records in the order of add().
 * next() starts the reads that fall in its window, run() fills a statement's queue through hand(),
 * and next() empties it. The queues, done, error and m_stopped are shared under m_lock; the single
 * m_changed signals both new blocks and free room, hence notify_all.
 */
#include "data/readahead.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <thread>

namespace kovra::data {

// m_ends holds where each record ends, so a record starts where the one before it ended: with ends
// {3, 7}, record 1 is the 4 bytes from 3.
QByteArrayView RecordBlock::record(qsizetype i) const
{
    const qsizetype from = i == 0 ? 0 : m_ends[size_t(i - 1)];
    return QByteArrayView(m_bytes).sliced(from, m_ends[size_t(i)] - from);
}

struct ReadAhead::Read {
    Read(Sql s, Encode e) : statement(std::move(s)), encode(std::move(e)) {}
    Sql statement;
    Encode encode;
    std::deque<RecordBlock> queue;
    bool started = false;
    bool done = false;            // every block queued (or failed)
    std::exception_ptr error;
    std::thread thread;
};

ReadAhead::ReadAhead(ConnectionParams params, int parallel) : m_params(std::move(params)), m_parallel(std::max(1, parallel)) {}

// Readers waiting in hand() must be woken and joined here: destroying a std::thread that is still
// joinable terminates the program.
ReadAhead::~ReadAhead()
{
    {
        std::lock_guard lock(m_lock);
        m_stopped = true;
    }
    m_changed.notify_all();
    for (const auto& r : m_reads)
        if (r->thread.joinable())
            r->thread.join();
}

void ReadAhead::add(Sql statement, Encode encode)
{
    m_reads.push_back(std::make_unique<Read>(std::move(statement), std::move(encode)));
}

void ReadAhead::start(Read& r)
{
    r.started = true;
    r.thread = std::thread([this, &r] { run(r); });
}

void ReadAhead::run(Read& r)
{
    try {
        Connection conn(m_params);
        conn.open();
        ResultSet rs = conn.query(r.statement);
        RecordBlock block;
        while (rs.next()) {
            r.encode(rs, block);
            if (block.size() >= BlockBytes) {
                if (!hand(r, std::move(block)))
                    return;
                block = RecordBlock();
            }
        }
        if (block.count() > 0 && !hand(r, std::move(block)))
            return;
    } catch (...) {
        // Stored before done is set, so next() finds it once the queue is empty; blocks handed
        // over earlier are still delivered.
        std::lock_guard lock(m_lock);
        r.error = std::current_exception();
    }
    {
        std::lock_guard lock(m_lock);
        r.done = true;
    }
    m_changed.notify_all();
}

bool ReadAhead::hand(Read& r, RecordBlock&& block)
{
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [&] { return m_stopped || r.queue.size() < size_t(QueuedBlocks); });
    if (m_stopped)
        return false;
    r.queue.push_back(std::move(block));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

bool ReadAhead::next(RecordBlock& block, int& statement)
{
    // With m_parallel 3 and m_current 1, statements 1 to 3 are started; finishing 1 lets 4 start.
    while (m_current < m_reads.size()) {
        // The current statement and the ones after it, up to `parallel`, are read.
        for (size_t i = m_current; i < std::min(m_reads.size(), m_current + size_t(m_parallel)); ++i)
            if (!m_reads[i]->started)
                start(*m_reads[i]);
        Read& r = *m_reads[m_current];
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return !r.queue.empty() || r.done; });
        if (!r.queue.empty()) {
            block = std::move(r.queue.front());
            r.queue.pop_front();
            lock.unlock();
            m_changed.notify_all();
            statement = int(m_current);
            return true;
        }
        // m_current stays where it is, so a further next() throws the same error again.
        if (r.error)
            std::rethrow_exception(r.error);
        lock.unlock();
        r.thread.join();
        ++m_current;
    }
    return false;
}

} // namespace kovra::data
