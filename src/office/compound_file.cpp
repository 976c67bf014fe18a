/*
 * Walks the structure of an .xls compound file held in memory and returns the first fault it meets
 * as text, or an empty string when it meets none. The header gives the sector size and table
 * sizes, the allocation table is loaded from them, and the directory, the small-stream table and
 * the streams are then followed as sector chains. Two ownership maps, one for regular and one for
 * small sectors, are shared by those chains, so a sector claimed twice is a fault. Streams named
 * as workbooks are collected on the way and their records are walked last.
 */
#include "office/compound_file.h"

#include <QtEndian>

#include <algorithm>
#include <optional>
#include <vector>

namespace kovra::office {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
// Also what sectorWord answers for a word past the file's end, so a cut-off table reads as
// unallocated and a chain running into it fails.
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr quint32 kMaxRegular = 0xFFFFFFFA;
// Allocation table sector numbers held in the header itself: 76 + 109 * 4 = 512, which ends
// exactly at the smallest header.
constexpr int kHeaderDifat = 109;
constexpr int kEntrySize = 128;
constexpr quint32 kMiniSectorSize = 64;
constexpr quint16 kBof = 0x0809;
constexpr quint16 kDimension = 0x0200;
// Compared with >, so a sheet of exactly 65536 rows and 256 columns still passes.
constexpr quint32 kMaxRows = 65536;
constexpr quint16 kMaxColumns = 256;

// Thrown at the first fault and caught in compoundFileFault; the text is a clause in which "it" or
// "its" means the file.
struct Fault {
    QString why;
};

class Container {
public:
    // Keeps a reference only, so the bytes must outlive the object.
    explicit Container(const QByteArray& bytes) : m_bytes(bytes) {}

    // The order matters: fatChain needs the loaded table, checkEntries needs the directory and the
    // small-stream table, and m_books is filled by checkEntries.
    void check()
    {
        readHeader();
        readFat();
        readDirectory();
        readMiniFat();
        checkEntries();
        for (const Stream& book : m_books)
            checkRecords(book);
    }

private:
    // These readers test no bounds. Header reads rest on the 512-byte minimum, directory reads on
    // the entry test in checkEntries, table reads on the test in sectorWord.
    quint16 u16(qint64 at) const { return qFromLittleEndian<quint16>(m_bytes.constData() + at); }
    quint32 u32(qint64 at) const { return qFromLittleEndian<quint32>(m_bytes.constData() + at); }
    quint64 u64(qint64 at) const { return qFromLittleEndian<quint64>(m_bytes.constData() + at); }

    // Offset of sector `n`; the last sector may be cut short by the file's end.
    qint64 sectorAt(quint32 n) const { return (qint64(n) + 1) * m_sectorSize; }
    quint32 sectorWord(quint32 sector, quint32 index) const
    {
        const qint64 at = sectorAt(sector) + qint64(index) * 4;
        return at + 4 <= m_bytes.size() ? u32(at) : kFree;
    }

    void readHeader()
    {
        static const QByteArray magic = QByteArray::fromHex("D0CF11E0A1B11AE1");
        // Must come before the first u16 or u32, which would otherwise read past a short buffer.
        if (m_bytes.size() < 512 || !m_bytes.startsWith(magic))
            throw Fault{QStringLiteral("it is not an .xls workbook (no compound-file header)")};
        // Version 3 goes with shift 9 (512-byte sectors) and version 4 with shift 12 (4096). The
        // small-sector shift must be 6 (64 bytes) and the small-stream limit 4096, because later
        // code uses both as fixed numbers.
        const quint16 major = u16(26);
        const quint16 shift = u16(30);
        if (u16(28) != 0xFFFE || !((major == 3 && shift == 9) || (major == 4 && shift == 12)) || u16(32) != 6
            || u32(56) != 4096)
            throw Fault{QStringLiteral("its compound-file header is damaged")};
        m_sectorSize = qint64(1) << shift;
        if (m_bytes.size() < m_sectorSize)
            throw Fault{QStringLiteral("it ends inside its header")};
        // Rounds up, so a cut-off last sector counts: with 512-byte sectors, 1024 bytes give 1023
        // / 512 = 1 sector and 1025 bytes give 2. The header is not counted.
        m_sectorCount = quint32((m_bytes.size() - m_sectorSize + m_sectorSize - 1) / m_sectorSize);
        m_fatSectors = u32(44);
        m_firstDirectory = u32(48);
        m_firstMiniFat = u32(60);
        m_miniFatSectors = u32(64);
        m_firstDifat = u32(68);
        m_difatSectors = u32(72);
        // Bounds the loops and the reserve in readFat by the file's real size, whatever counts the
        // header claims.
        if (m_fatSectors == 0 || m_fatSectors > m_sectorCount || m_miniFatSectors > m_sectorCount
            || m_difatSectors > m_sectorCount)
            throw Fault{QStringLiteral("its allocation table sizes do not fit the file")};
    }

