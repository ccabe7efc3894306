// The Windows download, unpacked as a user unpacks it: one folder with the
// programs, the README, the licence, the changes, each manual page as text
// and the example photos; each program runs from it. (readme_test.cpp runs
// the README's Windows session in it.)
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "support/sandbox.h"
#include "windows/download.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::Outcome;
using photonymtest::Sandbox;

TEST(Zip, HoldsTheProgramsAndTheirTexts) {
  Sandbox box;
  fs::path folder = photonymtest::unpackDownload(box);
  const std::string top = "photonym-" PHOTONYM_VERSION "-windows-x86_64/";
  EXPECT_EQ(folder.filename().string() + "/", top);
  EXPECT_NE(photonymtest::readAll(fs::path(PHOTONYM_SOURCE) / "README.md").find(folder.filename().string() + ".zip"),
            std::string::npos)
      << "the README names the download";
  const fs::path source = PHOTONYM_SOURCE;
  std::map<std::string, std::string> copies = {
      {"README.md", "README.md"}, {"LICENSE.txt", "LICENSE"}, {"CHANGELOG.md", "CHANGELOG.md"}};
  for (const auto& entry : fs::directory_iterator(source / "examples")) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(".jpg") || name.ends_with(".JPG")) copies["examples/" + name] = "examples/" + name;
  }
  std::set<std::string> expected = {top, top + "examples/"};
  for (const auto& [inZip, inSource] : copies) expected.insert(top + inZip);
  for (const std::string& program : photonymtest::programsOfTheProject()) {
    expected.insert(top + program + ".exe");
    expected.insert(top + program + ".txt");
  }

  std::map<std::string, std::string> unpacked = box.listing();
  std::set<std::string> names;
  for (const auto& [name, bytes] : unpacked) names.insert(name);
  EXPECT_EQ(names, expected);
  for (const auto& [inZip, inSource] : copies)
    EXPECT_EQ(unpacked[top + inZip], photonymtest::readAll(source / inSource)) << inZip;
  for (const std::string& program : photonymtest::programsOfTheProject()) {
    const std::string& page = unpacked[top + program + ".txt"];
    std::string title;
    for (char c : program) title += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(page.rfind(title + "(1)", 0), 0u) << program << ": the manual page as text";
    EXPECT_EQ(page.find_first_of("\b\x1b\r"), std::string::npos) << program << ": plain text, lines ending in \\n";
    EXPECT_EQ(unpacked[top + program + ".exe"].rfind("MZ", 0), 0u) << program;
  }
}

// Each program of the download runs under wine from the folder it lies in.
TEST(Zip, ItsProgramsRun) {
  Sandbox box;
  fs::path folder = photonymtest::unpackDownload(box);
  for (const std::string& program : photonymtest::programsOfTheProject()) {
    photonymtest::Launch how;
    how.program = folder / (program + ".exe");
    Outcome r = box.run({"-h"}, how);
    EXPECT_EQ(r.out.rfind(program + " -- ", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0) << program;
  }
}

}  // namespace
