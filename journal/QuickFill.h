#pragma once

#include "journal/JournalKind.h"

#include <QList>
#include <QString>

#include <memory>

namespace tavrel {

class Database;

// A description (income) or payee (expense) this ledger holds, with the account of its newest
// entry: what the strip offers as the user types.
struct QuickFillChoice
{
    QString text;
    int account = 0;
    int month = 0; // of the newest entry, 1 to 12
};

// Every description or payee of the ledger's twelve months of a kind, once each (the newest
// entry decides the account), in alphabetical order regardless of case. Blank texts are left
// out. Throws EngineError.
QList<QuickFillChoice> ReadQuickFill(Database& db, JournalKind kind);

// The choices of a kind, kept between reads: reading all twelve months of a large ledger on
// every visit to the field would stall the typing. They are read again only when the ledger may
// have changed: another connection (file) or this one committed something, another file was
// bound, or forget() was called (another clerk's change announced by the office server).
class QuickFillChoices
{
public:
    explicit QuickFillChoices(JournalKind kind) : m_kind(kind) {}

    // The choices of `db`, read afresh if they may be stale. Throws EngineError.
    const QList<QuickFillChoice>& read(const std::shared_ptr<Database>& db);
    // Whether the kept choices are those of `db` as it stands. Throws EngineError.
    bool isCurrent(const std::shared_ptr<Database>& db);
    // After this program posted an entry to `db`, when isCurrent() held just before: its text
    // added, or its account taken unless a later month holds the text, and the choices kept as
    // current. Forgotten instead when anyone else committed meanwhile. Throws EngineError.
    void posted(const std::shared_ptr<Database>& db, const QuickFillChoice& entry);
    const QList<QuickFillChoice>& choices() const { return m_choices; }
    void forget() { m_db.reset(); }
    // How often the months were read: for tests.
    int reads() const { return m_reads; }

private:
    void keepAsCurrent(const std::shared_ptr<Database>& db, qint64 dataVersion);

    JournalKind m_kind;
    QList<QuickFillChoice> m_choices;
    std::weak_ptr<Database> m_db; // the connection the choices were read from
    qint64 m_dataVersion = 0;
    qint64 m_totalChanges = 0;
    int m_reads = 0;
};

} // namespace tavrel
