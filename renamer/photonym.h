// The renamer's steps, shared by main and the tests.
#ifndef PHOTONYM_RENAMER_H
#define PHOTONYM_RENAMER_H

#include <cstddef>
#include <string>

#include "file_system.h"

// At most this many leading bytes of a file are read.
inline constexpr unsigned kReadLimit = 300000;

// The target name lives in a buffer of this many bytes, terminator included.
inline constexpr std::size_t kNameBuffer = 400;

// The fields that photonym reads lie within the first 4 KiB of most camera
// files and within the first 64 KiB of nearly all (an APP1 segment's length is
// a 16-bit number): a file is read in steps of these sizes, and the rest only
// when the parse asks for it.
inline constexpr unsigned kFirstBlock = 4 * 1024;
inline constexpr unsigned kSecondBlock = 64 * 1024;

// The process-wide read buffer of kReadLimit bytes.
extern char* buf;

// True when the name is at least four characters long and ends in ".jpg" in
// any ASCII letter case.
bool ends_in_jpg(const char* name);

// The position of the last `c` in `s`; 0 when there is none.
int findchar(const char* s, char c);

// Reads the file's leading bytes into `buf` and makes its date stamp
// YYYY-MM-DD_HHMM in `stamp`. Returns 1 on success; otherwise prints the one
// "IGNORE: " line that says why and returns 0. `photo`, when given, is the
// file that was read, for the rename step; when it is open already (read
// ahead), its first `loaded` bytes are in `buf`.
int get_photonym(char* path, std::string& stamp, PhotoFile* photo = nullptr, std::size_t loaded = 0);

class EXIFInfo;

// Reads the leading bytes of the open file into `buf` and parses them into
// `info`, with the same result as parsing min(size, kReadLimit) bytes at once.
// A regular file is read in steps (kFirstBlock, kSecondBlock, the rest), each
// only when the parse needs it; the first `loaded` bytes are in `buf`
// already. Returns false when fewer bytes could be read than the file should
// hold.
bool read_and_parse(PhotoFile& file, EXIFInfo& info, int& status, std::size_t loaded = 0);

// How many bytes of the open regular file the first step reads.
std::size_t first_block_size(PhotoFile& file);

// Builds the target name for `path` and, unless print_only, renames the file
// to it without ever replacing an existing file, then gives it mode 0644.
// `counter` numbers the files whose names end without three digits. True
// when the file was renamed, to `target`.
bool rename_to_target(const char* path, const std::string& stamp, int print_only, int& counter, PhotoFile& photo,
                      char (&target)[kNameBuffer]);

// Makes the target name: the directory prefix of `path`, the stamp, "-", the
// sequence suffix and ".jpg". Advances `counter` when the name ends without
// three digits, even when the name then turns out too long for the buffer and
// false is returned.
bool build_target_name(const char* path, const std::string& stamp, int& counter, char (&target)[kNameBuffer]);

#endif
