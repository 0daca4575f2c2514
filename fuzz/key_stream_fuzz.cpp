// fuzz/key_stream_fuzz.cpp: the whole of mcalc under libFuzzer, on the headless backend. The
// first input byte picks the mode: guided (bit 0 clear), where every later byte is one choice
// of the reactive user of tests/e2e/program_fuzz/program_fuzz.h (which matrix, which key on
// which screen, which burst of noise), or raw (bit 0 set), where after the few choices of the directory and
// the command line the rest of the input is the terminal's byte stream, cut into bursts at
// every 0xFE. Each run gets a fresh working directory and the checks of the random driver:
// it traps on a run that ends other than through the End confirmation, on a file lost or
// left half-written, and on a key that waits more than a second of CPU-backed wall time.
//
// MCALC_FUZZ_REPORT  write the screens reached so far there (every 500 runs and at the end)
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/program_fuzz/program_fuzz.h"

namespace {

namespace fs = std::filesystem;

fs::path& scratchRoot() {
  static fs::path root;
  return root;
}

std::vector<long>& reachedBy() {
  static std::vector<long> counts(program_fuzz::screenNames().size(), 0);
  return counts;
}
long runs = 0;

void writeReport() {
  const char* path = std::getenv("MCALC_FUZZ_REPORT");
  if (path == nullptr) return;
  std::ofstream out(path);
  std::size_t reached = 0;
  for (long n : reachedBy()) reached += n > 0;
  out << "# " << runs << " runs, screens reached " << reached << " of " << reachedBy().size()
      << "\n";
  for (std::size_t i = 0; i < reachedBy().size(); ++i)
    out << reachedBy()[i] << "\t" << program_fuzz::screenNames()[i] << "\n";
}

void removeScratch() {
  writeReport();
  std::error_code ec;
  if (!scratchRoot().empty()) fs::remove_all(scratchRoot(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string tmpl = (fs::temp_directory_path() / "mcalc-keyfuzz-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) std::abort();
  scratchRoot() = buf.data();
  // What the exit handler uses is made first, so that it is destroyed only after the handler.
  (void)reachedBy();
  std::atexit(removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fs::path dir = scratchRoot() / "run";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directory(dir);

  const program_fuzz::RunResult r = program_fuzz::runFuzzInput(data, size, MCALC_RUN_DIR, dir);

  ++runs;
  for (std::size_t i = 0; i < r.reached.size(); ++i) reachedBy()[i] += r.reached[i];
  if (runs % 500 == 0) writeReport();
  if (!r.problems.empty()) {
    for (const std::string& p : r.problems) std::fprintf(stderr, "program fuzz: %s\n", p.c_str());
    std::fprintf(stderr, "%s\n", r.input.c_str());
    __builtin_trap();
  }
  return 0;
}
