// The swap of a staged release and what a start does with whatever an
// earlier one left, on a disk held in memory: a power cut after every single
// file operation, a rename refused half-way, a file held open by a running
// program.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "update/Swap.h"
#include "update/UpdateState.h"

namespace {

using update::FileFacts;
using update::FileStep;
using update::SwapFile;
using update::SwapJournal;
using update::SwapPhase;

struct PowerCut {};

// Renames never replace; a file in `busy` can be renamed but not removed
// (a running program), one in `pinned` neither (held open by someone else).
class MemoryDisk : public update::SwapDisk {
public:
    std::map<std::string, std::string> files;
    std::set<std::string> busy, pinned;
    // File operations that change something before the power goes; -1: never.
    int opsBeforeCut = -1;
    // The n-th rename (from 0) is refused; -1: none.
    int refuseRename = -1;
    // Every rename from then on is refused too.
    bool refuseLaterRenames = false;
    int renames = 0;

    bool Exists(const std::string& path) override { return files.count(path) != 0; }
    bool Rename(const std::string& from, const std::string& to) override {
        Operate();
        const int n = renames++;
        if (refuseRename >= 0 && (n == refuseRename || (refuseLaterRenames && n > refuseRename))) return false;
        if (!Exists(from) || Exists(to) || pinned.count(from) != 0) return false;
        files[to] = files[from];
        files.erase(from);
        if (busy.erase(from) != 0) busy.insert(to);
        return true;
    }
    bool Remove(const std::string& path) override {
        Operate();
        if (busy.count(path) != 0 || pinned.count(path) != 0) return !Exists(path);
        files.erase(path);
        return true;
    }
    bool WriteWhole(const std::string& path, const std::string& bytes) override {
        Operate();
        files[path] = bytes;
        return true;
    }
    std::optional<std::string> Read(const std::string& path) override {
        const auto found = files.find(path);
        if (found == files.end()) return std::nullopt;
        return found->second;
    }

private:
    void Operate() {
        if (opsBeforeCut == 0) throw PowerCut{};
        if (opsBeforeCut > 0) --opsBeforeCut;
    }
};

const std::string kProgram = "G/GameClient.exe";
const std::string kPackage = "W/config.zip";

update::SwapPlaces Places() {
    update::SwapPlaces places;
    places.runningProgram = kProgram;
    places.journal = "G/update/swap.json";
    places.state = "G/update/state.json";
    places.usual = {SwapFile{kProgram, "G/update/program.exe", "G/update/previous.exe"},
                    SwapFile{kPackage, "G/update/package.zip", "G/update/previous.zip"}};
    places.staged = {"G/update/release.json", "G/update/program.exe", "G/update/package.zip"};
    return places;
}

SwapJournal Journal() {
    SwapJournal journal;
    journal.version = "1.2.0";
    journal.sequence = 7;
    journal.files = Places().usual;
    return journal;
}

// An installation of release 1.1 with release 1.2 staged.
MemoryDisk Staged() {
    MemoryDisk disk;
    disk.files = {{kProgram, "old program"},
                  {kPackage, "old package"},
                  {"G/update/state.json", R"({"highestSequence": 6, "badVersions": []})"},
                  {"G/update/release.json", "signed 1.2"},
                  {"G/update/program.exe", "new program"},
                  {"G/update/package.zip", "new package"}};
    return disk;
}

enum class Release { Old, New };

// Both files of one release at their targets, nothing of the swap left over.
void ExpectSettled(const MemoryDisk& disk, Release release, const std::string& context) {
    const std::string prefix = release == Release::Old ? "old " : "new ";
    EXPECT_EQ(disk.files.count(kProgram) ? disk.files.at(kProgram) : "none", prefix + "program") << context;
    EXPECT_EQ(disk.files.count(kPackage) ? disk.files.at(kPackage) : "none", prefix + "package") << context;
    for (const char* leftover : {"G/update/swap.json", "G/update/previous.exe", "G/update/previous.zip"}) {
        EXPECT_EQ(disk.files.count(leftover), 0u) << leftover << ", " << context;
    }
}

update::UpdateState StateOf(const MemoryDisk& disk) {
    const auto found = disk.files.find("G/update/state.json");
    return update::ReadUpdateState(found == disk.files.end() ? std::string() : found->second);
}

// One start of the client as the old process runs it: what an earlier one
// left, then the staged release, its first start healthy or not.
void Start(MemoryDisk& disk, bool healthy) {
    const update::SwapPlaces places = Places();
    const update::Recovery recovery = update::RecoverAtStart(disk, places);
    if (!recovery.clean || !disk.Exists("G/update/release.json")) return;
    // Verified again: release 1.2 is no newer than a running 1.2.
    if (disk.files.at(kProgram) == "new program") {
        for (const std::string& staged : places.staged) disk.Remove(staged);
        return;
    }
    const SwapJournal journal = Journal();
    if (!update::SwapIn(disk, places, journal) || !update::BeginTrial(disk, places, journal)) return;
    // The new program runs; the old one, renamed aside, cannot be removed.
    disk.busy.insert("G/update/previous.exe");
    if (healthy) {
        update::Commit(disk, places, journal);
    } else {
        update::RollBack(disk, places, journal);
    }
}

TEST(UpdateSwap, AHealthyReleaseEndsInPlaceAndItsOldProgramGoesAtTheNextStart) {
    MemoryDisk disk = Staged();
    Start(disk, true);
    EXPECT_EQ(disk.files.at(kProgram), "new program");
    EXPECT_EQ(disk.files.at(kPackage), "new package");
    EXPECT_EQ(disk.files.at("G/update/previous.exe"), "old program");
    EXPECT_EQ(disk.files.count("G/update/release.json"), 0u);
    EXPECT_EQ(StateOf(disk).highestSequence, 7u);
    EXPECT_TRUE(StateOf(disk).badVersions.empty());

    // Still running: it stays, and nothing new is taken over it.
    EXPECT_FALSE(update::RecoverAtStart(disk, Places()).clean);
    disk.busy.clear();
    EXPECT_TRUE(update::RecoverAtStart(disk, Places()).clean);
    ExpectSettled(disk, Release::New, "the next start");
}

TEST(UpdateSwap, AReleaseThatFailsItsFirstStartIsPutBackRememberedAndRemoved) {
    MemoryDisk disk = Staged();
    Start(disk, false);
    ExpectSettled(disk, Release::Old, "rolled back");
    EXPECT_EQ(StateOf(disk).badVersions, std::vector<std::string>{"1.2.0"});
    EXPECT_EQ(StateOf(disk).highestSequence, 7u);
    for (const char* staged : {"G/update/release.json", "G/update/program.exe", "G/update/package.zip"}) {
        EXPECT_EQ(disk.files.count(staged), 0u) << staged;
    }
}

// The power goes after each file operation of a start that takes the
// release (healthy or not). At that moment the program is in place, except
// between the two renames of the program itself (two calls in a row); the
// next start leaves one whole release, the old or the new, and a start
// after that one the release the first would have ended with.
TEST(UpdateSwap, APowerCutAfterAnyStepLeavesOneWholeReleaseAfterTheNextStart) {
    for (const bool healthy : {true, false}) {
        MemoryDisk whole = Staged();
        whole.opsBeforeCut = 1000;
        Start(whole, healthy);
        const int operations = 1000 - whole.opsBeforeCut;
        ASSERT_GT(operations, 8);
        for (int cut = 0; cut <= operations; ++cut) {
            const std::string context = (healthy ? "healthy, cut after " : "failing, cut after ") + std::to_string(cut);
            MemoryDisk disk = Staged();
            disk.opsBeforeCut = cut;
            try {
                Start(disk, healthy);
            } catch (const PowerCut&) {
            }
            // The power comes back, and with it the machine: nothing runs.
            disk.opsBeforeCut = -1;
            disk.busy.clear();
            const bool programThere = disk.Exists(kProgram);
            const bool betweenProgramRenames =
                !programThere && disk.Exists("G/update/previous.exe") && disk.Exists("G/update/program.exe");
            EXPECT_TRUE(programThere || betweenProgramRenames) << context;
            if (!programThere) continue;  // nothing starts; the next start above is the same case

            const bool newInPlace = disk.files.at(kProgram) == "new program";
            const update::Recovery recovery = update::RecoverAtStart(disk, Places());
            EXPECT_TRUE(recovery.clean) << context;
            const bool committed = disk.files.at(kProgram) == "new program";
            ExpectSettled(disk, committed ? Release::New : Release::Old, context);
            EXPECT_EQ(recovery.programMoved, newInPlace && !committed) << context;
            const bool bad = !StateOf(disk).badVersions.empty();
            if (recovery.badVersion) {
                EXPECT_EQ(*recovery.badVersion, "1.2.0") << context;
                EXPECT_TRUE(bad) << context;
            }
            if (bad) {
                EXPECT_FALSE(disk.Exists("G/update/release.json")) << context;
            }

            // The start after: a staged release left there is taken again.
            Start(disk, healthy);
            disk.busy.clear();
            update::RecoverAtStart(disk, Places());
            ExpectSettled(disk, (committed || (healthy && !bad)) ? Release::New : Release::Old, context + ", again");
        }
    }
}

TEST(UpdateSwap, ARenameRefusedHalfWayPutsBackWhatWasThereAndKeepsTheStagedRelease) {
    MemoryDisk whole = Staged();
    update::SwapIn(whole, Places(), Journal());
    const int renames = whole.renames;
    ASSERT_EQ(renames, 4);
    for (int refused = 0; refused < renames; ++refused) {
        MemoryDisk disk = Staged();
        disk.refuseRename = refused;
        EXPECT_FALSE(update::SwapIn(disk, Places(), Journal())) << refused;
        ExpectSettled(disk, Release::Old, "refused rename " + std::to_string(refused));
        EXPECT_EQ(disk.files.at("G/update/program.exe"), "new program");
        EXPECT_EQ(disk.files.at("G/update/package.zip"), "new package");
        EXPECT_TRUE(disk.Exists("G/update/release.json"));
    }

    // Nothing can be renamed back either: the journal stays, and the next
    // start puts back what was there.
    for (int refused = 1; refused < renames; ++refused) {
        MemoryDisk disk = Staged();
        disk.refuseRename = refused;
        disk.refuseLaterRenames = true;
        EXPECT_FALSE(update::SwapIn(disk, Places(), Journal()));
        EXPECT_TRUE(disk.Exists("G/update/swap.json")) << refused;
        disk.refuseRename = -1;
        EXPECT_TRUE(update::RecoverAtStart(disk, Places()).clean);
        ExpectSettled(disk, Release::Old, "put back at the next start " + std::to_string(refused));
    }
}

TEST(UpdateSwap, EachFileIsPutBackFromWhereItStands) {
    const SwapFile file{"T", "N", "B"};
    using K = FileStep::Kind;
    struct Case {
        FileFacts facts;
        std::vector<FileStep> steps;
    } cases[] = {
        {{true, true, false}, {}},                                     // not touched yet
        {{false, true, true}, {{K::Rename, "B", "T"}}},                // old aside
        {{true, false, true}, {{K::Rename, "T", "N"}, {K::Rename, "B", "T"}}},  // new in place
        {{true, false, false}, {}},                                    // settled
        {{false, false, true}, {{K::Rename, "B", "T"}}},               // only the old one left
        {{false, true, false}, {{K::Rename, "N", "T"}}},               // only the new one left
        {{false, false, false}, {}},
        {{true, true, true}, {}},  // the target runs, whichever it is
    };
    for (const Case& c : cases) {
        EXPECT_EQ(update::UndoSteps(file, c.facts), c.steps)
            << c.facts.target << c.facts.incoming << c.facts.backup;
    }
    EXPECT_EQ(update::SwapSteps({file, SwapFile{"t", "n", "b"}}),
              (std::vector<FileStep>{{K::Rename, "T", "B"}, {K::Rename, "N", "T"}, {K::Rename, "t", "b"},
                                     {K::Rename, "n", "t"}}));
}

TEST(UpdateSwap, TheJournalReadsBackAndAnythingElseIsNoJournal) {
    SwapJournal journal = Journal();
    journal.phase = SwapPhase::Trial;
    journal.files[0].target = "C:\\Program\u00e9\\\u6e38\u620f.exe";
    const std::optional<SwapJournal> back = update::ReadSwapJournal(update::WriteSwapJournal(journal));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->phase, SwapPhase::Trial);
    EXPECT_EQ(back->version, "1.2.0");
    EXPECT_EQ(back->sequence, 7u);
    ASSERT_EQ(back->files.size(), 2u);
    EXPECT_EQ(back->files[0].target, journal.files[0].target);
    EXPECT_EQ(back->files[1].backup, "G/update/previous.zip");

