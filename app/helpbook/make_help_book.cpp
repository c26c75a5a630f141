// Writes the program's help book into the folder named on its command line (run by the build).
#include <cstdio>
#include <string>

#include "HelpBook.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_help_book <folder>\n");
    return 2;
  }
  std::string error;
  if (!WriteHelpBook(argv[1], error)) {
    std::fprintf(stderr, "make_help_book: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
