// Each program carries the manifest by which Windows gives it names past
// 260 characters unchanged where the system allows it (longPathAware), read
// here out of the built programs as the system reads it.
//   manifest_tests PROGRAM.exe ...
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> programs;

// The manifest that the system reads as it starts `program`: resource 1 of
// type RT_MANIFEST. Empty where there is none.
std::string manifestOf(const std::wstring& program) {
  // By its full path: a bare name would be looked for beside this test first.
  std::vector<wchar_t> path(32768);
  if (GetFullPathNameW(program.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr) == 0) return {};
  HMODULE image = LoadLibraryExW(path.data(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (image == nullptr) return {};
  std::string text;
  if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    HGLOBAL loaded = LoadResource(image, found);
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (bytes) text.assign(bytes, SizeofResource(image, found));
  }
  FreeLibrary(image);
  return text;
}

TEST(Programs, CarryTheLongPathManifest) {
  ASSERT_FALSE(programs.empty()) << "the programs are named on the command line";
  for (const std::wstring& program : programs) {
    SCOPED_TRACE(std::string(program.begin(), program.end()));
    std::string manifest = manifestOf(program);
    ASSERT_FALSE(manifest.empty()) << "no manifest";
    EXPECT_NE(manifest.find("xmlns:ws2=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\""), std::string::npos);
    EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos);
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
  }
}

}  // namespace

// The programs' names are the build's own, in ASCII.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int k = 1; k < argc; ++k) programs.emplace_back(argv[k], argv[k] + std::strlen(argv[k]));
  return RUN_ALL_TESTS();
}
