#pragma once

namespace tavrel {

class Database;

// Opens a transaction on a connection and rolls it back on destruction unless commit() ran:
// every change made in its scope is saved whole or not at all.
class TransactionGuard
{
public:
    explicit TransactionGuard(Database& db);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

} // namespace tavrel
