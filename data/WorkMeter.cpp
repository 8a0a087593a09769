/*
 * Installs a SQLite progress handler that adds one to m_ticks every 100 instructions. The handler
 * is removed on destruction if the connection is still open, and tick() returns 0, so it never
 * interrupts the statement.
 */
#include "data/WorkMeter.h"

#include "data/Database.h"

#include <sqlite3.h>

namespace tavrel {

WorkMeter::WorkMeter(Database& db) : m_db(db)
{
    sqlite3_progress_handler(m_db.handle(), 100, &WorkMeter::tick, this);
}

WorkMeter::~WorkMeter()
{
    if (m_db.isOpen())
        sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr);
}

int WorkMeter::tick(void* self)
{
    ++static_cast<WorkMeter*>(self)->m_ticks;
    return 0;
}

} // namespace tavrel
