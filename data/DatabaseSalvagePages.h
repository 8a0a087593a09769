#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavrel::DatabaseSalvage {

// One row read from a page: its rowid and its fields in the table's column order.
struct PageRow
{
    qint64 rowid = 0;
    QVariantList values;
};

// Rows of a tree that no table of the file's table list reaches (its root page, or the table
// list itself, is damaged): the leaves under one intact page whose parent is lost.
struct OrphanTree
{
    qint64 topPage = 0;
    QList<PageRow> rows;
};

// A table whose tree had a page that could not be read: the rowid ranges that page covered.
struct DamagedRange
{
    std::optional<qint64> above; // rows with rowids greater than this (none: from the start)
    std::optional<qint64> upTo;  // ... up to and including this one (none: to the end)
};

// What a direct reading of a database file's pages found. The file is read as bytes, through
// SQLite's documented file format, so a file that SQLite refuses to open (a damaged header, a
// file cut short) still gives every row of every page that is intact.
struct PageScan
{
    int pageSize = 0;
    bool headerDamaged = false; // the page size was worked out from the pages themselves
    bool tableListDamaged = false;
    QHash<QString, QList<PageRow>> tables;       // rows reached from each table's root
    QHash<QString, qint64> roots;                // each table's root page, as the list says
    QHash<QString, QList<DamagedRange>> damaged; // tables with unreadable pages
    QList<OrphanTree> orphans;                   // in page order
};

// Reads every page of the file at `path`. Throws EngineError when the file cannot be read, or
// when no page of it looks like a page of an SQLite database.
PageScan scanPages(const QString& path);

} // namespace tavrel::DatabaseSalvage
