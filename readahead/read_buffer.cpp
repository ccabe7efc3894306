#include "read_buffer.h"

#include "readahead/photo_source.h"
#include "readahead/read_policy.h"

// The process-wide read buffer, allocated before main runs, so that a run
// never begins without it; it lives until the file loop is over.
char* buf = new char[kReadLimit];

namespace {

bool lent = false;

}  // namespace

char* borrow_read_buffer() {
  if (lent || buf == nullptr) return nullptr;
  lent = true;
  return buf;
}

void give_back_read_buffer(char* buffer) {
  if (buffer != nullptr && buffer == buf) lent = false;
}

void release_read_buffer() {
  delete[] buf;
  buf = nullptr;
  lent = false;
}
