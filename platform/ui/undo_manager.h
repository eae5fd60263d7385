#pragma once

// An undo history of inverse actions. Whoever changes something registers
// the call that puts it back; undoing runs the top group, and what that run
// registers becomes the redo step (and the other way round). Registrations
// made between BeginGroup and EndGroup form one step; outside a group each
// registration is a step of its own.

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class UndoManager
{
public:
    using Action = std::function<void()>;

    // Returns a token naming the step the action went into (0 while the
    // manager is disabled).
    uint64_t RegisterUndo(Action action);
    void BeginGroup();
    void EndGroup();

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    size_t UndoCount() const { return undo_.size(); }
    size_t RedoCount() const { return redo_.size(); }
    bool Undo();
    bool Redo();
    bool IsUndoing() const { return mode_ == Mode::Undoing; }
    bool IsRedoing() const { return mode_ == Mode::Redoing; }
    // The token of the newest undo step (0 when none): an owner may extend
    // that step in place (a run of typing) while it is still on top.
    uint64_t TopToken() const { return undo_.empty() ? 0 : undo_.back().token; }
    void RemoveAll();
    // While disabled registrations are dropped (programmatic changes).
    void Disable() { ++disabled_; }
    void Enable()
    {
        if (disabled_ > 0)
            --disabled_;
    }

private:
    struct Step
    {
        uint64_t token = 0;
        std::vector<Action> actions; // run last to first
    };
    enum class Mode
    {
        Normal,
        Undoing,
        Redoing,
    };
    bool Run(std::vector<Step>& from, Mode mode);

    std::vector<Step> undo_, redo_;
    Step open_;
    int groupDepth_ = 0;
    int disabled_ = 0;
    Mode mode_ = Mode::Normal;
    uint64_t nextToken_ = 1;
};

} // namespace platform
