#include "FieldType.h"

namespace tavrel {

QString declaredTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Integer: return QStringLiteral("INTEGER");
    case FieldType::Text: return QStringLiteral("TEXT");
    case FieldType::Currency: return QStringLiteral("CURRENCY");
    case FieldType::Date: return QStringLiteral("DATE");
    case FieldType::Memo: return QStringLiteral("MEMO");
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
