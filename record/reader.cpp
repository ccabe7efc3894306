#include "record/reader.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/input_file.h"
#include "quoting.h"
#include "record/names.h"
#include "record/words.h"

namespace {

bool begins_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Reads the quoted name at text[at] in place, as decode_quoted does, where
// it stands as the writer writes that name: quoted only where it must be,
// each byte in the one form the writer gives it. A line written otherwise
// is none of photonym's.
bool decode_as_written(char* text, std::size_t size, std::size_t& at, std::size_t& length) {
  std::size_t begin = at;
  // The quoted form, which decoding writes over; quoted names are few.
  std::string written(text + begin, size - begin);
  if (!decode_quoted(text, size, at, length)) return false;
  written.resize(at - begin);
  return is_shown_quoted(std::string_view(text + begin, length), written);
}

// Reads the name that fills text[begin, end) in place: quoted, or raw as it
// may stand. text[end] may be overwritten: the name is followed by a NUL.
bool read_whole_name(char* text, std::size_t begin, std::size_t end, std::string_view& name) {
  if (begin < end && text[begin] == kQuote) {
    std::size_t at = begin, length = 0;
    if (!decode_as_written(text, end, at, length) || at != end) return false;
    name = std::string_view(text + begin, length);
  } else {
    name = std::string_view(text + begin, end - begin);
    if (name.empty() || !may_stand_raw(name)) return false;
  }
  text[begin + name.size()] = '\0';
  return true;
}

RecordLine read_line_with_a_word(char* text, std::size_t size) {
  std::string_view line(text, size);
  RecordLine read;
  if (begins_with(line, kRenameErrorWord)) {
    read.kind = RecordLine::Kind::kRenameError;
  } else if (begins_with(line, kTakenBefore) && size >= kTakenBefore.size() + kTakenAfter.size() &&
             line.substr(size - kTakenAfter.size()) == kTakenAfter) {
    bool name = read_whole_name(text, kTakenBefore.size(), size - kTakenAfter.size(), read.new_name);
    read.kind = name ? RecordLine::Kind::kTaken : RecordLine::Kind::kUnreadable;
  } else {
    read.kind = RecordLine::Kind::kOther;
  }
  return read;
}

// Reads the line text[0, size); text[size] may be overwritten.
RecordLine read_line(char* text, std::size_t size) {
  std::string_view line(text, size);
  for (std::string_view word : kLineWords)
    if (begins_with(line, word)) return read_line_with_a_word(text, size);
  RecordLine read;
  std::size_t end_of_old = std::string_view::npos;
  if (size > 0 && text[0] == kQuote) {
    end_of_old = 0;
    std::size_t length = 0;
    if (!decode_as_written(text, size, end_of_old, length)) return read;
    read.old_name = std::string_view(text, length);
  } else {
    end_of_old = std::min(line.find(kRenamedSeparator), line.find(kPrintOnlySeparator));
    if (end_of_old == std::string_view::npos) return read;
    read.old_name = line.substr(0, end_of_old);
    if (read.old_name.empty() || !may_stand_raw(read.old_name)) return read;
  }
  std::string_view rest = line.substr(end_of_old);
  RecordLine::Kind kind = RecordLine::Kind::kUnreadable;
  std::string_view separator;
  if (begins_with(rest, kRenamedSeparator)) {
    kind = RecordLine::Kind::kRenamed;
    separator = kRenamedSeparator;
  } else if (begins_with(rest, kPrintOnlySeparator)) {
    kind = RecordLine::Kind::kPrintOnly;
    separator = kPrintOnlySeparator;
  }
  if (kind == RecordLine::Kind::kUnreadable ||
      !read_whole_name(text, end_of_old + separator.size(), size, read.new_name)) {
    return read;
  }
  // The old name ends where its separator (or its closing quote) was read.
  text[read.old_name.size()] = '\0';
  read.kind = kind;
  return read;
}

// Reading a record: the state of a line as the bytes come, to tell a file
// that cannot be a record without holding more of it than that.
class RecordScan {
 public:
  explicit RecordScan(std::size_t longest_line) : longest_line_(longest_line) {}

