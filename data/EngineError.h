#pragma once

#include <QString>

#include <stdexcept>

namespace tavrel {

// Every failure of the data layer: what kind of failure it is, a number and a description a user
// can read. Callers decide by the kind; the number is only shown (in "Error 3356: ..." and the
// like), and stays what users of earlier versions saw for the same failure.
class EngineError : public std::runtime_error
{
public:
    enum class Kind
    {
        Other,             // anything not named below (number: the engine's own code)
        NotFound,          // the file is missing or cannot be opened
        InUse,             // another user holds the file or the folder
        Full,              // no room to write: the disk, a quota or the file size limit
        Damaged,           // the file is damaged or is not a data file at all
        ReadOnly,          // the file cannot be written
        IoError,           // reading or writing the file failed
        NoMemory,          // the engine ran out of memory
        AlreadyExists,     // a file that must not exist does
        InvalidPath,       // a folder that does not exist or cannot be written
        NoCurrentRecord,   // a recordset is read or edited with no current row
        UpdateWithoutEdit, // Update or SetValue without Edit or AddNew
        FieldNotFound,     // a table has no field of that name
        ConnectionClosed,  // the connection was closed (the workspace was closed)
        DamagedAmount,     // a currency field holds something other than a stored amount
        AmountOutOfRange,  // a total would leave the range of amounts
        NotAnIndex,        // a table has no index of that name
        NoCurrentIndex,    // a seek with no index set
        InvalidArgument,   // an operation asked for something it does not offer
        Misuse,            // the program asked for something that does not exist
    };
    // EngineError::NotFound and the like name kinds, as EngineError::Kind::NotFound does.
    using enum Kind;

    // The kind's own number.
    EngineError(Kind kind, const QString& description);
    // A failure of `kind` that keeps a number already shown for it (a described-again error).
    EngineError(Kind kind, int number, const QString& description);
    // The failure an SQLite result code stands for; its number is the result code.
    static EngineError fromResultCode(int resultCode, const QString& description);

    Kind kind() const { return m_kind; }
    int number() const { return m_number; }
    const QString& description() const { return m_description; }

    // The number shown for a failure of `kind` unless it keeps another.
    static int numberOf(Kind kind);

private:
    Kind m_kind;
    int m_number;
    QString m_description;
};

} // namespace tavrel
