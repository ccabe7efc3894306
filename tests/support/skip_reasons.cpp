// Where a test cannot run here, the reason it gives is kept in a file of the
// build, one a test, which the report of skipped tests prints at the end of
// a test run; a test that runs takes its file away. Compiled into every test
// program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class SkipReasons : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& info) override {
    std::string name = std::string(PHOTONYM_TEST_PROGRAM) + "." + info.test_suite_name() + "." + info.name();
    for (char& c : name)
      if (c == '/') c = '_';
    fs::path file = fs::path(PHOTONYM_SKIPPED_DIR) / name;
    std::error_code ignored;
    const ::testing::TestResult& result = *info.result();
    if (!result.Skipped()) {
      fs::remove(file, ignored);
      return;
    }
    std::string reason;
    for (int k = 0; k < result.total_part_count(); ++k)
      if (result.GetTestPartResult(k).skipped()) reason += result.GetTestPartResult(k).message();
    fs::create_directories(file.parent_path(), ignored);
    std::ofstream(file) << PHOTONYM_TEST_PROGRAM << ": " << info.test_suite_name() << "." << info.name() << ": "
                        << reason << "\n";
  }
};

const bool kRecorded = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipReasons);
  return true;
}();

}  // namespace
