#pragma once

namespace tavrel {

class Database;

// Counts the engine's work on a connection while it lives, in steps of 100 virtual machine
// instructions: a measure of how much a window reads that does not depend on the machine's speed
// (tests use it to show that a view reads its rows in view, not the whole table).
class WorkMeter
{
public:
    explicit WorkMeter(Database& db);
    ~WorkMeter();
    WorkMeter(const WorkMeter&) = delete;
    WorkMeter& operator=(const WorkMeter&) = delete;

    int ticks() const { return m_ticks; }

private:
    static int tick(void* self);

    Database& m_db;
    int m_ticks = 0;
};

} // namespace tavrel
