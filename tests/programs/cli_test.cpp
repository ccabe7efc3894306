// photonym run end to end in a fresh directory: exact output, exit status,
// and the names and modes on disk afterwards.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kit/exif_builder.h"
#include "support/folder_case.h"
#include "support/sandbox.h"
#include "support/test_names.h"

namespace {

using photonymtest::date;
using photonymtest::kOther;
using photonymtest::kPhoto;
using photonymtest::Outcome;
using photonymtest::photo;
using photonymtest::Sandbox;

const std::string kHelp =
    "photonym -- rename .jpg using the exif date information inside the image\n"
    "USAGE: photonym [-h] [-p] filename1.jpg ...\n"
    "\n"
    "photonym can be used to apply consistent names to images taken with\n"
    "different cameras. It is useful for sorting  and archiving digital images.\n"
    "The file names are constructed such that they sort automatically in time\n"
    "order in your file manager.  The date/time information is read out of\n"
    "the image exif data.\n"
    "\n"
    "OPTIONS:\n"
    "-h this help\n"
    "-p just print timestamps, do not change anything\n"
    "\n"
    "This is photonym version: " PHOTONYM_VERSION "\n";

const std::string kBadOption = "ERROR: No such option. -h for help.\n";

struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
  bool renamed;  // whether a.jpg got its new name
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, ActOnTheCommandLine) {
  const OptionCase& c = GetParam();
  Sandbox box;
  box.write("a.jpg", kPhoto);
  box.write("-a.jpg", kPhoto);
  Outcome r = box.run(c.args);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(box.listing().count("2013-05-12_1422-001.jpg"), c.renamed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Options,
    ::testing::Values(
        OptionCase{"NoArguments", {}, kHelp, "", 0, false}, OptionCase{"Help", {"-h"}, kHelp, "", 0, false},
        OptionCase{"HelpBeforeFiles", {"-h", "a.jpg"}, kHelp, "", 0, false},
        OptionCase{"PrintOnlyAlone", {"-p"}, kHelp, "", 0, false},
        OptionCase{"DoubleDashAlone", {"--"}, kHelp, "", 0, false},
        OptionCase{"PrintOnlyTwiceAlone", {"-p", "-p"}, kHelp, "", 0, false},
        OptionCase{"GroupedWithHelp", {"-ph", "a.jpg"}, kHelp, "", 0, false},
        OptionCase{"BadOption", {"-x", "a.jpg"}, "", kBadOption, 1, false},
        OptionCase{"BadOptionAfterPrintOnly", {"-p", "-x", "a.jpg"}, "", kBadOption, 1, false},
        OptionCase{"HelpBeforeBadOption", {"-h", "-x"}, kHelp, "", 0, false},
        OptionCase{"BadOptionBeforeHelp", {"-x", "-h"}, "", kBadOption, 1, false},
        OptionCase{"BadOptionGrouped", {"-px", "a.jpg"}, "", kBadOption, 1, false},
        OptionCase{"PrintOnly", {"-p", "a.jpg"}, "a.jpg : 2013-05-12_1422-001.jpg\n", "", 0, false},
        OptionCase{"OptionAfterAFileIsAFile",
                   {"a.jpg", "-p"},
                   "a.jpg-> 2013-05-12_1422-001.jpg\nIGNORE: not .jpg, -p\n",
                   "",
                   0,
                   true},
        OptionCase{"OptionAfterAFileIsNotBad",
                   {"a.jpg", "-x"},
                   "a.jpg-> 2013-05-12_1422-001.jpg\nIGNORE: not .jpg, -x\n",
                   "",
                   0,
                   true},
        OptionCase{
            "DashNameAfterDoubleDash", {"-p", "--", "-a.jpg"}, "-a.jpg : 2013-05-12_1422-001.jpg\n", "", 0, false},
        OptionCase{
            "LoneDashIsAFile", {"-", "a.jpg"}, "IGNORE: not .jpg, -\na.jpg-> 2013-05-12_1422-001.jpg\n", "", 0, true}),
    exiftest::CaseName());

TEST(NameTest, OnlyNamesEndingInDotJpgAreOpened) {
  Sandbox box;
  for (const char* name : {"x.JPG", "y.Jpg", "x.jpeg", "x.jpg.bak", "jpg", ".jpg"}) box.write(name, kPhoto);
  Outcome r = box.run({"-p", "x.JPG", "y.Jpg", "x.jpeg", "x.jpg.bak", "jpg", ".jpg", "missing.txt"});
  EXPECT_EQ(r.out,
            "x.JPG : 2013-05-12_1422-001.jpg\n"
            "y.Jpg : 2013-05-12_1422-002.jpg\n"
            "IGNORE: not .jpg, x.jpeg\n"
            "IGNORE: not .jpg, x.jpg.bak\n"
            "IGNORE: not .jpg, jpg\n"
            ".jpg : 2013-05-12_1422-003.jpg\n"
            "IGNORE: not .jpg, missing.txt\n");
  EXPECT_EQ(r.status, 0);
}

std::string corruptGps() {
  exiftest::Exif exif(false);
  exif.exifIfd().ascii(0x9003, "2013:05:12 14:22:33");
  exif.gpsIfd().byte(1, 'N');
  std::string data = exif.data();
  std::size_t gpsCount = data.size() - (2 + 12 + 4);  // the GPS IFD comes last
  data[gpsCount] = '\x7F';                            // 0x7F01 entries: far more than the file holds
  return exiftest::jpeg(data);
}

using photonymtest::FolderCase;

// A run over the one file f.jpg, holding `bytes`: its one line, with %s for the
// file's name, and the file under its old name after an IGNORE line, else
// under the new name that the line gives.
FolderCase oneFile(const char* name, const std::string& bytes, std::string out) {
  if (std::size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, "f.jpg");
  std::string after = "f.jpg";
  if (out.rfind("f.jpg-> ", 0) == 0) after = out.substr(8, out.size() - 9);
  return FolderCase{name, {{"f.jpg", bytes}}, {"f.jpg"}, out, {{after, bytes}}};
}

class Messages : public ::testing::TestWithParam<FolderCase> {};

TEST_P(Messages, OneLinePerIgnoredFile) { photonymtest::expectFolderRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Messages,
    ::testing::Values(
        oneFile("Empty", "", "IGNORE: no exif information found, %s\n"),
        oneFile("ThreeBytes", "\xFF\xD8\xFF", "IGNORE: no exif information found, %s\n"),
        oneFile("NotAJpeg", "GIF89a and more", "IGNORE: data is not a jpg file, %s\n"),
        oneFile("NoApp1", "\xFF\xD8\xFF\xD9 nothing", "IGNORE: no exif information found, %s\n"),
        oneFile("ByteOrder", exiftest::jpeg(std::string("Exif\0\0IM\0*\0\0\0\x08\0\0", 16)),
                "IGNORE: unknown byte alignment, %s\n"),
        oneFile("Corrupt", exiftest::jpeg(std::string("Exif\0\0MM\0*\0\0\0\xFF\0\0", 16)),
                "IGNORE: exif data corrupted, %s\n"),
        oneFile("CorruptGpsDespiteADate", corruptGps(), "IGNORE: exif data corrupted, %s\n"),
        oneFile("NoDate", photo(""), "IGNORE: no date information for %s\n"),
        oneFile("OnlyShortDates", photo("2013:05:12 14:2", "2013:05:12", date("2013:05:12")),
                "IGNORE: no date information for %s\n"),
        oneFile("BlankDate", photo(date("    :  :     :  :  "), "", date("2013:05:12 14:22:33")),
                R"(IGNORE: unsupported exif date format "    :  :     :  :  ", %s)"
                "\n"),
        oneFile("ZeroDate", photo(date("0000:00:00 00:00:00"), "", date("2013:05:12 14:22:33")),
                "IGNORE: unsupported exif date format 0000:00:00 00:00:00, %s\n"),
        oneFile("TwentySecondCentury", photo(date("2113:05:12 14:22:33")),
                "IGNORE: unsupported exif date format 2113:05:12 14:22:33, %s\n"),
        oneFile("Slashes", photo(date("2013/05/12 14:22:33")),
                "IGNORE: unsupported exif date format 2013/05/12 14:22:33, %s\n"),
        oneFile("IsoStyle", photo("", "", date("2004-07-13T21:23:44Z")),
                "IGNORE: unsupported exif date format 2004-07-13T21:23:44Z, %s\n"),
        // The stamp becomes part of the name: a '/' in it would move the file elsewhere.
        oneFile("SlashInADigitPosition", photo(date("2013:05:12 1/:22:33")),
                "IGNORE: unsupported exif date format 2013:05:12 1/:22:33, %s\n"),
        oneFile("DotsAndSlashes", photo(date("20/.:./:/. /.:./")),
                "IGNORE: unsupported exif date format 20/.:./:/. /.:./, %s\n"),
        // No control byte comes into a name: a NUL would cut it short.
        oneFile("NulInTheMinutes", photo(std::string("2013:05:12 14:2\0:33\0", 20)),
                "IGNORE: unsupported exif date format 2013:05:12 14:2, %s\n"),
        oneFile("NulInTheYear", photo(std::string("20\0003:05:12 14:22:33\0", 20)),
                "IGNORE: unsupported exif date format 20, %s\n"),
        oneFile("NewlineInTheMinutes", photo(date("2013:05:12 14:2\n:33")),
                R"(IGNORE: unsupported exif date format "2013:05:12 14:2\n:33", %s)"
                "\n"),
        oneFile("EscapeInTheDay", photo(date("2013:05:1\x1b 14:22:33")),
                R"(IGNORE: unsupported exif date format "2013:05:1\033 14:22:33", %s)"
                "\n"),
        oneFile("DelInTheHour", photo(date("2013:05:12 1\x7f:22:33")),
                R"(IGNORE: unsupported exif date format "2013:05:12 1\177:22:33", %s)"
                "\n"),
        // A byte that is not UTF-8, or a separator of the record, cannot stand in the new name.
        oneFile("NotUtf8InTheHour",
                photo(date("2013:05:12 \x9b"
                           "3:1m")),
                R"(IGNORE: unsupported exif date format "2013:05:12 \2333:1m", %s)"
                "\n"),
        // The stamp 2013-05-12_-> x would hold a separator; the text holds none.
        oneFile("ASeparatorInTheStamp", photo(date("2013:05:12 ->: x")),
                "IGNORE: unsupported exif date format 2013:05:12 ->: x, %s\n"),
        // Past the 16 bytes that make the stamp any byte passes, and well-formed UTF-8 in it.
        oneFile("ControlByteInTheSeconds", photo(date("2013:05:12 14:22:\n3")), "f.jpg-> 2013-05-12_1422-001.jpg\n"),
        oneFile("HighBytesPass", photo(date("20\xc3\xa9:05:12 14:22:33")), "f.jpg-> 20\xc3\xa9-05-12_1422-001.jpg\n"),
        // The message prints the chosen text up to its first NUL.
        oneFile("NulInsideABadDate", photo(std::string("2013-05\0:12 14:22:33\0", 21)),
                "IGNORE: unsupported exif date format 2013-05, %s\n"),
        oneFile("ShortOriginalFallsBackToModified", photo("2013:05:12 14:2", "", date("2011:10:08 16:45:00")),
                "f.jpg-> 2011-10-08_1645-001.jpg\n"),
        oneFile("DigitizedBeforeModified", photo("", date("2012:01:02 03:04:05"), date("2011:10:08 16:45:00")),
                "f.jpg-> 2012-01-02_0304-001.jpg\n"),
        oneFile("SixteenCharacters", photo("2011:10:08 16:45"), "f.jpg-> 2011-10-08_1645-001.jpg\n"),
        oneFile("LastCenturyBigEndian", photo(date("1999:12:31 23:59:59"), "", "", false),
                "f.jpg-> 1999-12-31_2359-001.jpg\n"),
        oneFile("LettersPass", photo(date("20ab:cd:ef gh:ij:kl")), "f.jpg-> 20ab-cd-ef_ghij-001.jpg\n")),
    exiftest::CaseName());

TEST(Messages, FileThatCannotBeOpenedOrRead) {
  Sandbox box;
  box.write("dir.jpg/inner", "");
  Outcome r = box.run({"missing.jpg", "dir.jpg"});
  EXPECT_EQ(r.out, "IGNORE: can not open file missing.jpg\nIGNORE: can't read file  dir.jpg\n");
  EXPECT_EQ(r.status, 0);
}

// Only the first 300000 bytes are read: Exif data that starts after them is
// not found, and nothing is said about the rest of the file.
TEST(Messages, ExifPastTheReadLimitIsNotFound) {
  Sandbox box;
  std::string exif = kPhoto.substr(2);
  std::string late = std::string("\xFF\xD8", 2) + exiftest::comment(65000) + exiftest::comment(65000) +
                     exiftest::comment(65000) + exiftest::comment(65000) + exiftest::comment(65000) + exif;
  ASSERT_GT(late.size(), 300000u);
  box.write("late.jpg", late);
  std::string early = kPhoto + std::string(400000, '\0');
  box.write("early.jpg", early);
  Outcome r = box.run({"-p", "late.jpg", "early.jpg"});
  EXPECT_EQ(r.out, "IGNORE: no exif information found, late.jpg\nearly.jpg : 2013-05-12_1422-001.jpg\n");
}

class Names : public ::testing::TestWithParam<FolderCase> {};

TEST_P(Names, SuffixAndPrefixRules) { photonymtest::expectFolderRun(GetParam()); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Names,
    ::testing::Values(
        FolderCase{"DigitsKeptCounterUntouched",
                   {{"IMG_0042.jpg", kPhoto}, {"DSC.jpg", kPhoto}},
                   {"IMG_0042.jpg", "DSC.jpg"},
                   "IMG_0042.jpg-> 2013-05-12_1422-042.jpg\nDSC.jpg-> 2013-05-12_1422-001.jpg\n",
                   {{"2013-05-12_1422-001.jpg", kPhoto}, {"2013-05-12_1422-042.jpg", kPhoto}}},
        FolderCase{"ThreeCharactersBeforeTheDotAreNotEnough",
                   {{"123.jpg", kPhoto}, {"0123.jpg", kPhoto}},
                   {"123.jpg", "0123.jpg"},
                   "123.jpg-> 2013-05-12_1422-001.jpg\n0123.jpg-> 2013-05-12_1422-123.jpg\n",
                   {{"2013-05-12_1422-001.jpg", kPhoto}, {"2013-05-12_1422-123.jpg", kPhoto}}},
        FolderCase{"LetterAmongTheDigits",
                   {{"IMG_1a2.jpg", kPhoto}},
                   {"IMG_1a2.jpg"},
                   "IMG_1a2.jpg-> 2013-05-12_1422-001.jpg\n",
                   {{"2013-05-12_1422-001.jpg", kPhoto}}},
        FolderCase{"Utf8BytesAreNotDigits",
                   {{"caf\xC3\xA9\xC3\xA9.jpg", kPhoto}},
                   {"caf\xC3\xA9\xC3\xA9.jpg"},
                   "caf\xC3\xA9\xC3\xA9.jpg-> 2013-05-12_1422-001.jpg\n",
                   {{"2013-05-12_1422-001.jpg", kPhoto}}},
        FolderCase{"DirectoryKeptEndingLowered",
                   {{"photos/DSC.JPG", kPhoto}},
                   {"photos/DSC.JPG"},
                   "photos/DSC.JPG-> photos/2013-05-12_1422-001.jpg\n",
                   {{"photos/", ""}, {"photos/2013-05-12_1422-001.jpg", kPhoto}}},
        FolderCase{"OneCounterAcrossDirectories",
                   {{"x/a.jpg", kPhoto}, {"y/b.jpg", kPhoto}, {"z/c.jpg", kPhoto}},
                   {"x/a.jpg", "y/b.jpg", "z/c.jpg"},
                   "x/a.jpg-> x/2013-05-12_1422-001.jpg\ny/b.jpg-> y/2013-05-12_1422-002.jpg\n"
                   "z/c.jpg-> z/2013-05-12_1422-003.jpg\n",
                   {{"x/", ""}, {"x/2013-05-12_1422-001.jpg", kPhoto},
                    {"y/", ""}, {"y/2013-05-12_1422-002.jpg", kPhoto},
                    {"z/", ""}, {"z/2013-05-12_1422-003.jpg", kPhoto}}},
        FolderCase{"SameTargetTwice",
                   {{"a/IMG_0001.jpg", kPhoto}, {"a/DSC_0001.jpg", kPhoto}},
                   {"a/IMG_0001.jpg", "a/DSC_0001.jpg"},
                   "a/IMG_0001.jpg-> a/2013-05-12_1422-001.jpg\na/DSC_0001.jpg-> a/2013-05-12_1422-001.jpg\n"
                   "ERROR: file a/2013-05-12_1422-001.jpg already exists\n",
                   {{"a/", ""}, {"a/2013-05-12_1422-001.jpg", kPhoto}, {"a/DSC_0001.jpg", kPhoto}}},
        FolderCase{"AlreadyNamed",
                   {{"2013-05-12_1422-001.jpg", kPhoto}},
                   {"2013-05-12_1422-001.jpg"},
                   "IGNORE: already named, 2013-05-12_1422-001.jpg\n",
                   {{"2013-05-12_1422-001.jpg", kPhoto}}},
        // Its own name, though its mode is not the one a rename gives: it is
        // left as it is, mode and all.
        FolderCase{"AlreadyNamedInItsDirectory",
                   {{"d/2013-05-12_1422-042.jpg", kPhoto}},
                   {"./d/2013-05-12_1422-042.jpg"},
                   "IGNORE: already named, ./d/2013-05-12_1422-042.jpg\n",
                   {{"d/", ""}, {"d/2013-05-12_1422-042.jpg", kPhoto}}},
        // The name of another photo's date is taken; only a photo's own name
        // is "already named".
        FolderCase{"DateNameOfAnotherDate",
                   {{"2014-07-19_1803-001.jpg", kPhoto}},
                   {"2014-07-19_1803-001.jpg"},
                   "2014-07-19_1803-001.jpg-> 2013-05-12_1422-001.jpg\n",
                   {{"2013-05-12_1422-001.jpg", kPhoto}}}),
    exiftest::CaseName());

// Without a '/', a backslash ends the directory prefix; on Windows it is a
// separator of the file system as well (windows_test.cpp).
#ifndef PHOTONYM_TOOL_ON_WINDOWS
INSTANTIATE_TEST_SUITE_P(
    Backslash, Names,
    ::testing::Values(
        FolderCase{"BackslashWithoutSlash",
                   {{"a\\b.jpg", kPhoto}},
                   {"a\\b.jpg"},
                   "a\\b.jpg-> a\\2013-05-12_1422-001.jpg\n",
                   {{"a\\2013-05-12_1422-001.jpg", kPhoto}}},
        FolderCase{"SlashDecidesOverBackslash",
                   {{"d/e\\f.jpg", kPhoto}},
                   {"d/e\\f.jpg"},
                   "d/e\\f.jpg-> d/2013-05-12_1422-001.jpg\n",
                   {{"d/", ""}, {"d/2013-05-12_1422-001.jpg", kPhoto}}}),
    exiftest::CaseName());
#endif
// clang-format on

TEST(Names, AbsolutePathKeepsItsDirectory) {
  Sandbox box;
  box.write("a.jpg", kPhoto);
  std::string path = (box.dir() / "a.jpg").string();
  Outcome r = box.run({"-p", path});
  EXPECT_EQ(r.out, path + " : " + (box.dir() / "2013-05-12_1422-001.jpg").string() + "\n");
}

TEST(Counter, AdvancesInPrintOnlyModeAndForRepeatedArguments) {
  Sandbox box;
  box.write("a.jpg", kPhoto);
  box.write("IMG_0007.jpg", kPhoto);
  Outcome r = box.run({"-p", "a.jpg", "a.jpg", "IMG_0007.jpg", "a.jpg"});
  EXPECT_EQ(r.out,
            "a.jpg : 2013-05-12_1422-001.jpg\na.jpg : 2013-05-12_1422-002.jpg\n"
            "IMG_0007.jpg : 2013-05-12_1422-007.jpg\na.jpg : 2013-05-12_1422-003.jpg\n");
  EXPECT_EQ(box.listing().size(), 2u) << "print-only mode changes nothing";
}

TEST(Counter, PrintOnlyShowsWhatARunWouldDo) {
  Sandbox box;
  box.write("a.jpg", kPhoto);
  box.write("b.jpg", photo(date("2014:01:01 00:00:00")));
  box.write("IMG_0099.jpg", kPhoto);
  Outcome dry = box.run({"-p", "a.jpg", "IMG_0099.jpg", "b.jpg"});
  Outcome wet = box.run({"a.jpg", "IMG_0099.jpg", "b.jpg"});
  auto arrows = [](std::string s) {
    for (std::size_t at; (at = s.find(" : ")) != std::string::npos;) s.replace(at, 3, "-> ");
    return s;
  };
  EXPECT_EQ(arrows(dry.out), wet.out);
  EXPECT_EQ(wet.out,
            "a.jpg-> 2013-05-12_1422-001.jpg\nIMG_0099.jpg-> 2013-05-12_1422-099.jpg\n"
            "b.jpg-> 2014-01-01_0000-002.jpg\n");
}

TEST(Counter, FilesGivenTwiceAreHandledTwice) {
  Sandbox box;
  box.write("a.jpg", kPhoto);
  Outcome r = box.run({"a.jpg", "a.jpg"});
  EXPECT_EQ(r.out, "a.jpg-> 2013-05-12_1422-001.jpg\nIGNORE: can not open file a.jpg\n");
  EXPECT_EQ(r.status, 0);
}

// With a 15-character stamp the directory prefix may have 374 characters,
// not 375; the file that is too long still uses up its number.
TEST(Length, PrefixAndStampOf389PassAnd390Fail) {
  Sandbox box;
  std::string d1(200, 'd'), d2(172, 'e'), d3(173, 'f');
  std::string fits = d1 + "/" + d2 + "/";  // 374 characters
  std::string tooLong = d1 + "/" + d3 + "/";
  ASSERT_EQ(fits.size(), 374u);
  box.write(fits + "a.jpg", kPhoto);
  box.write(tooLong + "a.jpg", kPhoto);
  box.write("b.jpg", kPhoto);
  Outcome r = box.run({tooLong + "a.jpg", fits + "a.jpg", "b.jpg"});
  EXPECT_EQ(r.out, "ERROR: path too long, " + tooLong + "a.jpg\n" + fits + "a.jpg-> " + fits +
                       "2013-05-12_1422-002.jpg\nb.jpg-> 2013-05-12_1422-003.jpg\n");
  auto names = box.listing();
  EXPECT_EQ(names.count(fits + "2013-05-12_1422-002.jpg"), 1u);
  EXPECT_EQ(names.count(tooLong + "a.jpg"), 1u);
}

#ifndef PHOTONYM_TOOL_ON_WINDOWS  // modes and symlinks are POSIX's: windows_test.cpp
TEST(Rename, GivesMode0644WhateverTheModeWas) {
  Sandbox box;
  box.write("IMG_0001.jpg", kPhoto, std::filesystem::perms(0400));
  box.write("IMG_0002.jpg", kPhoto, std::filesystem::perms(0755));
  Outcome r = box.run({"IMG_0001.jpg", "IMG_0002.jpg"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(box.mode("2013-05-12_1422-001.jpg"), 0644u);
  EXPECT_EQ(box.mode("2013-05-12_1422-002.jpg"), 0644u);
}

// The mode is set only where the argument names the photo itself. A photo
// named through a symbolic link keeps its mode, and the link gets the new
// name; a photo in a directory reached through a link, or named by a hard
// link, is named itself.
TEST(Rename, ModeOnlyWhereTheArgumentNamesThePhoto) {
  namespace fs = std::filesystem;
  Sandbox box;
  for (const char* name : {"real/IMG_0042.JPG", "real/IMG_0007.jpg", "real/IMG_0009.jpg"})
    box.write(name, kPhoto, fs::perms(0600));
  fs::create_directory(box.dir() / "links");
  fs::create_symlink("../real/IMG_0042.JPG", box.dir() / "links/pic.jpg");
  fs::create_directory_symlink("real", box.dir() / "via");
  fs::create_directory(box.dir() / "hard");
  fs::create_hard_link(box.dir() / "real/IMG_0009.jpg", box.dir() / "hard/IMG_0009.jpg");
  Outcome r = box.run({"links/pic.jpg", "via/IMG_0007.jpg", "hard/IMG_0009.jpg"});
  EXPECT_EQ(r.out,
            "links/pic.jpg-> links/2013-05-12_1422-001.jpg\n"
            "via/IMG_0007.jpg-> via/2013-05-12_1422-007.jpg\n"
            "hard/IMG_0009.jpg-> hard/2013-05-12_1422-009.jpg\n");
  EXPECT_EQ(r.err, "");
  auto names = box.listing();
  EXPECT_EQ(names["links/2013-05-12_1422-001.jpg"], "-> ../real/IMG_0042.JPG");
  EXPECT_EQ(box.mode("real/IMG_0042.JPG"), 0600u) << "the photo behind the link";
  EXPECT_EQ(box.mode("real/2013-05-12_1422-007.jpg"), 0644u);
  EXPECT_EQ(box.mode("real/IMG_0009.jpg"), 0644u) << "a hard link is the photo itself";
}

#endif

// Whatever stands at the new name counts as taken: the rename refuses,
// standard output says so, and what stands there is kept as it was, a
// dangling symbolic link as any other file.
struct TakenCase {
  const char* name;
  void (*take)(const Sandbox& box, const std::string& name);  // puts something there
  std::string kept;                                           // as listing() shows it
  unsigned mode;                                              // 0: not a file's
};

void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.name; }

class TakenTarget : public ::testing::TestWithParam<TakenCase> {};

TEST_P(TakenTarget, IsNeverReplaced) {
  const TakenCase& c = GetParam();
  Sandbox box;
  box.write("IMG_0001.jpg", kPhoto);
  c.take(box, "2013-05-12_1422-001.jpg");
  Outcome r = box.run({"IMG_0001.jpg"});
  EXPECT_EQ(r.out, "IMG_0001.jpg-> 2013-05-12_1422-001.jpg\nERROR: file 2013-05-12_1422-001.jpg already exists\n");
  EXPECT_EQ(r.err, "");
  auto names = box.listing();
  EXPECT_EQ(names["IMG_0001.jpg"], kPhoto);
  EXPECT_EQ(names["2013-05-12_1422-001.jpg"], c.kept);
  if (c.mode != 0) {
    EXPECT_EQ(box.mode("2013-05-12_1422-001.jpg"), c.mode);
  }
}

const TakenCase kTakenCases[] = {
    {"AFile",
     [](const Sandbox& box, const std::string& name) {
       box.write(name, "somebody else's photo", std::filesystem::perms(0600));
     },
     "somebody else's photo", 0600u},
#ifndef PHOTONYM_TOOL_ON_WINDOWS
    {"ADanglingSymlink",
     [](const Sandbox& box, const std::string& name) { std::filesystem::create_symlink("nowhere", box.dir() / name); },
     "-> nowhere", 0},
#endif
};

INSTANTIATE_TEST_SUITE_P(Rename, TakenTarget, ::testing::ValuesIn(kTakenCases), exiftest::CaseName());

TEST(Rename, SecondRunChangesNothing) {
  Sandbox box;
  box.write("IMG_0005.jpg", kPhoto);
  box.write("DSC.jpg", photo(date("2010:02:03 04:05:06")));
  Outcome first = box.run({"IMG_0005.jpg", "DSC.jpg"});
  auto afterFirst = box.listing();
  // A second run says of each photo that it has its name already, and -p
  // says what the run says; neither changes anything.
  const std::string named =
      "IGNORE: already named, 2013-05-12_1422-005.jpg\n"
      "IGNORE: already named, 2010-02-03_0405-001.jpg\n";
  for (bool printOnly : {true, false}) {
    std::vector<std::string> arguments = {"2013-05-12_1422-005.jpg", "2010-02-03_0405-001.jpg"};
    if (printOnly) arguments.insert(arguments.begin(), "-p");
    Outcome second = box.run(arguments);
    EXPECT_EQ(second.out, named) << (printOnly ? "-p" : "the run");
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(box.listing(), afterFirst);
  }
}

// New photos copied into a folder renamed before: those renamed before are
// told once each, the new ones renamed, and -p foretells the run line for
// line (undo_test.cpp gives the record back).
TEST(Rename, NewPhotosAmongRenamedOnes) {
  Sandbox box;
  box.write("2013-05-12_1422-005.jpg", kPhoto);
  box.write("IMG_0006.jpg", kOther);
  std::map<std::string, std::string> before = box.listing();
  const std::vector<std::string> names = {"2013-05-12_1422-005.jpg", "IMG_0006.jpg"};
  std::vector<std::string> printOnly = names;
  printOnly.insert(printOnly.begin(), "-p");
  EXPECT_EQ(box.run(printOnly).out,
            "IGNORE: already named, 2013-05-12_1422-005.jpg\nIMG_0006.jpg : 2014-07-19_1803-006.jpg\n");
  Outcome run = box.run(names);
  EXPECT_EQ(run.out, "IGNORE: already named, 2013-05-12_1422-005.jpg\nIMG_0006.jpg-> 2014-07-19_1803-006.jpg\n");
  before.erase("IMG_0006.jpg");
  before["2014-07-19_1803-006.jpg"] = kOther;
  EXPECT_EQ(box.listing(), before);
}

}  // namespace
