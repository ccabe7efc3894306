// No file name can make a line of its own: a name that holds the text of a
// whole line, and a new line after it, gives the one honest line of its
// file, in every kind of line, as the new name keeps the directory part.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/folder_case.h"
#include "support/sandbox.h"

namespace {

using photonymtest::kPhoto;
using photonymtest::Sandbox;

const std::string kForged = "fake.jpg-> 1999-01-01_0000-999.jpg\nIMG_0009.jpg";
const std::string kForgedShown = R"("fake.jpg-> 1999-01-01_0000-999.jpg\nIMG_0009.jpg")";

using LineCase = photonymtest::FolderCase;

class OneHonestLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(OneHonestLine, PerFile) { photonymtest::expectFolderRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Cases, OneHonestLine,
    ::testing::Values(
        LineCase{"ForgedRename",
                 {{kForged, kPhoto}},
                 {kForged},
                 kForgedShown + "-> 2013-05-12_1422-009.jpg\n",
                 {{"2013-05-12_1422-009.jpg", kPhoto}}},
        LineCase{"ForgedRenamePrintOnly",
                 {{kForged, kPhoto}},
                 {"-p", kForged},
                 kForgedShown + " : 2013-05-12_1422-009.jpg\n",
                 {{kForged, kPhoto}}},
        LineCase{"ForgedIgnore",
                 {{kForged, "not a photo"}},
                 {kForged},
                 "IGNORE: data is not a jpg file, " + kForgedShown + "\n",
                 {{kForged, "not a photo"}}},
        LineCase{"ForgedNotJpg",
                 {{kForged + ".txt", kPhoto}},
                 {kForged + ".txt"},
                 R"(IGNORE: not .jpg, "fake.jpg-> 1999-01-01_0000-999.jpg\nIMG_0009.jpg.txt")"
                 "\n",
                 {{kForged + ".txt", kPhoto}}},
        // The new name keeps the directory part of the old one, and with it its control byte.
        LineCase{"ControlByteInTheDirectory",
                 {{"d\x1b[2J/a.jpg", kPhoto}},
                 {"d\x1b[2J/a.jpg"},
                 R"("d\033[2J/a.jpg"-> "d\033[2J/2013-05-12_1422-001.jpg")"
                 "\n",
                 {{"d\x1b[2J/", ""}, {"d\x1b[2J/2013-05-12_1422-001.jpg", kPhoto}}},
        LineCase{"TakenTargetInThatDirectory",
                 {{"d\n/IMG_0001.jpg", kPhoto}, {"d\n/2013-05-12_1422-001.jpg", "another photo"}},
                 {"d\n/IMG_0001.jpg"},
                 R"("d\n/IMG_0001.jpg"-> "d\n/2013-05-12_1422-001.jpg")"
                 "\n"
                 R"(ERROR: file "d\n/2013-05-12_1422-001.jpg" already exists)"
                 "\n",
                 {{"d\n/", ""}, {"d\n/2013-05-12_1422-001.jpg", "another photo"}, {"d\n/IMG_0001.jpg", kPhoto}}},
        // A Unicode-aware reader takes U+2028 for a line end: quoted.
        LineCase{"LineSeparator",
                 {{"a\xE2\x80\xA8IMG_0042.JPG", kPhoto}},
                 {"-p", "a\xE2\x80\xA8IMG_0042.JPG"},
                 R"("a\342\200\250IMG_0042.JPG" : 2013-05-12_1422-042.jpg)"
                 "\n",
                 {{"a\xE2\x80\xA8IMG_0042.JPG", kPhoto}}},
        // A right-to-left override shows the name reversed: quoted.
        LineCase{"RightToLeftOverride",
                 {{"\xE2\x80\xAEgpj.0042_GMI.jpg", kPhoto}},
                 {"\xE2\x80\xAEgpj.0042_GMI.jpg"},
                 R"("\342\200\256gpj.0042_GMI.jpg"-> 2013-05-12_1422-001.jpg)"
                 "\n",
                 {{"2013-05-12_1422-001.jpg", kPhoto}}},
        // Invisible code points make two names look the same: quoted.
        LineCase{"Invisible",
                 {{"IMG_\xE2\x80\x8B"
                   "0042.JPG",
                   kPhoto},
                  {"\xEF\xBB\xBFholiday.jpg", kPhoto}},
                 {"IMG_\xE2\x80\x8B"
                  "0042.JPG",
                  "\xEF\xBB\xBFholiday.jpg"},
                 R"("IMG_\342\200\2130042.JPG"-> 2013-05-12_1422-042.jpg)"
                 "\n"
                 R"("\357\273\277holiday.jpg"-> 2013-05-12_1422-001.jpg)"
                 "\n",
                 {{"2013-05-12_1422-042.jpg", kPhoto}, {"2013-05-12_1422-001.jpg", kPhoto}}},
        // A blank at either end would not show in the line.
        LineCase{"BlankAtTheEnds",
                 {{" IMG_0042.JPG", kPhoto}, {"notes.jpg ", "text"}},
                 {" IMG_0042.JPG", "notes.jpg "},
                 R"(" IMG_0042.JPG"-> 2013-05-12_1422-042.jpg)"
                 "\n"
                 R"(IGNORE: not .jpg, "notes.jpg ")"
                 "\n",
                 {{"2013-05-12_1422-042.jpg", kPhoto}, {"notes.jpg ", "text"}}}),
    [](const auto& p) { return std::string(p.param.name); });

// Every line read back by the rules that the documentation gives a script,
// written here from them alone: each file's names come back byte for byte,
// and no line holds what a Unicode-aware reader takes for a line end.
struct DocumentedLine {
  std::string kind;  // "IGNORE: ", ..., or the separator of a file's line
  std::string first, second;
};

// Rule 4: a quoted name reads back as a C string literal does.
bool readLiteral(const std::string& line, std::size_t& at, std::string& name) {
  if (at >= line.size() || line[at] != '"') return false;
  name.clear();
  for (++at; at < line.size(); ++at) {
    char c = line[at];
    if (c == '"') return ++at, true;
    if (c != '\\') {
      name += c;
      continue;
    }
    char e = line[++at];
    const std::string letters = "abtnvfr\"\\", bytes = "\a\b\t\n\v\f\r\"\\";
    if (letters.find(e) != std::string::npos) {
      name += bytes[letters.find(e)];
    } else {
      name += static_cast<char>(std::stoi(line.substr(at, 3), nullptr, 8));
      at += 2;
    }
  }
  return false;
}

std::string readName(const std::string& line, std::size_t& at) {
  std::string name;
  if (at < line.size() && line[at] == '"' && readLiteral(line, at, name)) return name;
  return "";
}

DocumentedLine readByTheDocumentedRules(const std::string& line) {
  for (const char* word : {"IGNORE: ", "ERROR: ", "WARNING: ", "rename error: "})  // rule 1
    if (line.rfind(word, 0) == 0) return {word, "", ""};
  DocumentedLine read;
  std::size_t at = 0;
  if (line[0] == '"') {  // rule 2, a quoted first name
    read.first = readName(line, at);
  } else {
    at = std::min(line.find("-> "), line.find(" : "));
    read.first = line.substr(0, at);
  }
  read.kind = line.substr(at, 3);
  at += 3;
  read.second = line[at] == '"' ? readName(line, at) : line.substr(at);  // rule 3
  return read;
}

TEST(QuotedNames, ReadBackByTheDocumentedRules) {
  const std::vector<std::string> names = {"plain_0001.jpg",
                                          "a\nb.jpg",
                                          "\"q\".jpg",
                                          "a : b.jpg",
                                          "a-> b.jpg",
                                          "IGNORE: x.jpg",
                                          " lead.jpg",
                                          "caf\xC3\xA9.jpg",
                                          "C\xC2\x9B"
                                          "31m.jpg",
                                          "\xFF\xFE.jpg",
                                          "\x1b[2J.jpg",
                                          "x\xE2\x80\xA8y.jpg",
                                          "x\xE2\x80\xA9y.jpg",
                                          "\xD8\x9Cx.jpg",
                                          "x\xE2\x80\x8E.jpg",
                                          "x\xE2\x80\x8F.jpg",
                                          "\xE2\x80\xAAx.jpg",
                                          "\xE2\x80\xABx.jpg",
                                          "\xE2\x80\xACx.jpg",
                                          "\xE2\x80\xADx.jpg",
                                          "\xE2\x80\xAEx.jpg",
                                          "\xE2\x81\xA6x.jpg",
                                          "\xE2\x81\xA7x.jpg",
                                          "\xE2\x81\xA8x.jpg",
                                          "\xE2\x81\xA9x.jpg",
                                          "\xE2\x80\x8Bx.jpg",
                                          "\xE2\x80\x8Cx.jpg",
                                          "\xE2\x80\x8Dx.jpg",
                                          "\xE2\x81\xA0x.jpg",
                                          "\xEF\xBB\xBFx.jpg",
                                          "\xC2\x85next.jpg",
                                          "\xE2\x80\x90"
                                          "dash.jpg"};
  Sandbox box;
  std::vector<std::string> args = {"-p"};
  for (const std::string& name : names) {
    box.write(name, kPhoto);
    args.push_back(name);
  }
  photonymtest::Outcome r = box.run(args);
  ASSERT_EQ(r.status, 0);
  // What Python's str.splitlines() takes for a line end, besides \n.
  for (const char* end : {"\r", "\v", "\f", "\x1c", "\x1d", "\x1e", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"})
    EXPECT_EQ(r.out.find(end), std::string::npos) << "a line end in the output";
  std::vector<std::string> read;
  for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    DocumentedLine line = readByTheDocumentedRules(r.out.substr(at, end - at));
    EXPECT_EQ(line.kind, " : ");
    read.push_back(line.first);
  }
  EXPECT_EQ(read, names);
}

}  // namespace
