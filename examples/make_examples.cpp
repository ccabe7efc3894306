// Writes the example photos of this folder: tiny 8x8 grey JPEG images with
// the Exif data of three cameras, one without a date, and one file that is
// not a JPEG at all. Run it with the folder to write to:
//   build/default/make_examples examples
#include <cstdio>
#include <fstream>
#include <string>

#include "kit/exif_builder.h"

namespace {

using exiftest::Bytes;
using exiftest::Exif;

Bytes marker(unsigned char code, const Bytes& payload) {
  std::size_t length = payload.size() + 2;
  Bytes out{'\xFF', static_cast<char>(code), static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)};
  return out + payload;
}

// A baseline JPEG image of one 8x8 block of mid grey: every coefficient is
// zero, so one Huffman code of one bit serves for the DC category and for the
// end of block.
Bytes greyImage() {
  Bytes quantisation = Bytes(1, '\0') + Bytes(64, '\x01');
  Bytes frame("\x08\x00\x08\x00\x08\x01\x01\x11\x00", 9);
  Bytes oneCode = Bytes(1, '\x01') + Bytes(15, '\0') + Bytes(1, '\0');
  Bytes scan("\x01\x01\x00\x00\x3F\x00", 6);
  return marker(0xDB, quantisation) + marker(0xC0, frame) + marker(0xC4, Bytes(1, '\x00') + oneCode) +
         marker(0xC4, Bytes(1, '\x10') + oneCode) + marker(0xDA, scan) + Bytes("\x3F\xFF\xD9", 3);
}

Bytes photo(const Exif& exif) { return Bytes("\xFF\xD8", 2) + exiftest::app1(exif.data()) + greyImage(); }

Exif camera(bool little, const char* make, const char* model, const char* taken, const char* changed) {
  Exif exif(little);
  exif.ifd0.ascii(0x010F, make).ascii(0x0110, model).shortValue(0x0112, 1).ascii(0x0132, changed);
  exif.exifIfd()
      .rational(0x829A, 1, 125)
      .rational(0x829D, 56, 10)
      .shortValue(0x8827, 200)
      .ascii(0x9003, taken)
      .ascii(0x9004, taken)
      .rational(0x920A, 50, 1)
      .shortValue(0xA002, 8)
      .shortValue(0xA003, 8);
  return exif;
}

bool write(const std::string& dir, const char* name, const Bytes& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples DIRECTORY\n");
    return 2;
  }
  std::string dir = argv[1];

  Exif canon = camera(true, "Canon", "Canon EOS 40D", "2013:05:12 14:22:33", "2013:05:13 09:00:00");
  Exif nikon = camera(false, "NIKON CORPORATION", "NIKON D70", "2012:08:03 09:15:02", "2012:08:03 09:15:02");
  Exif phone = camera(false, "Apple", "iPhone 4", "2014:07:19 18:03:12", "2014:07:19 18:03:12");
  phone.gpsIfd()
      .fieldBytes(1, exiftest::ASCII, 2, "N")
      .rationals(2, {{48, 1}, {51, 1}, {296, 10}})
      .fieldBytes(3, exiftest::ASCII, 2, "E")
      .rationals(4, {{2, 1}, {17, 1}, {402, 10}})
      .fieldBytes(5, exiftest::BYTE, 1, Bytes(1, '\0'))
      .rational(6, 35, 1);
  Exif scanner(true);
  scanner.ifd0.ascii(0x010F, "Scanner").ascii(0x0110, "Flatbed 2400");

  bool ok = write(dir, "IMG_0042.JPG", photo(canon)) && write(dir, "DSC_1234.jpg", photo(nikon)) &&
            write(dir, "holiday.jpg", photo(phone)) && write(dir, "scan.jpg", photo(scanner)) &&
            write(dir, "notes.jpg", "Shopping: film, batteries, lens cloth.\n");
  if (!ok) {
    std::perror(dir.c_str());
    return 1;
  }
  return 0;
}
