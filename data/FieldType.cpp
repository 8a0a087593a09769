#include "data/FieldType.h"

namespace tavrel {

QString declaredTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Text:
        return QStringLiteral("TEXT");
    case FieldType::Currency:
        return QStringLiteral("CURRENCY");
    case FieldType::Date:
        return QStringLiteral("DATE");
    // A declared type decides SQLite's column affinity: "MEMO" (as files of layout 1 declared
    // it) has numeric affinity, which turns a memo "0012.50" into 12.5.
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    }
    return {};
}

FieldType fieldTypeFromDeclared(const QString& declared)
{
    const QString d = declared.toUpper();
    if (d == u"CURRENCY")
        return FieldType::Currency;
    if (d == u"DATE")
        return FieldType::Date;
    if (d == u"MEMO")
        return FieldType::Memo;
    if (d.contains(u"INT"))
        return FieldType::Integer;
    return FieldType::Text;
}

} // namespace tavrel
