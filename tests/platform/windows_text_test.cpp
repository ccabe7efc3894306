// Names as the Windows platform holds them: UTF-16 from the system, WTF-8
// in the programs, and back, unit for unit; and the paths that the file
// functions are given, which no device name and no length of 260 characters
// stops.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "windows_text.h"

namespace {

struct TextCase {
  const char* name;
  std::wstring text;
  std::string bytes;  // what narrow() makes of it
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class BothWays : public ::testing::TestWithParam<TextCase> {};

TEST_P(BothWays, GiveTheTextBack) {
  const TextCase& c = GetParam();
  EXPECT_EQ(narrow(c.text), c.bytes);
  EXPECT_EQ(wide(c.bytes), c.text);
}

// An unpaired surrogate stands in the three bytes that UTF-8 would give its
// number; a pair is one code point of four bytes.
INSTANTIATE_TEST_SUITE_P(Cases, BothWays,
                         ::testing::Values(TextCase{"Ascii", L"IMG_0042.JPG", "IMG_0042.JPG"},
                                           TextCase{"TwoBytes", L"\u00e9t\u00e9.jpg", "\xC3\xA9t\xC3\xA9.jpg"},
                                           TextCase{"ThreeBytes", L"\u5199\u771f.jpg", "\xE5\x86\x99\xE7\x9C\x9F.jpg"},
                                           TextCase{"Pair", L"\xD83D\xDE00.jpg", "\xF0\x9F\x98\x80.jpg"},
                                           TextCase{"HighAlone", L"a\xD800.jpg", "a\xED\xA0\x80.jpg"},
                                           TextCase{"LowAlone", L"a\xDFFF.jpg", "a\xED\xBF\xBF.jpg"},
                                           TextCase{"HighAtTheEnd", L"a.jpg\xDBFF", "a.jpg\xED\xAF\xBF"},
                                           TextCase{"LowBeforeHigh", L"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},
                                           TextCase{"HighBeforeAPair", L"\xD800\xD83D\xDE00",
                                                    "\xED\xA0\x80\xF0\x9F\x98\x80"},
                                           TextCase{"LastOfTheBasicPlane", L"\uFFFF", "\xEF\xBF\xBF"},
                                           TextCase{"LastCodePoint", L"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct BytesCase {
  const char* name;
  std::string bytes;
  std::wstring text;
};

void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class IllFormed : public ::testing::TestWithParam<BytesCase> {};

// Bytes that narrow() never writes (a record made elsewhere may hold them)
// name no file that the run was given.
TEST_P(IllFormed, ReadAsReplacementCharacters) { EXPECT_EQ(wide(GetParam().bytes), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Cases, IllFormed,
    ::testing::Values(BytesCase{"NoLeadByte",
                                "a\xFF"
                                "b",
                                L"a\uFFFDb"},
                      BytesCase{"ContinuationAlone", "\x80", L"\uFFFD"},
                      BytesCase{"Overlong", "\xC0\xAF", L"\uFFFD\uFFFD"},
                      BytesCase{"CutShort", "\xE5\x86", L"\uFFFD\uFFFD"},
                      BytesCase{"PastTheLastCodePoint", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      BytesCase{"PairInTwoSequences", "\xED\xA0\xBD\xED\xB8\x80", L"\uFFFD\uFFFD"}),
    [](const auto& p) { return std::string(p.param.name); });

// The current directory as the system names it.
std::wstring currentDirectory() {
  wchar_t buffer[32768];
  DWORD n = GetCurrentDirectoryW(32768, buffer);
  std::wstring directory(buffer, n);
  if (directory.back() != L'\\') directory += L'\\';
  return directory;
}

struct PathCase {
  const char* name;
  std::string given;
  std::wstring path;  // behind \\?\ and the current directory; whole where it begins with '\'
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class SystemPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SystemPath, IsAbsoluteBehindTheLongPrefix) {
  const PathCase& c = GetParam();
  std::wstring here = currentDirectory();
  std::wstring expected = c.path.rfind(L"\\", 0) == 0 ? c.path : L"\\\\?\\" + here + c.path;
  // The current directory itself, as the system names it: with no separator at its end.
  if (c.path.empty()) expected.pop_back();
  EXPECT_EQ(system_path(c.given), expected);
}

const std::string kLong(300, 'd');
const std::wstring kLongWide(300, L'd');

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemPath,
    ::testing::Values(PathCase{"Name", "IMG_0042.JPG", L"IMG_0042.JPG"},
                      PathCase{"EitherSeparator", "photos/sub\\a.jpg", L"photos\\sub\\a.jpg"},
                      PathCase{"DotsTakenOut", "photos/./x/../a.jpg", L"photos\\a.jpg"},
                      // The system's own reading would give \\.\aux, the device.
                      PathCase{"DeviceName", "aux.JPG", L"aux.JPG"},
                      PathCase{"DeviceNameInADirectory", "photos\\com1.jpg", L"photos\\com1.jpg"},
                      PathCase{"DeviceNameWithoutExtension", "photos/NUL", L"photos\\NUL"},
                      PathCase{"PastTheLimit", kLong + "/" + kLong + "/a.jpg",
                               kLongWide + L"\\" + kLongWide + L"\\a.jpg"},
                      PathCase{"Share", "\\\\server\\share\\a.jpg", L"\\\\?\\UNC\\server\\share\\a.jpg"},
                      PathCase{"LongPrefixAlready", "\\\\?\\C:\\x\\..\\a.jpg", L"\\\\?\\C:\\x\\..\\a.jpg"},
                      PathCase{"DevicePath", "\\\\.\\pipe\\a.jpg", L"\\\\.\\pipe\\a.jpg"}, PathCase{"Nothing", "", L""},
                      PathCase{"Dot", ".", L""}, PathCase{"DirectoryAndDotDot", "photos\\..", L""},
                      PathCase{"DirectoryPart", "photos\\", L"photos\\"}),
    [](const auto& p) { return std::string(p.param.name); });

// A drive-relative name lies in the current directory of its drive.
TEST(SystemPath, DriveRelativeNameLiesInTheDrivesCurrentDirectory) {
  std::wstring here = currentDirectory();
  std::string drive = narrow(here.substr(0, 2));
  ASSERT_EQ(drive[1], ':');
  EXPECT_EQ(system_path(drive + "a.jpg"), L"\\\\?\\" + here + L"a.jpg");
}

}  // namespace
