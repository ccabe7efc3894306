// The closer's rules: a batch wakes a helper, and no more than kMostPending
// photos wait, each beyond them given back to be closed at once.
#include <gtest/gtest.h>

#include <optional>

#include "closer.h"

namespace {

TEST(Closer, ABatchWakesAHelper) {
  Closer closer;
  std::optional<PhotoFile> now;
  for (std::size_t k = 0; k + 1 < Closer::kBatch; ++k) EXPECT_FALSE(closer.add(PhotoFile(), now)) << k;
  EXPECT_FALSE(closer.has_batch());
  EXPECT_TRUE(closer.add(PhotoFile(), now));
  EXPECT_TRUE(closer.has_batch());
  EXPECT_FALSE(now.has_value());
  EXPECT_TRUE(closer.take().has_value());
  EXPECT_FALSE(closer.has_batch());
  EXPECT_EQ(closer.take_all().size(), Closer::kBatch - 1);
  EXPECT_FALSE(closer.take().has_value());
}

TEST(Closer, NoMoreThanSoManyWait) {
  Closer closer;
  std::optional<PhotoFile> now;
  for (std::size_t k = 0; k < Closer::kMostPending; ++k) closer.add(PhotoFile(), now);
  EXPECT_FALSE(now.has_value());
  EXPECT_TRUE(closer.add(PhotoFile(), now)) << "a helper is woken for them";
  EXPECT_TRUE(now.has_value()) << "the one beyond is given back";
  EXPECT_EQ(closer.take_all().size(), Closer::kMostPending);
}

}  // namespace
