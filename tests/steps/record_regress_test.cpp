// Replays every input that once made a fuzz target of the record fail, and
// checks the record's properties on many random names and lines, and on
// lines that spell their names in forms no writer gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kit/exif_builder.h"
#include "kit/record_harness.h"
#include "support/regress.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRegress = PHOTONYM_REGRESS_DIR;

using photonymtest::replay;

TEST(RecordRegress, EveryInputThatOnceFailed) {
  EXPECT_GT(
      replay(kRegress, "shown_name", recordfuzz::fuzzName) + replay(kRegress, "record_line", recordfuzz::fuzzLine) +
          replay(kRegress, "sidecar_record", recordfuzz::fuzzSidecarRecord),
      0)
      << "no inputs in " << kRegress;
}

// Random names, of bytes drawn mostly from those the record treats apart
// (the harness aborts on any property that does not hold), and random dates
// in a camera file under those names.
TEST(RecordProperties, RandomNamesAndLines) {
  std::mt19937 random(20261221);
  const std::string special = "-> :,\"\\\n\t\x1b\x7f/.jpgIGNORE:ERROR:WARNING:rename error:";
  // The code points that do not show, and others beside them that do.
  const std::vector<std::string> points = {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xD8\x9C",     "\xE2\x80\x8E",
                                           "\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x80\x8B", "\xE2\x81\xA0",
                                           "\xEF\xBB\xBF", "\xC2\x85",     "\xE2\x80\x90", "\xC3\xA9"};
  auto byte = [&] {
    switch (random() % 4) {
      case 0:
        return special[random() % special.size()];
      case 1:
        return static_cast<char>(0x80 + random() % 0x80);
      default:
        return static_cast<char>(random() % 256);
    }
  };
  std::string name;
  for (int round = 0; round < 20000; ++round) {
    name.clear();
    for (std::size_t length = std::uniform_int_distribution<std::size_t>(0, 40)(random); name.size() < length;) {
      if (random() % 6 == 0) {
        name += points[random() % points.size()];
      } else {
        name += byte();
      }
    }
    recordfuzz::fuzzName(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
  }
  // Each name spelled in a way no writer writes it, which reads back to a
  // name all the same: a printable byte as an octal escape, at its start.
  for (int round = 0; round < 5000; ++round) {
    name.clear();
    for (std::size_t length = std::uniform_int_distribution<std::size_t>(0, 20)(random); name.size() < length;)
      name += byte();
    name.resize(std::min(name.size(), name.find('\0')));
    std::string shown = recordfuzz::shownForm(name), inside;
    if (!shown.empty() && shown[0] == '"') {
      inside = shown.substr(1, shown.size() - 2);
    } else {
      for (char c : shown) inside += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    }
    recordfuzz::checkReadAsWritten("\"\\170" + inside + "\"-> 2013-05-12_1422-001.jpg");
    recordfuzz::checkReadAsWritten("IMG_0001.jpg : \"\\170" + inside + "\"");
  }
  for (int round = 0; round < 5000; ++round) {
    std::string date = "2013:05:12 14:22:33";
    for (std::size_t k : {2u, 3u, 5u, 9u, 11u, 12u, 14u, 15u})
      if (random() % 3 == 0) date[k] = byte();
    exiftest::Exif exif(round % 2 == 0);
    exif.exifIfd().ascii(0x9003, date);
    name.resize(std::uniform_int_distribution<std::size_t>(0, 30)(random));
    for (char& c : name) c = byte();
    std::string input = std::string(1, static_cast<char>(name.size())) + name + exiftest::jpeg(exif.data());
    recordfuzz::fuzzLine(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  }
  // Random names as photos' lines of a record, each with its companions.
  for (int round = 0; round < 5000; ++round) {
    name.resize(std::uniform_int_distribution<std::size_t>(0, 20)(random));
    for (char& c : name) c = byte();
    name.resize(std::min(name.size(), name.find('\0')));
    std::string record = recordfuzz::shownForm(name + ".jpg") + "-> " +
                         recordfuzz::shownForm(std::string(name.substr(0, directory_part_length(name))) +
                                               "2013-05-12_1422-042.jpg") +
                         "\n";
    recordfuzz::fuzzSidecarRecord(reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
  }
}

}  // namespace
