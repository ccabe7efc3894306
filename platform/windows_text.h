// Text as Windows takes it, UTF-16, and as the programs hold it, bytes in
// WTF-8; and names as the file functions take them. Private to the
// platform's Windows sources.
#ifndef PHOTONYM_PLATFORM_WINDOWS_TEXT_H
#define PHOTONYM_PLATFORM_WINDOWS_TEXT_H

#include <string>
#include <string_view>

// A Windows name is any run of UTF-16 units, unpaired surrogates among them,
// which UTF-8 cannot hold. WTF-8 holds them: each unit that is not half of a
// pair gets the three bytes that UTF-8 would give its number (0xD800 becomes
// ED A0 80), which are not well-formed UTF-8, and everything else is UTF-8.
// So narrow() and wide() give each other's text back, byte for byte and unit
// for unit. wide() reads each byte that begins no sequence of WTF-8, and a
// pair written as two sequences of three bytes (which narrow() never
// writes), as U+FFFD.
std::string narrow(std::wstring_view text);
std::wstring wide(std::string_view bytes);

// `name` as the file functions take it past 260 characters, on a default
// install too: absolute, behind the prefix \\?\ (\\?\UNC\ for a share), which
// also makes them take a last component named like a device (aux.JPG,
// com1.jpg) for a file's name rather than for the device. The system makes
// the directory part absolute; the last component stays as typed. A name
// that begins with \\?\ or \\.\ already is left as it is.
std::wstring system_path(std::string_view name);

#endif
