#include "steps/sidecar_plan.h"

#include "platform/names.h"
#include "steps/target_name.h"

namespace {

// The rest of `name` after `prefix`, where it begins with the prefix and a
// '.'; empty where it does not.
std::string_view rest_after(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix || name[prefix.size()] != '.') return {};
  return name.substr(prefix.size());
}

// Whether `name` begins, after its directory part, with a date name's stem
// and a '.', and is no date name.
bool begins_with_a_date_stem(std::string_view name) {
  if (!date_name_stamp(name).empty()) return false;
  std::size_t dot = name.find('.', directory_part_length(name));
  if (dot == std::string_view::npos) return false;
  return !date_name_stamp(std::string(name.substr(0, dot)).append(".jpg")).empty();
}

}  // namespace

std::size_t stem_length(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot < directory_part_length(name) ? name.size() : dot;
}

std::string companion_name(std::string_view name, std::string_view photo_old, std::string_view photo_new) {
  if (name == photo_old) return {};
  // The whole name first: IMG_0042.JPG.xmp keeps ".xmp", not ".JPG.xmp".
  std::string_view rest = rest_after(name, photo_old);
  std::string renamed;
  if (!rest.empty()) {
    renamed.assign(photo_new).append(rest);
  } else if (!(rest = rest_after(name, photo_old.substr(0, stem_length(photo_old)))).empty()) {
    renamed.assign(photo_new.substr(0, stem_length(photo_new))).append(rest);
  }
  if (renamed == name) return {};
  return renamed;
}

bool has_a_companions_form(std::string_view old_name, std::string_view new_name) {
  return begins_with_a_date_stem(new_name) || begins_with_a_date_stem(old_name);
}
