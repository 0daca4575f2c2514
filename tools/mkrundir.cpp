// mkrundir: builds the working directory of the program from the sources under data/.
//   mkrundir DATA_DIR RUN_DIR     compile and check everything, then write RUN_DIR
//   mkrundir --show PICTURE.txt   print a compiled picture as text (and its colour letters)
// Exit code 0 on success; every fault goes to stderr as file:line:column: message.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "datagen/picture.h"
#include "datagen/run_dir.h"

namespace {

int report(const datagen::Diagnostics& diag) {
  for (const std::string& e : diag.errors) std::fprintf(stderr, "%s\n", e.c_str());
  return diag.ok() ? 0 : 1;
}

int show(const char* file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  datagen::Diagnostics diag;
  datagen::Picture picture;
  if (!in || !datagen::compilePicture(file, text.str(), picture, diag)) {
    if (!in) diag.error(file, "cannot be read");
    return report(diag);
  }
  std::fputs(datagen::imageText(picture.colour).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--show") return show(argv[2]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkrundir DATA_DIR RUN_DIR | mkrundir --show PICTURE.txt\n");
    return 2;
  }
  datagen::Diagnostics diag;
  datagen::FileSet files;
  if (!datagen::buildRunFiles(argv[1], files, diag)) {
    std::fprintf(stderr, "mkrundir: nothing written to %s\n", argv[2]);
    report(diag);
    return 1;
  }
  if (!datagen::writeRunFiles(argv[2], files, diag)) return report(diag);
  return 0;
}
