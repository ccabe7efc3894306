// A program of someone else's that reads a capture date with the installed
// library.
#include <cstdio>
#include <string>

#include "exif.h"

int main() {
  // FF D8, an APP1 segment with "Exif\0\0", a little-endian TIFF header and
  // an IFD0 holding one DateTime entry whose 20 bytes follow the directory.
  std::string jpeg(
      "\xFF\xD8\xFF\xE1\x00\x36"
      "Exif\0\0"
      "II*\0\x08\0\0\0"
      "\x01\0"
      "\x32\x01\x02\0\x14\0\0\0\x1A\0\0\0"
      "\0\0\0\0"
      "2013:05:12 14:22:33\0",
      58);
  EXIFInfo info;
  int status = info.parseFrom(jpeg);
  std::printf("%d %s\n", status, info.DateTime.c_str());
  return status == EXIF_OK && info.DateTime == std::string("2013:05:12 14:22:33\0", 20) ? 0 : 1;
}
