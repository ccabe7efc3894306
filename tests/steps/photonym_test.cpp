// The reason each status of the Exif reader gives.
#include <gtest/gtest.h>

#include "exif.h"
#include "steps/photonym.h"

namespace {

TEST(IgnoredLine, ForEachStatus) {
  EXPECT_EQ(ignored_for_status(EXIF_ERR_NOT_JPEG), Ignored::kNotJpeg);
  EXPECT_EQ(ignored_for_status(EXIF_ERR_NOT_FOUND), Ignored::kNoExif);
  EXPECT_EQ(ignored_for_status(EXIF_ERR_BYTE_ORDER), Ignored::kByteOrder);
  EXPECT_EQ(ignored_for_status(EXIF_ERR_CORRUPT), Ignored::kCorrupt);
  EXPECT_EQ(ignored_for_status(1986), Ignored::kParseError);
  EXPECT_EQ(ignored_for_status(-1), Ignored::kParseError);
}

}  // namespace
