// The output is the record of what was renamed: a line is written before its
// file is renamed, a write that fails stops the run with status 1, errors
// stand after the line of their file, and nothing can stall the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/sandbox.h"
#include "support/test_names.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::kPhoto;
using photonymtest::Launch;
using photonymtest::Outcome;
using photonymtest::Sandbox;

const std::string kLine1 = "IMG_0001.jpg-> 2013-05-12_1422-001.jpg\n";
const std::string kLine2 = "IMG_0002.jpg-> 2013-05-12_1422-002.jpg\n";

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  Launch how;
  std::string out;  // what reached standard output
  std::string err;
  std::set<std::string> renamed;  // which of IMG_0001..3.jpg have their new names
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFailure, StopsTheRunBeforeTheNextRename) {
  const FailureCase& c = GetParam();
  Sandbox box;
  for (const char* name : {"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg"}) box.write(name, kPhoto);
  Outcome r = box.run(c.args, c.how);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, 1);
  for (const char* digits : {"001", "002", "003"}) {
    bool renamed = c.renamed.count(digits) != 0;
    auto names = box.listing();
    EXPECT_EQ(names.count(std::string("IMG_0") + digits + ".jpg"), renamed ? 0u : 1u) << digits;
    EXPECT_EQ(names.count(std::string("2013-05-12_1422-") + digits + ".jpg"), renamed ? 1u : 0u) << digits;
  }
}

const std::vector<std::string> kThree = {"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg"};
const std::vector<std::string> kThreePrintOnly = {"-p", "IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg"};

Launch toDevFull() {
  Launch how;
  how.out = "/dev/full";
  return how;
}

Launch closedOutput() {
  Launch how;
  how.closeOut = true;
  return how;
}

// A log file that may not grow past `bytes`: the write that would cross the
// limit fails, as on a full disk.
Launch logLimitedTo(std::size_t bytes) {
  Launch how;
  how.fileSizeLimit = bytes;
  return how;
}

const std::string kFull = "ERROR: can not write to standard output: No space left on device\n";
const std::string kClosed = "ERROR: can not write to standard output: Bad file descriptor\n";
const std::string kTooLarge = "ERROR: can not write to standard output: File too large\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFailure,
    ::testing::Values(
        FailureCase{"FullDevice", kThree, toDevFull(), "", kFull, {}},
        FailureCase{"FullDevicePrintOnly", kThreePrintOnly, toDevFull(), "", kFull, {}},
        FailureCase{"HelpToFullDevice", {"-h"}, toDevFull(), "", kFull, {}},
        FailureCase{"ClosedOutput", kThree, closedOutput(), "", kClosed, {}},
        FailureCase{"ClosedOutputPrintOnly", kThreePrintOnly, closedOutput(), "", kClosed, {}},
        // The log takes one line and a half: the first file is renamed, the
        // second is not, since its line could not be written whole. (The limit
        // holds for the file of standard error too, which needs 57 bytes.)
        FailureCase{"LogFullAfterTheFirstLine",
                    kThree,
                    logLimitedTo(kLine1.size() + 20),
                    kLine1 + kLine2.substr(0, 20),
                    kTooLarge,
                    {"001"}},
        FailureCase{"LogFullAtTheEndOfAPrintOnlyRun",
                    kThreePrintOnly,
                    logLimitedTo(60),
                    std::string("IMG_0001.jpg : 2013-05-12_1422-001.jpg\nIMG_0002.jpg : 2013-05-12_1422-002.jpg\n")
                        .substr(0, 60),
                    kTooLarge,
                    {}}),
    exiftest::CaseName());

// A pipe whose reader has gone: SIGPIPE ends the run, as it ends other Unix
// tools, or, where SIGPIPE is ignored, the failed write does. Nothing is
// renamed that was not recorded.
TEST(ClosedPipe, EndsTheRunBeforeAnyRename) {
  for (bool ignored : {false, true}) {
    Sandbox box;
    for (const std::string& name : kThree) box.write(name, kPhoto);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    Launch how;
    how.outFd = fds[1];
    how.ignoreSigpipe = ignored;
    Outcome r = box.run(kThree, how);
    close(fds[1]);
    EXPECT_EQ(r.status, ignored ? 1 : 128 + SIGPIPE);
    EXPECT_EQ(r.err, ignored ? "ERROR: can not write to standard output: Broken pipe\n" : "");
    EXPECT_EQ(box.listing().count("IMG_0001.jpg"), 1u);
    EXPECT_EQ(box.listing().size(), 3u);
  }
}

// A run killed part way: every file that has its new name is in the record.
// The tool writes into a small pipe that the test reads slowly, so that it
// is stopped in the middle of the run.
TEST(Interrupted, RecordNamesEveryRenamedFile) {
  Sandbox box;
  std::vector<std::string> names = box.write_numbered(400, kPhoto);
  auto [record, status] = photonymtest::runKilledPartWay(box.dir(), names);
  EXPECT_EQ(status, 128 + SIGKILL) << "the run was stopped before its end";

  int renamed = 0;
  for (const auto& [name, bytes] : box.listing()) {
    if (name.rfind("2013-05-12_1422-", 0) != 0) continue;
    ++renamed;
    std::string line = "DSC_0" + name.substr(16, 3) + ".jpg-> " + name + "\n";
    EXPECT_NE(record.find(line), std::string::npos) << name << " was renamed but is not in the record";
  }
  EXPECT_GE(renamed, 9);
  EXPECT_LT(renamed, 400);
}

