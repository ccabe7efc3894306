// The programs that read records, on the shell's options and on standard
// input: the same options, each with its own help, a terminal on standard
// input taken for nobody about to type a record.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/sandbox.h"
#include "support/test_names.h"

namespace {

using photonymtest::Launch;
using photonymtest::Outcome;
using photonymtest::Sandbox;

// Compared byte for byte with what the program prints, so any change of wording or line breaks in
// its help must be made here too. PHOTONYM_VERSION has to be a string literal, as it is joined to
// its neighbours at compile time.
const std::string kUndoHelp =
    "photonym-undo -- give the photos that photonym renamed their names back\n"
    "USAGE: photonym-undo [-h] [-p] [record ...]\n"
    "\n"
    "photonym-undo reads the records of photonym's runs (what photonym printed,\n"
    "kept with photonym *.jpg > record) and renames each photo back to the name\n"
    "it had, from the last line of the records to the first. Without a record\n"
    "it reads one from standard input. A file is never replaced.\n"
    "\n"
    "OPTIONS:\n"
    "-h this help\n"
    "-p just print what would be renamed back, do not change anything\n"
    "\n"
    "This is photonym-undo version: " PHOTONYM_VERSION "\n";

const std::string kSidecarsHelp =
    "photonym-sidecars -- give RAW files and sidecars the new names of their photos\n"
    "USAGE: photonym-sidecars [-h] [-p] [record ...]\n"
    "\n"
    "photonym-sidecars reads the records of photonym's runs (what photonym\n"
    "printed, kept with photonym *.JPG > record) and renames, beside each photo\n"
    "that was renamed, every file whose name begins with the photo's old name\n"
    "without its ending and a dot: IMG_0042.CR2 and IMG_0042.xmp follow\n"
    "IMG_0042.JPG to 2013-05-12_1422-042.CR2 and 2013-05-12_1422-042.xmp, and\n"
    "IMG_0042.JPG.xmp becomes 2013-05-12_1422-042.jpg.xmp. Letter case counts.\n"
    "Without a record it reads one from standard input. A file is never\n"
    "replaced. What it prints is a record too, which photonym-undo takes\n"
    "back together with photonym's.\n"
    "\n"
    "OPTIONS:\n"
    "-h this help\n"
    "-p just print what would be renamed, do not change anything\n"
    "\n"
    "This is photonym-sidecars version: " PHOTONYM_VERSION "\n";

// One run of one program: out, err and status are what it must give in full, so an empty err means
// that nothing may reach standard error.
struct OptionCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::string out, err;
  int status;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class RecordPrograms : public ::testing::TestWithParam<OptionCase> {};

TEST_P(RecordPrograms, TakeTheOptionsAsPhotonymDoes) {
  const OptionCase& c = GetParam();
  Sandbox box;
  Launch how;
  how.program = c.program;
  Outcome r = box.run(c.args, how);
  // EXPECT rather than ASSERT: a run that goes wrong shows its output, its errors and its status
  // together.
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
}

const char* const kUndo = PHOTONYM_UNDO_BINARY;
const char* const kSidecars = PHOTONYM_SIDECARS_BINARY;
// One text for both programs: it names neither, and goes to standard error with status 1 while
// standard output stays empty.
const std::string kNoSuchOption = "ERROR: No such option. -h for help.\n";

// With no arguments the two differ: on an empty record photonym-undo says that it found no rename,
// photonym-sidecars prints nothing, and both end with status 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordPrograms,
    ::testing::Values(
        OptionCase{"UndoHelp", kUndo, {"-h"}, kUndoHelp, "", 0},
        OptionCase{"UndoBadOption", kUndo, {"-x"}, "", kNoSuchOption, 1},
        OptionCase{"UndoEmptyStandardInput", kUndo, {}, "IGNORE: no rename in record standard input\n", "", 0},
        OptionCase{"SidecarsHelp", kSidecars, {"-h"}, kSidecarsHelp, "", 0},
        OptionCase{"SidecarsBadOption", kSidecars, {"-x"}, "", kNoSuchOption, 1},
        OptionCase{"SidecarsEmptyStandardInput", kSidecars, {}, "", "", 0}),
    exiftest::CaseName());

TEST(RecordPrograms, ShowTheirHelpToATerminalOnStandardInput) {
  for (const auto& [program, help] : {std::pair{kUndo, kUndoHelp}, std::pair{kSidecars, kSidecarsHelp}}) {
    SCOPED_TRACE(program);
    int leader = -1, follower = -1;
    // The skip returns from the whole test, not just from this turn of the loop.
    if (openpty(&leader, &follower, nullptr, nullptr, nullptr) != 0)
      GTEST_SKIP() << "no pseudo-terminal can be opened here: " << std::strerror(errno);
    Sandbox box;
    Launch how;
    how.program = program;
    // The follower end is a terminal to the program. Nothing is written to the leader, so a
    // program that read on for a record would get none.
    how.inFd = follower;
    Outcome r = box.run({}, how);
    // Closed only after the run: without its leader the terminal hangs up, and the program would
    // no longer find a live one on standard input.
    close(leader);
    close(follower);
    EXPECT_EQ(r.out, help);
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
