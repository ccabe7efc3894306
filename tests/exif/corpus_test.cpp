// The reader against real camera files: its fields must agree with another
// tool's readings of the same files (the corpus's expected.tsv), except where
// this reader differs by design; and no file of the corpus, however broken,
// may give anything but one of the five status codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exif.h"
#include "kit/exif_builder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = PHOTONYM_CORPUS_DIR;
const std::string kNoCorpus = "no corpus (expected.tsv and its files) at " + kCorpus.string() +
                              "; configure with -DPHOTONYM_CORPUS_DIR=<folder> to run the corpus tests";

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream s(line);
  for (std::string cell; std::getline(s, cell, '\t');) cells.push_back(cell);
  return cells;
}

// The reference table, one map of column name to cell per file.
std::vector<std::map<std::string, std::string>> readExpected() {
  std::ifstream in(kCorpus / "expected.tsv");
  std::string line;
  std::getline(in, line);
  std::vector<std::string> columns = splitTabs(line);
  std::vector<std::map<std::string, std::string>> rows;
  while (std::getline(in, line)) {
    std::vector<std::string> cells = splitTabs(line);
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < columns.size() && i < cells.size(); ++i) row[columns[i]] = cells[i];
    rows.push_back(row);
  }
  return rows;
}

// Text as the reference prints it: up to the first NUL, tabs as blanks, and
// for names without trailing blanks. The record itself keeps every byte.
std::string asReferenceText(std::string s, bool trimBlanks) {
  s = s.substr(0, s.find('\0'));
  while (trimBlanks && !s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s)
    if (c == '\t') c = ' ';
  return s.empty() ? "-" : s;
}

std::string number(double v) {
  if (v == 0.0) return "-";
  std::ostringstream out;
  out.precision(12);
  out << v;
  return out.str();
}

bool sameNumber(const std::string& want, double have) {
  if (want == "-") return have == 0.0;
  double w = std::strtod(want.c_str(), nullptr);
  return std::fabs(w - have) <= 1e-9 * std::max(1.0, std::fabs(w));
}

// Files where this reader and the reference disagree on purpose, and why.
const std::map<std::string, std::string> kKnownDifferences = {
    {"exif-samples/jpg/xmp/no_exif.jpg",
     "the first FF E1 pair begins an XMP segment, which is taken and has no Exif signature: status 1983"},
    {"exif-samples/jpg/mobile/HMD_Nokia_8.3_5G.jpg",
     "GPSLatitude and GPSLongitude are SRATIONAL; the GPS walk takes RATIONAL only"},
    {"exif-samples/jpg/tests/30-type_error.jpg",
     "the Exif pointer has type ASCII; pointers are followed whatever their type, the reference refuses it"},
    {"exiv2/test/data/FujiTagsDRangeAutoRating1.jpg", "Orientation and PixelX/YDimension are SLONG, not accepted"},
    {"exiv2/test/data/FujiTagsDRangeStrongRating3.jpg", "Orientation and PixelX/YDimension are SLONG, not accepted"},
    {"exiv2/test/data/FujiTagsDRangeWeakRating2.jpg", "Orientation and PixelX/YDimension are SLONG, not accepted"},
    {"exiv2/test/data/FujiTagsSTone-2HTone4.jpg", "Orientation and PixelX/YDimension are SLONG, not accepted"},
    {"exiv2/test/data/FujiTagsSTone0HTone0Rating4.jpg", "Orientation and PixelX/YDimension are SLONG, not accepted"},
    {"exiv2/test/data/FujiTagsSTone1HTone-1Rating5.jpg", "Orientation and PixelX/YDimension are SLONG, not accepted"},
    {"exiv2/test/data/FujiTagsSTone4HTone-2.jpg", "Orientation and PixelX/YDimension are SLONG, not accepted"},
    {"exiv2/test/data/exiv2-bug884a.jpg", "PixelX/YDimension are SLONG, not accepted"},
    {"exiv2/test/data/exiv2-bug884b.jpg", "PixelX/YDimension are SLONG, not accepted"},
    {"exiv2/test/data/exiv2-bug884c.jpg", "PixelX/YDimension are SLONG, not accepted"},
    {"exiv2/test/data/crash-23eba73bb01cb01caa96a389eb12955c34b98a37.jpg",
     "an Exiv2 metadata file, not a JPEG: no FF D8 at the start"},
    {"exiv2/test/data/test_issue_1472.jpg", "an Exiv2 metadata file, not a JPEG: no FF D8 at the start"},
    {"exiv2/test/data/pocIssue283.jpg", "a TIFF file, not a JPEG: no FF D8 at the start"},
    {"exiv2/test/data/exiv2-bug855.jpg",
     "FocalLength lies past the end of the APP1 segment but inside the file; the walk is bounded by the data"},
    {"exiv2/test/data/issue_1881_coverage.jpg", "the Exif sub-IFD does not fit in the data: status 1985"},
    {"exiv2/test/data/issue_3455_sigma_print0x0008_empty.jpg",
     "the Exif sub-IFD's first entry has an unknown type; it is skipped and the rest read, the reference stops"},
    {"metadata-extractor-images/jpg/Nikon D5000.jpg",
     "GPS seconds are 0/0, which counts as 0.0; the reference leaves the coordinates undefined"},
    {"metadata-extractor-images/jpg/ImageTestSuite/8e5e74dbf9b68a322fbb9512db837329.jpg",
     "the TIFF header does not hold 42: status 1985"},
    {"metadata-extractor-images/jpg/ImageTestSuite/c3018ebe53d0046eecb58858ca869a99.jpg",
     "the TIFF header does not hold 42: status 1985"},
};

