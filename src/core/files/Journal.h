// The recovery journal of one network: every step its history keeps, and every undo and redo, is
// appended to a file beside the network's file as it happens, so that the edits made since the
// last save can be replayed after a crash. A save empties the journal. Each running editor writes
// journals of its own, named with its process id, and never replays the journal of an editor that
// is still running.
//
// Elements that were in the network when the journal started are named by what the network file
// holds of them (a node by its serial, a link by the serials of its ends, a shape point by its link
// and its place); elements made later by the order they were made in. A replay checks, before each
// step, that the network holds what the step found; the first step that does not match ends the
// replay, and it and everything after it are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/History.h"

namespace zan {

class TNetwork;
class TNetworkPoint;
struct TLinkValues;
struct TWindowSettings;

struct TJournalId {
    // 0 none; 1 node (a its serial); 2 link (a, b the serials of its ends, c which of the links
    // between them); 3 shape point (a, b, c its link's, d its place in the link); 4 made (a its number)
    std::uint8_t kind = 0;
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    bool operator==(const TJournalId&) const = default;
};

struct TJournalIdHash {
    std::size_t operator()(const TJournalId& id) const {
        std::uint64_t h = id.kind;
        for (std::int32_t v : {id.a, id.b, id.c, id.d})
            h = h * 1000003u ^ static_cast<std::uint32_t>(v);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// What a replay did.
struct TRecovery {
    bool readable = false;    // the file is a journal
    bool fileChanged = false; // the network file is not the one the journal started from
    std::size_t steps = 0;    // steps, undos and redos replayed
    std::size_t dropped = 0;  // records not replayed (a damaged tail, or steps that no longer match)
};

class TJournal final : public THistoryObserver {
public:
    explicit TJournal(TNetwork& net);
    // Stops and removes the file: a network closed on purpose leaves no journal.
    ~TJournal() override;
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;

    // Starts writing `path` for the network as it now is, read from or saved to `networkFile`
    // (empty for a network without a file), and attaches to the network's history. False when the
    // file cannot be written.
    bool Start(const std::string& path, const std::string& networkFile);
    // The network was just saved to `networkFile`: the journal starts again, empty.
    bool Restart(const std::string& networkFile);
    // Stops and removes the file.
    void Discard();
    bool Active() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    std::size_t Bytes() const { return bytes_; }
    // Whether every step so far could be written (a step naming an element the journal cannot name
    // ends the journal's usefulness: later steps are not written).
    bool Complete() const { return complete_; }

    // The journal file of `networkFile` written by the process `pid`.
    static std::string PathFor(const std::string& networkFile, long pid);
    // Journals of `networkFile` left by editors that are no longer running, with something in them.
    static std::vector<std::string> Orphans(const std::string& networkFile);
    // Replays the journal at `path` onto `net`, just read from the journal's network file. The
    // steps go into the network's history (and into the journal attached to it, if any).
    static TRecovery Recover(const std::string& path, const std::string& networkFile, TNetwork& net,
                             TWindowSettings& window);

    // THistoryObserver
    void Seeing(TNetworkPoint& point) override;
    void Seeing(TLinkValues& link) override;
    void Made(TNetworkPoint& point) override;
    void Made(TLinkValues& link) override;
    void Kept(const TStep& step) override;
    void Moved(const TStep& step, bool undo) override;
    void Renumbering() override;
    // The network changed outside any step: nothing after this can be replayed, so nothing more is
    // written until the next save.
    void Forgotten() override { complete_ = false; }

    // For writing: the name of an element, given when it is first seen.
    TJournalId IdOf(const TNetworkPoint* point);
    TJournalId IdOf(const TLinkValues* link);

private:
    bool WriteHeader(const std::string& networkFile);
    void Append(const std::string& payload);
    void Close();

    TNetwork& net_;
    std::string path_;
    int fd_ = -1;
    std::size_t bytes_ = 0;
    bool complete_ = true;
    std::uint64_t seq_ = 0;
    std::int32_t made_ = 0;
    std::unordered_map<const void*, TJournalId> ids_;
};

} // namespace zan
