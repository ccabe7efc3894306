// parseFrom on typical camera headers, and on a 300000-byte buffer without an
// APP1 marker; where libexif and exiv2 are built in, the same bytes parsed by
// them, as the figure to beat. The camera headers are taken from the real
// files of the corpus (PHOTONYM_CORPUS_DIR) when it is there, else built with
// the project's Exif builder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "exif.h"
#include "kit/exif_builder.h"

#ifdef PHOTONYM_BENCH_LIBEXIF
#include <libexif/exif-data.h>
#endif
#ifdef PHOTONYM_BENCH_EXIV2
#include <exiv2/exiv2.hpp>
#endif

namespace {

using exiftest::Bytes;

// The leading `length` bytes of a corpus file (up to the end of its Exif APP1
// segment), or the built header.
Bytes header(const char* corpusFile, std::size_t length, bool little, bool gps) {
  std::filesystem::path path = std::filesystem::path(PHOTONYM_CORPUS_DIR) / corpusFile;
  if (std::filesystem::exists(path)) return exiftest::readAll(path.string()).substr(0, length);
  std::fprintf(stderr, "no %s (configure with -DPHOTONYM_CORPUS_DIR=<folder>): a built header stands in\n",
               path.c_str());
  return exiftest::jpeg(exiftest::sampleCamera(little, gps).data());
}

const Bytes& input(int which) {
  static const Bytes inputs[] = {
      header("exif-samples/jpg/Canon_40D.jpg", 20 + 2 + 2476, true, false),
      header("exif-samples/jpg/Fujifilm_FinePix6900ZOOM.jpg", 20 + 2 + 2510, false, false),
      header("exif-samples/jpg/gps/DSCN0010.jpg", 2 + 2 + 11258, true, true),
      Bytes("\xFF\xD8", 2) + Bytes(300000 - 2, '\x11'),
  };
  return inputs[which];
}

const char* const kNames[] = {"camera_II", "camera_MM", "camera_GPS", "no_app1_300000"};

void photonymParse(benchmark::State& state) {
  const Bytes& bytes = input(static_cast<int>(state.range(0)));
  state.SetLabel(kNames[state.range(0)]);
  if (EXIFInfo check; check.parseFrom(bytes) != (state.range(0) == 3 ? EXIF_ERR_NOT_FOUND : EXIF_OK)) {
    state.SkipWithError("the input does not parse as expected");
  }
  for (auto _ : state) {
    EXIFInfo info;
    int status = info.parseFrom(bytes);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(info.DateTimeOriginal.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(photonymParse)->DenseRange(0, 3);

#ifdef PHOTONYM_BENCH_LIBEXIF
void libexifParse(benchmark::State& state) {
  const Bytes& bytes = input(static_cast<int>(state.range(0)));
  state.SetLabel(kNames[state.range(0)]);
  for (auto _ : state) {
    ExifData* data = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<unsigned>(bytes.size()));
    ExifEntry* date = data ? exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL) : nullptr;
    benchmark::DoNotOptimize(date);
    if (data) exif_data_unref(data);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(libexifParse)->DenseRange(0, 3);
#endif

#ifdef PHOTONYM_BENCH_EXIV2
void exiv2Parse(benchmark::State& state) {
  const Bytes& bytes = input(static_cast<int>(state.range(0)));
  state.SetLabel(kNames[state.range(0)]);
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  for (auto _ : state) {
    try {
      auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                             static_cast<long>(bytes.size()));
      image->readMetadata();
      auto date = image->exifData().findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
      benchmark::DoNotOptimize(date);
    } catch (const std::exception&) {
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(exiv2Parse)->DenseRange(0, 3);
#endif

}  // namespace

BENCHMARK_MAIN();
