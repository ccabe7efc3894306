// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include "windows_text.h"

#include "platform/names.h"

namespace {

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

constexpr char32_t kReplacement = 0xFFFD;

void append_bytes_of(char32_t point, std::string& bytes) {
  auto byte = [&bytes](char32_t value) { bytes.push_back(static_cast<char>(value)); };
  if (point < 0x80) {
    byte(point);
  } else if (point < 0x800) {
    byte(0xC0 | point >> 6);
    byte(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    byte(0xE0 | point >> 12);
    byte(0x80 | (point >> 6 & 0x3F));
    byte(0x80 | (point & 0x3F));
  } else {
    byte(0xF0 | point >> 18);
    byte(0x80 | (point >> 12 & 0x3F));
    byte(0x80 | (point >> 6 & 0x3F));
    byte(0x80 | (point & 0x3F));
  }
}

void append_units_of(char32_t point, std::wstring& text) {
  if (point < 0x10000) {
    text.push_back(static_cast<wchar_t>(point));
  } else {
    point -= 0x10000;
    text.push_back(static_cast<wchar_t>(0xD800 + (point >> 10)));
    text.push_back(static_cast<wchar_t>(0xDC00 + (point & 0x3FF)));
  }
}

// The length of the sequence that `lead` begins, 0 where it begins none.
std::size_t sequence_length(unsigned lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

struct Decoded {
  char32_t point = kReplacement;
  std::size_t length = 1;  // the bytes it took
};

// The sequence of WTF-8 at `at`: the well-formed sequences of UTF-8 (no
// overlong form, nothing past U+10FFFF), and the three bytes of a surrogate.
Decoded decode_at(std::string_view bytes, std::size_t at) {
  auto unit = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  unsigned lead = unit(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = sequence_length(lead);
  if (length == 0 || at + length > bytes.size()) return {};
  // The second byte's range, which rules out the overlong forms and what
  // lies past U+10FFFF.
  unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
  if (unit(at + 1) < low || unit(at + 1) > high) return {};
  char32_t point = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < length; ++k) {
    if (k > 1 && (unit(at + k) & 0xC0) != 0x80) return {};
    point = point << 6 | (unit(at + k) & 0x3F);
  }
  return {point, length};
}

bool begins_with(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// `name` made absolute by the system, as it reads a path: '/' for '\', "."
// and ".." taken out, the current directory of a drive for "C:". Empty
// where the system cannot.
std::wstring absolute(const std::wstring& name) {
  DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring path(n, L'\0');
  n = GetFullPathNameW(name.c_str(), n, path.data(), nullptr);
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  return path;
}

}  // namespace

std::string narrow(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t k = 0; k < text.size(); ++k) {
    char32_t point = static_cast<char32_t>(text[k]);
    if (is_high_surrogate(point) && k + 1 < text.size() && is_low_surrogate(static_cast<char32_t>(text[k + 1]))) {
      point = 0x10000 + ((point - 0xD800) << 10) + (static_cast<char32_t>(text[k + 1]) - 0xDC00);
      ++k;
    }
    append_bytes_of(point, bytes);
  }
  return bytes;
}

std::wstring wide(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    Decoded decoded = decode_at(bytes, at);
    at += decoded.length;
    if (is_high_surrogate(decoded.point) && at < bytes.size()) {
      Decoded next = decode_at(bytes, at);
      if (is_low_surrogate(next.point)) {
        at += next.length;
        text.append(2, static_cast<wchar_t>(kReplacement));
        continue;
      }
    }
    append_units_of(decoded.point, text);
  }
  return text;
}

std::wstring system_path(std::string_view name) {
  std::wstring text = wide(name);
  if (begins_with(text, L"\\\\?\\") || begins_with(text, L"\\\\.\\")) return text;
  std::size_t directory_length = wide(name.substr(0, directory_part_length(name))).size();
  std::wstring last = text.substr(directory_length);
  if (last == L"." || last == L"..") {
    directory_length = text.size();
    last.clear();
  }
  std::wstring path = absolute(directory_length == 0 ? std::wstring(L".") : text.substr(0, directory_length));
  if (path.empty()) return text;
  if (!last.empty() && path.back() != L'\\') path += L'\\';
  path += last;
  if (begins_with(path, L"\\\\?\\") || begins_with(path, L"\\\\.\\")) return path;
  if (begins_with(path, L"\\\\")) return L"\\\\?\\UNC\\" + path.substr(2);
  if (path.size() >= 2 && path[1] == L':') return L"\\\\?\\" + path;
  return path;
}