    bool inFile(quint32 sector) const { return sector <= kMaxRegular && sector < m_sectorCount; }

    // Gathers the numbers of the allocation table's sectors, first from the header and then from
    // the linked list sectors, and joins their words into m_fat, where the word at index n names
    // the sector after n.
    void readFat()
    {
        std::vector<quint32> fatSectors;
        for (int i = 0; i < kHeaderDifat && fatSectors.size() < m_fatSectors; ++i)
            fatSectors.push_back(u32(76 + 4 * i));
        // The last word of a list sector links to the next one, so a 512-byte sector holds 128 - 1
        // = 127 table sector numbers.
        const quint32 perDifat = quint32(m_sectorSize / 4) - 1;
        quint32 difat = m_firstDifat;
        std::vector<bool> seen(m_sectorCount, false);
        for (quint32 k = 0; k < m_difatSectors; ++k) {
            // A repeated sector would make the list loop; this map is separate from m_fatOwned.
            if (!inFile(difat) || seen[difat])
                throw Fault{QStringLiteral("its allocation table list leaves the file or loops")};
            seen[difat] = true;
            for (quint32 i = 0; i < perDifat && fatSectors.size() < m_fatSectors; ++i)
                fatSectors.push_back(sectorWord(difat, i));
            difat = sectorWord(difat, perDifat);
        }
        if (fatSectors.size() != m_fatSectors)
            throw Fault{QStringLiteral("its allocation table list is shorter than its header says")};
        m_fat.reserve(size_t(m_fatSectors) * size_t(m_sectorSize / 4));
        m_fatOwned.assign(m_sectorCount, false);
        for (const quint32 s : fatSectors) {
            if (!inFile(s))
                throw Fault{QStringLiteral("an allocation table sector lies outside the file")};
            for (quint32 i = 0; i < quint32(m_sectorSize / 4); ++i)
                m_fat.push_back(sectorWord(s, i));
        }
    }

    // The sectors of a chain in `table` from `start`, each inside `limit`,
    // ending in end-of-chain. A sector belongs to one chain only (`owned`),
    // which also bounds the whole walk by the file's size.
    static std::optional<std::vector<quint32>> chain(const std::vector<quint32>& table, quint32 start, quint32 limit,
                                                     std::vector<bool>& owned)
    {
        std::vector<quint32> out;
        // A start of kEndOfChain gives an empty chain, not a failure; callers compare the length
        // with the size they need.
        for (quint32 s = start; s != kEndOfChain;) {
            // The table may be longer or shorter than the limit, so each bound is tested before s
            // is used as an index. Free and other special values fail here as well, being far
            // above the limit.
            if (s >= limit || s >= table.size() || s >= owned.size() || owned[s])
                return std::nullopt;
            owned[s] = true;
            out.push_back(s);
            s = table[s];
        }
        return out;
    }

    // Claims the sectors in m_fatOwned for good, so following the same chain a second time throws.
    // Results needed again are kept, as in m_directory and m_miniStore.
    std::vector<quint32> fatChain(quint32 start, const QString& what)
    {
        auto c = chain(m_fat, start, m_sectorCount, m_fatOwned);
        if (!c)
            throw Fault{QStringLiteral("the sectors of %1 leave the file, loop or overlap").arg(what)};
        return *c;
    }

    void readDirectory()
    {
        m_directory = fatChain(m_firstDirectory, QStringLiteral("its directory"));
        if (m_directory.empty())
            throw Fault{QStringLiteral("it has no directory")};
        // Counts the slots the sectors offer, used or not: 4 per 512-byte sector, so two sectors
        // give 8 entries.
        m_entryCount = quint32(m_directory.size() * size_t(m_sectorSize / kEntrySize));
    }

    // Directory sectors need not be adjacent, so the number is split: with 512-byte sectors, entry
    // 5 is in the chain's second sector, 128 bytes in. The id must be below m_entryCount.
    qint64 entryAt(quint32 id) const
    {
        const quint32 perSector = quint32(m_sectorSize / kEntrySize);
        return sectorAt(m_directory[id / perSector]) + qint64(id % perSector) * kEntrySize;
    }

