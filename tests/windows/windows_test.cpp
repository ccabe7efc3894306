// photonym.exe on Windows, started through wine: the examples, names in any
// script, Windows paths, the read-only attribute, the bytes that Windows
// refuses in a name, output that is byte for byte that of the other
// platforms, the wildcards that the tool expands itself, and the code page
// of the console it shares with its shell. (cli_test.cpp runs beside this
// against the same tool.)
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/folder_case.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using photonymtest::date;
using photonymtest::kPhoto;
using photonymtest::Outcome;
using photonymtest::photo;
using photonymtest::Sandbox;

// The lines the README shows for its first session, `photonym -p` over the
// examples.
std::string readmeLines() {
  std::ifstream readme(fs::path(PHOTONYM_SOURCE) / "README.md");
  std::string lines, line;
  bool inBlock = false;
  while (std::getline(readme, line)) {
    if (line.rfind("    $ build/default/photonym -p examples/", 0) == 0) {
      inBlock = true;
      continue;
    }
    if (!inBlock) continue;
    if (line.rfind("    ", 0) != 0) break;
    lines += line.substr(4) + "\n";
  }
  return lines;
}

// The README's names in its order: its shell lists *.jpg, then *.JPG.
TEST(Windows, ExamplesGiveTheReadmesLines) {
  Sandbox box;
  fs::copy(fs::path(PHOTONYM_SOURCE) / "examples", box.dir() / "examples");
  std::vector<std::string> args = {"-p"};
  for (const char* name : {"DSC_1234.jpg", "holiday.jpg", "notes.jpg", "scan.jpg", "IMG_0042.JPG"})
    args.push_back(std::string("examples/") + name);
  Outcome r = box.run(args);
  ASSERT_FALSE(readmeLines().empty());
  EXPECT_EQ(r.out, readmeLines());
  EXPECT_EQ(r.out.find('\r'), std::string::npos) << "lines end in \\n alone";
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// The command line arrives as UTF-16; names are opened, printed as UTF-8 and
// renamed as they are.
TEST(Windows, NamesInAnyScript) {
  Sandbox box;
  box.write("\xC3\xA9t\xC3\xA9 2013.jpg", kPhoto);         // été 2013.jpg
  box.write("\xE5\x86\x99\xE7\x9C\x9F_0042.JPG", kPhoto);  // 写真_0042.JPG
  std::vector<std::string> args = {"\xC3\xA9t\xC3\xA9 2013.jpg", "\xE5\x86\x99\xE7\x9C\x9F_0042.JPG"};
  std::string lines =
      "\xC3\xA9t\xC3\xA9 "
      "2013.jpg%s2013-05-12_1422-013.jpg\n\xE5\x86\x99\xE7\x9C\x9F_0042.JPG%s2013-05-12_1422-042.jpg\n";
  auto with = [&](const std::string& separator) {
    std::string s = lines;
    for (std::size_t at; (at = s.find("%s")) != std::string::npos;) s.replace(at, 2, separator);
    return s;
  };
  std::vector<std::string> printOnly = args;
  printOnly.insert(printOnly.begin(), "-p");
  EXPECT_EQ(box.run(printOnly).out, with(" : "));
  Outcome r = box.run(args);
  EXPECT_EQ(r.out, with("-> "));
  EXPECT_EQ(r.err, "");
  auto names = box.listing();
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(names["2013-05-12_1422-013.jpg"], kPhoto);
  EXPECT_EQ(names["2013-05-12_1422-042.jpg"], kPhoto);
}

// The directory prefix is kept, whichever separator the name uses, and the
// file is renamed where it lies. C: is the drive of the wine prefix.
TEST(Windows, WindowsPathsKeepTheirDirectory) {
  Sandbox box;
  box.write("photos/IMG_0042.JPG", kPhoto);
  box.write("photos/IMG_0043.JPG", kPhoto);
  Outcome r = box.run({"photos\\IMG_0042.JPG", "photos/IMG_0043.JPG"});
  EXPECT_EQ(r.out,
            "photos\\IMG_0042.JPG-> photos\\2013-05-12_1422-042.jpg\n"
            "photos/IMG_0043.JPG-> photos/2013-05-12_1422-043.jpg\n");
  auto names = box.listing();
  EXPECT_EQ(names.count("photos/2013-05-12_1422-042.jpg"), 1u);
  EXPECT_EQ(names.count("photos/2013-05-12_1422-043.jpg"), 1u);

  const char* prefix = std::getenv("WINEPREFIX");
  ASSERT_NE(prefix, nullptr) << "the tests run with WINEPREFIX set";
  fs::path drive = fs::path(prefix) / "drive_c" / "photonym-test-photos";
  fs::remove_all(drive);
  fs::create_directories(drive);
  std::ofstream(drive / "IMG_0042.JPG", std::ios::binary) << kPhoto;
  Outcome c = box.run({"C:\\photonym-test-photos\\IMG_0042.JPG"});
  EXPECT_EQ(c.out, "C:\\photonym-test-photos\\IMG_0042.JPG-> C:\\photonym-test-photos\\2013-05-12_1422-042.jpg\n");
  EXPECT_TRUE(fs::exists(drive / "2013-05-12_1422-042.jpg"));
  EXPECT_FALSE(fs::exists(drive / "IMG_0042.JPG"));
  fs::remove_all(drive);
}

bool writable(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

// The Windows meaning of mode 0644: the renamed file may be written. The
// read-only attribute is cleared on it, and on no other file.
TEST(Windows, ReadOnlyPhotoBecomesWritable) {
  Sandbox box;
  box.write("IMG_0001.jpg", kPhoto, fs::perms(0444));
  box.write("IMG_0002.jpg", kPhoto, fs::perms(0444));
  box.write("2013-05-12_1422-002.jpg", "taken", fs::perms(0444));
  Outcome r = box.run({"IMG_0001.jpg", "IMG_0002.jpg"});
  EXPECT_EQ(r.out,
            "IMG_0001.jpg-> 2013-05-12_1422-001.jpg\n"
            "IMG_0002.jpg-> 2013-05-12_1422-002.jpg\n"
            "ERROR: file 2013-05-12_1422-002.jpg already exists\n");
  EXPECT_TRUE(writable(box.dir() / "2013-05-12_1422-001.jpg"));
  EXPECT_FALSE(writable(box.dir() / "IMG_0002.jpg"));
  EXPECT_FALSE(writable(box.dir() / "2013-05-12_1422-002.jpg"));
  EXPECT_EQ(box.listing()["2013-05-12_1422-002.jpg"], "taken");
}

// Windows takes a name in either letter case: a photo at its date name with
// ".JPG" has its new name already, and is left as it is, with -p too.
TEST(Windows, ADateNameInOtherLetterCaseIsItsOwn) {
  Sandbox box;
  box.write("2013-05-12_1422-042.JPG", kPhoto);
  auto before = box.listing();
  for (bool printOnly : {true, false}) {
    Outcome r = printOnly ? box.run({"-p", "2013-05-12_1422-042.JPG"}) : box.run({"2013-05-12_1422-042.JPG"});
    EXPECT_EQ(r.out, "IGNORE: already named, 2013-05-12_1422-042.JPG\n") << (printOnly ? "-p" : "the run");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(box.listing(), before);
  }
}

// Besides '/', Windows reads '\' and ':' (a stream of the file) and the other
// bytes it refuses in a name as part of a path: none comes from a date text
// into a name.
TEST(Windows, DateTextsThatWouldMakeAPath) {
  Sandbox box;
  for (const std::string& text :
       {std::string("2013:05:12 14:\\2:33"), std::string("2013:05:12 14::2:33"), std::string("2013:05:1* 14:22:33")}) {
    box.write("f.jpg", photo(date(text)));
    Outcome r = box.run({"f.jpg"});
    EXPECT_EQ(r.out, "IGNORE: unsupported exif date format " + text + ", f.jpg\n");
    EXPECT_EQ(box.listing().size(), 1u);
  }
}

// photonym-undo.exe gives back the names that photonym.exe gave, Windows
// paths, names outside the ANSI code page and quoted names among them.
TEST(Windows, UndoGivesTheNamesBack) {
  Sandbox box;
  box.write("photos/IMG_0042.JPG", kPhoto);
  box.write("\xE5\x86\x99\xE7\x9C\x9F_0043.JPG", kPhoto);  // 写真_0043.JPG
  box.write("a, b.jpg", kPhoto);
  auto before = box.listing();
  Outcome renamed = box.run({"photos\\IMG_0042.JPG", "\xE5\x86\x99\xE7\x9C\x9F_0043.JPG", "a, b.jpg"});
  ASSERT_EQ(renamed.status, 0);
  std::ofstream(box.dir() / "record.log", std::ios::binary) << renamed.out;
  Outcome undone = box.undo({"record.log"});
  EXPECT_EQ(undone.out,
            "2013-05-12_1422-001.jpg-> \"a, b.jpg\"\n"
            "2013-05-12_1422-043.jpg-> \xE5\x86\x99\xE7\x9C\x9F_0043.JPG\n"
            "photos\\2013-05-12_1422-042.jpg-> photos\\IMG_0042.JPG\n");
  EXPECT_EQ(undone.err, "");
  EXPECT_EQ(undone.status, 0);
  fs::remove(box.dir() / "record.log");
  EXPECT_EQ(box.listing(), before);
}

// photonym-sidecars.exe gives the companions the photo's new name, Windows
// paths in the record, and compares names byte for byte on a disk that
// takes them in either case: img_0042.xmp stays beside IMG_0042.JPG, and a
// photo named in other case than the folder lists it (img_0042.jpg for
// IMG_0042.JPG) takes no companion along. photonym-undo.exe gives both
// records' names back.
TEST(Windows, SidecarsFollowTheirPhotoByteForByte) {
  Sandbox box;
  box.write("photos/IMG_0042.JPG", kPhoto);
  box.write("photos/IMG_0042.CR2", "raw");
  box.write("photos/IMG_0042.JPG.xmp", "edits");
  box.write("photos/img_0042.xmp", "another's");
  box.write("DSC_0043.JPG", kPhoto);
  box.write("DSC_0043.NEF", "raw");
  auto before = box.listing();
  Outcome renamed = box.run({"photos\\IMG_0042.JPG", "dsc_0043.jpg"});
  ASSERT_EQ(renamed.status, 0);
  std::ofstream(box.root() / "renamed.log", std::ios::binary) << renamed.out;
  Outcome sidecars = box.sidecars({"..\\renamed.log"});
  EXPECT_EQ(sidecars.out,
            "photos\\IMG_0042.CR2-> photos\\2013-05-12_1422-042.CR2\n"
            "photos\\IMG_0042.JPG.xmp-> photos\\2013-05-12_1422-042.jpg.xmp\n");
  EXPECT_EQ(sidecars.err, "");
  EXPECT_EQ(sidecars.status, 0);
  auto after = box.listing();
  EXPECT_EQ(after["photos/img_0042.xmp"], "another's");
  EXPECT_EQ(after["DSC_0043.NEF"], "raw");
  EXPECT_EQ(after["photos/2013-05-12_1422-042.CR2"], "raw");
  std::ofstream(box.root() / "sidecars.log", std::ios::binary) << sidecars.out;
  Outcome undone = box.undo({"..\\renamed.log", "..\\sidecars.log"});
  EXPECT_EQ(undone.status, 0) << undone.out;
  // The photo named in other case gets back the name the record holds.
  before["dsc_0043.jpg"] = before["DSC_0043.JPG"];
  before.erase("DSC_0043.JPG");
  EXPECT_EQ(box.listing(), before) << undone.out;
}

// The directory part of a name ends at its last separator, whichever it is,
// or at the drive of a drive-relative name (Z: is the drive of the root of
// the Linux file system under wine, and the tests run in a folder of it): a
// new name lies in the photo's own directory, and photonym-undo takes its
// line back.
TEST(Windows, EachNameKeepsItsOwnDirectory) {
  Sandbox box;
  box.write("IMG_0042.JPG", kPhoto);
  box.write("IMG_0043.JPG", kPhoto);
  box.write("photos/sub/IMG_0044.JPG", kPhoto);
  auto before = box.listing();
  Outcome renamed = box.run({"Z:*.JPG", "photos/sub\\IMG_0044.JPG"});
  EXPECT_EQ(renamed.out,
            "Z:IMG_0042.JPG-> Z:2013-05-12_1422-042.jpg\n"
            "Z:IMG_0043.JPG-> Z:2013-05-12_1422-043.jpg\n"
            "photos/sub\\IMG_0044.JPG-> photos/sub\\2013-05-12_1422-044.jpg\n");
  EXPECT_EQ(renamed.err, "");
  EXPECT_EQ(box.names(), (std::vector<std::string>{"2013-05-12_1422-042.jpg", "2013-05-12_1422-043.jpg",
                                                   "photos/sub/2013-05-12_1422-044.jpg"}));
  std::ofstream(box.root() / "record.log", std::ios::binary) << renamed.out;
  Outcome undone = box.undo({"../record.log"});
  EXPECT_EQ(undone.out,
            "photos/sub\\2013-05-12_1422-044.jpg-> photos/sub\\IMG_0044.JPG\n"
            "Z:2013-05-12_1422-043.jpg-> Z:IMG_0043.JPG\n"
            "Z:2013-05-12_1422-042.jpg-> Z:IMG_0042.JPG\n");
  EXPECT_EQ(undone.err, "");
  EXPECT_EQ(box.listing(), before);
}

// aux, con, prn, nul, com1 to com9 and lpt1 to lpt9, with any extension,
// are devices to the system's own reading of a name (wine takes COM1 for a
// serial port, which a read waits on for ever). To photonym they are file
// names, as on every other system: one that is not there cannot be opened,
// and a photo of that name (copied from a card or another system) is
// renamed, also through a wildcard.
using DeviceNameCase = photonymtest::FolderCase;

class DeviceNames : public ::testing::TestWithParam<DeviceNameCase> {};

TEST_P(DeviceNames, AreFileNames) { photonymtest::expectFolderRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceNames,
    ::testing::Values(DeviceNameCase{"NoSuchFile",
                                     {},
                                     {"-p", "aux.JPG", "com1.jpg", "photos\\NUL.jpg"},
                                     "IGNORE: can not open file aux.JPG\nIGNORE: can not open file com1.jpg\n"
                                     "IGNORE: can not open file photos\\NUL.jpg\n",
                                     {}},
                      DeviceNameCase{
                          "PhotosOfThoseNames",
                          {{"aux.JPG", kPhoto}, {"photos/com1.jpg", kPhoto}},
                          {"-p", "aux.JPG", "photos\\com1.jpg"},
                          "aux.JPG : 2013-05-12_1422-001.jpg\nphotos\\com1.jpg : photos\\2013-05-12_1422-002.jpg\n",
                          {{"aux.JPG", kPhoto}, {"photos/", ""}, {"photos/com1.jpg", kPhoto}}},
                      DeviceNameCase{"ThroughAWildcard",
                                     {{"aux.JPG", kPhoto}, {"IMG_0042.JPG", kPhoto}},
                                     {"*.jpg"},
                                     "IMG_0042.JPG-> 2013-05-12_1422-042.jpg\naux.JPG-> 2013-05-12_1422-001.jpg\n",
                                     {{"2013-05-12_1422-001.jpg", kPhoto}, {"2013-05-12_1422-042.jpg", kPhoto}}}),
    [](const auto& p) { return std::string(p.param.name); });

// photonym-undo gives such a name back.
TEST(DeviceNames, AreGivenBack) {
  Sandbox box;
  box.write("lpt1.jpg", kPhoto);
  Outcome renamed = box.run({"lpt1.jpg"});
  ASSERT_EQ(renamed.out, "lpt1.jpg-> 2013-05-12_1422-001.jpg\n");
  std::ofstream(box.root() / "record.log", std::ios::binary) << renamed.out;
  Outcome undone = box.undo({"../record.log"});
  EXPECT_EQ(undone.out, "2013-05-12_1422-001.jpg-> lpt1.jpg\n");
  EXPECT_EQ(undone.err, "");
  EXPECT_EQ(box.listing(), (std::map<std::string, std::string>{{"lpt1.jpg", kPhoto}}));
}

// A photo named through a symbolic link is renamed as on POSIX, the link
// itself in its own folder, where the system shows the link as one. Wine
// shows a POSIX link as the file it leads to, and a rename through it would
// take the photo out of its folder: the rename is refused, and both keep
// their names. A folder reached through a link is the folder itself.
TEST(Windows, APhotoNamedThroughALinkStaysInItsFolder) {
  Sandbox box;
  box.write("real/IMG_0042.JPG", kPhoto);
  box.write("real/IMG_0007.jpg", kPhoto);
  fs::create_directory(box.dir() / "links");
  fs::create_symlink("../real/IMG_0042.JPG", box.dir() / "links/pic.jpg");
  fs::create_directory_symlink("real", box.dir() / "via");
  Outcome r = box.run({"links\\pic.jpg", "via\\IMG_0007.jpg"});
  EXPECT_EQ(r.out,
            "links\\pic.jpg-> links\\2013-05-12_1422-001.jpg\n"
            "via\\IMG_0007.jpg-> via\\2013-05-12_1422-007.jpg\n");
  EXPECT_EQ(r.err.rfind("rename error: ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(box.listing(), (std::map<std::string, std::string>{{"links/", ""},
                                                               {"links/pic.jpg", "-> ../real/IMG_0042.JPG"},
                                                               {"real/", ""},
                                                               {"real/2013-05-12_1422-007.jpg", kPhoto},
                                                               {"real/IMG_0042.JPG", kPhoto},
                                                               {"via", "-> real"}}));
}

// A reader gone from the pipe (`photonym *.jpg | head -1`) is a broken pipe,
// as on POSIX where SIGPIPE is ignored: the run ends at once, with status 1,
// before it renames anything it could not record.
TEST(Windows, AReaderGoneFromThePipeIsABrokenPipe) {
  for (bool printOnly : {false, true}) {
    Sandbox box;
    box.write("IMG_0001.jpg", kPhoto);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ::close(fds[0]);
    photonymtest::Launch how;
    how.outFd = fds[1];
    Outcome r = box.run(
        printOnly ? std::vector<std::string>{"-p", "IMG_0001.jpg"} : std::vector<std::string>{"IMG_0001.jpg"}, how);
    ::close(fds[1]);
    EXPECT_EQ(r.err, "ERROR: can not write to standard output: Broken pipe\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(box.names(), std::vector<std::string>{"IMG_0001.jpg"});
  }
}

// Neither cmd.exe nor PowerShell expands a wildcard: the tool does, as a
// POSIX shell would, before it reads the arguments. Every name in the folder
// afterwards is compared, directories too.
using WildcardCase = photonymtest::FolderCase;

class Wildcards : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcards, ExpandAsAPosixShellWould) { photonymtest::expectFolderRun(GetParam()); }

// What a Mac leaves beside IMG_0042.JPG on a card: ._IMG_0042.JPG, an AppleDouble file.
const std::string kJunk = std::string("\x00\x05\x16\x07", 4) + " AppleDouble resource fork";

INSTANTIATE_TEST_SUITE_P(
    Cases, Wildcards,
    ::testing::Values(
        // Ordinal order, as `LC_ALL=C sort` gives: capitals before small letters.
        WildcardCase{
            "InTheOrderOfTheirBytes",
            {{"holiday.jpg", kPhoto}, {"IMG_0042.JPG", kPhoto}, {"notes.txt", "notes"}},
            {"*.JPG"},
            "IMG_0042.JPG-> 2013-05-12_1422-042.jpg\nholiday.jpg-> 2013-05-12_1422-001.jpg\n",
            {{"2013-05-12_1422-001.jpg", kPhoto}, {"2013-05-12_1422-042.jpg", kPhoto}, {"notes.txt", "notes"}}},
        // The 8.3 short name of exiftool's backup file is IMG_00~1.JPG.
        WildcardCase{"OnlyTheLongNameCounts",
                     {{"IMG_0042.JPG", kPhoto}, {"IMG_0043.jpg_original", kPhoto}},
                     {"-p", "*.jpg"},
                     "IMG_0042.JPG : 2013-05-12_1422-042.jpg\n",
                     {{"IMG_0042.JPG", kPhoto}, {"IMG_0043.jpg_original", kPhoto}}},
        WildcardCase{"DotNamesOnlyForAPatternWithADot",
                     {{"IMG_0042.JPG", kPhoto}, {"._IMG_0042.JPG", kJunk}},
                     {"-p", "*.JPG", ".*"},
                     "IMG_0042.JPG : 2013-05-12_1422-042.jpg\nIGNORE: data is not a jpg file, ._IMG_0042.JPG\n",
                     {{"._IMG_0042.JPG", kJunk}, {"IMG_0042.JPG", kPhoto}}},
        WildcardCase{"DirectoryAsTyped",
                     {{"photos/IMG_0042.JPG", kPhoto}, {"photos/holiday.jpg", kPhoto}, {"more/IMG_0043.JPG", kPhoto}},
                     {"photos\\*.jpg", "more/IMG_004?.JPG"},
                     "photos\\IMG_0042.JPG-> photos\\2013-05-12_1422-042.jpg\n"
                     "photos\\holiday.jpg-> photos\\2013-05-12_1422-001.jpg\n"
                     "more/IMG_0043.JPG-> more/2013-05-12_1422-043.jpg\n",
                     {{"more/", ""},
                      {"more/2013-05-12_1422-043.jpg", kPhoto},
                      {"photos/", ""},
                      {"photos/2013-05-12_1422-001.jpg", kPhoto},
                      {"photos/2013-05-12_1422-042.jpg", kPhoto}}},
        WildcardCase{"NoMatchStaysAsTyped", {}, {"-p", "*.jpg"}, "IGNORE: can not open file *.jpg\n", {}},
        // Only the last component is a pattern.
        WildcardCase{"NoDirectoryToListStaysAsTyped",
                     {{"photos/IMG_0042.JPG", kPhoto}},
                     {"-p", "pho*\\IMG_0042.JPG", "missing\\*.jpg"},
                     "IGNORE: can not open file pho*\\IMG_0042.JPG\nIGNORE: can not open file missing\\*.jpg\n",
                     {{"photos/", ""}, {"photos/IMG_0042.JPG", kPhoto}}},
        // фото, 写真, a fullwidth Ｆ (U+FF26) and 😀 (U+1F600): none is in the
        // ANSI code page; in UTF-16 order 😀 (a surrogate pair) would come
        // before Ｆ.
        WildcardCase{"NamesOutsideTheAnsiCodePage",
                     {{"\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE_0043.jpg", kPhoto},
                      {"\xE5\x86\x99\xE7\x9C\x9F_0042.JPG", kPhoto},
                      {"\xEF\xBC\xA6_0045.jpg", kPhoto},
                      {"\xF0\x9F\x98\x80_0044.jpg", kPhoto}},
                     {"*.jpg"},
                     "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE_0043.jpg-> 2013-05-12_1422-043.jpg\n"
                     "\xE5\x86\x99\xE7\x9C\x9F_0042.JPG-> 2013-05-12_1422-042.jpg\n"
                     "\xEF\xBC\xA6_0045.jpg-> 2013-05-12_1422-045.jpg\n"
                     "\xF0\x9F\x98\x80_0044.jpg-> 2013-05-12_1422-044.jpg\n",
                     {{"2013-05-12_1422-042.jpg", kPhoto},
                      {"2013-05-12_1422-043.jpg", kPhoto},
                      {"2013-05-12_1422-044.jpg", kPhoto},
                      {"2013-05-12_1422-045.jpg", kPhoto}}},
        // '?' is one character, also one outside the Basic Multilingual Plane,
        // and letters match in either case.
        WildcardCase{"QuestionMarkIsOneCharacter",
                     {{"\xF0\x9F\x98\x80_0044.jpg", kPhoto}, {"IMG_0042.JPG", kPhoto}, {"IMG_00421.JPG", kPhoto}},
                     {"-p", "?_0044.jpg", "img_004?.jpg"},
                     "\xF0\x9F\x98\x80_0044.jpg : 2013-05-12_1422-044.jpg\nIMG_0042.JPG : 2013-05-12_1422-042.jpg\n",
                     {{"\xF0\x9F\x98\x80_0044.jpg", kPhoto}, {"IMG_0042.JPG", kPhoto}, {"IMG_00421.JPG", kPhoto}}}),
    [](const auto& p) { return std::string(p.param.name); });

// The console that photonym.exe writes to is the one of the shell that
// started it, and keeps its code page after the tool has ended. Wine makes a
// console of a terminal: the probe (console_probe.cpp) runs on a
// pseudo-terminal, gives the console code page 850 as a shell would have it,
// runs the tool in that console and reports the code page after it.
struct ConsoleRun {
  std::string screen;  // what the terminal was sent
  std::string result;  // the probe's "STATUS CODEPAGE"
};

// The Windows name of a file of this machine: wine's drive Z: is its root.
std::string windowsPath(const fs::path& path) {
  std::string name = "Z:" + path.string();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// Runs photonym with `args` in the probe's console; `how` is one of the
// probe's ways to give it its standard output.
ConsoleRun runInConsole(const Sandbox& box, const std::vector<std::string>& args, const std::string& how) {
  int terminal = -1, console = -1;
  if (openpty(&terminal, &console, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  photonymtest::Launch probe;
  probe.program = PHOTONYM_CONSOLE_PROBE;
  probe.inFd = console;
  probe.outFd = console;
  probe.errToOut = true;
  std::vector<std::string> probeArgs = {"..\\console-result", how, windowsPath(PHOTONYM_BINARY)};
  probeArgs.insert(probeArgs.end(), args.begin(), args.end());
  pid_t pid = photonymtest::spawnPhotonym(box.dir(), probeArgs, probe);
  ::close(console);
  ConsoleRun run;
  std::atomic<bool> ended{false};
  std::thread reader([&] {
    // Until the terminal has been quiet for a while after the probe ended:
    // a process that wine started may hold the terminal open a little longer.
    for (char chunk[4096];;) {
      pollfd ready{terminal, POLLIN, 0};
      if (::poll(&ready, 1, 100) > 0) {
        ssize_t n = ::read(terminal, chunk, sizeof chunk);
        if (n <= 0) break;
        run.screen.append(chunk, static_cast<std::size_t>(n));
      } else if (ended) {
        break;
      }
    }
  });
  photonymtest::waitFor(pid);
  ended = true;
  reader.join();
  ::close(terminal);
  run.result = photonymtest::readAll(box.root() / "console-result");
  return run;
}

// The text on the terminal: its control sequences left out, but for a move
// of the cursor to the right (ESC [ n C), by which wine's console writes
// blanks, kept as n spaces.
std::string shown(const std::string& screen) {
  std::string text;
  for (std::size_t k = 0; k < screen.size(); ++k) {
    if (screen[k] != '\x1b' || k + 1 >= screen.size() || screen[k + 1] != '[') {
      text += screen[k];
      continue;
    }
    std::size_t start = k + 2;
    for (k = start; k < screen.size() && !(screen[k] >= '@' && screen[k] <= '~');) ++k;
    if (k < screen.size() && screen[k] == 'C') {
      std::string count = screen.substr(start, k - start);
      text.append(count.empty() ? 1 : std::stoul(count), ' ');
    }
  }
  return text;
}

struct ConsoleCase {
  const char* name;
  std::vector<std::string> args;
  std::string how;  // how the probe gives the tool its standard output
  std::string status;
  std::string shows;  // a line the terminal shows
};

void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.name; }

class ConsoleEnds : public ::testing::TestWithParam<ConsoleCase> {};

// The code page is given back on every way out: help, an error, the end of
// the run, and the _Exit after output that cannot be written (Ctrl+C below).
TEST_P(ConsoleEnds, GetsItsCodePageBack) {
  const ConsoleCase& c = GetParam();
  Sandbox box;
  box.write("\xC3\xA9t\xC3\xA9.jpg", kPhoto);  // été.jpg
  ConsoleRun r = runInConsole(box, c.args, c.how);
  EXPECT_EQ(r.result, c.status + " 850\n");
  std::string screen = shown(r.screen);
  EXPECT_NE(screen.find(c.shows), std::string::npos) << screen;
  // Not é read in code page 850 ("├®"): the console had code page UTF-8
  // while the tool wrote. (Wine's console decodes each byte that the C
  // runtime hands it on its own, and shows U+FFFD for each byte of é.)
  EXPECT_EQ(screen.find("\xE2\x94\x9C\xC2\xAE"), std::string::npos) << "shown in the shell's code page: " << screen;
}

// Ctrl+C while the tool waits for a pipe that the probe has stopped reading:
// "*" a hundred times over a thousand long names is more than a pipe holds.
// The tool cannot reach its end meanwhile, and a process that the probe
// ends gives nothing back: the code page can only come back from the tool's
// handler of Ctrl+C.
TEST(Console, GetsItsCodePageBackOnCtrlC) {
  Sandbox box;
  for (int k = 0; k < 1000; ++k) box.write(std::string(100, 'x') + std::to_string(k), "");
  ConsoleRun r = runInConsole(box, std::vector<std::string>(100, "*"), "--interrupt");
  std::size_t space = r.result.find(' ');
  ASSERT_NE(space, std::string::npos) << "the probe wrote no result";
  EXPECT_EQ(r.result.substr(space), " 850\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleEnds,
    ::testing::Values(ConsoleCase{"Help", {"-h"}, "--console", "0", "USAGE: photonym [-h] [-p]"},
                      ConsoleCase{"BadOption", {"-x"}, "--console", "1", "ERROR: No such option."},
                      ConsoleCase{
                          "Rename", {"\xC3\xA9t\xC3\xA9.jpg"}, "--console", "0", ".jpg-> 2013-05-12_1422-001.jpg"},
                      ConsoleCase{"OutputFails",
                                  {"\xC3\xA9t\xC3\xA9.jpg"},
                                  "--broken-stdout",
                                  "1",
                                  "ERROR: can not write to standard output: Broken pipe"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
