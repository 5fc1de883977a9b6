#pragma once
// Taking a verified release into place and putting back what was there, so
// that a crash or a power cut at any moment leaves the old release or the
// new one in place, and the next start finishes or undoes what it finds.
//
// Each file a release replaces has three names on one volume: its target
// (where the client runs or reads it), its incoming name (the new file) and
// its backup (where the file that was in place waits until the new release
// has proved itself). Every step is a rename, which the file system does
// whole or not at all. A journal, written whole before the first rename,
// says what is under way; which of a file's three names exist says how far
// that file got. The order of the steps, the journal's phases and what a
// start does with each are decided here; the Windows layer only does the
// file operations (SwapDisk), and the tests do them in memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace update {

struct SwapFile {
    std::string target;
    std::string incoming;
    std::string backup;
};

enum class SwapPhase {
    // Renames under way, or all done before the new release was started.
    // A start that finds this puts back what was there and may try again.
    Swapping,
    // The new release's first start under way. A start that finds this
    // (the old process that watched it is gone without a verdict) puts back
    // what was there and remembers the version as bad: a release that did
    // not come up healthy is never taken again.
    Trial,
    // The new release came up healthy and the journal could not be removed:
    // only the old files remain to go.
    Committed,
};

struct SwapJournal {
    SwapPhase phase = SwapPhase::Swapping;
    std::string version;
    std::uint64_t sequence = 0;
    std::vector<SwapFile> files;
};

// A journal larger than this is not one this client wrote.
constexpr std::size_t kMaxJournalBytes = 64 * 1024;

std::string WriteSwapJournal(const SwapJournal& journal);
// Nothing for a text this writer did not write whole.
std::optional<SwapJournal> ReadSwapJournal(std::string_view text);

struct FileStep {
    enum class Kind { Rename, Remove };
    Kind kind = Kind::Rename;
    std::string from;
    std::string to;  // empty for Remove

    bool operator==(const FileStep& other) const {
        return kind == other.kind && from == other.from && to == other.to;
    }
};

// The renames that put a release in place: each target aside to its
// backup, then the incoming file to the target, one file after the other.
std::vector<FileStep> SwapSteps(const std::vector<SwapFile>& files);

// Which of a file's three names exist.
struct FileFacts {
    bool target = false;
    bool incoming = false;
    bool backup = false;
};

// The renames that put back the file that was in place, from where the
// file stands: the new file returns to its incoming name, the old one to
// the target. A lone incoming file goes to the target (it is the only copy
// left); with all three names present the target stays (whichever release
// it is, it runs).
std::vector<FileStep> UndoSteps(const SwapFile& file, const FileFacts& facts);

// The file operations of a swap.
class SwapDisk {
public:
    virtual bool Exists(const std::string& path) = 0;
    // Never replaces a file; false when nothing was renamed.
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    // True when the file is gone, also when it was never there.
    virtual bool Remove(const std::string& path) = 0;
    // Replaces the whole file at once: a temporary name, flushed, renamed over it.
    virtual bool WriteWhole(const std::string& path, const std::string& bytes) = 0;
    // Nothing when the file is missing or cannot be read.
    virtual std::optional<std::string> Read(const std::string& path) = 0;

protected:
    ~SwapDisk() = default;
};

// Where a swap keeps its files.
struct SwapPlaces {
    // The program this process runs from.
    std::string runningProgram;
    std::string journal;
    std::string state;
    // The files a swap from this installation replaces, as names: what an
    // unreadable journal stands for, and the backups a healthy release may
    // leave behind (the old program's, still running when it was committed).
    std::vector<SwapFile> usual;
    // The staged release, its signed document first.
    std::vector<std::string> staged;
};

struct Recovery {
    // Nothing is left half done: a staged release may be taken now.
    bool clean = true;
    // The version that failed its first start, now remembered as bad.
    std::optional<std::string> badVersion;
    // This process runs the release that was put back out of the way: the
    // one in place now must be started instead.
    bool programMoved = false;
};

// At start, with the folder's lock held: puts back what a swap or a first
// start left half done, and removes what a healthy release left behind.
Recovery RecoverAtStart(SwapDisk& disk, const SwapPlaces& places);

// Puts a verified release in place: its sequence becomes the highest
// accepted, the journal is written, then the renames. False when any step
// failed; what was there is back then, the staged release kept for another
// start (unless even putting back failed: the journal stays for the next).
bool SwapIn(SwapDisk& disk, const SwapPlaces& places, const SwapJournal& journal);

// Records that the new release's first start begins. False (after putting
// back what was there) when the journal cannot say so.
bool BeginTrial(SwapDisk& disk, const SwapPlaces& places, SwapJournal journal);

// The new release came up healthy: the journal goes first, then the old
// files and the staged document. An old file still in use stays for the
// next start to remove.
void Commit(SwapDisk& disk, const SwapPlaces& places, SwapJournal journal);

// The new release did not come up healthy: its version is remembered as
// bad, what was there goes back, the staged release goes. False when
// something could not be put back (the journal stays for the next start).
// `programMoved` is set when the running program's file was moved away.
bool RollBack(SwapDisk& disk, const SwapPlaces& places, const SwapJournal& journal, bool* programMoved = nullptr);

}  // namespace update
