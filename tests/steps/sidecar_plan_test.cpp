// Which names beside a photo are its companions, and the names they get:
// the whole name before the stem, byte for byte, letter case counting.
#include <gtest/gtest.h>

#include <string>

#include "steps/sidecar_plan.h"
#include "support/test_names.h"

namespace {

struct NameCase {
  const char* name;
  std::string beside;  // a name beside the photo
  std::string becomes;  // empty: no companion
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

const std::string kOld = "IMG_0042.JPG", kNew = "2013-05-12_1422-042.jpg";

class Companion : public ::testing::TestWithParam<NameCase> {};

TEST_P(Companion, GetsTheNewStemOrTheWholeNewName) {
  const NameCase& c = GetParam();
  EXPECT_EQ(companion_name(c.beside, kOld, kNew), c.becomes);
  // In a directory, the same, with the directory part as it is.
  std::string becomes = c.becomes.empty() ? "" : "sub/" + c.becomes;
  EXPECT_EQ(companion_name("sub/" + c.beside, "sub/" + kOld, "sub/" + kNew), becomes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Names, Companion,
    ::testing::Values(
        NameCase{"Raw", "IMG_0042.CR2", "2013-05-12_1422-042.CR2"},
        NameCase{"Nef", "IMG_0042.NEF", "2013-05-12_1422-042.NEF"},
        NameCase{"Movie", "IMG_0042.MOV", "2013-05-12_1422-042.MOV"},
        NameCase{"Aae", "IMG_0042.AAE", "2013-05-12_1422-042.AAE"},
        NameCase{"Xmp", "IMG_0042.xmp", "2013-05-12_1422-042.xmp"},
        NameCase{"Jpeg", "IMG_0042.jpeg", "2013-05-12_1422-042.jpeg"},
        NameCase{"SidecarOfTheRaw", "IMG_0042.CR2.xmp", "2013-05-12_1422-042.CR2.xmp"},
        NameCase{"Pp3OfTheRaw", "IMG_0042.CR2.pp3", "2013-05-12_1422-042.CR2.pp3"},
        NameCase{"TheWholeName", "IMG_0042.JPG.xmp", "2013-05-12_1422-042.jpg.xmp"},
        NameCase{"TheWholeNameInOtherCaseByTheStem", "IMG_0042.jpg.xmp", "2013-05-12_1422-042.jpg.xmp"},
        NameCase{"ANameWithADotAtItsEnd", "IMG_0042.", "2013-05-12_1422-042."},
        NameCase{"ThePhotoItself", "IMG_0042.JPG", ""},
        NameCase{"ALongerStem", "IMG_00421.CR2", ""},
        NameCase{"AnEdit", "IMG_0042-edit.tif", ""},
        NameCase{"OtherLetterCase", "img_0042.cr2", ""},
        NameCase{"OtherLetterCaseOfTheStem", "Img_0042.xmp", ""},
        NameCase{"TheStemAlone", "IMG_0042", ""},
        NameCase{"AShorterStem", "IMG_004.CR2", ""}),
    exiftest::CaseName());
// clang-format on

// Stems with what a hostile name holds: the rule is the bytes', and the
// rest of the companion comes along unchanged.
struct StemCase {
  const char* name;
  std::string photo, beside, becomes;
};

void PrintTo(const StemCase& c, std::ostream* os) { *os << c.name; }

class HostileStem : public ::testing::TestWithParam<StemCase> {};

TEST_P(HostileStem, IsMatchedByteForByte) {
  const StemCase& c = GetParam();
  EXPECT_EQ(companion_name(c.beside, c.photo, kNew), c.becomes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Stems, HostileStem,
    ::testing::Values(
        StemCase{"ANewline", "a\nb.jpg", "a\nb.CR2", "2013-05-12_1422-042.CR2"},
        StemCase{"ANewlineInTheRest", "ab.jpg", "ab.x\nfake.jpg-> y", "2013-05-12_1422-042.x\nfake.jpg-> y"},
        StemCase{"Quotes", "\"say\".jpg", "\"say\".xmp", "2013-05-12_1422-042.xmp"},
        StemCase{"ASeparator", "a-> b.jpg", "a-> b.xmp", "2013-05-12_1422-042.xmp"},
        StemCase{"ASeparatorSplitsNothing", "a-> b.jpg", "a.xmp", ""},
        StemCase{"InvalidUtf8", "caf\xE9.jpg", "caf\xE9.xmp", "2013-05-12_1422-042.xmp"},
        StemCase{"InvalidUtf8OtherByte", "caf\xE9.jpg", "caf\xC9.xmp", ""},
        StemCase{"ALeadingDash", "-rf.jpg", "-rf.CR2", "2013-05-12_1422-042.CR2"},
        StemCase{"DotsInTheStem", "a.b.jpg", "a.b.CR2", "2013-05-12_1422-042.CR2"},
        StemCase{"DotsInTheStemNotItsStart", "a.b.jpg", "a.CR2", ""}),
    exiftest::CaseName());
// clang-format on

// A line that names a companion without its photo's line: one of its names
// begins with a date name's stem and a dot, and is no date name.
struct FormCase {
  const char* name;
  std::string old_name, new_name;
  bool companion;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class Form : public ::testing::TestWithParam<FormCase> {};

TEST_P(Form, IsTold) {
  const FormCase& c = GetParam();
  EXPECT_EQ(has_a_companions_form(c.old_name, c.new_name), c.companion);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, Form,
    ::testing::Values(
        FormCase{"ARaw", "IMG_0042.CR2", "2013-05-12_1422-042.CR2", true},
        FormCase{"TheWholeName", "IMG_0042.JPG.xmp", "2013-05-12_1422-042.jpg.xmp", true},
        FormCase{"InADirectory", "d/IMG_0042.CR2", "d/2013-05-12_1422-042.CR2", true},
        FormCase{"TakenBack", "2013-05-12_1422-042.CR2", "IMG_0042.CR2", true},
        FormCase{"ADateNameFromAnotherName", "x.txt", "2013-05-12_1422-042.jpg", false},
        FormCase{"NoDateStem", "a.txt", "b.txt", false},
        FormCase{"TwoDigits", "IMG_0042.CR2", "2013-05-12_1422-04.CR2", false},
        FormCase{"NoDot", "IMG_0042.CR2", "2013-05-12_1422-042", false}),
    exiftest::CaseName());
// clang-format on

}  // namespace
