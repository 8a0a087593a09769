#pragma once

#include <QString>

namespace tavrel {

// How a field is declared in a data file and what value type the recordsets give for it:
// Integer -> qint64, Text and Memo -> QString, Currency -> tavrel::Currency (stored as an integer
// count of ten-thousandths), Date -> QDate (stored as ISO text "YYYY-MM-DD").
enum class FieldType
{
    Integer,
    Text,
    Currency,
    Date,
    Memo
};

// The type a new file declares for the field. Every type that holds text declares text affinity.
QString declaredTypeName(FieldType type);
FieldType fieldTypeFromDeclared(const QString& declared);

} // namespace tavrel
