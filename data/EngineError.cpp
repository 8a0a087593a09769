/*
 * Translates between SQLite result codes and EngineError kinds and numbers. fromResultCode
 * classifies a code with kindOfResultCode and keeps the code as the shown number, while the
 * two-argument constructor takes its number from numberOf.
 */
#include "data/EngineError.h"

#include <sqlite3.h>

namespace tavrel {

namespace {

EngineError::Kind kindOfResultCode(int resultCode)
{
    using Kind = EngineError::Kind;
    // Masking to the low byte reduces an extended result code to its primary code, so every
    // SQLITE_IOERR_* code maps to IoError.
    switch (resultCode & 0xff) {
    case SQLITE_CANTOPEN:
        return Kind::NotFound;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Kind::InUse;
    case SQLITE_FULL:
        return Kind::Full;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Kind::Damaged;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return Kind::ReadOnly;
    case SQLITE_IOERR:
        return Kind::IoError;
    case SQLITE_NOMEM:
        return Kind::NoMemory;
    case SQLITE_MISUSE:
        return Kind::Misuse;
    default:
        return Kind::Other;
    }
}

} // namespace

EngineError::EngineError(Kind kind, const QString& description)
    : EngineError(kind, numberOf(kind), description)
{
}

// The description is also handed to std::runtime_error as a std::string, so what() gives the same
// text.
EngineError::EngineError(Kind kind, int number, const QString& description)
    : std::runtime_error(description.toStdString()), m_kind(kind), m_number(number),
      m_description(description)
{
}

EngineError EngineError::fromResultCode(int resultCode, const QString& description)
{
    return EngineError(kindOfResultCode(resultCode), resultCode, description);
}

int EngineError::numberOf(Kind kind)
{
    // Kinds with an SQLite counterpart give that code; the others give fixed numbers.
    switch (kind) {
    case Kind::Other:
        return SQLITE_ERROR;
    case Kind::NotFound:
        return SQLITE_CANTOPEN;
    case Kind::InUse:
        return 3356;
    case Kind::Full:
        return SQLITE_FULL;
    case Kind::Damaged:
        return SQLITE_CORRUPT;
    case Kind::ReadOnly:
        return SQLITE_READONLY;
    case Kind::IoError:
        return SQLITE_IOERR;
    case Kind::NoMemory:
        return SQLITE_NOMEM;
    case Kind::AlreadyExists:
        return 3204;
    case Kind::InvalidPath:
        return 3044;
    case Kind::NoCurrentRecord:
        return 3021;
    case Kind::UpdateWithoutEdit:
        return 3020;
    case Kind::FieldNotFound:
        return 3265;
    case Kind::ConnectionClosed:
        return 3420;
    case Kind::DamagedAmount:
        return SQLITE_MISMATCH;
    case Kind::AmountOutOfRange:
        return SQLITE_RANGE;
    case Kind::NotAnIndex:
        return 3800;
    case Kind::NoCurrentIndex:
        return 3019;
    case Kind::InvalidArgument:
        return 3001;
    case Kind::Misuse:
        return SQLITE_MISUSE;
    }
    // Reached only for a value outside the enumerators.
    return SQLITE_ERROR;
}

} // namespace tavrel
