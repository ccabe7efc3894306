#include "steps/file_lines.h"

#include <algorithm>

#include "readahead/read_policy.h"
#include "record/ignored.h"
#include "record/reader.h"

namespace {

// The longest argument a system hands a program: Linux takes up to 128 KiB
// an argument, macOS up to 1 MiB for all of them.
constexpr std::size_t kLongestArgument = 1024 * 1024;

// No line of a record is longer: a date text of the whole read limit and the
// longest argument, both quoted, each byte written as \ooo.
constexpr std::size_t kLongestLine = 4 * (kReadLimit + kLongestArgument) + 1024;

Ignored ignored_for(RecordText read) {
  switch (read) {
    case RecordText::kCannotOpen:
      return Ignored::kCannotOpenRecord;
    case RecordText::kNotARecord:
      return Ignored::kNotARecord;
    default:
      return Ignored::kCannotReadRecord;
  }
}

bool is_a_refusal(const RecordLine& line) {
  return line.kind == RecordLine::Kind::kTaken || line.kind == RecordLine::Kind::kRenameError;
}

// Whether the refusal `next` is that of the file's line `line`: the name it
// found taken is the line's new name, or it is the rename error of a rename
// (-p, which changes nothing, tells taken names alone).
bool refuses(const RecordLine& line, const RecordLine& next) {
  if (next.kind == RecordLine::Kind::kTaken) return next.new_name == line.new_name;
  return line.kind == RecordLine::Kind::kRenamed;
}

FileLine does_not_parse(std::uint32_t record, std::uint32_t number) {
  FileLine line;
  line.record = record;
  line.number = number;
  return line;
}

}  // namespace

std::vector<bool> read_records(std::span<char*> record_names, std::vector<Record>& records) {
  // No record named: standard input (null) is the one record.
  std::vector<const char*> names(std::max<std::size_t>(record_names.size(), 1), nullptr);
  std::copy(record_names.begin(), record_names.end(), names.begin());
  std::vector<bool> read(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    Record& record = records.emplace_back(Record{names[k] ? names[k] : "standard input", {}});
    RecordText outcome = read_record(names[k], kLongestLine, record.text);
    read[k] = outcome == RecordText::kRead;
    if (read[k]) continue;
    print_ignored(ignored_for(outcome), record.name.c_str());
    std::string().swap(record.text);
  }
  return read;
}

void for_each_file_line(std::vector<Record>& records, const std::function<void(const FileLine&)>& visit) {
  // The file's line read last, which the next line may refuse.
  bool open = false;
  RecordLine last;
  FileLine last_line;
  auto close_open = [&] {
    if (open) visit(last_line);
    open = false;
  };
  for (std::uint32_t r = 0; r < records.size(); ++r) {
    RecordReader reader(records[r].text);
    for (RecordLine line; reader.next(line);) {
      auto number = static_cast<std::uint32_t>(reader.line_number());
      if (open && is_a_refusal(line)) {
        // A refusal of another name than the line's: no run wrote the two,
        // and neither tells what happened.
        if (refuses(last, line)) {
          last_line.kind = FileLine::Kind::kRefused;
          visit(last_line);
        } else {
          visit(does_not_parse(last_line.record, last_line.number));
          visit(does_not_parse(r, number));
        }
        open = false;
        continue;
      }
      close_open();
      if (line.kind == RecordLine::Kind::kUnreadable || is_a_refusal(line)) {
        visit(does_not_parse(r, number));
      } else if (line.kind == RecordLine::Kind::kRenamed || line.kind == RecordLine::Kind::kPrintOnly) {
        open = true;
        last = line;
        bool renamed = line.kind == RecordLine::Kind::kRenamed;
        last_line = {renamed ? FileLine::Kind::kRenamed : FileLine::Kind::kPrintOnly, line.old_name, line.new_name, r,
                     number};
      }
    }
  }
  close_open();
}
