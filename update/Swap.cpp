#include "update/Swap.h"

#include "update/JsonText.h"
#include "update/UpdateState.h"

namespace update {
namespace {

const char* PhaseName(SwapPhase phase) noexcept {
    switch (phase) {
        case SwapPhase::Swapping: return "swapping";
        case SwapPhase::Trial: return "trial";
        case SwapPhase::Committed: return "committed";
    }
    return "";
}

std::optional<SwapPhase> PhaseNamed(const std::string& name) {
    for (SwapPhase phase : {SwapPhase::Swapping, SwapPhase::Trial, SwapPhase::Committed}) {
        if (name == PhaseName(phase)) return phase;
    }
    return std::nullopt;
}

std::optional<std::string> NonEmptyString(const Json::Value& object, const char* name) {
    const Json::Value& value = object[name];
    if (!value.isString() || value.asString().empty()) return std::nullopt;
    return value.asString();
}

// Runs every step, on after a failure too: each one left undone is one
// file more out of place. True when all of them happened.
bool RunAll(SwapDisk& disk, const std::vector<FileStep>& steps) {
    bool all = true;
    for (const FileStep& step : steps) {
        const bool done = step.kind == FileStep::Kind::Rename ? disk.Rename(step.from, step.to) : disk.Remove(step.from);
        all = all && done;
    }
    return all;
}

FileFacts FactsOf(SwapDisk& disk, const SwapFile& file) {
    return FileFacts{disk.Exists(file.target), disk.Exists(file.incoming), disk.Exists(file.backup)};
}

// Puts back every file from where it stands now, the last one touched
// first. `movedAway` names a file whose target, if renamed, is told in `moved`.
bool PutBack(SwapDisk& disk, const std::vector<SwapFile>& files, const std::string& movedAway = std::string(),
             bool* moved = nullptr) {
    bool all = true;
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        const std::vector<FileStep> steps = UndoSteps(*file, FactsOf(disk, *file));
        if (moved != nullptr && !steps.empty() && steps.front().from == movedAway && file->target == movedAway) {
            *moved = true;
        }
        all = RunAll(disk, steps) && all;
    }
    return all;
}

void RemoveStaged(SwapDisk& disk, const SwapPlaces& places, const std::vector<SwapFile>& files) {
    for (const SwapFile& file : files) disk.Remove(file.incoming);
    for (const std::string& path : places.staged) disk.Remove(path);
}

UpdateState LoadState(SwapDisk& disk, const SwapPlaces& places) {
    const std::optional<std::string> text = disk.Read(places.state);
    return text ? ReadUpdateState(*text) : UpdateState{};
}

}  // namespace

std::string WriteSwapJournal(const SwapJournal& journal) {
    Json::Value root(Json::objectValue);
    root["phase"] = PhaseName(journal.phase);
    root["version"] = journal.version;
    root["sequence"] = Json::Value(static_cast<Json::UInt64>(journal.sequence));
    Json::Value& files = root["files"] = Json::Value(Json::arrayValue);
    for (const SwapFile& file : journal.files) {
        Json::Value entry(Json::objectValue);
        entry["target"] = file.target;
        entry["incoming"] = file.incoming;
        entry["backup"] = file.backup;
        files.append(entry);
    }
    return WriteJsonLine(root);
}

std::optional<SwapJournal> ReadSwapJournal(std::string_view text) {
    const std::optional<Json::Value> root = ReadJsonObject(text, kMaxJournalBytes);
    if (!root) return std::nullopt;
    SwapJournal journal;
    const Json::Value& phase = (*root)["phase"];
    const std::optional<SwapPhase> named = phase.isString() ? PhaseNamed(phase.asString()) : std::nullopt;
    const Json::Value& version = (*root)["version"];
    const Json::Value& sequence = (*root)["sequence"];
    const Json::Value& files = (*root)["files"];
    if (!named || !version.isString() || !sequence.isUInt64() || !files.isArray() || files.empty()) {
        return std::nullopt;
    }
    journal.phase = *named;
    journal.version = version.asString();
    journal.sequence = sequence.asUInt64();
    for (const Json::Value& entry : files) {
        if (!entry.isObject()) return std::nullopt;
        const std::optional<std::string> target = NonEmptyString(entry, "target");
        const std::optional<std::string> incoming = NonEmptyString(entry, "incoming");
        const std::optional<std::string> backup = NonEmptyString(entry, "backup");
        if (!target || !incoming || !backup) return std::nullopt;
        journal.files.push_back(SwapFile{*target, *incoming, *backup});
    }
    return journal;
}

