// A consumer that reaches for the reader's private header, which the library
// keeps to itself: it must not compile.
#include "byte_reader.h"

int main() { return 0; }
