#include <cstdlib>
#include <iterator>

#include "platform/start_up.h"
#include "start_up_ending.h"

namespace {

void (*last_words[4])() = {};
int given = 0;

}  // namespace

void at_end_at_once(void (*words)()) {
  if (given < static_cast<int>(std::size(last_words))) last_words[given++] = words;
}

void end_at_once(int status) {
  while (given > 0) last_words[--given]();
  end_the_process_at_once(status);
}