struct Field {
  const char* column;
  std::string have;
  bool numeric;
  double value;
};

std::vector<Field> fieldsOf(const EXIFInfo& x) {
  auto text = [](const char* c, const std::string& s) { return Field{c, asReferenceText(s, false), false, 0}; };
  auto name = [](const char* c, const std::string& s) { return Field{c, asReferenceText(s, true), false, 0}; };
  auto num = [](const char* c, double v) { return Field{c, number(v), true, v}; };
  return {
      text("DateTimeOriginal", x.DateTimeOriginal),
      text("CreateDate", x.DateTimeDigitized),
      text("ModifyDate", x.DateTime),
      name("Make", x.Make),
      name("Model", x.Model),
      num("Orientation", x.Orientation),
      num("ExposureTime", x.ExposureTime),
      num("FNumber", x.FNumber),
      num("ISO", x.ISOSpeedRatings),
      num("FocalLength", x.FocalLength),
      num("ExifImageWidth", x.PixelXDimension),
      num("ExifImageHeight", x.PixelYDimension),
      num("GPSLatitude", x.GPSLatitudeDecimal),
      num("GPSLongitude", x.GPSLongitudeDecimal),
      num("GPSAltitude", x.GPSAltitudeValue),
  };
}

// What differs between the record and the reference row, one line per field.
std::string differences(const EXIFInfo& x, const std::map<std::string, std::string>& row) {
  std::string out;
  for (const Field& f : fieldsOf(x)) {
    const std::string& want = row.at(f.column);
    bool same = f.numeric ? sameNumber(want, f.value) : want == f.have;
    if (!same) out += std::string("  ") + f.column + ": have '" + f.have + "', want '" + want + "'\n";
  }
  return out;
}

TEST(Corpus, AgreesWithTheReferenceReadings) {
  if (!fs::exists(kCorpus / "expected.tsv")) GTEST_SKIP() << kNoCorpus;
  int agree = 0, byDesign = 0, outOfReach = 0;
  std::string failures;
  for (const auto& row : readExpected()) {
    const std::string& name = row.at("file");
    // Files without an Exif APP1 segment have nothing to compare.
    if (row.at("ExifApp1Offset") == "-") {
      ++outOfReach;
      continue;
    }
    EXIFInfo info;
    std::string bytes = exiftest::readAll(kCorpus / exiftest::pathFromUtf8(name));
    int status = info.parseFrom(bytes);
    std::string diff = status == EXIF_OK ? differences(info, row) : "  status " + std::to_string(status) + "\n";
    bool known = kKnownDifferences.count(name) != 0;
    if (diff.empty() && !known) {
      ++agree;
    } else if (!diff.empty() && known) {
      ++byDesign;
    } else if (known) {
      failures += name + ": listed as a known difference but agrees\n";
    } else {
      failures += name + ":\n" + diff;
    }
  }
  std::printf("corpus: %d agree, %d differ by design, %d without Exif data\n", agree, byDesign, outOfReach);
  EXPECT_EQ(failures, "");
}

TEST(Corpus, EveryFileGivesAStatusCode) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << kNoCorpus;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = exiftest::readAll(entry.path());
    EXIFInfo info;
    int status = info.parseFrom(bytes);
    EXPECT_TRUE(status == EXIF_OK || (status >= EXIF_ERR_NOT_JPEG && status <= EXIF_ERR_CORRUPT))
        << entry.path() << ": " << status;
    // The same bytes cut at every length near the Exif data must hold as well.
    for (std::size_t cut : {std::size_t{4}, std::size_t{20}, std::size_t{100}, std::size_t{1000}}) {
      if (cut < bytes.size()) (void)info.parseFrom(bytes.substr(0, cut));
    }
    ++files;
  }
  EXPECT_GT(files, 300);
}

}  // namespace
