#include "datagen/cell_orders.h"

#include <algorithm>
#include <string>

namespace datagen {
namespace {

// splitmix64: a fixed, fully defined generator, so every build produces the same dissolve.
struct SplitMix64 {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in 0..bound-1, without the bias of a plain modulo.
  std::uint32_t below(std::uint32_t bound) {
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t x;
    do x = next();
    while (x >= limit);
    return static_cast<std::uint32_t>(x % bound);
  }
};

CellOrder ascending() {
  CellOrder order{};
  for (int i = 0; i < kCells; ++i) order[i] = static_cast<std::uint16_t>(i + 1);
  return order;
}

// Squared distance of a cell from the screen's centre (between columns 40 and 41, on row 13),
// in half columns. A text cell is about twice as high as wide, so a row counts as two columns:
// the rings then look round rather than flat.
long ringKey(int cell) {
  int row = (cell - 1) / 80 + 1, col = (cell - 1) % 80 + 1;
  long dx = 2L * col - 81, dy = 4L * (row - 13);
  return dx * dx + dy * dy;
}

}  // namespace

CellOrder scatterOrder() {
  CellOrder order = ascending();
  SplitMix64 rng{0x4D43414C43ull};
  for (int i = kCells - 1; i > 0; --i)
    std::swap(order[i], order[rng.below(static_cast<std::uint32_t>(i) + 1)]);
  return order;
}

CellOrder explodeOrder() {
  CellOrder order = ascending();
  std::stable_sort(order.begin(), order.end(),
                   [](std::uint16_t a, std::uint16_t b) { return ringKey(a) < ringKey(b); });
  return order;
}

CellOrder implodeOrder() {
  CellOrder order = explodeOrder();
  std::reverse(order.begin(), order.end());
  return order;
}

bool checkCellOrder(std::string_view name, const CellOrder& order, Diagnostics& diag) {
  std::array<int, kCells + 1> firstSeen{};  // entry index (1-based) where each cell appeared
  int faults = 0;
  auto report = [&](const std::string& what) {
    if (++faults <= 5) diag.error(name, what);
  };
  for (int i = 0; i < kCells; ++i) {
    int cell = order[i];
    if (cell < 1 || cell > kCells) {
      report("entry " + std::to_string(i + 1) + " is " + std::to_string(cell) +
             ", outside the cells 1..2000");
    } else if (firstSeen[cell]) {
      report("cell " + std::to_string(cell) + " is named twice, by entries " +
             std::to_string(firstSeen[cell]) + " and " + std::to_string(i + 1));
    } else {
      firstSeen[cell] = i + 1;
    }
  }
  for (int cell = 1; cell <= kCells; ++cell)
    if (!firstSeen[cell]) report("cell " + std::to_string(cell) + " is never named");
  if (faults > 5) diag.error(name, "and " + std::to_string(faults - 5) + " more faults");
  return faults == 0;
}

std::vector<std::uint8_t> cellOrderBytes(const CellOrder& order) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(kCells * 2);
  for (std::uint16_t cell : order) {
    bytes.push_back(static_cast<std::uint8_t>(cell & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(cell >> 8));
  }
  return bytes;
}

}  // namespace datagen
