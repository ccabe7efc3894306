#include "platform/start_up.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// glibc's getopt reorders the arguments unless the option string starts with
// '+'; the file names must stay where they are, and "a.jpg -p" names two files.
#ifdef __GLIBC__
constexpr const char* kOptions = "+hp";
#else
constexpr const char* kOptions = "hp";
#endif

}  // namespace

Options read_options(int argc, char** argv, void (*help)()) {
  opterr = 0;
  Options options;
  for (int option; (option = getopt(argc, argv, kOptions)) != -1;) {
    switch (option) {
      case 'h':
        help();
        std::exit(0);
      case 'p':
        options.print_only = true;
        break;
      default:
        std::fputs("ERROR: No such option. -h for help.\n", stderr);
        std::exit(1);
    }
  }
  options.names = std::span<char*>(argv + optind, argv + argc);
  return options;
}
