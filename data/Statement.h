#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrel {

class Database;

// One prepared SQL statement of a connection. Values are always bound, never pasted into SQL.
// Integers come back as qint64, text as QString, NULL as an invalid QVariant.
class Statement
{
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds values 1..n in order after resetting the statement.
    Statement& bind(std::initializer_list<QVariant> values);
    Statement& bindAt(int index, const QVariant& value);
    // Advances; true while a row is available. Throws EngineError on failure.
    bool step();
    // Runs to completion, discarding rows.
    void run();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    QVariant column(int column) const;
    qint64 columnInt(int column) const;
    bool columnIsNull(int column) const;
    // True when the value is stored as an integer (not a real, text or blob).
    bool columnIsInteger(int column) const;

private:
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace tavrel