    const std::string file = R"({"target": "T", "incoming": "N", "backup": "B"})";
    for (const std::string& text : std::vector<std::string>{
             std::string(),
             std::string("{"),
             R"({"phase": "done", "version": "1", "sequence": 1, "files": [)" + file + "]}",
             R"({"phase": "trial", "version": 1, "sequence": 1, "files": [)" + file + "]}",
             R"({"phase": "trial", "version": "1", "sequence": -1, "files": [)" + file + "]}",
             R"({"phase": "trial", "version": "1", "sequence": 1, "files": []})",
             R"({"phase": "trial", "version": "1", "sequence": 1, "files": [{"target": "T", "incoming": "N"}]})",
             R"({"phase": "trial", "version": "1", "sequence": 1, "files": [{"target": "", "incoming": "N", "backup": "B"}]})",
             R"({"phase": "trial", "version": "1", "sequence": 1, "files": [7]})",
             R"(["trial"])",
         }) {
        EXPECT_FALSE(update::ReadSwapJournal(text).has_value()) << text;
    }
}

TEST(UpdateSwap, ADamagedJournalPutsBackWhatTheUsualNamesShowHalfDone) {
    MemoryDisk disk = Staged();
    disk.files["G/update/swap.json"] = "{\"phase\": \"swa";
    // The program was put in place, the package not touched yet.
    disk.Rename(kProgram, "G/update/previous.exe");
    disk.Rename("G/update/program.exe", kProgram);
    const update::Recovery recovery = update::RecoverAtStart(disk, Places());
    EXPECT_TRUE(recovery.clean);
    EXPECT_TRUE(recovery.programMoved);
    ExpectSettled(disk, Release::Old, "damaged journal");
    EXPECT_EQ(disk.files.at("G/update/program.exe"), "new program");
}