    void readMiniFat()
    {
        // Both small-stream tables stay empty then, and a small stream that is not empty fails in
        // checkEntries.
        if (m_miniFatSectors == 0)
            return;
        const std::vector<quint32> sectors = fatChain(m_firstMiniFat, QStringLiteral("its small-stream table"));
        if (sectors.size() < m_miniFatSectors)
            throw Fault{QStringLiteral("its small-stream table is shorter than its header says")};
        for (const quint32 s : sectors)
            for (quint32 i = 0; i < quint32(m_sectorSize / 4); ++i)
                m_miniFat.push_back(sectorWord(s, i));
        m_miniOwned.assign(m_miniFat.size(), false);
    }

    // A stream the .xls library reads as a workbook, where its sectors lie.
    struct Stream {
        // The directory entry number, used in fault texts.
        quint32 id;
        quint64 size;
        std::vector<quint32> sectors;   // regular sectors, or small ones in the store
        bool small;
    };

    static bool isWorkbookName(const QString& name)
    {
        return name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0;
    }

    // The length is in bytes and includes the closing zero character, which is left out: "Book"
    // has length 10 and yields 4 characters. A length of 0 gives an empty name.
    QString entryName(qint64 at, quint16 nameLength) const
    {
        QString name;
        for (qint64 i = 0; i + 2 < nameLength; i += 2)
            name += QChar(u16(at + i));
        return name;
    }

    // Joins the sectors and trims the last one to the stream's size. The result is shorter than
    // that size if the file ends inside a sector.
    QByteArray streamBytes(const Stream& s) const
    {
        QByteArray out;
        const qint64 unit = s.small ? qint64(kMiniSectorSize) : m_sectorSize;
        for (const quint32 n : s.sectors) {
            qint64 at = sectorAt(n);
            if (s.small) {
                // Small sector n lies n * 64 bytes into the store, whose regular sectors may be
                // scattered: with 512-byte sectors, n = 9 gives 576, so the store's second sector
                // at offset 64. checkEntries has kept n inside the store.
                const qint64 inStore = qint64(n) * qint64(kMiniSectorSize);
                at = sectorAt(m_miniStore[size_t(inStore / m_sectorSize)]) + inStore % m_sectorSize;
            }
            out += m_bytes.mid(at, std::min<qint64>(unit, qint64(s.size) - out.size()));
        }
        return out;
    }

    // The records of a workbook stream, walked from its start as the .xls
    // library walks them. The library sizes a sheet's cell table from the
    // last row and column of its DIMENSION record, multiplied in 32 bits,
    // and fills the whole table: a record shorter than those fields (it
    // reads the previous record's bytes instead) or a sheet past the
    // format's 65536 rows and 256 columns makes it write past the table.
    void checkRecords(const Stream& s) const
    {
        const QByteArray records = streamBytes(s);
        const auto word = [&](qint64 at) { return qFromLittleEndian<quint16>(records.constData() + at); };
        quint16 version = 0;   // of the first BOF: 0x0600 BIFF8, 0x0500 BIFF5
        // Each step advances by at least the 4-byte record head, so the walk ends; a tail shorter
        // than a head is ignored, and an empty stream passes.
        for (qint64 at = 0; at + 4 <= records.size();) {
            const quint16 type = word(at);
            const qint64 length = word(at + 2);
            const qint64 body = at + 4;
            if (body + length > records.size())
                throw Fault{QStringLiteral("a record of stream %1 runs past its end").arg(s.id)};
            // Later BOF records, such as those opening each sheet, do not change the version.
            if (type == kBof && version == 0 && length >= 2)
                version = word(body);
            if (type == kDimension) {
                const bool biff8 = version == 0x0600;
                // BIFF8 holds rows as 32-bit numbers, putting the row end at 4 and the column end
                // at 10; the older layout has 16-bit rows, with the ends at 2 and 6. The older
                // layout also applies when no BOF came first.
                if (length < (biff8 ? 14 : 10))
                    throw Fault{QStringLiteral("a sheet size record of stream %1 is cut short").arg(s.id)};
                const quint32 rows = biff8 ? qFromLittleEndian<quint32>(records.constData() + body + 4) : word(body + 2);
                const quint16 columns = word(body + (biff8 ? 10 : 6));
                if (rows > kMaxRows || columns > kMaxColumns)
                    throw Fault{QStringLiteral("stream %1 gives a sheet more rows or columns than a workbook holds").arg(s.id)};
            }
            at = body + length;
        }
    }

