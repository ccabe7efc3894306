#include "record/reader.h"

#include <algorithm>

#include "record/names.h"
#include "record/words.h"

namespace {

// A name that fills `text`: quoted, or raw as Shown would leave it.
bool read_whole_name(std::string_view text, std::string& name) {
  if (!text.empty() && text[0] == '"') {
    std::size_t at = 0;
    return read_quoted(text, at, name) && at == text.size();
  }
  if (text.empty() || needs_quotes(text)) return false;
  name.assign(text);
  return true;
}

bool begins_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

RecordLine read_line_with_a_word(std::string_view line) {
  RecordLine read;
  if (begins_with(line, kRenameErrorWord)) {
    read.kind = RecordLine::Kind::kRenameError;
  } else if (begins_with(line, kTakenBefore) && line.size() >= kTakenBefore.size() + kTakenAfter.size() &&
             line.substr(line.size() - kTakenAfter.size()) == kTakenAfter) {
    std::string_view name = line.substr(kTakenBefore.size(), line.size() - kTakenBefore.size() - kTakenAfter.size());
    read.kind = read_whole_name(name, read.new_name) ? RecordLine::Kind::kTaken : RecordLine::Kind::kUnreadable;
  } else {
    read.kind = RecordLine::Kind::kOther;
  }
  return read;
}

}  // namespace

RecordLine read_record_line(std::string_view line) {
  for (std::string_view word : kLineWords)
    if (begins_with(line, word)) return read_line_with_a_word(line);
  RecordLine read;
  std::size_t end_of_old = std::string_view::npos;
  if (!line.empty() && line[0] == '"') {
    std::size_t at = 0;
    if (!read_quoted(line, at, read.old_name)) return read;
    end_of_old = at;
  } else {
    end_of_old = std::min(line.find(kRenamedSeparator), line.find(kPrintOnlySeparator));
    if (end_of_old == std::string_view::npos || !read_whole_name(line.substr(0, end_of_old), read.old_name))
      return read;
  }
  std::string_view rest = line.substr(end_of_old);
  RecordLine::Kind kind = begins_with(rest, kRenamedSeparator)     ? RecordLine::Kind::kRenamed
                          : begins_with(rest, kPrintOnlySeparator) ? RecordLine::Kind::kPrintOnly
                                                                   : RecordLine::Kind::kUnreadable;
  if (kind == RecordLine::Kind::kUnreadable || !read_whole_name(rest.substr(3), read.new_name)) return read;
  read.kind = kind;
  return read;
}
