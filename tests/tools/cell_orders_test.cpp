/*
 * Checks the orders in which the 2000 cells of an 80 by 25 screen are visited, and their file
 * form. Cells are numbered from 1, row by row, and two helpers turn a number back into row and
 * column for the geometric checks. The generated orders must be complete permutations with the
 * expected shape, while orders spoiled on purpose must give exact error texts.
 */
#include "datagen/cell_orders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace datagen {
namespace {

// Rows count from 1: cell 80 is still in row 1 and cell 81 starts row 2.
int rowOf(int cell) {
  return (cell - 1) / 80 + 1;
}
int colOf(int cell) {
  return (cell - 1) % 80 + 1;
}

TEST(CellOrders, EachOrderNamesEveryCellOnce) {
  const std::pair<const char*, CellOrder> orders[] = {
      {"ESFARELA", scatterOrder()}, {"EXPLODE", explodeOrder()}, {"IMPLODE", implodeOrder()}};
  for (const auto& [name, order] : orders) {
    Diagnostics diag;
    EXPECT_TRUE(checkCellOrder(name, order, diag)) << name;
    CellOrder sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // Once sorted, a complete order reads 1, 2, 3 and so on, so a repeated or absent cell shows at
    // the first mismatch.
    for (int i = 0; i < kCells; ++i) ASSERT_EQ(sorted[i], i + 1) << name;
  }
}

TEST(CellOrders, ExplodeRunsFromTheCentreOutwardAndImplodeBack) {
  CellOrder explode = explodeOrder(), implode = implodeOrder();
  EXPECT_EQ(rowOf(explode.front()), 13);
  // The centre lies between columns 40 and 41, so cells 1000 and 1001 are equally near and either
  // may come first. The four corners tie for last in the same way.
  EXPECT_TRUE(colOf(explode.front()) == 40 || colOf(explode.front()) == 41);
  std::set<int> corners = {1, 80, 1921, 2000};
  EXPECT_TRUE(corners.count(explode.back())) << explode.back();
  // Distance from the centre never falls along the order (rows weigh twice: cells are tall).
  auto distance = [](int cell) {
    double dx = colOf(cell) - 40.5, dy = 2.0 * (rowOf(cell) - 13);
    return dx * dx + dy * dy;
  };
  for (int i = 1; i < kCells; ++i)
    ASSERT_LE(distance(explode[i - 1]), distance(explode[i])) << "entry " << i + 1;
  EXPECT_TRUE(std::equal(explode.begin(), explode.end(), implode.rbegin()));
}

TEST(CellOrders, EsfarelaIsScatteredAndTheSameOnEveryBuild) {
  CellOrder a = scatterOrder(), b = scatterOrder();
  EXPECT_EQ(a, b);
  // The first 100 cells drawn already reach nearly every row and both halves of the screen.
  std::set<int> rows;
  // A fair scatter puts about 50 of 100 cells in the left half; the limits leave room around that.
  int left = 0;
  for (int i = 0; i < 100; ++i) {
    rows.insert(rowOf(a[i]));
    if (colOf(a[i]) <= 40) ++left;
  }
  EXPECT_GE(rows.size(), 20u);
  EXPECT_GT(left, 30);
  EXPECT_LT(left, 70);
  // Counts steps to the next higher cell number. Plain reading order would have 1999 of them.
  int ascendingSteps = 0;
  for (int i = 1; i < kCells; ++i) ascendingSteps += a[i] == a[i - 1] + 1;
  EXPECT_LT(ascendingSteps, 20);
}

TEST(CellOrders, CheckReportsWhatIsWrong) {
  struct Case {
    int entry;            // 1-based entry to overwrite
    std::uint16_t value;  // what goes there
    const char* first;    // first error expected
  };
  const Case cases[] = {
      {5, 9, "ESFARELA: cell 9 is named twice, by entries 5 and 9"},
      {1, 0, "ESFARELA: entry 1 is 0, outside the cells 1..2000"},
      {2000, 2001, "ESFARELA: entry 2000 is 2001, outside the cells 1..2000"},
  };
  for (const Case& c : cases) {
    CellOrder order{};
    for (int i = 0; i < kCells; ++i) order[i] = static_cast<std::uint16_t>(i + 1);
    int lost = order[c.entry - 1];
    // Overwriting one entry of a complete order makes two faults: the new value is a duplicate or
    // out of range, and the old cell is no longer named. With 9 in entry 5, cell 9 appears twice
    // and cell 5 is lost.
    order[c.entry - 1] = c.value;
    Diagnostics diag;
    EXPECT_FALSE(checkCellOrder("ESFARELA", order, diag));
    ASSERT_EQ(diag.errors.size(), 2u);
    EXPECT_EQ(diag.errors[0], c.first);
    EXPECT_EQ(diag.errors[1], "ESFARELA: cell " + std::to_string(lost) + " is never named");
  }
}

TEST(CellOrders, FileFormIsLittleEndian) {
  CellOrder order = explodeOrder();
  std::vector<std::uint8_t> bytes = cellOrderBytes(order);
  ASSERT_EQ(bytes.size(), 4000u);
  // The low byte comes first: cell 1000 is stored as 232, 3, and 232 + 3 * 256 gives 1000 again.
  for (int i = 0; i < kCells; ++i) ASSERT_EQ(bytes[2 * i] | bytes[2 * i + 1] << 8, order[i]) << i;
}

}  // namespace
}  // namespace datagen
