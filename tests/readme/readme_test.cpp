// The README shows what the programs print, and must stay true: every shell
// session of it (an indented block whose lines begin with "$ ", each followed
// by what it prints) runs here, command by command, and prints what the
// README shows. A session runs in a folder of its own that holds the example
// photos and a copy of examples/, with the programs of this build on the
// PATH and as build/default/photonym, as a clone after its build does.
//
// Built with the tests of photonym.exe, it runs the README's Windows
// sessions instead (their prompt is "> "): each command in cmd.exe under
// wine, in the folder of the Windows download as a user unpacks it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/sandbox.h"
#ifdef PHOTONYM_TOOL_ON_WINDOWS
#include "windows/download.h"
#endif

namespace {

namespace fs = std::filesystem;
using photonymtest::Launch;
using photonymtest::Outcome;
using photonymtest::Sandbox;

struct Step {
  std::string command;
  std::string printed;
};

struct Session {
  int line = 0;  // where it begins in the README
  std::vector<Step> steps;
};

#ifdef PHOTONYM_TOOL_ON_WINDOWS
const std::string kPrompt = "> ";
#else
const std::string kPrompt = "$ ";
#endif

// The sessions of a Markdown text: indented blocks (by four blanks or more,
// as in a list) whose first line begins with `prompt`.
std::vector<Session> sessionsOf(const std::string& text, const std::string& prompt = kPrompt) {
  std::vector<Session> sessions;
  std::istringstream lines(text);
  std::string line;
  Session* open = nullptr;
  std::size_t indent = 0;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::size_t at = line.find_first_not_of(' ');
    bool inBlock = open && at != std::string::npos && at == indent;
    if (!inBlock) open = nullptr;
    if (at == std::string::npos || at < 4) continue;
    std::string content = line.substr(at);
    if (!open) {
      if (content.rfind(prompt, 0) != 0) continue;
      sessions.push_back({number, {}});
      open = &sessions.back();
      indent = at;
    }
    if (content.rfind(prompt, 0) == 0) {
      open->steps.push_back({content.substr(prompt.size()), ""});
    } else {
      open->steps.back().printed += content + "\n";
    }
  }
  return sessions;
}

// A page of the project, as its reader finds it.
std::string page(const std::string& name) { return photonymtest::readAll(fs::path(PHOTONYM_SOURCE) / name); }

#ifdef PHOTONYM_TOOL_ON_WINDOWS
// Runs each step in cmd.exe, in the folder of the download.
TEST(Readme, EveryWindowsSessionPrintsWhatItShows) {
  std::vector<Session> sessions = sessionsOf(page("README.md"));
  ASSERT_GE(sessions.size(), 1u) << "the README's Windows sessions";
  for (const Session& session : sessions) {
    Sandbox box;
    fs::path folder = photonymtest::unpackDownload(box);
    for (const Step& step : session.steps) {
      SCOPED_TRACE("README line " + std::to_string(session.line) + ": > " + step.command);
      Launch how;
      how.program = "cmd.exe";
      how.out = box.root() / "stdout";
      how.errToOut = true;
      int status = photonymtest::waitFor(photonymtest::spawnPhotonym(folder, {"/c", step.command}, how));
      EXPECT_EQ(photonymtest::readAll(how.out), step.printed);
      EXPECT_EQ(status, 0);
    }
  }
}
#else
// A folder as a session of the README finds it.
void prepare(const Sandbox& box) {
  const fs::path examples = fs::path(PHOTONYM_SOURCE) / "examples";
  fs::copy(examples, box.dir() / "examples");
  for (const auto& entry : fs::directory_iterator(examples)) {
    std::string name = entry.path().filename().string();
    if (name.size() > 4 && (name.ends_with(".jpg") || name.ends_with(".JPG")))
      fs::copy_file(entry.path(), box.dir() / name);
  }
  fs::create_directories(box.dir() / "build" / "default");
  fs::create_symlink(PHOTONYM_BINARY, box.dir() / "build" / "default" / "photonym");
  fs::create_symlink(PHOTONYM_UNDO_BINARY, box.dir() / "build" / "default" / "photonym-undo");
  fs::create_symlink(PHOTONYM_SIDECARS_BINARY, box.dir() / "build" / "default" / "photonym-sidecars");
}

// Runs the steps of one session in a folder of its own, each in bash.
void runSession(const std::string& page, const Session& session) {
  Sandbox box;
  prepare(box);
  for (const Step& step : session.steps) {
    SCOPED_TRACE(page + " line " + std::to_string(session.line) + ": $ " + step.command);
    Launch how;
    how.program = "/bin/bash";
    how.errToOut = true;
    how.environment = {"PATH=" + (box.dir() / "build" / "default").string() + ":/usr/bin:/bin", "LC_ALL=C.UTF-8"};
    Outcome r = box.run({"-c", step.command}, how);
    EXPECT_EQ(r.out, step.printed);
    EXPECT_EQ(r.status, 0);
  }
}

// The README's sessions, and those of the page that the README sends its
// reader to for the rules of names.
TEST(Readme, EverySessionPrintsWhatItShows) {
  for (const std::string name : {"README.md", "docs/names.md"}) {
    std::vector<Session> sessions = sessionsOf(page(name));
    ASSERT_GE(sessions.size(), name == "README.md" ? 5u : 1u) << "the sessions of " << name;
    for (const Session& session : sessions) runSession(name, session);
  }
}

#endif

// The sessions are found as the README writes them.
TEST(Readme, ItsSessionsAreFound) {
  std::vector<Session> sessions = sessionsOf(
      "text\n\n    cmake --build x\n\n    $ photonym -p a.jpg\n    a.jpg : b.jpg\n\n- item\n\n"
      "      $ touch x.jpg\n      $ photonym x.jpg\n      x.jpg-> y.jpg\n      IGNORE: z\nmore text\n",
      "$ ");
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0].line, 5);
  ASSERT_EQ(sessions[0].steps.size(), 1u);
  EXPECT_EQ(sessions[0].steps[0].command, "photonym -p a.jpg");
  EXPECT_EQ(sessions[0].steps[0].printed, "a.jpg : b.jpg\n");
  ASSERT_EQ(sessions[1].steps.size(), 2u);
  EXPECT_EQ(sessions[1].steps[0].printed, "");
  EXPECT_EQ(sessions[1].steps[1].printed, "x.jpg-> y.jpg\nIGNORE: z\n");
  // Each platform's own: "$ " on POSIX, "> " for cmd.exe.
  std::vector<Session> windows =
      sessionsOf("    $ photonym a.jpg\n\n    > .\\photonym -p a.jpg\n    a.jpg : b.jpg\n", "> ");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].line, 3);
  ASSERT_EQ(windows[0].steps.size(), 1u);
  EXPECT_EQ(windows[0].steps[0].command, ".\\photonym -p a.jpg");
  EXPECT_EQ(windows[0].steps[0].printed, "a.jpg : b.jpg\n");
}

}  // namespace
