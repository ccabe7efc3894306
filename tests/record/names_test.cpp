// How the record shows a name: a name with a control byte, or one that begins
// with a double quote, in double quotes with C escapes; every other name byte
// for byte. The end-to-end runs are in programs/quoting_test.cpp.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "record/names.h"

namespace {

struct PlainCase {
  const char* label;
  const char* name;
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.label; }

class ShownAsItIs : public ::testing::TestWithParam<PlainCase> {};

// The very bytes of the argument, not a copy: the common name costs no allocation.
TEST_P(ShownAsItIs, WithoutACopy) {
  const PlainCase& c = GetParam();
  Shown shown(c.name);
  EXPECT_EQ(shown.text().data(), c.name);
  EXPECT_EQ(shown.text(), c.name);
}

// A Shown gives its text only where it has a name of its own: a temporary's
// would end with it, so none is had.
template <typename T>
constexpr bool kTextOfATemporary = requires {
  T("x.jpg").text();
};
template <typename T>
constexpr bool kTextOfANamedOne = requires(const T& shown) {
  shown.text();
};
static_assert(!kTextOfATemporary<Shown>);
static_assert(kTextOfANamedOne<Shown>);

INSTANTIATE_TEST_SUITE_P(Cases, ShownAsItIs,
                         ::testing::Values(PlainCase{"Plain", "IMG_0042.JPG"}, PlainCase{"Empty", ""},
                                           PlainCase{"Spaces", "my photo 7.jpg"},
                                           PlainCase{"QuoteInside", "say \"cheese\".jpg"},
                                           PlainCase{"QuoteAtTheEnd", "cheese\".jpg\""},
                                           PlainCase{"Backslash", "a\\b\\n.jpg"},
                                           PlainCase{"Utf8", "caf\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F.jpg"},
                                           PlainCase{"FourByteUtf8", "\xF0\x9F\x98\x80_0044.jpg"},
                                           PlainCase{"NoBreakSpaceIsNoControl",
                                                     "a\xC2\xA0"
                                                     "b.jpg"},
                                           PlainCase{"ArrowWithoutASpace", "a.jpg->b.jpg"},
                                           PlainCase{"ColonsAndCommasWithoutSpaces", "a:b,c :d.jpg"},
                                           PlainCase{"AWordOfTheRecordInside", "my IGNORE: x.jpg"},
                                           PlainCase{"SpaceColonNotAtTheEnd", "x :y.jpg"}),
                         [](const auto& p) { return std::string(p.param.label); });

struct QuotedCase {
  const char* label;
  std::string name;
  std::string shown;
};

void PrintTo(const QuotedCase& c, std::ostream* os) { *os << c.label; }

// A row whose expected form is the spelling of the C string literal that makes
// the name: the compiler, reading that spelling, gives back the name's bytes,
// which is the promise the form makes to whoever reads it.
#define PHOTONYM_READ_BACK(label, literal) \
  QuotedCase { label, std::string(literal, sizeof(literal) - 1), #literal }

// 0x01 to 0x1F, then 0x7F.
std::string everyControlByte() {
  std::string name;
  for (char byte = 1; byte < 0x20; ++byte) name += byte;
  return name + '\x7F';
}

class ShownQuoted : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(ShownQuoted, AsACStringLiteral) {
  const QuotedCase& c = GetParam();
  Shown shown(c.name);
  EXPECT_EQ(shown.text(), c.shown);
}

TEST_P(ShownQuoted, ReadsBackToTheName) {
  const QuotedCase& c = GetParam();
  std::string name;
  std::size_t at = 0;
  ASSERT_TRUE(read_quoted(c.shown, at, name));
  EXPECT_EQ(at, c.shown.size());
  EXPECT_EQ(name, c.name);
}

TEST_P(ShownQuoted, IsTheOneQuotedFormOfTheName) {
  const QuotedCase& c = GetParam();
  EXPECT_TRUE(is_shown_quoted(c.name, c.shown));
}

// Every other spelling that reads back to a name is not the form the record
// writes it in: quotes it does not need, or a byte escaped that is written
// raw, or escaped in another way.
TEST(IsShownQuoted, RefusesEveryOtherSpellingOfAName) {
  struct Spelling {
    const char* why;
    std::string quoted, name;
  } spellings[] = {
      {"quotes a name that needs none", R"("IMG_0042.JPG")", "IMG_0042.JPG"},
      {"quotes a name with a quote inside, which needs none", R"("a\"b.jpg")", "a\"b.jpg"},
      {"a slash as an octal escape", R"("sub\057a\n.jpg")", "sub/a\n.jpg"},
      {"a printable byte as an octal escape", R"("a\n\137.jpg")", "a\n_.jpg"},
      {"a blank as an octal escape", R"("\040x.jpg")", " x.jpg"},
      {"a tab as an octal escape", R"("a\011b.jpg")", "a\tb.jpg"},
      {"a backslash as an octal escape", R"("a\n\134.jpg")", "a\n\\.jpg"},
      {"a quote as an octal escape", R"("\042q.jpg")", "\"q.jpg"},
      {"UTF-8 that shows, escaped", R"("caf\303\251\n.jpg")", "caf\xC3\xA9\n.jpg"},
  };
  for (const Spelling& s : spellings) {
    std::string name;
    std::size_t at = 0;
    ASSERT_TRUE(read_quoted(s.quoted, at, name)) << s.why;
    ASSERT_EQ(name, s.name) << s.why;
    EXPECT_FALSE(is_shown_quoted(name, s.quoted)) << s.why;
  }
}

// What no quoted name is: cut short, an unknown escape, an octal escape of
// fewer than three digits or past 0377, a NUL.
TEST(ReadQuoted, RefusesWhatNoNameIs) {
  for (const char* text :
       {"\"unterminated", "\"a\\", "\"\\q\"", "\"\\01\"", "\"\\01x\"", "\"\\400\"", "\"\\000\"", "no quote"}) {
    std::string name;
    std::size_t at = 0;
    EXPECT_FALSE(read_quoted(text, at, name)) << text;
  }
  std::string name;
  std::size_t at = 2;
  EXPECT_TRUE(read_quoted("x \"a\\\"b\" : c", at, name));
  EXPECT_EQ(name, "a\"b");
  EXPECT_EQ(at, 8u) << "just past the closing quote";
}

// One row a line: the literals stay whole, as the rows' spellings must.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownQuoted,
    ::testing::Values(
        PHOTONYM_READ_BACK("Newline", "a\nb.jpg"),
        PHOTONYM_READ_BACK("Tab", "a\tb.jpg"),
        PHOTONYM_READ_BACK("Escape", "\033[2J\033]0;owned\a.jpg"),
        PHOTONYM_READ_BACK("Del", "x\177.jpg"),
        PHOTONYM_READ_BACK("CarriageReturn", "IMG_0001.jpg\rIMG_0002.jpg"),
        PHOTONYM_READ_BACK("QuoteAtTheStart", "\"quoted\".jpg"),
        PHOTONYM_READ_BACK("QuoteAloneAtTheStart", "\""),
        PHOTONYM_READ_BACK("QuoteInsideWithAControlByte", "say \"cheese\"\n.jpg"),
        PHOTONYM_READ_BACK("BackslashWithAControlByte", "a\\n\\\n.jpg"),
        // Three digits always: the 1 after \001 and the 7 after \037 are the name's own.
        PHOTONYM_READ_BACK("DigitAfterAnOctalEscape", "\0011\0377.jpg"),
        QuotedCase{"EveryControlByte", everyControlByte(),
                   R"("\001\002\003\004\005\006\a\b\t\n\v\f\r\016\017\020\021\022\023\024\025\026\027)"
                   R"(\030\031\032\033\034\035\036\037\177")"},
        // Well-formed UTF-8 stands for itself, in a quoted name too.
        QuotedCase{"Utf8WithAControlByte", "caf\xC3\xA9\n.jpg", "\"caf\xC3\xA9\\n.jpg\""},
        // A byte that is not part of well-formed UTF-8, and each byte of a C1 control, is escaped.
        PHOTONYM_READ_BACK("NotUtf8", "\377\376\200.jpg"),
        PHOTONYM_READ_BACK("C1Control", "C\302\23331mRED.jpg"),
        PHOTONYM_READ_BACK("NextLine", "a\302\205b.jpg"),
        PHOTONYM_READ_BACK("Overlong", "\300\257etc.jpg"),
        PHOTONYM_READ_BACK("Surrogate", "\355\240\200.jpg"),
        PHOTONYM_READ_BACK("BeyondTheLastCodePoint", "\364\220\200\200.jpg"),
        PHOTONYM_READ_BACK("SequenceCutShort", "caf\303.jpg"),
        QuotedCase{"Utf8BesideABadByte", "\xC3\xA9\xFF\xC3\xA9", "\"\xC3\xA9\\377\xC3\xA9\""},
        // A separator of the record's lines stands for itself inside the quotes.
        PHOTONYM_READ_BACK("Arrow", "a.jpg-> 1999-01-01_0000-999.jpg"),
        PHOTONYM_READ_BACK("SpacedColon", "a : b.jpg"),
        PHOTONYM_READ_BACK("CommaAndSpace", "a, b.jpg"),
        PHOTONYM_READ_BACK("BeginsWithIgnore", "IGNORE: not .jpg, x.jpg"),
        PHOTONYM_READ_BACK("BeginsWithError", "ERROR: file x.jpg"),
        PHOTONYM_READ_BACK("BeginsWithWarning", "WARNING: x.jpg"),
        PHOTONYM_READ_BACK("BeginsWithRenameError", "rename error: x.jpg")),
    [](const auto& p) { return std::string(p.param.label); });
// clang-format on

#undef PHOTONYM_READ_BACK

}  // namespace