std::vector<FileStep> SwapSteps(const std::vector<SwapFile>& files) {
    std::vector<FileStep> steps;
    for (const SwapFile& file : files) {
        steps.push_back(FileStep{FileStep::Kind::Rename, file.target, file.backup});
        steps.push_back(FileStep{FileStep::Kind::Rename, file.incoming, file.target});
    }
    return steps;
}

std::vector<FileStep> UndoSteps(const SwapFile& file, const FileFacts& facts) {
    const FileStep newBack{FileStep::Kind::Rename, file.target, file.incoming};
    const FileStep oldBack{FileStep::Kind::Rename, file.backup, file.target};
    if (facts.target && facts.backup && !facts.incoming) return {newBack, oldBack};
    if (!facts.target && facts.backup) return {oldBack};
    if (!facts.target && facts.incoming) return {FileStep{FileStep::Kind::Rename, file.incoming, file.target}};
    return {};
}

Recovery RecoverAtStart(SwapDisk& disk, const SwapPlaces& places) {
    Recovery recovery;
    const std::optional<std::string> text = disk.Read(places.journal);
    if (!text && !disk.Exists(places.journal)) {
        // What a healthy release left: the old program was still running.
        for (const SwapFile& file : places.usual) recovery.clean = disk.Remove(file.backup) && recovery.clean;
        // Staged files without their document: a staging that never finished.
        if (!places.staged.empty() && !disk.Exists(places.staged.front())) {
            for (std::size_t i = 1; i < places.staged.size(); ++i) disk.Remove(places.staged[i]);
        }
        return recovery;
    }
    std::optional<SwapJournal> journal = text ? ReadSwapJournal(*text) : std::nullopt;
    if (!journal) {
        // Written whole or not at all, so only a damaged disk gets here: put
        // back whatever the usual names show half done.
        journal = SwapJournal{};
        journal->files = places.usual;
    }
    if (journal->phase == SwapPhase::Committed) {
        for (const SwapFile& file : journal->files) disk.Remove(file.backup);
        for (const std::string& path : places.staged) disk.Remove(path);
        recovery.clean = disk.Remove(places.journal);
        return recovery;
    }
    if (journal->phase == SwapPhase::Trial) {
        recovery.clean = RollBack(disk, places, *journal, &recovery.programMoved);
        recovery.badVersion = journal->version;
        return recovery;
    }
    recovery.clean = PutBack(disk, journal->files, places.runningProgram, &recovery.programMoved) &&
                     disk.Remove(places.journal);
    return recovery;
}

bool SwapIn(SwapDisk& disk, const SwapPlaces& places, const SwapJournal& journal) {
    UpdateState state = LoadState(disk, places);
    RecordAccepted(state, journal.sequence);
    SwapJournal swapping = journal;
    swapping.phase = SwapPhase::Swapping;
    if (!disk.WriteWhole(places.state, WriteUpdateState(state)) ||
        !disk.WriteWhole(places.journal, WriteSwapJournal(swapping))) {
        return false;
    }
    for (const FileStep& step : SwapSteps(journal.files)) {
        if (disk.Rename(step.from, step.to)) continue;
        if (PutBack(disk, journal.files)) disk.Remove(places.journal);
        return false;
    }
    return true;
}

bool BeginTrial(SwapDisk& disk, const SwapPlaces& places, SwapJournal journal) {
    journal.phase = SwapPhase::Trial;
    if (disk.WriteWhole(places.journal, WriteSwapJournal(journal))) return true;
    if (PutBack(disk, journal.files)) disk.Remove(places.journal);
    return false;
}

void Commit(SwapDisk& disk, const SwapPlaces& places, SwapJournal journal) {
    journal.phase = SwapPhase::Committed;
    if (!disk.Remove(places.journal)) disk.WriteWhole(places.journal, WriteSwapJournal(journal));
    for (const SwapFile& file : journal.files) disk.Remove(file.backup);
    for (const std::string& path : places.staged) disk.Remove(path);
}

bool RollBack(SwapDisk& disk, const SwapPlaces& places, const SwapJournal& journal, bool* programMoved) {
    // Remembered first: a cut from here on ends in this roll-back again.
    UpdateState state = LoadState(disk, places);
    RecordBadVersion(state, journal.version);
    disk.WriteWhole(places.state, WriteUpdateState(state));
    if (!PutBack(disk, journal.files, places.runningProgram, programMoved)) return false;
    RemoveStaged(disk, places, journal.files);
    return disk.Remove(places.journal);
}

}  // namespace update
