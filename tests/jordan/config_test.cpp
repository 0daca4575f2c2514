/*
 * Checks that startup loads the chain tolerance from the third real stored in LINALG.ERR and puts
 * the default in place when that file is missing.
 */
#include "jordan/config.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/real.h"
#include "jordan/internal.h"
#include "test_support.h"

namespace {

std::vector<std::uint8_t> records(std::initializer_list<Real> values) {
  std::vector<std::uint8_t> bytes;
  for (Real x : values) {
    std::array<std::uint8_t, base::kRealBytes> r{};
    base::realToBytes(x, r);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  return bytes;
}

TEST(JordanConfig, StartupKeepsRecordThreeOfLinalgErr) {
  testing_support::ScratchDir dir;
  // 5 is neither expected value, so the default found afterwards must have been set by startup
  // itself.
  jordan::setTolerances({5});
  jordan::startup();
  EXPECT_EQ(jordan::tolerances().epsChain, 1e-6L) << "missing file: the default";

  testing_support::ScratchDir::writeBytes("LINALG.ERR", records({1e-8L, 1e-4L, 1e-3L}));
  jordan::startup();
  EXPECT_EQ(jordan::tolerances().epsChain, 1e-3L);
  jordan::setTolerances(jordan::Tolerances{});
}

}  // namespace