    // Entry 0 must be the root, so the small-stream store and its size are known before the first
    // stream is checked.
    void checkEntries()
    {
        quint64 miniStreamSize = 0;
        for (quint32 id = 0; id < m_entryCount; ++id) {
            const qint64 at = entryAt(id);
            if (at + kEntrySize > m_bytes.size())
                throw Fault{QStringLiteral("its directory runs past the end of the file")};
            // The length is tested before entryName uses it: 64 bytes is the whole name field, and
            // an odd length would split a character.
            const quint16 nameLength = u16(at + 64);
            const quint8 type = quint8(m_bytes.at(at + 66));
            // The library reads the name of every entry, unused ones too.
            const bool kindFits = type == 0 ? id != 0 : (type == 1 || type == 2 || type == 5) && (id == 0) == (type == 5);
            if (nameLength > 64 || nameLength % 2 != 0 || !kindFits)
                throw Fault{QStringLiteral("directory entry %1 is damaged").arg(id)};
            if (type == 0)
                continue;   // an unused entry
            // The left sibling, right sibling and child, each an entry number or kNoStream.
            for (const int link : {68, 72, 76}) {
                const quint32 other = u32(at + link);
                if (other != kNoStream && other >= m_entryCount)
                    throw Fault{QStringLiteral("directory entry %1 links outside the directory").arg(id)};
            }
            // A storage only groups other entries, so its start and size are not looked at.
            if (type == 1)
                continue;
            quint64 size = u64(at + 120);
            if (m_sectorSize == 512)
                size &= 0xFFFFFFFFu;   // version 3 keeps only the low half
            const quint32 start = u32(at + 116);
            if (type == 5) {
                miniStreamSize = size;
                if (size)
                    m_miniStore = fatChain(start, QStringLiteral("its small-stream store"));
                if (quint64(m_miniStore.size()) * quint64(m_sectorSize) < size)
                    throw Fault{QStringLiteral("its small-stream store is shorter than its directory says")};
                continue;
            }
            // The size alone decides where the sectors lie: 4095 bytes go to the small store, 4096
            // to regular sectors. An empty stream claims no sectors and its start is not read.
            Stream stream{id, size, {}, size < 4096};
            if (!stream.small) {
                stream.sectors = fatChain(start, QStringLiteral("stream %1").arg(id));
                if (quint64(stream.sectors.size()) * quint64(m_sectorSize) < size)
                    throw Fault{QStringLiteral("stream %1 is shorter than its directory says").arg(id)};
            } else if (size > 0) {
                // Limited by both the store and its table; whole small sectors only, so a store of
                // 1000 bytes offers 15. This keeps the m_miniStore index in streamBytes within
                // range.
                const quint32 miniSectors = quint32(std::min<quint64>(miniStreamSize / kMiniSectorSize, m_miniFat.size()));
                const auto c = chain(m_miniFat, start, miniSectors, m_miniOwned);
                if (!c || quint64(c->size()) * kMiniSectorSize < size)
                    throw Fault{QStringLiteral("small stream %1 leaves its store or loops").arg(id)};
                stream.sectors = *c;
            }
            if (isWorkbookName(entryName(at, nameLength)))
                m_books.push_back(std::move(stream));
        }
    }

    const QByteArray& m_bytes;
    qint64 m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    quint32 m_fatSectors = 0;
    quint32 m_firstDirectory = 0;
    quint32 m_firstMiniFat = 0;
    quint32 m_miniFatSectors = 0;
    quint32 m_firstDifat = 0;
    quint32 m_difatSectors = 0;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    // Indexed by sector number; marked by the directory, the small-stream table, the store and the
    // regular streams together.
    std::vector<bool> m_fatOwned;
    std::vector<bool> m_miniOwned;
    std::vector<quint32> m_directory;
    quint32 m_entryCount = 0;
    std::vector<quint32> m_miniStore;   // the regular sectors that hold the small streams
    std::vector<Stream> m_books;
};

} // namespace

// The Container lives only for this one statement, so its reference to the bytes does not outlast
// the call.
QString compoundFileFault(const QByteArray& bytes)
{
    try {
        Container(bytes).check();
        return {};
    } catch (const Fault& f) {
        return f.why;
    }
}

} // namespace kovra::office
