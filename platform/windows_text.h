// Text as Windows takes it, UTF-16, and as the programs hold it, bytes in
// WTF-8. Private to the platform's Windows sources.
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

#endif
