/*
 * Recovers rows from an SQLite file by reading its bytes as pages, without opening it through
 * SQLite. scanPages loads the whole file into a PageReader, which first settles the page size
 * (from the header, or by comparing how many pages look like b-tree pages at each possible size).
 * It then walks the table list on page 1 and each table's tree from its root, collecting decoded
 * rows and the rowid ranges of pages it could not read. The reader's visited set is shared by
 * every walk, so no page is read twice. Orphan detection relies on that set, so it must run after
 * all table walks, and it skips free-list pages.
 */
#include "data/DatabaseSalvagePages.h"

#include "data/EngineError.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace tavrel::DatabaseSalvage {

namespace {

// Page kinds of SQLite's b-tree pages (the first byte of the page header).
constexpr quint8 kInteriorIndex = 2;
constexpr quint8 kInteriorTable = 5;
constexpr quint8 kLeafIndex = 10;
constexpr quint8 kLeafTable = 13;
// The file header fills the first 100 bytes of page 1, so page 1's b-tree header starts after it.
constexpr int kFileHeaderSize = 100;
// Limits how deeply the recursive walk descends through interior pages.
constexpr int kMaxDepth = 20;

// m_visited grows with every walk and every overflow chain read, so the results of later calls
// depend on the earlier ones.
class PageReader
{
public:
    explicit PageReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    // Reads the page size from the file header, or works it out from the pages when the header
    // is damaged. False when no size makes the bytes look like a database.
    bool readLayout(PageScan& scan)
    {
        // The explicit length keeps the header string's terminating zero byte as part of the 16
        // bytes compared.
        static const QByteArray magic("SQLite format 3\0", 16);
        if (m_bytes.startsWith(magic)) {
            // Big-endian 16-bit size at offset 16; the value 1 stands for 65536, which does not
            // fit in 16 bits.
            int size = be16(16);
            if (size == 1)
                size = 65536;
            // Bytes reserved at the end of each page; the format requires a usable size (size
            // minus reserved) of at least 480.
            const int reserved = quint8(m_bytes.at(20));
            if (isPageSize(size) && reserved < size - 480) {
                setPageSize(size, reserved);
                return true;
            }
        }
        // Also reached when the magic matched but the size or reserved count is impossible.
        scan.headerDamaged = true;
        // At the true size every page starts with a page header; at a smaller size half the
        // starts fall inside pages, at a larger one the starts are a subset of the true ones.
        // So the smallest size with (nearly) the best share of page headers is the one.
        double best = 0;
        // Example for a true size of 4096: shares 512:0.12, 1024:0.25, 2048:0.5, 4096:1.0,
        // 8192:1.0. The best share is 1.0, and since sizes are stored ascending, the first size at
        // or above 0.9 (4096) is taken.
        QList<std::pair<int, double>> shares;
        for (int size = 512; size <= 65536; size *= 2) {
            setPageSize(size, 0);
            int pages = 0, headers = 0;
            // Counts from page 2, where a page header starts at the page's first byte; all-zero
            // pages are skipped so they do not lower the share.
            for (qint64 n = 2; n <= m_pageCount; ++n) {
                if (isZero(n))
                    continue;
                ++pages;
                headers += isBtreePage(n) ? 1 : 0;
            }
            const double share = pages ? double(headers) / pages : 0;
            shares.append({size, share});
            best = std::max(best, share);
        }
        // No size found a single b-tree page: the bytes are not a database.
        if (best == 0)
            return false;
        for (const auto& [size, share] : shares)
            if (share >= best * 0.9) {
                // With the header unusable, no reserved bytes are assumed.
                setPageSize(size, 0);
                break;
            }
        return true;
    }

    int pageSize() const { return m_pageSize; }
    qint64 pageCount() const { return m_pageCount; }
    bool visited(qint64 page) const { return m_visited.contains(page); }

