/*
 * Holds two stacks of owned commands, done and undone, and moves the newest command between them
 * as it is undone or redone. push stacks a new command and empties the undone stack. undo and redo
 * share stepOne, and every call emits changed, even one that had nothing to step.
 */
#include "controls/UndoHistory.h"

namespace tavrel {

UndoHistory::UndoHistory(QObject* parent) : QObject(parent) {}

UndoHistory::~UndoHistory() = default;

void UndoHistory::push(std::unique_ptr<UndoCommand> command)
{
    m_done.push_back(std::move(command));
    m_undone.clear();
    emit changed();
}

QString UndoHistory::undoText() const
{
    return canUndo() ? m_done.back()->text() : QString();
}

QString UndoHistory::redoText() const
{
    return canRedo() ? m_undone.back()->text() : QString();
}

namespace {

// Moves the newest command of `from` to `to` when `step` did it, drops it when it was refused.
UndoOutcome stepOne(std::vector<std::unique_ptr<UndoCommand>>& from,
                    std::vector<std::unique_ptr<UndoCommand>>& to, bool undoing)
{
    // An empty stack gives a default outcome: not done, with no message.
    if (from.empty())
        return {};
    UndoCommand& command = *from.back();
    const UndoOutcome outcome = undoing ? command.undo() : command.redo();
    // The command is taken off only after the call has returned, so an exception from undo or redo
    // leaves it on its stack.
    std::unique_ptr<UndoCommand> taken = std::move(from.back());
    from.pop_back();
    // A refused command is not moved and is destroyed with `taken` on return.
    if (outcome.done)
        to.push_back(std::move(taken));
    return outcome;
}

} // namespace

UndoOutcome UndoHistory::undo()
{
    const UndoOutcome outcome = stepOne(m_done, m_undone, true);
    emit changed();
    return outcome;
}

UndoOutcome UndoHistory::redo()
{
    const UndoOutcome outcome = stepOne(m_undone, m_done, false);
    emit changed();
    return outcome;
}

void UndoHistory::clear()
{
    m_done.clear();
    m_undone.clear();
    emit changed();
}

} // namespace tavrel