// With standard error in the same log, the line of a failed rename stands
// right after the line of its file; a name that is taken is told on standard
// output, a dangling symlink there as any other file. Run as nobody, for
// whom a directory of mode 0555 refuses the rename.
TEST(CombinedLog, ErrorFollowsItsFile) {
  Sandbox box;
  for (const char* name : {"a.jpg", "b.jpg", "ro/c.jpg", "d.jpg"}) box.write(name, kPhoto);
  fs::create_symlink("nowhere", box.dir() / "2013-05-12_1422-002.jpg");
  fs::permissions(box.dir() / "ro", fs::perms(0555));
  box.handOver();
  Launch how;
  how.errToOut = true;
  if (Sandbox::asRoot()) {
    how.uid = Sandbox::kNobody;
    how.program = box.root() / "photonym";
  }
  Outcome r = box.run({"a.jpg", "notes.txt", "b.jpg", "ro/c.jpg", "d.jpg"}, how);
  fs::permissions(box.dir() / "ro", fs::perms(0755));
  EXPECT_EQ(r.out,
            "a.jpg-> 2013-05-12_1422-001.jpg\n"
            "IGNORE: not .jpg, notes.txt\n"
            "b.jpg-> 2013-05-12_1422-002.jpg\n"
            "ERROR: file 2013-05-12_1422-002.jpg already exists\n"
            "ro/c.jpg-> ro/2013-05-12_1422-003.jpg\n"
            "rename error: Permission denied\n"
            "d.jpg-> 2013-05-12_1422-004.jpg\n");
  EXPECT_EQ(r.status, 0);
}

// Nothing that is not a regular file makes the run wait: a FIFO whose writer
// writes nothing, or stops half way, and a terminal nobody types at each get
// the line of a file that cannot be read, a socket that of one that cannot
// be opened, and the run goes on. The harness kills a run that hangs (here
// after 20 s), and the test then fails.
struct WaitCase {
  const char* name;
  // Makes x.jpg; returns the descriptors that keep its other end alive
  // until the run is over.
  std::function<std::vector<int>(const fs::path& x)> make;
  std::string line;
  const char* needs = "";  // what making it takes, where that may be missing
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class NeverWaited : public ::testing::TestWithParam<WaitCase> {};

TEST_P(NeverWaited, ForAFileThatIsNotRegular) {
  const WaitCase& c = GetParam();
  Sandbox box;
  box.write("a.jpg", kPhoto);
  box.write("b.jpg", kPhoto);
  std::vector<int> held = c.make(box.dir() / "x.jpg");
  if (held.empty()) GTEST_SKIP() << "cannot make " << c.name << " here: " << c.needs;
  Outcome r = box.run({"a.jpg", "x.jpg", "b.jpg"}, {}, std::chrono::seconds(20));
  for (int fd : held) close(fd);
  EXPECT_EQ(r.out, "a.jpg-> 2013-05-12_1422-001.jpg\n" + c.line + "b.jpg-> 2013-05-12_1422-002.jpg\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// A FIFO at `x` with a writer that has written `bytes` and holds it open.
std::vector<int> fifoWithAWriter(const fs::path& x, const std::string& bytes) {
  if (mkfifo(x.c_str(), 0644) != 0) return {};
  int writer = open(x.c_str(), O_RDWR | O_CLOEXEC);  // Linux opens a FIFO for both ends without waiting
  if (!bytes.empty() && write(writer, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return {};
  return {writer};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NeverWaited,
    ::testing::Values(WaitCase{"FifoWithASilentWriter", [](const fs::path& x) { return fifoWithAWriter(x, ""); },
                               "IGNORE: can't read file  x.jpg\n"},
                      WaitCase{
                          "FifoWhoseWriterStopsHalfWay",
                          [](const fs::path& x) { return fifoWithAWriter(x, kPhoto.substr(0, kPhoto.size() / 2)); },
                          "IGNORE: can't read file  x.jpg\n"},
                      WaitCase{"Terminal",
                               [](const fs::path& x) -> std::vector<int> {
                                 int leader = -1, follower = -1;
                                 char name[256];
                                 if (openpty(&leader, &follower, name, nullptr, nullptr) != 0) return {};
                                 fs::create_symlink(name, x);
                                 return {leader, follower};
                               },
                               "IGNORE: can't read file  x.jpg\n", "a pseudo-terminal (/dev/pts is not mounted)"},
                      WaitCase{"Socket",
                               [](const fs::path& x) -> std::vector<int> {
                                 int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                                 sockaddr_un address{};
                                 address.sun_family = AF_UNIX;
                                 std::string path = x.string();
                                 if (path.size() >= sizeof address.sun_path) return {s};
                                 std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
                                 if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) listen(s, 1);
                                 return {s};
                               },
                               "IGNORE: can not open file x.jpg\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// A pipe given as /dev/stdin is read as before, and so are devices: they
// are opened without waiting, and then read as usual. Their size cannot be
// told, so 300000 bytes are asked for: a pipe that holds fewer cannot be read.
TEST(NotRegular, StandardInputAndDevicesAreReadAsBefore) {
  if (const char* why = photonymtest::noNamesForDescriptors()) GTEST_SKIP() << why;
  Sandbox box;
  fs::create_symlink("/dev/stdin", box.dir() / "in.jpg");
  fs::create_symlink("/dev/zero", box.dir() / "zero.jpg");
  for (std::size_t size : {kPhoto.size(), std::size_t{300000}}) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::string bytes = kPhoto;
    bytes.resize(size, '\0');
    std::thread writer = photonymtest::feedPipe(fds[1], bytes);
    Launch how;
    how.inFd = fds[0];
    Outcome r = box.run({"-p", "in.jpg", "zero.jpg"}, how);
    close(fds[0]);
    writer.join();
    std::string first = size < 300000 ? "IGNORE: can't read file  in.jpg\n" : "in.jpg : 2013-05-12_1422-001.jpg\n";
    EXPECT_EQ(r.out, first + "IGNORE: no exif information found, zero.jpg\n") << size;
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