    // The rows of the table tree with root `root`; unreadable pages are added to `damaged`.
    void walk(qint64 page, std::optional<qint64> above, std::optional<qint64> upTo, int depth,
              QList<PageRow>& rows, QList<DamagedRange>& damaged)
    {
        // An invalid page, a page already visited (a loop, or a page shared by two trees) or one
        // too deep is recorded as the range (above, upTo] it would have held.
        const quint8 kind = isBtreePage(page) ? flag(page) : 0;
        if (depth > kMaxDepth || m_visited.contains(page) ||
            (kind != kInteriorTable && kind != kLeafTable)) {
            damaged.append({above, upTo});
            return;
        }
        // Marked before its children are read, so a cycle back to this page is caught.
        m_visited.insert(page);
        const qint64 base = offset(page);
        const int h = headerOffset(page);
        const int cells = be16(base + h + 3);
        // The cell pointer array follows an 8-byte leaf header or a 12-byte interior header; the
        // interior header's extra 4 bytes hold the right-most child.
        const int cellArray = h + (kind == kInteriorTable ? 12 : 8);
        if (kind == kLeafTable) {
            // A leaf with some unreadable cells keeps the readable rows but still records its
            // whole range, since which rowids were lost is unknown.
            bool whole = true;
            for (int i = 0; i < cells; ++i) {
                PageRow row;
                if (readLeafCell(base, be16(base + cellArray + 2 * i), row))
                    rows.append(std::move(row));
                else
                    whole = false;
            }
            if (!whole)
                damaged.append({above, upTo});
            return;
        }
        // Each interior cell is a 4-byte child page and a varint key. With keys 10 and 25, the
        // children cover (above,10], (10,25], and the right child (25,upTo].
        std::optional<qint64> previous = above;
        for (int i = 0; i < cells; ++i) {
            const int cell = be16(base + cellArray + 2 * i);
            // At least 4 bytes of page number and 1 byte of varint must lie inside the usable
            // area.
            if (cell + 5 > m_usable) {
                // The rest of this page's range is marked damaged and its remaining children are
                // not walked.
                damaged.append({previous, upTo});
                return;
            }
            const qint64 child = be32(base + cell);
            qint64 key = 0;
            if (!varint(base + cell + 4, base + m_usable, key)) {
                damaged.append({previous, upTo});
                return;
            }
            walk(child, previous, key, depth + 1, rows, damaged);
            previous = key;
        }
        // The right-most child holds every rowid above the last key, up to this page's own bound.
        walk(be32(base + h + 8), previous, upTo, depth + 1, rows, damaged);
    }

    // The pages of the file's free list (read from an intact header): pages of deleted rows and
    // dropped tables, whose old content must never come back as rows.
    QSet<qint64> freePages() const
    {
        QSet<qint64> free;
        if (m_bytes.size() < kFileHeaderSize)
            return free;
        // The first trunk page's number is at header offset 32. Each trunk holds the next trunk at
        // byte 0, a leaf count at byte 4 and leaf page numbers from byte 8.
        qint64 trunk = be32(32);
        // Stops at a page number out of range, at a repeated trunk, or after as many trunks as
        // there are pages, so a looping list still ends.
        for (int guard = 0;
             trunk >= 1 && trunk <= m_pageCount && !free.contains(trunk) && guard < m_pageCount;
             ++guard) {
            free.insert(trunk);
            const qint64 base = offset(trunk);
            const qint64 leaves = be32(base + 4);
            // The leaf count is not trusted beyond the room the page has.
            for (qint64 i = 0; i < leaves && 8 + 4 * (i + 1) <= m_usable; ++i)
                free.insert(be32(base + 8 + 4 * i));
            trunk = be32(base);
        }
        return free;
    }