TEST(UpdateSwap, ACommittedJournalOnlyClearsAwayTheOldFiles) {
    MemoryDisk disk = Staged();
    update::SwapIn(disk, Places(), Journal());
    // The journal could not be removed at the commit.
    disk.pinned.insert("G/update/swap.json");
    disk.busy.insert("G/update/previous.exe");
    update::Commit(disk, Places(), Journal());
    ASSERT_TRUE(disk.Exists("G/update/swap.json"));
    disk.pinned.clear();
    disk.busy.clear();
    const update::Recovery recovery = update::RecoverAtStart(disk, Places());
    EXPECT_TRUE(recovery.clean);
    EXPECT_FALSE(recovery.programMoved);
    ExpectSettled(disk, Release::New, "committed journal");
    EXPECT_TRUE(StateOf(disk).badVersions.empty());
}

TEST(UpdateSwap, StagedFilesWithoutTheirDocumentAreAnUnfinishedStagingAndGo) {
    MemoryDisk disk = Staged();
    disk.files.erase("G/update/release.json");
    EXPECT_TRUE(update::RecoverAtStart(disk, Places()).clean);
    EXPECT_FALSE(disk.Exists("G/update/program.exe"));
    EXPECT_FALSE(disk.Exists("G/update/package.zip"));
    EXPECT_TRUE(disk.Exists("G/update/state.json"));
    ExpectSettled(disk, Release::Old, "unfinished staging");
}

}  // namespace
