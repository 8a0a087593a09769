/*
 * Begins in the constructor; the destructor rolls back unless commit() returned, so a commit that
 * throws is still rolled back.
 */
#include "data/TransactionGuard.h"

#include "data/Database.h"

namespace tavrel {

TransactionGuard::TransactionGuard(Database& db) : m_db(db)
{
    m_db.begin();
}

TransactionGuard::~TransactionGuard()
{
    if (!m_done)
        m_db.rollback();
}

void TransactionGuard::commit()
{
    m_db.commit();
    m_done = true;
}

} // namespace tavrel