  // False once the bytes so far cannot be a record's.
  bool take(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\n') {
        line_ = 0;
        quotes_ = QuoteScan();
        continue;
      }
      if (++line_ > longest_line_) return false;
      // Outside a quoted name a NUL is no byte of a record's; inside one,
      // reading the name refuses it.
      if (quotes_.take(c) && c == '\0') return false;
    }
    return true;
  }

 private:
  std::size_t longest_line_;
  std::size_t line_ = 0;
  QuoteScan quotes_;
};

constexpr std::size_t kPiece = 1024 * 1024;

// Bytes of the input as they came, `length` of them.
struct Piece {
  std::unique_ptr<char[]> bytes;
  std::size_t length;
};

// The room for the next piece, once `read` bytes have come: what a regular
// file of `size` bytes still holds and one byte more, so that its end is
// seen without another piece; kPiece at most, and for all other input.
std::size_t room_of_next_piece(long long size, std::size_t read) {
  if (size < 0 || static_cast<unsigned long long>(size) <= read) return kPiece;
  return static_cast<std::size_t>(
      std::min<unsigned long long>(kPiece, static_cast<unsigned long long>(size) - read + 1));
}

// Reads into room[0, size) until it is full or the input has ended, each byte
// scanned as it comes; `filled` tells how far it got. kRead, or why the
// reading stopped (kCannotRead, kNotARecord).
RecordText fill(InputFile& input, RecordScan& scan, char* room, std::size_t size, std::size_t& filled) {
  filled = 0;
  while (filled < size) {
    long long got = input.read(room + filled, size - filled);
    if (got < 0) return RecordText::kCannotRead;
    if (got == 0) break;
    if (!scan.take(std::string_view(room + filled, static_cast<std::size_t>(got)))) return RecordText::kNotARecord;
    filled += static_cast<std::size_t>(got);
  }
  return RecordText::kRead;
}

}  // namespace

RecordLine read_record_line(std::string& line) { return read_line(line.data(), line.size()); }

RecordReader::RecordReader(std::string& text) : text_(text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (begins_with(text_, kByteOrderMark)) at_ = kByteOrderMark.size();
}

bool RecordReader::next(RecordLine& line) {
  while (at_ < text_.size()) {
    std::size_t end = text_.find('\n', at_);
    if (end == std::string::npos) end = text_.size();
    std::size_t begin = at_, size = end - begin;
    at_ = end + 1;
    ++number_;
    if (size > 0 && text_[begin + size - 1] == '\r') --size;
    if (size == 0) continue;
    // The byte after the line is its line end, or the string's own NUL.
    line = read_line(text_.data() + begin, size);
    return true;
  }
  return false;
}

RecordText read_record(const char* name, std::size_t longest_line, std::string& text) {
  InputFile input;
  if (!input.open(name)) {
    return errno == ENOENT || errno == EACCES || errno == EISDIR ? RecordText::kCannotOpen : RecordText::kCannotRead;
  }
  RecordScan scan(longest_line);
  text.clear();
  // Room is made for what has come and passed the scan, not for what the
  // file's size announces: a sparse file of any size is told by its first
  // piece. The pieces are joined once the input has ended.
  std::vector<Piece> pieces;
  std::size_t total = 0;
  for (;;) {
    std::size_t room = room_of_next_piece(input.size(), total);
    Piece piece{std::make_unique_for_overwrite<char[]>(room), 0};
    if (RecordText stopped = fill(input, scan, piece.bytes.get(), room, piece.length); stopped != RecordText::kRead) {
      return stopped;
    }
    total += piece.length;
    bool ended = piece.length < room;
    if (piece.length > 0) pieces.push_back(std::move(piece));
    if (ended) break;
  }
  // Room that nothing has touched yet, filled piece by piece as each piece
  // is let go: the text is held about once while it is joined too.
  text.reserve(total);
  for (Piece& piece : pieces) {
    text.append(piece.bytes.get(), piece.length);
    piece.bytes.reset();
  }
  return RecordText::kRead;
}
