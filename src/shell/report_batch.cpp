// mcalc --report: the matrices named on the command line (matrix files by the rules of way 2,
// or "-" for rows on standard input) analysed one after another, without a terminal. A matrix
// that cannot be had is named on standard error and skipped; a write error on standard output
// ends the run, and what was written of the failed report is cut off again where the output is
// a file, so that no partial report or JSON object is left behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "base/matrix_file.h"
#include "matrix/entry.h"
#include "shell/program.h"
#include "shell/report.h"

namespace shell {
namespace {

constexpr std::size_t kMaxInput = 1 << 20;  // bytes read from standard input at most

// The message of a refused row without the frame of its error box.
std::string plain(std::string message) {
  constexpr std::string_view head = "*** ERROR: ";
  if (message.rfind(head, 0) == 0) message.erase(0, head.size());
  while (!message.empty() && (message.back() == ' ' || message.back() == '*')) message.pop_back();
  return message;
}

// The matrix of the file `name` (way 2's name rules); false with the reason.
bool loadNamed(const std::string& name, Matrix& m, std::string& why) {
  const std::string file = base::matrixFileName(name);
  if (file.empty()) {
    why = "not a matrix name";
    return false;
  }
  switch (base::readMatrixFile(file, m)) {
    case base::MatrixFileStatus::notFound:
      why = file + " does not open (missing, unreadable or not a regular file)";
      return false;
    case base::MatrixFileStatus::tooShort:
      why = file + " is shorter than one matrix record";
      return false;
    default:
      break;
  }
  if (!base::isWorkingMatrix(m)) {
    why = file + " holds no square matrix of order 2 to 20 with finite cells";
    return false;
  }
  return true;
}

// Rows in the keyboard's row syntax, one a line; blank lines are skipped and the order is the
// number of rows. False with the reason.
bool readRows(std::FILE* in, Matrix& m, std::string& why) {
  std::string text;
  char buf[4096];
  std::size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, in)) > 0) {
    text.append(buf, got);
    if (text.size() > kMaxInput) {
      why = "more than " + std::to_string(kMaxInput) + " bytes";
      return false;
    }
  }
  if (std::ferror(in)) {
    why = "cannot be read";
    return false;
  }
  std::vector<std::array<Real, kMaxCols>> rows;
  std::vector<int> counts;
  std::size_t start = 0;
  for (int lineNo = 1; start < text.size(); ++lineNo) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string where = "line " + std::to_string(lineNo) + ": ";
    for (char c : line) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b >= 0x7f) {
        why = where + "holds a byte that is not text (" + std::to_string(b) + ")";
        return false;
      }
    }
    if (line.find_first_not_of(' ') == std::string_view::npos) continue;
    if (rows.size() == kMaxOrder) {
      why = "more than 20 rows";
      return false;
    }
    std::array<Real, kMaxCols> values{};
    int count = 0;
    std::string error;
    if (!matrix::parseTextRow(line, values, count, error)) {
      why = where + plain(error);
      return false;
    }
    rows.push_back(values);
    counts.push_back(count);
  }
  const int n = static_cast<int>(rows.size());
  if (n < 2) {
    why = "a matrix needs 2 to 20 rows, here " + std::to_string(n);
    return false;
  }
  for (int i = 0; i < n; ++i)
    if (counts[static_cast<std::size_t>(i)] > n) {
      why = "row " + std::to_string(i + 1) + " has " +
            std::to_string(counts[static_cast<std::size_t>(i)]) + " numbers, more than the " +
            std::to_string(n) + " rows";
      return false;
    }
  m.rows = m.cols = static_cast<std::uint8_t>(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      m.cell(i, j) = rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
  return true;
}

// Writes all of text to standard output; on failure a regular file is cut back to where it
// stood before.
bool writeOut(std::string_view text) {
  struct stat st {};
  const bool regular = ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode);
  const off_t before = regular ? ::lseek(STDOUT_FILENO, 0, SEEK_CUR) : -1;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (before >= 0 && ::ftruncate(STDOUT_FILENO, before) == 0)
        ::lseek(STDOUT_FILENO, before, SEEK_SET);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int runReports(const std::vector<std::string>& names, bool json) {
  // A closed pipe is a write error to report, not a signal that ends the run.
  std::signal(SIGPIPE, SIG_IGN);
  startModules();
  int code = 0;
  std::vector<std::string> objects;
  bool first = true;  // reports after the first are set apart by an empty line
  auto m = std::make_unique<Matrix>();
  for (const std::string& name : names) {
    std::string why;
    const bool fromInput = name == "-";
    const bool ok = fromInput ? readRows(stdin, *m, why) : loadNamed(name, *m, why);
    if (!ok) {
      std::fprintf(stderr, "mcalc: %s: %s\n", fromInput ? "standard input" : name.c_str(),
                   why.c_str());
      code = 2;
      continue;
    }
    const auto report =
        analyseForReport(*m, fromInput ? "standard input" : base::matrixFileName(name));
    if (json) {
      objects.push_back(reportJson(*report));
      continue;
    }
    std::string block;
    if (!first) block.push_back('\n');
    block += reportText(*report, 80);
    first = false;
    if (!writeOut(block)) return 1;
  }
  if (json && !objects.empty()) {
    std::string out;
    if (names.size() == 1) {
      out = objects[0];
    } else {
      out = "[";
      for (std::size_t i = 0; i < objects.size(); ++i) out += (i ? ",\n" : "") + objects[i];
      out += "]";
    }
    if (!writeOut(out + "\n")) return 1;
  } else if (json && names.size() > 1) {
    if (!writeOut("[]\n")) return 1;
  }
  return code;
}

}  // namespace shell
