#include "data/Statement.h"

#include "data/Currency.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/ServerConnection.h"
#include "data/ServerDialect.h"

#include <QDate>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <sqlite3.h>

namespace tavrel {

// Sent with its values when first stepped; its whole answer is kept until the next bind or
// reset. Dates come back as ISO text and booleans as integers, as a ledger file gives them.
struct Statement::OnServer
{
    QString source;    // as written for a ledger file
    QString sql;       // as the server takes it
    QString insertSql; // insert(): `source` with RETURNING rowid, made on first use
    QVariantList values;
    std::optional<ServerRows> answer;
    qsizetype row = -1;
};

namespace {

// Writes ASCII `text` to `out` a byte a character, as UTF-8 has it; false, with `out` written in
// part, when the text is not ASCII. Eight characters at a time where SSE2 is at hand: a
// posting binds the texts of thousands of entries.
bool narrowAscii(QStringView text, char* out)
{
    const char16_t* from = text.utf16();
    const char16_t* const end = from + text.size();
#ifdef __SSE2__
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    for (; end - from >= 8; from += 8, out += 8) {
        const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i high = _mm_and_si128(wide, nonAscii);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
            return false;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(wide, wide));
    }
#endif
    for (; from != end; ++from, ++out) {
        if (*from >= 0x80)
            return false;
        *out = char(*from);
    }
    return true;
}

} // namespace