    // Table pages that no walk reached and no other such page points to: the tops of trees
    // whose parent is lost. Pages of the free list are not trees of the file.
    QList<qint64> orphanTops(const QSet<qint64>& free) const
    {
        QSet<qint64> children;
        QList<qint64> candidates;
        // Candidates are table pages no walk reached and not on the free list.
        for (qint64 n = 1; n <= m_pageCount; ++n) {
            if (m_visited.contains(n) || free.contains(n) || !isBtreePage(n))
                continue;
            const quint8 kind = flag(n);
            if (kind != kInteriorTable && kind != kLeafTable)
                continue;
            candidates.append(n);
            // Every page an unreached interior page points to, right child included, is a child
            // and so not a top.
            if (kind == kInteriorTable) {
                const qint64 base = offset(n);
                const int cells = be16(base + 3);
                for (int i = 0; i < cells; ++i) {
                    const int cell = be16(base + 12 + 2 * i);
                    if (cell + 4 <= m_usable)
                        children.insert(be32(base + cell));
                }
                children.insert(be32(base + 8));
            }
        }
        // Example: unreached interior page 40 points to leaves 41 and 42; all three are
        // candidates, 41 and 42 are removed, and 40 is the top.
        candidates.removeIf([&](qint64 n) { return children.contains(n); });
        return candidates;
    }

private:
    static bool isPageSize(int size)
    {
        // size & (size - 1) is zero only for powers of two.
        return size >= 512 && size <= 65536 && !(size & (size - 1));
    }

    void setPageSize(int size, int reserved)
    {
        m_pageSize = size;
        m_usable = size - reserved;
        // Integer division drops a trailing partial page.
        m_pageCount = m_bytes.size() / size; // a page cut short is not read
        // The page count the header gives: more than are there when the file was cut short.
        m_claimedPages = m_bytes.size() >= kFileHeaderSize ? be32(28) : 0;
    }

    // Pages are numbered from 1.
    qint64 offset(qint64 page) const { return (page - 1) * m_pageSize; }
    int headerOffset(qint64 page) const { return page == 1 ? kFileHeaderSize : 0; }
    quint8 flag(qint64 page) const { return quint8(m_bytes.at(offset(page) + headerOffset(page))); }

    bool isZero(qint64 page) const
    {
        const char* p = m_bytes.constData() + offset(page);
        return std::all_of(p, p + m_pageSize, [](char c) { return c == 0; });
    }

    bool isBtreePage(qint64 page) const
    {
        if (page < 1 || page > m_pageCount)
            return false;
        const qint64 base = offset(page);
        const int h = headerOffset(page);
        const quint8 kind = quint8(m_bytes.at(base + h));
        if (kind != kInteriorIndex && kind != kInteriorTable && kind != kLeafIndex &&
            kind != kLeafTable)
            return false;
        const int header = (kind == kInteriorIndex || kind == kInteriorTable) ? 12 : 8;
        const int cells = be16(base + h + 3);
        int content = be16(base + h + 5);
        // A content start of 0 means 65536, as the format defines.
        if (content == 0)
            content = 65536;
        const int arrayEnd = h + header + 2 * cells;
        // The cell array must fit in the page, the content area must lie between the array's end
        // and the usable end, and the fragmented-byte count at +7 may not exceed 60.
        if (arrayEnd > m_usable || (cells > 0 && (content < arrayEnd || content > m_usable)) ||
            quint8(m_bytes.at(base + h + 7)) > 60)
            return false;
        for (int i = 0; i < cells; ++i) {
            const int cell = be16(base + h + header + 2 * i);
            // Every cell pointer must land past the array and inside the usable area.
            if (cell < arrayEnd || cell >= m_usable)
                return false;
        }
        // A file cut short still has interior pages whose last children were cut off: such a
        // page is whole, and its children that remain are read through it.
        if (header == 12) {
            const qint64 right = be32(base + h + 8);
            // Allowing up to the header's claimed count keeps interior pages of a cut-short file.
            // Walking a missing child then records its range as damaged, because isBtreePage
            // rejects pages beyond m_pageCount.
            if (right < 1 || right > std::max(m_pageCount, m_claimedPages))
                return false;
        }
        return true;
    }

    int be16(qint64 at) const { return (quint8(m_bytes.at(at)) << 8) | quint8(m_bytes.at(at + 1)); }
    qint64 be32(qint64 at) const
    {
        return (qint64(quint8(m_bytes.at(at))) << 24) | (quint8(m_bytes.at(at + 1)) << 16) |
               (quint8(m_bytes.at(at + 2)) << 8) | quint8(m_bytes.at(at + 3));
    }

