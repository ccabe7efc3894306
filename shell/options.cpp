#include "options.h"

#include <unistd.h>

namespace {

// glibc's getopt reorders the arguments unless the option string starts with
// '+'; the file names must stay where they are, and "a.jpg -p" names two files.
#ifdef __GLIBC__
constexpr const char* kOptions = "+hp";
#else
constexpr const char* kOptions = "hp";
#endif

}  // namespace

Options read_options(int argc, char** argv) {
  opterr = 0;
  Options options;
  for (int option; (option = getopt(argc, argv, kOptions)) != -1;) {
    if (option == 'h') {
      options.asked = Options::Asked::kHelp;
      return options;
    }
    if (option != 'p') {
      options.asked = Options::Asked::kNoSuchOption;
      return options;
    }
    options.print_only = true;
  }
  // A process may be started with no arguments at all, not even its name.
  if (optind < argc) options.names = std::span<char*>(argv + optind, argv + argc);
  return options;
}
