// What the photo file does alike on every platform.
#include <cerrno>
#include <string>
#include <string_view>

#include "platform/names.h"
#include "platform/photo_file.h"

namespace {

// Whether a call that failed with `error` never reached the file system, and
// so changed nothing: the kernel answers ENOTCONN for a FUSE mount whose
// daemon was gone before the request was sent, and ECONNABORTED for one that
// was under way when it went. On Windows ENOTCONN stands for network errors
// that may come after the server acted.
bool never_reached_the_file_system(int error) {
#ifdef _WIN32
  (void)error;
  return false;
#else
  return error == ENOTCONN;
#endif
}

// Whether `error` may stand for an answer that was lost after the file system
// acted: the daemon of a network mount answers EIO for a request whose fate
// it does not know (rclone, once a server's answer to a MOVE is lost and the
// retry fails), and the connection may time out, be reset or go away.
bool answer_may_be_lost(int error) {
  switch (error) {
    case EIO:
    case ENOTCONN:
    case ETIMEDOUT:
    case ECONNRESET:
    case ECONNABORTED:
    case ENETRESET:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTUNREACH:
      return true;
    default:
      return false;
  }
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_but_for_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace

bool file_system_gone(int error) { return error == ENOTCONN || error == ECONNABORTED; }

PhotoFile::Outcome PhotoFile::outcome_of_failed_rename(const char* from, const char* to, int error,
                                                       std::string_view head) const {
  if (!is_held() || never_reached_the_file_system(error)) return Outcome::kRefused;
  // Where the answer may have been lost, a network mount may go on showing
  // what it had in a cache of its own (rclone, after a failed MOVE, lists
  // neither name for minutes): only the photo at the new name and nothing at
  // the old one tells.
  bool lost = answer_may_be_lost(error);
  int old_name = anything_at(from);
  if (old_name == 1 && !lost) return Outcome::kRefused;
  int new_name = photo_at(to, head);
  if (new_name == 1 && old_name == 0) return Outcome::kTookEffect;
  return lost || new_name != 0 ? Outcome::kUnknown : Outcome::kRefused;
}

std::string EntryKeys::key(std::string_view name) {
  Place place = where_it_lies(name);
  if (!any_ || place.directory != last_directory_) {
    last_directory_.assign(place.directory);
    last_identity_ = FileIdentity::of_directory(place.directory);
    any_ = true;
  }
  if (!last_identity_.known_) return std::string("?").append(name);
  std::string key("=");
  for (std::uint64_t part : {last_identity_.volume_, last_identity_.file_})
    for (int shift = 0; shift < 64; shift += 8) key += static_cast<char>(part >> shift & 0xFF);
  return key.append(place.name);
}

bool PhotoFile::is_named(const char* own, const char* name) const {
  std::string_view a = own, b = name;
  if (a == b) return true;
  return equal_but_for_ascii_case(a, b) && is_own_entry(own, name);
}
