#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace tavrel {

// What undoing or redoing one change came to.
struct UndoOutcome
{
    bool done = false;
    QString message; // why it was refused, when it was; nothing was changed then
};

// One change made to the ledger that knows its exact reverse. Each direction runs as one
// transaction of its own and checks, inside it, that the ledger still holds what the change left;
// when another copy of the program changed that meanwhile it refuses and changes nothing.
// Throws EngineError when the file fails.
class UndoCommand
{
public:
    virtual ~UndoCommand() = default;
    // What the change was, for the menu: "Posting of 24.50 to account 75".
    virtual QString text() const = 0;
    virtual UndoOutcome undo() = 0;
    virtual UndoOutcome redo() = 0;
};

// The changes of this run that can be undone and redone, newest last. A new change forgets what
// was undone before it. A refused undo or redo drops that change (it can never succeed, since what
// it would reverse is gone) and keeps the older ones, which check their own entries. The owner
// clears it when another ledger file is opened.
class UndoHistory : public QObject
{
    Q_OBJECT

public:
    explicit UndoHistory(QObject* parent = nullptr);
    ~UndoHistory() override;

    void push(std::unique_ptr<UndoCommand> command);
    bool canUndo() const { return !m_done.empty(); }
    bool canRedo() const { return !m_undone.empty(); }
    QString undoText() const;
    QString redoText() const;
    // Undoes the newest change; a refusal drops it. Nothing to undo gives an outcome not done,
    // without a message. Throws EngineError, keeping the change where it was.
    UndoOutcome undo();
    UndoOutcome redo();
    void clear();

signals:
    void changed();

private:
    std::vector<std::unique_ptr<UndoCommand>> m_done;
    std::vector<std::unique_ptr<UndoCommand>> m_undone;
};

} // namespace tavrel
