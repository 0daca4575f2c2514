// datagen/cell_orders.h: the three drawing orders of the transitions, generated here rather
// than stored: a scattered dissolve (ESFARELA), rings from the centre outward (EXPLODE) and
// the same rings from the edges inward (IMPLODE). Each must name all 2000 cells once.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "datagen/diagnostics.h"

namespace datagen {

constexpr int kCells = 2000;
using CellOrder = std::array<std::uint16_t, kCells>;  // cell = (row-1)*80 + col, first drawn first

CellOrder scatterOrder();
CellOrder explodeOrder();
CellOrder implodeOrder();

// True when the order names every cell 1..2000 exactly once; otherwise reports the first
// faults (a number out of range, a cell named twice, a cell never named).
bool checkCellOrder(std::string_view name, const CellOrder& order, Diagnostics& diag);

// The file form: 2000 little-endian 16-bit numbers.
std::vector<std::uint8_t> cellOrderBytes(const CellOrder& order);

}  // namespace datagen
