// The edit history of one network: every user action is one step that records the state of what it
// changed before and after, so that it can be undone and redone exactly. Operations report what they
// are about to change through the Touch calls; the hash table reports elements it makes, points it
// moves between cells and elements it would destroy (which the history keeps while a step may bring
// them back). Nothing copies the whole network for a step, except a step opened as `whole`, which
// takes the state of every element and keeps only what differs when it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zan {

class TNetwork;
class TNetworkPoint;
class TNode;
class TShapePoint;
struct TLinkValues;
class THashEntry;
struct TWindowSettings;

// How much of the network a step captures when it opens.
enum class TStepScope {
    // Only what the operation touches: a click, a drag, a dialog on a few elements.
    elements,
    // Every element, the order of the table and every network-wide setting; what did not change is
    // dropped when the step ends. For operations over the whole network (imports, schema changes,
    // bulk deletions).
    whole,
    // The position of every point (plane and geographic) and the order of the table, with what the
    // operation touches besides: for operations that move points and change nothing else of them
    // (transforms, geographic conversions, elevations).
    positions,
};

inline constexpr std::size_t kDefaultHistoryBudget = std::size_t{512} << 20;

struct TStep;

// Told of what the history records as it happens, to write it down (the recovery journal).
class THistoryObserver {
public:
    virtual ~THistoryObserver() = default;
    // An element about to be recorded by the open step, or changed by an undo or redo.
    virtual void Seeing(TNetworkPoint& point) = 0;
    virtual void Seeing(TLinkValues& link) = 0;
    // An element the open step made.
    virtual void Made(TNetworkPoint& point) = 0;
    virtual void Made(TLinkValues& link) = 0;
    // A step kept; an undo or a redo of a step.
    virtual void Kept(const TStep& step) = 0;
    virtual void Moved(const TStep& step, bool undo) = 0;
    // The serials of the nodes are about to be renumbered in table order (writing a file).
    virtual void Renumbering() {}
    // The steps were dropped because an edit was made outside any step (Forget).
    virtual void Forgotten() {}
};

class THistory {
public:
    explicit THistory(TNetwork& net);
    ~THistory();
    THistory(const THistory&) = delete;
    THistory& operator=(const THistory&) = delete;

    // ---- steps ----
    // Opens a step. `window` is the settings of the window acting (restored with the step; null
    // when the action changes no window's settings). Steps do not nest: opening a step while one is
    // open continues the open one.
    void Begin(std::string name, TStepScope scope, TWindowSettings* window);
    // Closes the step: true when it changed something and was kept. An unchanged step is dropped.
    // The redo steps are dropped when a new step is kept.
    bool End();
    bool Recording() const { return open_ != nullptr; }
    std::size_t OpenDepth() const { return depth_; }

    // ---- what operations report, before they change it ----
    // A node with its links, their shape points and the nodes at their other ends, and the polygon
    // relations of the node. A shape point brings its link.
    void TouchPoint(TNetworkPoint& point);
    void TouchNode(TNode& node);
    // A link record with its shape points and both end nodes.
    void TouchLink(TLinkValues& link);
    // Only the element itself, for an operation that changes nothing around it (a calculate run
    // writing an element's type, layer and values).
    void TouchOnly(TNetworkPoint& point);
    void TouchOnly(TLinkValues& link);
    // The undelete, reinitialize and transform stacks.
    void TouchStacks();
    // The schemas, the system values and the template node and link.
    void TouchSchemas();

    // ---- what the hash table reports ----
    void CellChanging(THashEntry& cell);
    void Made(TNetworkPoint& point);
    void Made(TLinkValues& link);
    // True when the history keeps the element (an open step may bring it back): the caller must
    // not destroy it. It is already out of every list.
    bool Bury(TNetworkPoint& point);
    bool Bury(TLinkValues& link);

    // ---- undo and redo ----
    bool CanUndo() const { return position_ > 0; }
    bool CanRedo() const { return position_ < steps_.size(); }
    const std::string& UndoName() const;
    const std::string& RedoName() const;
    // Steps kept, and how many of them are done (the rest can be redone).
    std::size_t Count() const { return steps_.size(); }
    std::size_t Position() const { return position_; }
    const std::string& Name(std::size_t i) const;
    bool Undo();
    bool Redo();
    // Undoes or redoes until `position` steps are done.
    void JumpTo(std::size_t position);

    // ---- the saved state ----
    // The network as it now is has been saved (or read).
    void MarkSaved();
    // Whether the network is as it was last saved, by the history's account.
    bool AtSaved() const { return saved_ == static_cast<std::int64_t>(position_); }

    // An edit was made outside any step: the steps no longer describe the network, and are dropped.
    void Forget();
    // Drops every step.
    void Clear();

    // ---- memory ----
    void SetBudget(std::size_t bytes);
    std::size_t Budget() const { return budget_; }
    std::size_t Bytes() const { return bytes_; }
    std::size_t StepBytes(std::size_t i) const;

    // ---- windows ----
    // Steps restore the settings of a window only while it is attached.
    void AttachWindow(TWindowSettings& window);
    void DetachWindow(TWindowSettings& window);

    // Changes with every undo, redo and dropped history.
    std::uint64_t Generation() const { return generation_; }

    // ---- the recovery journal ----
    void SetObserver(THistoryObserver* observer) { observer_ = observer; }
    THistoryObserver* Observer() const { return observer_; }
    // Replays a step read back from a journal: when the network holds what the step found before it
    // ran, the step is applied and kept as done (true); else nothing changes.
    bool Replay(std::unique_ptr<TStep> step);
    // Whether an undo would take back `step`, or a redo bring it.
    bool UndoStepIs(const TStep* step) const;
    bool RedoStepIs(const TStep* step) const;

private:
    void Apply(TStep& step, bool before);
    void DropOldest();
    void DropRedo();
    void Release(TStep& step, bool undone);
    void CaptureAfter(TStep& step);
    void CaptureWhole(TStep& step);
    void CapturePlaces(TStep& step);
    void TouchPointOnly(TNetworkPoint& point);
    void TouchLinkOnly(TLinkValues& link);
    bool Attached(const TWindowSettings* window) const;
    void SetModified();

    TNetwork& net_;
    std::vector<std::unique_ptr<TStep>> steps_;
    std::size_t position_ = 0;
    std::int64_t saved_ = 0;
    std::unique_ptr<TStep> open_;
    std::size_t depth_ = 0;
    std::size_t budget_ = kDefaultHistoryBudget;
    std::size_t bytes_ = 0;
    std::vector<TWindowSettings*> windows_;
    std::uint64_t generation_ = 0;
    bool applying_ = false;
    THistoryObserver* observer_ = nullptr;
    void SeeAll(TStep& step, bool replay);
    void Keep(std::unique_ptr<TStep> step);
};

// Opens a step for the lifetime of the guard.
class TStepGuard {
public:
    TStepGuard(THistory& history, std::string name, TStepScope scope, TWindowSettings* window)
        : history_(history) {
        history_.Begin(std::move(name), scope, window);
    }
    ~TStepGuard() { history_.End(); }
    TStepGuard(const TStepGuard&) = delete;
    TStepGuard& operator=(const TStepGuard&) = delete;

private:
    THistory& history_;
};

} // namespace zan
