/*
 * Gathers registered actions into steps on two stacks; mode_ decides which stack a finished step
 * joins. Undo and Redo share Run, which replays the top step inside a group, so whatever its
 * actions register becomes one step on the opposite stack.
 */
#include "platform/ui/undo_manager.h"

namespace platform {

uint64_t UndoManager::RegisterUndo(Action action)
{
    if (disabled_ > 0 || !action)
        return 0;
    // What an undo run registers is the redo; a new change outside undo and
    // redo ends the redo history.
    if (mode_ == Mode::Normal && groupDepth_ == 0)
        redo_.clear();
    if (groupDepth_ > 0) {
        if (open_.token == 0)
            open_.token = nextToken_++;
        open_.actions.push_back(std::move(action));
        return open_.token;
    }
    Step step;
    step.token = nextToken_++;
    step.actions.push_back(std::move(action));
    uint64_t token = step.token;
    (mode_ == Mode::Undoing ? redo_ : undo_).push_back(std::move(step));
    return token;
}

void UndoManager::BeginGroup()
{
    if (groupDepth_++ == 0)
        open_ = Step{};
}

void UndoManager::EndGroup()
{
    if (groupDepth_ == 0 || --groupDepth_ > 0)
        return;
    if (open_.actions.empty())
        return;
    if (mode_ == Mode::Normal)
        redo_.clear();
    (mode_ == Mode::Undoing ? redo_ : undo_).push_back(std::move(open_));
    open_ = Step{};
}

bool UndoManager::Run(std::vector<Step>& from, Mode mode)
{
    if (from.empty() || mode_ != Mode::Normal || groupDepth_ > 0)
        return false;
    // Taken off the stack first, since an action may call RemoveAll and clear it.
    Step step = std::move(from.back());
    from.pop_back();
    // EndGroup picks the stack by mode_, so the mode must stay set until the group has closed.
    mode_ = mode;
    BeginGroup();
    // Changes made as A, then B are put back as B, then A.
    for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it)
        (*it)();
    EndGroup();
    mode_ = Mode::Normal;
    return true;
}

bool UndoManager::Undo()
{
    return Run(undo_, Mode::Undoing);
}

bool UndoManager::Redo()
{
    return Run(redo_, Mode::Redoing);
}

void UndoManager::RemoveAll()
{
    undo_.clear();
    redo_.clear();
    open_ = Step{};
    groupDepth_ = 0;
}

} // namespace platform
