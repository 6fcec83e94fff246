// Looping through networks: the program-wide loop settings, the order in which the settings dialog
// lists window captions, the compatibility check of the listed networks, and the frame sequence of
// a running loop (frames, the pause after each pass, the clock of each frame).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zan {

class TNetwork;

// Kept while the program runs; not saved.
struct TLoopSettings {
    std::vector<std::string> captions; // window captions in showing order (empty unless compatible)
    bool allowed = false;              // the last compatibility check passed
    int rate = 5;                      // frame rate position 1..10: a frame every rate x 250 ms
    int hour = 0;                      // start hour 0..23
    int minute = 0;                    // start minute 0..59
    int interval = 5;                  // minutes of clock time per frame, 1..60
};

// The sort key of a caption: the number its decimal digits form, in order, ignoring every other
// character; -1 for a caption without digits. Keys of any length compare by numeric value (the
// digits are compared as text without their leading zeros, so no number overflows).
// Returns the captions sorted ascending by that key (stable for equal keys).
std::vector<std::string> SortLoopCaptions(std::vector<std::string> captions);

// Whether the networks can be shown one after another with one window's display settings: the same
// number of node and of link entity types (named types from type 1 on), and per type the same number
// of attributes with the same format letters, attribute by attribute. A null entry (a caption with no
// open window) makes the list incompatible; an empty list is compatible.
bool LoopCompatible(const std::vector<const TNetwork*>& networks);

// The clock of frame `index` (0-based): start minute + interval x index minutes past the start hour,
// "H:MM" on a 24-hour clock, the hour without a leading zero ("23:55", "0:05").
std::string LoopClockText(const TLoopSettings& s, int index);

// The caption of the looping window while frame `shownCaption` is on view at `clock`.
std::string LoopingCaption(const std::string& shownCaption, const std::string& clock);

// The frame sequence of one running loop.
class TLoopRun {
public:
    explicit TLoopRun(int frames) : frames_(frames) {}
    // One timer tick: the index of the frame to show now, or nothing during the pause after a pass
    // (three ticks). A loop of no frames shows nothing.
    std::optional<int> Tick();
    // The index of the frame the next unpaused tick shows.
    int Next() const { return loopi_; }
    // Whether the pause after a pass is running.
    bool Paused() const { return paused_; }

private:
    int frames_;
    int loopi_ = 0;
    int pausecount_ = 1;
    bool paused_ = false;
};

} // namespace zan