    // SQLite's variable-length integer; false when it runs past `end`.
    bool varint(qint64 at, qint64 end, qint64& value, int* length = nullptr) const
    {
        // Each of the first 8 bytes gives 7 bits, and a set high bit means more follow; a ninth
        // byte gives all 8 bits. Example: 0x81 0x00 gives (1<<7)|0 = 128, length 2.
        quint64 v = 0;
        for (int i = 0; i < 9; ++i) {
            if (at + i >= end)
                return false;
            const quint8 b = quint8(m_bytes.at(at + i));
            if (i == 8) {
                v = (v << 8) | b;
                value = qint64(v);
                if (length)
                    *length = 9;
                return true;
            }
            v = (v << 7) | (b & 0x7f);
            if (!(b & 0x80)) {
                value = qint64(v);
                if (length)
                    *length = i + 1;
                return true;
            }
        }
        return false;
    }

    bool readLeafCell(qint64 base, int cell, PageRow& row)
    {
        const qint64 end = base + m_usable;
        qint64 at = base + cell;
        qint64 payloadSize = 0;
        int n = 0;
        // A negative or huge payload size marks the cell as garbage.
        if (!varint(at, end, payloadSize, &n) || payloadSize < 0 || payloadSize > 1'000'000'000)
            return false;
        at += n;
        if (!varint(at, end, row.rowid, &n))
            return false;
        at += n;
        // How much of the payload sits on the page itself (SQLite's file format, "cell payload
        // overflow pages").
        const qint64 maxLocal = m_usable - 35;
        qint64 local = payloadSize;
        if (payloadSize > maxLocal) {
            const qint64 minLocal = (qint64(m_usable - 12) * 32 / 255) - 23;
            const qint64 k = minLocal + (payloadSize - minLocal) % (m_usable - 4);
            local = k <= maxLocal ? k : minLocal;
        }
        if (at + local > end)
            return false;
        QByteArray payload = m_bytes.mid(at, local);
        if (payloadSize > local) {
            if (at + local + 4 > end)
                return false;
            // The first overflow page's number follows the local bytes.
            qint64 next = be32(at + local);
            QSet<qint64> chain;
            while (payload.size() < payloadSize) {
                // The chain is given up at a page out of range, a loop, or a page another tree has
                // already claimed.
                if (next < 1 || next > m_pageCount || chain.contains(next) ||
                    m_visited.contains(next))
                    return false;
                chain.insert(next);
                const qint64 o = offset(next);
                // Each overflow page starts with a 4-byte next-page number, followed by up to
                // usable-4 bytes of payload.
                payload += m_bytes.mid(
                    o + 4, std::min<qint64>(m_usable - 4, payloadSize - payload.size()));
                next = be32(o);
            }
            // Pages are claimed only once the whole chain has been read, so a failed chain leaves
            // them free for others.
            for (qint64 page : std::as_const(chain))
                m_visited.insert(page);
        }
        return decodeRecord(payload, row.values);
    }

    static bool decodeRecord(const QByteArray& record, QVariantList& values)
    {
        // A reader over the record bytes alone is built only to use varint.
        const PageReader reader(record);
        qint64 headerSize = 0;
        int n = 0;
        // The header size counts its own varint.
        if (!reader.varint(0, record.size(), headerSize, &n) || headerSize > record.size())
            return false;
        QList<qint64> types;
        for (qint64 at = n; at < headerSize;) {
            qint64 type = 0;
            // Serial types 10 and 11 are reserved by the format; a negative value can only come
            // from a nine-byte varint.
            if (!reader.varint(at, headerSize, type, &n) || type == 10 || type == 11 || type < 0)
                return false;
            types.append(type);
            at += n;
        }
        qint64 at = headerSize;
        for (qint64 type : std::as_const(types)) {
            // Types 1 to 6 are big-endian integers of 1, 2, 3, 4, 6 and 8 bytes.
            static const int intSizes[] = {0, 1, 2, 3, 4, 6, 8};
            if (type == 0) {
                values.append(QVariant());
            } else if (type <= 6) {
                const int size = intSizes[type];
                if (at + size > record.size())
                    return false;
                // Sign-extended from the first byte: type 2 with bytes FF FE gives -2.
                qint64 v = qint8(record.at(at)); // sign of the first byte
                for (int i = 1; i < size; ++i)
                    v = (v << 8) | quint8(record.at(at + i));
                values.append(v);
                at += size;
            } else if (type == 7) {
                if (at + 8 > record.size())
                    return false;
                quint64 bits = 0;
                for (int i = 0; i < 8; ++i)
                    bits = (bits << 8) | quint8(record.at(at + i));
                double d;
                std::memcpy(&d, &bits, sizeof d);
                values.append(d);
                at += 8;
            } else if (type == 8 || type == 9) {
                // Types 8 and 9 are the constants 0 and 1 and take no bytes.
                values.append(qint64(type - 8));
            } else {
                // From 12 on, even types are blobs and odd types are text, of length (type-12)/2;
                // type 19 is a 3-byte text.
                const qint64 size = (type - 12) / 2;
                if (at + size > record.size())
                    return false;
                const QByteArray bytes = record.mid(at, size);
                if (type % 2)
                    values.append(QString::fromUtf8(bytes));
                else
                    values.append(bytes);
                at += size;
            }
        }
        return true;
    }

    QByteArray m_bytes;
    int m_pageSize = 0;
    // Page size minus the reserved bytes; every bound inside a page is checked against it.
    int m_usable = 0;
    qint64 m_pageCount = 0;
    qint64 m_claimedPages = 0;
    QSet<qint64> m_visited;
};

} // namespace

PageScan scanPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(EngineError::NotFound,
                          QStringLiteral("The file \"%1\" cannot be read: %2")
                              .arg(QFileInfo(path).fileName(), file.errorString()));
    PageReader reader(file.readAll());
    PageScan scan;
    // SQLITE_NOTADB maps to the Damaged kind.
    if (!reader.readLayout(scan))
        throw EngineError::fromResultCode(
            SQLITE_NOTADB, QStringLiteral("The file \"%1\" is not a Tavrel data file: none of it "
                                          "could be read. It was left as it is.")
                               .arg(QFileInfo(path).fileName()));
    scan.pageSize = reader.pageSize();

