// A file read from its start to its end, or standard input: a record that
// photonym-undo reads (input_file_posix.cpp, input_file_windows.cpp).
#ifndef PHOTONYM_PLATFORM_INPUT_FILE_H
#define PHOTONYM_PLATFORM_INPUT_FILE_H

#include <cstddef>
#include <cstdint>

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file `name`, or takes standard input when it is null. False,
  // with errno set, when it cannot be opened.
  bool open(const char* name);
  // Its size when it is a regular file, which tells it; -1 otherwise.
  long long size() const { return size_; }
  // Reads up to n bytes, waiting for them as long as it takes (a record piped
  // from a run still going): how many (0 at its end), or -1 with errno set.
  long long read(char* into, std::size_t n);

 private:
  std::intptr_t native_ = -1;  // the system's own reference to the open file
  bool owned_ = false;         // opened here, and closed here
  long long size_ = -1;
};

// Whether standard input is a terminal, where nobody may be about to type a
// record.
bool standard_input_is_a_terminal();

#endif
