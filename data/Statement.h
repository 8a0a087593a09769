#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "data/Currency.h"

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
    // The same as bind() for values whose types are known where they are bound: integers,
    // texts, amounts, and a QVariant for anything else. No QVariant is made for the others,
    // which counts in a loop that binds a statement for each of thousands of rows.
    template <typename... Values> Statement& bindValues(const Values&... values)
    {
        if (m_server)
            return bind({asVariant(values)...});
        startBinding(qsizetype(sizeof...(Values)));
        int index = 1;
        (bindValue(index++, values), ...);
        return *this;
    }
    // bindValues() for the first parameters only: the later ones keep what they were bound to,
    // for a statement run for many rows whose last values are the same in all of them.
    template <typename... Values> Statement& bindFirst(const Values&... values)
    {
        reset();
        int index = 1;
        if (m_server)
            (bindAt(index++, asVariant(values)), ...);
        else
            (bindValue(index++, values), ...);
        return *this;
    }
    // Advances; true while a row is available. Throws EngineError on failure.
    bool step();
    // Runs to completion, discarding rows.
    void run();
    // Runs an INSERT of one row, written without RETURNING, and gives the new row's rowid;
    // nullopt when it inserted none (INSERT OR IGNORE). A ledger file gives the rowid from the
    // connection (SQLite keeps a RETURNING row in a temporary table of its own, made afresh on
    // every run); the office server is asked for it with RETURNING. Resets the statement.
    std::optional<qint64> insert();
    void reset();

    int columnCount() const;
    QVariant column(int column) const;
    qint64 columnInt(int column) const;
    bool columnIsNull(int column) const;

private:
    // A statement of a ledger on the office server (Statement.cpp).
    struct OnServer;
    const QVariant& serverValue(int column) const;
    template <typename T> static QVariant asVariant(const T& value)
    {
        if constexpr (std::is_same_v<T, QVariant>)
            return value;
        else
            return QVariant::fromValue(value);
    }
    // Resets the statement for `count` values, clearing what an earlier use bound past them.
    void startBinding(qsizetype count);
    void bindValue(int index, qint64 value);
    void bindValue(int index, Currency value);
    void bindValue(int index, const QString& value);
    void bindValue(int index, const QVariant& value) { bindAt(index, value); }
    // Binds text (UTF-8) or a blob that the statement keeps until the parameter is bound again,
    // so that SQLite reads it where it is instead of copying it.
    int bindKept(int index, QByteArray bytes, bool blob);
    int bindText(int index, const QString& text);
    QByteArray& keptAt(int index);
    int bindKeptAt(int index, bool blob);

    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    std::vector<QByteArray> m_bound; // by parameter, from 1
    std::unique_ptr<OnServer> m_server;
};

// A kept statement (Database::statement) in use: reset when the scope ends, also when an
// exception ends it, so that a statement never keeps its file's read lock or a half-run write
// after its user is done with it. Used as the statement itself.
class ScopedStatement
{
public:
    explicit ScopedStatement(Statement& statement) : m_statement(&statement) {}
    ~ScopedStatement()
    {
        if (m_statement)
            m_statement->reset();
    }
    ScopedStatement(const ScopedStatement&) = delete;
    ScopedStatement& operator=(const ScopedStatement&) = delete;
    // Moved, the scope passes to the new holder (kept in a container for a loop).
    ScopedStatement(ScopedStatement&& other) noexcept
        : m_statement(std::exchange(other.m_statement, nullptr))
    {
    }
    ScopedStatement& operator=(ScopedStatement&&) = delete;

    operator Statement&() { return *m_statement; }
    Statement& bind(std::initializer_list<QVariant> values) { return m_statement->bind(values); }
    Statement& bindAt(int index, const QVariant& value)
    {
        return m_statement->bindAt(index, value);
    }
    template <typename... Values> Statement& bindValues(const Values&... values)
    {
        return m_statement->bindValues(values...);
    }
    template <typename... Values> Statement& bindFirst(const Values&... values)
    {
        return m_statement->bindFirst(values...);
    }
    bool step() { return m_statement->step(); }
    void run() { m_statement->run(); }
    std::optional<qint64> insert() { return m_statement->insert(); }
    int columnCount() const { return m_statement->columnCount(); }
    QVariant column(int column) const { return m_statement->column(column); }
    qint64 columnInt(int column) const { return m_statement->columnInt(column); }

private:
    Statement* m_statement;
};

} // namespace tavrel