    QList<PageRow> schema;
    QList<DamagedRange> schemaDamage;
    // Page 1 is the root of the table list, whose rows are type, name, table name, root page and
    // SQL; only "table" rows are used.
    reader.walk(1, std::nullopt, std::nullopt, 0, schema, schemaDamage);
    scan.tableListDamaged = !schemaDamage.isEmpty();
    for (const PageRow& entry : std::as_const(schema)) {
        if (entry.values.size() < 4 || entry.values.at(0).toString() != u"table")
            continue;
        const QString name = entry.values.at(1).toString();
        const qint64 root = entry.values.at(3).toLongLong();
        scan.roots.insert(name, root);
        // operator[] creates the entry, so a table with no readable rows still appears in tables.
        QList<PageRow>& rows = scan.tables[name];
        QList<DamagedRange> damage;
        reader.walk(root, std::nullopt, std::nullopt, 0, rows, damage);
        if (!damage.isEmpty())
            scan.damaged.insert(name, damage);
    }
    // With a damaged header, the free-list pointer cannot be trusted, so no pages are excluded.
    const QSet<qint64> free = scan.headerDamaged ? QSet<qint64>() : reader.freePages();
    for (qint64 top : reader.orphanTops(free)) {
        OrphanTree tree{top, {}};
        QList<DamagedRange> ignored;
        // An orphan's damage is not reported, and an orphan yielding no rows is dropped.
        reader.walk(top, std::nullopt, std::nullopt, 0, tree.rows, ignored);
        if (!tree.rows.isEmpty())
            scan.orphans.append(std::move(tree));
    }
    return scan;
}

} // namespace tavrel::DatabaseSalvage
