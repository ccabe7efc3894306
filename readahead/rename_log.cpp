#include "rename_log.h"

#include <string_view>

#include "platform/names.h"

// The same file may be named in another letter case on FAT, exFAT and NTFS,
// or through another directory path, so only the name in its directory
// counts, with ASCII letters folded. A name with '~' (a FAT short name) or a
// byte of 0x80 and above (folded by other rules) may name anything.
RenameLog::NameKey RenameLog::key_of(const char* path) {
  NameKey key;
  key.hash = 14695981039346656037ull;  // FNV-1a
  for (char byte : where_it_lies(path).name) {
    auto c = static_cast<unsigned char>(byte);
    if (c >= 0x80 || c == '~') key.aliasable = true;
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    key.hash = (key.hash ^ c) * 1099511628211ull;
  }
  return key;
}

void RenameLog::record(const char* from, const char* to, const FileIdentity& file) {
  recent_.push_back({count_++, key_of(from), key_of(to), file});
  if (recent_.size() > kKept) recent_.pop_front();
}

bool RenameLog::may_have_changed(const char* name, const FileIdentity& opened, std::uint64_t seen) const {
  if (count_ == seen) return false;
  if (recent_.empty() || recent_.front().number > seen) return true;
  NameKey key = key_of(name);
  auto overlaps = [&key](const NameKey& other) { return key.aliasable || other.aliasable || key.hash == other.hash; };
  for (const Rename& r : recent_) {
    if (r.number < seen) continue;
    if (overlaps(r.from) || overlaps(r.to) || r.file.may_be(opened)) return true;
  }
  return false;
}
