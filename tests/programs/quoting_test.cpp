// No file name can make a line of its own: a name that holds the text of a
// whole line, and a new line after it, gives the one honest line of its
// file, in every kind of line, as the new name keeps the directory part.
#include <gtest/gtest.h>

#include <string>

#include "support/folder_case.h"
#include "support/sandbox.h"

namespace {

using photonymtest::kPhoto;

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
                 {{"d\n/", ""}, {"d\n/2013-05-12_1422-001.jpg", "another photo"}, {"d\n/IMG_0001.jpg", kPhoto}}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
