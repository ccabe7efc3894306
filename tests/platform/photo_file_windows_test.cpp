// The photo file on Windows, in a folder of its own: what an open that
// failed tells (as a record's open tells it too), the rights a photo is
// opened with, names that the system would take for a device's, a device
// itself, and a photo named through a symbolic link where the system makes
// them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/input_file.h"
#include "platform/photo_file.h"
#include "windows_text.h"

namespace {

namespace fs = std::filesystem;

// Removes `path` and everything in it, through the paths that the file
// functions take past a device's name (the C++ library's own would take
// com1.jpg for the device, and never see it gone).
void removeAll(const std::wstring& path) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring inside = path + L"\\" + name;
      bool directory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (directory && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        removeAll(inside);
      } else if (directory) {
        RemoveDirectoryW(inside.c_str());
      } else {
        DeleteFileW(inside.c_str());
      }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

// A new folder under the temporary one, gone with everything in it after.
class Folder {
 public:
  Folder() {
    for (unsigned k = GetCurrentProcessId();; ++k) {
      path_ = fs::temp_directory_path() / ("photonym-test-" + std::to_string(k));
      if (fs::create_directory(path_)) break;
    }
  }
  ~Folder() { removeAll(system_path(narrow(path_.wstring()))); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The name of `name` in the folder, as the programs hold names.
  std::string name(const std::string& name) const { return narrow(path_.wstring()) + "\\" + name; }
  // Makes the file `name` with `bytes`, through the paths that the file
  // functions take past a device's name.
  void write(const std::string& name, const std::string& bytes) const {
    HANDLE h = CreateFileW(system_path(this->name(name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
  }
  bool has(const std::string& name) const {
    return GetFileAttributesW(system_path(this->name(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

 private:
  fs::path path_;
};

std::string readAll(PhotoFile& file) {
  std::string bytes(4096, '\0');
  bytes.resize(file.read(bytes.data(), bytes.size()));
  return bytes;
}

struct MissingCase {
  const char* name;
  std::string path;  // in the folder
  bool nameMissing;
  bool directoryMissing;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class AfterAFailedOpen : public ::testing::TestWithParam<MissingCase> {};

TEST_P(AfterAFailedOpen, TellsWhatIsMissing) {
  const MissingCase& c = GetParam();
  Folder folder;
  folder.write("present.jpg", "photo");
  folder.write("afile.jpg", "photo");
  PhotoFile file(true);
  EXPECT_FALSE(file.open(folder.name(c.path).c_str()));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(file.name_missing(), c.nameMissing);
  EXPECT_EQ(file.directory_missing(), c.directoryMissing);
  // What a later open finds is its own.
  ASSERT_TRUE(file.open(folder.name("present.jpg").c_str()));
  EXPECT_FALSE(file.name_missing());
  EXPECT_FALSE(file.directory_missing());
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterAFailedOpen,
                         ::testing::Values(MissingCase{"NoSuchName", "missing.jpg", true, false},
                                           MissingCase{"NoSuchDirectory", "gone\\missing.jpg", true, true},
                                           MissingCase{"FileForADirectory", "afile.jpg\\missing.jpg", true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// A photo and a record that cannot be opened for one reason tell it by one
// errno: a name that is not there, and one with a byte that Windows refuses
// in a name.
TEST(FailedOpen, OfAPhotoAndOfARecordTellOneErrno) {
  Folder folder;
  struct Case {
    const char* path;  // in the folder
    int error;
  };
  for (const Case& c : {Case{"missing.jpg", ENOENT}, Case{"gone\\missing.jpg", ENOENT}, Case{"bad|name.jpg", EINVAL}}) {
    SCOPED_TRACE(c.path);
    PhotoFile photo;
    errno = 0;
    EXPECT_FALSE(photo.open(folder.name(c.path).c_str()));
    EXPECT_EQ(errno, c.error) << "as a photo";
    InputFile record;
    errno = 0;
    EXPECT_FALSE(record.open(folder.name(c.path).c_str()));
    EXPECT_EQ(errno, c.error) << "as a record";
  }
}

// A run that renames nothing (-p) opens the photos for reading alone: a
// program that will not share the right to delete or rename a file may
// still open it meanwhile, and a share that grants reading alone serves it.
TEST(PhotoFile, HoldsTheRightToRenameOnlyForARename) {
  for (bool forRename : {false, true}) {
    Folder folder;
    folder.write("a.jpg", "photo");
    PhotoFile file(forRename);
    ASSERT_TRUE(file.open(folder.name("a.jpg").c_str()));
    HANDLE other = CreateFileW(system_path(folder.name("a.jpg")).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other != INVALID_HANDLE_VALUE, !forRename) << (forRename ? "renames" : "reads alone");
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  }
}

// Only a regular file is opened ahead of its turn; what is not opened says
// why in errno, and a file of another kind says 0, so that no errno left
// from before (EMFILE: "out of descriptors") passes for the reason.
TEST(PhotoFile, OpenRegularTellsWhyNot) {
  Folder folder;
  folder.write("a.jpg", "photo");
  ASSERT_TRUE(CreateDirectoryW(system_path(folder.name("d.jpg")).c_str(), nullptr));
  struct Case {
    std::string name;
    bool opened;
    int error;
  };
  for (const Case& c : {Case{"a.jpg", true, 0}, Case{"d.jpg", false, 0}, Case{"none.jpg", false, ENOENT}}) {
    PhotoFile file(true);
    errno = EMFILE;
    bool opened = file.open_regular(folder.name(c.name).c_str());
    int error = errno;
    EXPECT_EQ(opened, c.opened) << c.name;
    if (!c.opened) {
      EXPECT_EQ(error, c.error) << c.name;
    }
  }
}

// aux, con, prn, nul, com1 to com9 and lpt1 to lpt9, with any extension,
// are devices to the system's own reading of a name; to the programs they
// are the names of files, as on every other system.
TEST(PhotoFile, NamesOfDevicesAreFileNames) {
  Folder folder;
  folder.write("aux.JPG", "photo");
  PhotoFile file(true);
  ASSERT_TRUE(file.open(folder.name("aux.JPG").c_str()));
  EXPECT_TRUE(file.regular());
  EXPECT_EQ(readAll(file), "photo");
  ASSERT_EQ(file.rename(folder.name("aux.JPG").c_str(), folder.name("com1.jpg").c_str()), 0);
  EXPECT_TRUE(folder.has("com1.jpg"));
  EXPECT_FALSE(folder.has("aux.JPG"));
  PhotoFile absent;
  EXPECT_FALSE(absent.open(folder.name("nul.jpg").c_str()));
  EXPECT_TRUE(absent.name_missing());
}

// A device named as one (\\.\COM1) gives nothing, at once: a read of a
// serial port would wait, with no limit, for what comes down its line.
TEST(PhotoFile, ADeviceGivesNothing) {
  PhotoFile file;
  if (!file.open("\\\\.\\COM1")) GTEST_SKIP() << "no serial port COM1 here";
  EXPECT_FALSE(file.regular());
  EXPECT_EQ(readAll(file), "");
}

// Where the system makes symbolic links, the link gets the new name in its
// own folder and the photo keeps its own, as on POSIX. (Wine follows links
// without showing them: the tests of the tool under wine, windows_test.cpp,
// show what comes of a link there.)
TEST(PhotoFile, ALinkIsRenamedItself) {
  Folder folder;
  folder.write("photo.jpg", "photo");
  ASSERT_TRUE(CreateDirectoryW(system_path(folder.name("links")).c_str(), nullptr));
  std::wstring link = system_path(folder.name("links\\pic.jpg"));
  bool made = CreateSymbolicLinkW(link.c_str(), L"..\\photo.jpg", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  DWORD attributes = GetFileAttributesW(link.c_str());
  if (!made || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    GTEST_SKIP() << "no symbolic links here (wine makes none, and Windows only with the right or in developer mode)";
  PhotoFile file(true);
  ASSERT_TRUE(file.open(folder.name("links\\pic.jpg").c_str()));
  EXPECT_EQ(readAll(file), "photo");
  ASSERT_EQ(file.rename(folder.name("links\\pic.jpg").c_str(), folder.name("links\\new.jpg").c_str()), 0);
  EXPECT_TRUE(folder.has("photo.jpg"));
  EXPECT_FALSE(folder.has("new.jpg"));
  EXPECT_NE(GetFileAttributesW(system_path(folder.name("links\\new.jpg")).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

}  // namespace
