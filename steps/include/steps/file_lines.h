// The file lines of records, as both programs that read photonym's records
// take them: each rename with what came of it, each line of -p, and each
// line that no run writes where it stands.
#ifndef PHOTONYM_STEPS_FILE_LINES_H
#define PHOTONYM_STEPS_FILE_LINES_H

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A record as read: its name (as the programs' lines show it) and its text,
// in which reading decodes the names in place.
struct Record {
  std::string name;
  std::string text;
};

struct FileLine {
  enum class Kind {
    kRenamed,       // "old-> new" that no refusal follows: the rename took effect
    kRefused,       // "old-> new" or "old : new" that its refusal follows
    kPrintOnly,     // "old : new" that no refusal follows
    kDoesNotParse,  // a line that no run writes where it stands
  };
  Kind kind = Kind::kDoesNotParse;
  // The two names, in the record's text, each ending in a NUL.
  std::string_view old_name;
  std::string_view new_name;
  std::uint32_t record = 0;  // the record's place among the records
  std::uint32_t number = 0;  // the line's number in its record, as an editor counts them
};

// Reads the records named (standard input, "standard input" by name, when
// none is) into `records`, as the records of photonym's runs are read, and
// tells each one that cannot be read by its IGNORE line, its text left
// empty. Whether each was read.
std::vector<bool> read_records(std::span<char*> record_names, std::vector<Record>& records);

// Hands each file line of the records, read as one text in the order
// given, to `visit`, in that order. A refusal ("ERROR: file NEW already exists", or a "rename
// error" line in a log of both streams) refuses the file's line before it;
// a refusal that follows no file's line, and a file's line followed by a
// refusal that is not its own (of another name, or a rename error after
// -p's line), do not parse, each where it stands. Every other line (IGNORE:
// and ERROR: lines, warnings) is passed over.
void for_each_file_line(std::vector<Record>& records, const std::function<void(const FileLine&)>& visit);

#endif
