// The bodies of the fuzz targets of the record (shared with the replay of
// their findings in the tests): the properties they check: a name written
// as the record writes it is one line of bytes that need no quoting and reads
// back to itself; from a file's bytes and a name, photonym's line and new
// name are what photonym-undo reads back and takes back; and from any
// record, the companions that photonym-sidecars names beside each photo's
// line are the lines that photonym-undo pairs with it.
#ifndef PHOTONYM_KIT_RECORD_HARNESS_H
#define PHOTONYM_KIT_RECORD_HARNESS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exif.h"
#include "kit/harness.h"
#include "platform/names.h"
#include "record/names.h"
#include "record/reader.h"
#include "readahead/read_policy.h"
#include "record/words.h"
#include "steps/date_stamp.h"
#include "steps/file_lines.h"
#include "steps/photonym.h"
#include "steps/sidecar_plan.h"
#include "steps/target_name.h"
#include "steps/undo_plan.h"

namespace recordfuzz {

using exiffuzz::require;

// What a file name can be: any bytes up to the first NUL.
inline std::string nameOf(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* end = std::find(data, data + size, std::uint8_t{0});
  return std::string(data, end);
}

// `name` as the record writes it.
inline std::string shownForm(std::string_view name) {
  Shown shown(name);
  return std::string(shown.text());
}

// The written form holds nothing that needs quoting: no control byte, no
// byte outside well-formed UTF-8, no C1 control; separators only inside
// quotes.
inline void checkWritten(const std::string& name, const std::string& written) {
  if (written.empty() || written[0] != '"') {
    require(written == name, "a raw name is written as it is");
    require(!needs_quotes(name), "a raw name needs no quotes");
    return;
  }
  std::string inside = written.substr(1, written.size() - 2);
  for (std::string_view separator : kSeparators) {
    for (std::size_t at; (at = inside.find(separator)) != std::string::npos;) inside.replace(at, separator.size(), "_");
  }
  require(!holds_what_is_quoted(inside), "the quoted form holds nothing that needs quoting");
  std::string read;
  std::size_t at = 0;
  require(read_quoted(written, at, read), "the quoted form reads back");
  require(at == written.size(), "the quoted form ends at its closing quote");
  require(read == name, "the quoted form reads back to the name");
}

// The forms a writer gives `name`: Shown's, and the raw form of a name
// that may stand raw though it begins or ends with a blank, as versions
// before 1.2 wrote it.
inline bool isWrittenForm(std::string_view name, std::string_view written) {
  std::string whole(name);
  return written == shownForm(whole.c_str()) || (written == name && may_stand_raw(name));
}

// A line that the reader reads as a file's, or as a refusal, is the line a
// writer writes for the names it reads: no other spelling of them is read.
inline void checkReadAsWritten(const std::string& line) {
  std::string text = line;
  RecordLine read = read_record_line(text);
  std::string_view written = line;
  if (read.kind == RecordLine::Kind::kTaken) {
    std::string_view name =
        written.substr(kTakenBefore.size(), written.size() - kTakenBefore.size() - kTakenAfter.size());
    require(isWrittenForm(read.new_name, name), "a refusal read is a refusal written");
    return;
  }
  if (read.kind != RecordLine::Kind::kRenamed && read.kind != RecordLine::Kind::kPrintOnly) return;
  std::string_view separator = read.kind == RecordLine::Kind::kRenamed ? kRenamedSeparator : kPrintOnlySeparator;
  bool found = false;
  for (std::size_t at = written.find(separator); at != std::string_view::npos && !found;
       at = written.find(separator, at + 1)) {
    found = isWrittenForm(read.old_name, written.substr(0, at)) &&
            isWrittenForm(read.new_name, written.substr(at + separator.size()));
  }
  require(found, "a line read is the line written for its names");
}

inline void fuzzName(const std::uint8_t* data, std::size_t size) {
  checkReadAsWritten(std::string(data, data + size));
  std::string name = nameOf(data, size);
  std::string written = shownForm(name);
  require(written.find('\n') == std::string::npos, "one line");
  checkWritten(name, written);
  if (name.empty()) return;
  // As the old name of a line and as the new one.
  std::string as_old = written + "-> 2013-05-12_1422-001.jpg", as_new = "IMG_0001.jpg : " + written;
  RecordLine old_name = read_record_line(as_old);
  require(old_name.kind == RecordLine::Kind::kRenamed && old_name.old_name == name, "read back as the old name");
  RecordLine new_name = read_record_line(as_new);
  require(new_name.kind == RecordLine::Kind::kPrintOnly && new_name.new_name == name, "read back as the new name");
}

// The input: a byte that says how long the name is, the name, then the file.
inline void fuzzLine(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  std::size_t length = std::min<std::size_t>(data[0], size - 1);
  std::string name = nameOf(data + 1, length);
  if (!ends_in_jpg(name.c_str())) name += ".jpg";
  const std::uint8_t* file = data + 1 + length;
  auto bytes = static_cast<unsigned>(std::min<std::size_t>(size - 1 - length, kReadLimit));
  EXIFInfo info;
  std::string stamp;
  if (info.parseFrom(file, bytes) != EXIF_OK || make_date_stamp(info, stamp) != Ignored::kNone) return;
  int counter = static_cast<int>(data[0] % 7);
  char target[kNameBuffer];
  if (!build_target_name(name.c_str(), stamp, counter, target)) return;
  std::string made = target;
  require(made.size() < kNameBuffer, "the new name fits the name buffer");
  require(in_one_directory(name, made), "the new name lies in the name's directory");
  require(date_name_stamp(made) == stamp, "the new name has the date name's form, with the stamp");
  std::string last = made.substr(directory_part_length(made));
  require(!needs_quotes(last), "the new name adds nothing that needs quoting");
  std::string line = shownForm(name) + "-> " + shownForm(target);
  std::string read_back = line;
  RecordLine read = read_record_line(read_back);
  require(read.kind == RecordLine::Kind::kRenamed, "photonym's line reads as a rename");
  require(read.old_name == name && read.new_name == made, "the line reads back to its two names");
  std::vector<Record> records = {{"record", line + "\n"}};
  std::vector<UndoStep> steps = plan_undo(records).steps;
  require(steps.size() == 1 && steps[0].why == Ignored::kNone, "photonym-undo takes the line back");
  require(steps[0].from == made && steps[0].to == name, "from the new name to the old");
  require(date_name_stamp(steps[0].from) == stamp, "the line's date name gives the photo's stamp");
}

// The companions of a photo's line that the tests make: a RAW file by the
// stem, and a sidecar by the whole name.
inline std::vector<std::string> companionsOf(std::string_view old_name) {
  return {std::string(old_name.substr(0, stem_length(old_name))) + ".CR2", std::string(old_name) + ".xmp"};
}

// The input: a record's text, as photonym-sidecars and photonym-undo read it
// (its file lines, then the undo's plan). Each photo's line of it (at most a
// few) with each companion made beside it: the companion's new name lies in
// its directory, and its line, written as the record writes it after the
// photo's, is the one that photonym-undo pairs with that photo's.
inline void fuzzSidecarRecord(const std::uint8_t* data, std::size_t size) {
  std::vector<Record> records = {{"record", std::string(reinterpret_cast<const char*>(data), size)}};
  std::vector<std::pair<std::string, std::string>> photos;
  for_each_file_line(records, [&photos](const FileLine& line) {
    if (line.kind == FileLine::Kind::kDoesNotParse || photos.size() == 4) return;
    if (ends_in_jpg(line.old_name.data()) && !date_name_stamp(line.new_name).empty() &&
        in_one_directory(line.new_name, line.old_name))
      photos.emplace_back(line.old_name, line.new_name);
  });
  (void)plan_undo(records);
  for (const auto& [old_name, new_name] : photos) {
    for (const std::string& companion : companionsOf(old_name)) {
      std::string renamed = companion_name(companion, old_name, new_name);
      require(!renamed.empty() && renamed != companion, "a companion gets a new name");
      require(in_one_directory(renamed, companion), "in its own directory");
      std::string photo_line = shownForm(old_name) + "-> " + shownForm(new_name) + "\n";
      std::vector<Record> both = {{"renamed", photo_line}, {"sidecars", shownForm(companion) + "-> " + shownForm(renamed) + "\n"}};
      std::vector<UndoStep> steps = plan_undo(both).steps;
      require(steps.size() == 2 && steps[0].why == Ignored::kNone && steps[1].why == Ignored::kNone,
              "photonym-undo takes both lines back");
      require(steps[0].is_a_companion() && steps[0].photo == 1 && steps[0].photo_first,
              "the companion's line pairs with its photo's, before it");
      require(steps[0].from == renamed && steps[0].to == companion, "from the companion's new name to its old");
    }
  }
}

}  // namespace recordfuzz

#endif
