/*
 * Rewrites the engine's SQL into the server's form in one left-to-right pass, and builds the name
 * and definition of the function that stands in for typeof. Text inside single or double quotes is
 * copied untouched. Outside quotes, translate renumbers parameter marks and uses wordAt so that
 * rowid and typeof are replaced only as whole words: "rowid_old" or "mytypeof" stays as it is.
 */
#include "data/ServerDialect.h"

#include "data/Schema.h"
#include "data/ServerSchema.h"

namespace tavrel::ServerDialect {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The word starting at `i` of `sql`, when it is `word` (any case) standing on its own.
bool wordAt(const QString& sql, qsizetype i, QStringView word)
{
    // A word character or '$' just before `i` means the match starts inside a longer word or a
    // parameter name, so it is not this word.
    if (i > 0 && (isWordChar(sql[i - 1]) || sql[i - 1] == u'$'))
        return false;
    if (i + word.size() > sql.size() ||
        QStringView(sql).mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype end = i + word.size();
    return end == sql.size() || !isWordChar(sql[end]);
}

} // namespace

QString storedTypeFunction()
{
    return QStringLiteral("\"%1\".stored_type").arg(QString(ServerSchema::Catalogue::Schema));
}

QString storedTypeFunctionDefinition()
{
    // The answer depends only on the argument's type: 'null' for NULL, 'integer' for bigint,
    // integer or smallint, and 'text' for any other type. A money column on the server is bigint,
    // so it answers only 'integer' or 'null'.
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1(anyelement) RETURNS text "
                          "LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN $1 IS NULL THEN 'null' "
                          "WHEN pg_typeof($1) IN ('bigint'::regtype, 'integer'::regtype, "
                          "'smallint'::regtype) THEN 'integer' ELSE 'text' END $$")
        .arg(storedTypeFunction());
}

QString translate(const QString& sql)
{
    static const QString rowIdentity = QString(ServerSchema::RowIdentity);
    QString out;
    out.reserve(sql.size() + 16);
    int nextParameter = 1;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // Inside a quote every character is copied, and the same quote character closes it. A
        // doubled quote, as in 'it''s', closes and at once reopens, so the text comes out
        // unchanged.
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
        } else if (c == u'?') {
            // "?12" becomes "$12", and `i` moves past its digits. A bare "?" takes nextParameter,
            // which counts only bare marks: "a = ?3 AND b = ?" gives "$3" and "$1".
            qsizetype j = i + 1;
            while (j < sql.size() && sql[j].isDigit())
                ++j;
            if (j > i + 1) {
                out += u'$' + sql.mid(i + 1, j - i - 1);
                i = j - 1;
            } else {
                out += u'$' + QString::number(nextParameter++);
            }
        } else if ((c == u'r' || c == u'R') && wordAt(sql, i, u"rowid")) {
            out += rowIdentity;
            // Together with the loop's ++i, this skips the five letters of rowid.
            i += 4;
        } else if ((c == u't' || c == u'T') && wordAt(sql, i, u"typeof")) {
            out += storedTypeFunction();
            // Together with the loop's ++i, this skips the six letters of typeof.
            i += 5;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace tavrel::ServerDialect
