// The options every program takes, read by the POSIX rules of getopt: each
// as it comes, the file names never reordered, and nothing after the first
// argument that is no option taken for one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "options.h"
#include "support/test_names.h"

namespace {

using Asked = Options::Asked;

struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program's own name
  Asked asked;
  bool print_only;
  std::vector<std::string> names;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class ReadOptions : public ::testing::TestWithParam<OptionCase> {};

// The arguments of a process, read as a fresh process reads them, whose
// optind is 1: getopt keeps its place between calls, and glibc starts again
// from nothing at optind 0, which it leaves as it is where there is no
// argument at all to read.
class Process {
 public:
  explicit Process(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {
    for (std::string& argument : arguments_) argv_.push_back(argument.data());
    argv_.push_back(nullptr);
  }
  Options read() {
#ifdef __GLIBC__
    optind = arguments_.empty() ? 1 : 0;
#else
    optind = 1;
    optreset = 1;
#endif
    return read_options(static_cast<int>(arguments_.size()), argv_.data());
  }

 private:
  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
};

TEST_P(ReadOptions, AsTheyCome) {
  const OptionCase& c = GetParam();
  std::vector<std::string> arguments = {"photonym"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  Process process(arguments);
  Options options = process.read();
  EXPECT_EQ(options.asked, c.asked);
  if (c.asked != Asked::kRun) return;
  EXPECT_EQ(options.print_only, c.print_only);
  EXPECT_EQ(std::vector<std::string>(options.names.begin(), options.names.end()), c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOptions,
    ::testing::Values(OptionCase{"Nothing", {}, Asked::kRun, false, {}},
                      OptionCase{"Names", {"a.jpg", "b.jpg"}, Asked::kRun, false, {"a.jpg", "b.jpg"}},
                      OptionCase{"PrintOnly", {"-p", "a.jpg"}, Asked::kRun, true, {"a.jpg"}},
                      OptionCase{"PrintOnlyTwice", {"-p", "-p", "a.jpg"}, Asked::kRun, true, {"a.jpg"}},
                      OptionCase{"AnOptionAfterAName", {"a.jpg", "-p"}, Asked::kRun, false, {"a.jpg", "-p"}},
                      OptionCase{"TheEndOfTheOptions", {"--", "-a.jpg"}, Asked::kRun, false, {"-a.jpg"}},
                      OptionCase{"ADashAlone", {"-", "a.jpg"}, Asked::kRun, false, {"-", "a.jpg"}},
                      OptionCase{"Help", {"-h", "a.jpg"}, Asked::kHelp, false, {}},
                      OptionCase{"HelpGrouped", {"-ph"}, Asked::kHelp, false, {}},
                      OptionCase{"HelpBeforeABadOne", {"-h", "-x"}, Asked::kHelp, false, {}},
                      OptionCase{"ABadOneBeforeHelp", {"-x", "-h"}, Asked::kNoSuchOption, false, {}},
                      OptionCase{"ABadOneAfterPrintOnly", {"-p", "-x", "a.jpg"}, Asked::kNoSuchOption, false, {}}),
    exiftest::CaseName());

// A process may be started with no arguments at all, not even its own name.
TEST(ReadOptions, OfAProcessWithoutArguments) {
  Process process({});
  Options options = process.read();
  EXPECT_EQ(options.asked, Asked::kRun);
  EXPECT_TRUE(options.names.empty());
}

}  // namespace