Statement::Statement(Database& db, const QString& sql) : m_db(db)
{
    if (db.onServer()) {
        db.server(); // throws ConnectionClosed after close()
        m_server = std::make_unique<OnServer>();
        m_server->source = sql;
        m_server->sql = ServerDialect::translate(sql);
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db.handle(), utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        db.raise(rc);
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(std::initializer_list<QVariant> values)
{
    if (m_server) {
        reset();
        m_server->values = QVariantList(values);
        return *this;
    }
    startBinding(qsizetype(values.size()));
    int i = 1;
    for (const QVariant& v : values)
        bindAt(i++, v);
    return *this;
}

void Statement::startBinding(qsizetype count)
{
    reset();
    // Parameters past the values given are NULL, not what an earlier use bound.
    if (qsizetype(sqlite3_bind_parameter_count(m_stmt)) > count)
        sqlite3_clear_bindings(m_stmt);
}

void Statement::bindValue(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
        m_db.raise(rc);
}

void Statement::bindValue(int index, Currency value)
{
    bindValue(index, qint64(value.stored()));
}

void Statement::bindValue(int index, const QString& value)
{
    if (const int rc = bindText(index, value); rc != SQLITE_OK)
        m_db.raise(rc);
}

Statement& Statement::bindAt(int index, const QVariant& value)
{
    if (m_server) {
        while (m_server->values.size() < index)
            m_server->values.append(QVariant());
        m_server->values[index - 1] = value;
        return *this;
    }
    int rc = SQLITE_OK;
    const QMetaType type = value.metaType();
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else if (type == QMetaType::fromType<Currency>()) {
        rc = sqlite3_bind_int64(m_stmt, index, sqlite3_int64(value.value<Currency>().stored()));
    } else if (type == QMetaType::fromType<QDate>()) {
        rc = bindKept(index, value.toDate().toString(Qt::ISODate).toUtf8(), false);
    } else {
        // The common types are read where the variant holds them, not converted through the
        // meta-type system: a posting binds tens of thousands of values.
        switch (type.id()) {
        case QMetaType::Int:
            rc = sqlite3_bind_int64(m_stmt, index, *static_cast<const int*>(value.constData()));
            break;
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(m_stmt, index,
                                    *static_cast<const qlonglong*>(value.constData()));
            break;
        case QMetaType::QString:
            rc = bindText(index, *static_cast<const QString*>(value.constData()));
            break;
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray:
            rc = bindKept(index, value.toByteArray(), true);
            break;
        default:
            rc = bindKept(index, value.toString().toUtf8(), false);
        }
    }
    if (rc != SQLITE_OK)
        m_db.raise(rc);
    return *this;
}

int Statement::bindKept(int index, QByteArray bytes, bool blob)
{
    if (index < 1 || index > sqlite3_bind_parameter_count(m_stmt))
        return SQLITE_RANGE;
    QByteArray& kept = keptAt(index);
    kept = std::move(bytes);
    return bindKeptAt(index, blob);
}

int Statement::bindText(int index, const QString& text)
{
    if (index < 1 || index > sqlite3_bind_parameter_count(m_stmt))
        return SQLITE_RANGE;
    QByteArray& kept = keptAt(index);
    // ASCII, most of what is bound, is its own UTF-8: copied into the parameter's buffer, which
    // needs no new room once it is large enough. Any other text goes through toUtf8().
    kept.resize(text.size());
    if (!narrowAscii(text, kept.data()))
        kept = text.toUtf8();
    return bindKeptAt(index, false);
}

QByteArray& Statement::keptAt(int index)
{
    if (m_bound.size() < size_t(index))
        m_bound.resize(size_t(index));
    return m_bound[size_t(index - 1)];
}

int Statement::bindKeptAt(int index, bool blob)
{
    const QByteArray& kept = m_bound[size_t(index - 1)];
    // Never a null pointer: SQLite would bind NULL for it, not an empty text.
    const char* data = kept.isNull() ? "" : kept.constData();
    return blob ? sqlite3_bind_blob(m_stmt, index, data, int(kept.size()), SQLITE_STATIC)
                : sqlite3_bind_text(m_stmt, index, data, int(kept.size()), SQLITE_STATIC);
}

bool Statement::step()
{
    if (m_server) {
        if (!m_server->answer) {
            m_server->answer = m_db.server().run(m_server->sql, m_server->values);
            m_db.countServerChanges(m_server->answer->affected);
        }
        return ++m_server->row < m_server->answer->rows.size();
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    m_db.raise(rc);
}

void Statement::run()
{
    while (step()) {
    }
    reset();
}

std::optional<qint64> Statement::insert()
{
    if (m_server) {
        if (m_server->insertSql.isEmpty())
            m_server->insertSql =
                ServerDialect::translate(m_server->source + QStringLiteral(" RETURNING rowid"));
        m_server->answer = m_db.server().run(m_server->insertSql, m_server->values);
        m_db.countServerChanges(m_server->answer->affected);
        const QVariantList row = m_server->answer->rows.value(0);
        reset();
        if (row.isEmpty())
            return std::nullopt;
        return row.first().toLongLong();
    }
    sqlite3* db = m_db.handle();
    run();
    if (sqlite3_changes64(db) == 0)
        return std::nullopt;
    return sqlite3_last_insert_rowid(db);
}

void Statement::reset()
{
    if (m_server) {
        m_server->answer.reset();
        m_server->row = -1;
        return;
    }
    sqlite3_reset(m_stmt);
}

const QVariant& Statement::serverValue(int column) const
{
    static const QVariant none;
    const OnServer& s = *m_server;
    if (!s.answer || s.row < 0 || s.row >= s.answer->rows.size() || column < 0 ||
        column >= s.answer->rows[s.row].size())
        return none;
    return s.answer->rows[s.row][column];
}

int Statement::columnCount() const
{
    if (m_server)
        return m_server->answer ? int(m_server->answer->names.size()) : 0;
    return sqlite3_column_count(m_stmt);
}

QVariant Statement::column(int column) const
{
    if (m_server) {
        const QVariant& v = serverValue(column);
        switch (v.metaType().id()) {
        case QMetaType::QDate:
            return v.toDate().toString(Qt::ISODate);
        case QMetaType::Bool:
            return QVariant(qint64(v.toBool()));
        default:
            return v;
        }
    }
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)),
                                   sqlite3_column_bytes(m_stmt, column)));
    default:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
                              sqlite3_column_bytes(m_stmt, column)));
    }
}

qint64 Statement::columnInt(int column) const
{
    if (m_server)
        return serverValue(column).toLongLong();
    return sqlite3_column_int64(m_stmt, column);
}

bool Statement::columnIsNull(int column) const
{
    if (m_server)
        return !serverValue(column).isValid();
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

} // namespace tavrel
