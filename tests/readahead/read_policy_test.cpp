// The read policy: how much of a file of each size and kind is read before
// it is handed over, and the steps its head is read in after that.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "readahead/read_policy.h"
#include "support/test_names.h"

namespace {

struct SizeCase {
  const char* name;
  bool regular;
  long long size;  // -1: not known
  // What bytes_to_read() and first_block_size() should return for this size; the first never
  // exceeds the whole.
  std::size_t whole, first;
  // Totals counted from the start of the file, not lengths of single reads: {4096, 65536, 200000}
  // ends with 200000 bytes read, not their sum.
  std::array<std::size_t, 3> steps;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class ReadPolicy : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ReadPolicy, ReadsAsLittleAsTheParseNeeds) {
  const SizeCase& c = GetParam();
  std::size_t whole = bytes_to_read(c.size);
  EXPECT_EQ(whole, c.whole);
  EXPECT_EQ(first_block_size(c.regular, c.size), c.first);
  EXPECT_EQ(read_steps(c.regular, whole), c.steps);
  // Equal steps pass, since a small file repeats its last total: 4097 bytes give 4096, 4097, 4097,
  // and the third step adds nothing.
  std::size_t before = c.first;
  for (std::size_t step : read_steps(c.regular, whole)) {
    EXPECT_GE(step, before) << "a step reads on, never back";
    EXPECT_LE(step, whole);
    before = step;
  }
  EXPECT_EQ(before, whole) << "the last step reads all that is read";
}

constexpr std::size_t k4K = 4096, k64K = 65536, kLimit = 300000;

// Sizes sit on and just past the first block, 4096 and 4097. 1LL << 40 would become 0 if cut to 32
// bits, so it also shows that the size is kept wide. With size -1 both kinds may read up to the
// limit, but only the regular file starts with a block; the pipe starts with 0 and has the limit
// as each step.
INSTANTIATE_TEST_SUITE_P(Cases, ReadPolicy,
                         ::testing::Values(SizeCase{"Empty", true, 0, 0, 0, {0, 0, 0}},
                                           SizeCase{"Small", true, 100, 100, 100, {100, 100, 100}},
                                           SizeCase{"TheFirstBlock", true, 4096, k4K, k4K, {k4K, k4K, k4K}},
                                           SizeCase{"OneByteMore", true, 4097, 4097, k4K, {k4K, 4097, 4097}},
                                           SizeCase{"TheSecondBlock", true, 65536, k64K, k4K, {k4K, k64K, k64K}},
                                           SizeCase{"Large", true, 200000, 200000, k4K, {k4K, k64K, 200000}},
                                           SizeCase{"TheLimit", true, 300000, kLimit, k4K, {k4K, k64K, kLimit}},
                                           SizeCase{
                                               "BeyondTheLimit", true, 1LL << 40, kLimit, k4K, {k4K, k64K, kLimit}},
                                           SizeCase{"RegularOfNoKnownSize", true, -1, kLimit, k4K, {k4K, k64K, kLimit}},
                                           SizeCase{"APipe", false, -1, kLimit, 0, {kLimit, kLimit, kLimit}}),
                         exiftest::CaseName());

}  // namespace
