#pragma once

#include <QString>

#include <stdexcept>

namespace tavrel {

// Every failure of the data layer: a number and a description a user can read. The numbers that
// callers test by value are named here; all others are SQLite's result codes.
class EngineError : public std::runtime_error
{
public:
    static constexpr int NoCurrentRecord = 3021;
    static constexpr int UpdateWithoutEdit = 3020;
    static constexpr int FieldNotFound = 3265;
    static constexpr int ExclusivelyLocked = 3356;
    static constexpr int ConnectionClosed = 3420;
    static constexpr int AlreadyExists = 3204;
    // A folder that does not exist or cannot be written.
    static constexpr int InvalidPath = 3044;
    // SQLite's "datatype mismatch": a currency field holds something other than a stored amount.
    static constexpr int DamagedAmount = 20;
    // SQLite's "out of range": a total would leave the 64-bit range of amounts.
    static constexpr int AmountOutOfRange = 25;

    EngineError(int number, const QString& description);

    int number() const { return m_number; }
    const QString& description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

} // namespace tavrel
