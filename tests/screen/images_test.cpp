#include "screen/images.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/headless.h"
#include "screen/internal.h"
#include "special_files.h"
#include "test_support.h"

namespace {

using platform::HeadlessSession;
using testing_support::makeSpecial;
using testing_support::runInChild;
using testing_support::ScratchDir;
using testing_support::Special;
using testing_support::specialName;

screen::ScreenImage filled(std::uint8_t ch, std::uint8_t attr) {
  screen::ScreenImage img{};
  for (std::size_t p = 0; p < img.size(); p += 2) {
    img[p] = ch;
    img[p + 1] = attr;
  }
  return img;
}

// Entry i holds cell i + 1, so entry 0 names cell 1 and entry 1999 names cell 2000. Tests damage
// single entries of this valid order.
screen::CellOrder ascending() {
  screen::CellOrder o{};
  for (int i = 0; i < 2000; ++i) o[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i + 1);
  return o;
}

// Column and row count from 1, and a row takes 160 bytes, two for each of 80 cells. Column 41 of
// row 2 is at 160 + 80 = 240.
std::uint8_t cellChar(const platform::ScreenBuffer& b, int col, int row) {
  return b[(row - 1) * 160 + (col - 1) * 2];
}

// Writes each cell number low byte first, the layout the order files have: 2001, or 0x07D1,
// becomes D1 07.
std::vector<std::uint8_t> orderBytes(const screen::CellOrder& o) {
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t k : o) {
    bytes.push_back(static_cast<std::uint8_t>(k & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(k >> 8));
  }
  return bytes;
}

TEST(Transitions, WipesRunFromTheCentreOutwardAndFromTheEdgesInward) {
  struct Case {
    bool fromCentre;
    int firstA, firstB, lastA, lastB;
  };
  // A wipe from the centre starts with columns 40 and 41 and ends with 1 and 80; a wipe from the
  // edges swaps the two pairs.
  const Case cases[] = {{true, 40, 41, 1, 80}, {false, 1, 80, 40, 41}};
  for (const Case& c : cases) {
    HeadlessSession s;
    std::vector<platform::ScreenBuffer> steps;
    // Keeps a copy of each presented screen, since the checks on the first step run only after the
    // wipe has drawn the whole picture.
    s.backend().onPresent = [&](const platform::ScreenBuffer& b) { steps.push_back(b); };
    const auto img = filled('#', 0x1F);
    c.fromCentre ? screen::wipeFromCentre(img) : screen::wipeFromEdges(img);
    ASSERT_GE(steps.size(), 2u);
    // After the first step the first pair is drawn on every row, the last pair not yet.
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(cellChar(steps.front(), c.firstA, row), '#');
      EXPECT_EQ(cellChar(steps.front(), c.firstB, row), '#');
      EXPECT_EQ(cellChar(steps.front(), c.lastA, row), ' ');
      EXPECT_EQ(cellChar(steps.front(), c.lastB, row), ' ');
    }
    EXPECT_EQ(platform::screenBuffer(), img);
  }
}

TEST(Transitions, AnAscendingOrderDissolvesTopToBottomWithOneMillisecondPerCell) {
  HeadlessSession s;
  int presents = 0;
  bool orderly = true;
  s.backend().onPresent = [&](const platform::ScreenBuffer& b) {
    ++presents;
    // Cell 1000 has its character at byte 999 * 2 = 1998 and cell 1001 at 2000, so the thousandth
    // present must show the first and still lack the second.
    if (presents == 1000) orderly = b[1998] == '#' && b[2000] == ' ';
  };
  screen::dissolveInOrder(filled('#', 0x07), ascending());
  EXPECT_TRUE(orderly);
  EXPECT_EQ(s.backend().pauses().size(), 2000u);
  EXPECT_EQ(s.backend().pausedMs(), 2000);
}

TEST(Transitions, ACellNumberOutsideTheScreenStopsBeforeItIsDrawn) {
  HeadlessSession s;
  auto order = ascending();
  // Index 10 is entry 11 in the report, which counts from 1, and 2001 is one past the last cell.
  order[10] = 2001;
  try {
    screen::revealInOrder(filled('#', 0x07), order);
    FAIL() << "accepted cell 2001";
  } catch (const platform::ProgramEnded& e) {
    EXPECT_EQ(e.code, platform::kRangeError);
    EXPECT_NE(e.stderrText.find("entry 11 is 2001"), std::string::npos) << e.stderrText;
  }
  EXPECT_EQ(platform::screenBuffer()[9 * 2], '#');   // cell 10 drawn
  EXPECT_EQ(platform::screenBuffer()[11 * 2], ' ');  // nothing after the bad entry
}

TEST(Shading, BlocksTurnGreyAndCastAShadowOnABlankBelowRight) {
  struct Case {
    std::uint8_t below;
    std::uint8_t expectBelowAttr;
  };
  const Case cases[] = {{' ', 0x00}, {'x', 0x1E}};
  for (const Case& c : cases) {
    HeadlessSession s;
    auto& b = platform::screenBuffer();
    b = filled('.', 0x1E);
    // The shadow of this block falls one row down and one column right, at 160 + 2 = 162, with its
    // attribute at 163. A blank there gets attribute 0x00; the 'x' keeps 0x1E.
    b[0] = 178;        // row 1, column 1
    b[162] = c.below;  // row 2, column 2
    b[3998] = 178;     // last cell: never examined
    screen::shadeBlocks(178);
    EXPECT_EQ(b[1], 0x07);
    EXPECT_EQ(b[163], c.expectBelowAttr);
    EXPECT_EQ(b[3], 0x1E);  // the neighbour to the right is untouched
    EXPECT_EQ(b[3999], 0x1E);
  }
}

TEST(Loading, MissingFilesEndTheProgramWithTheirMessage) {
  struct Case {
    bool image;
    const char* line;
  };
  const Case cases[] = {{true, "*** SCREEN FILE (SCREEN9) NOT FOUND ***"},
                        {false, "*** INDICES FILE (EXPLODE) NOT FOUND ***"}};
  for (const Case& c : cases) {
    ScratchDir dir;
    HeadlessSession s;
    screen::ScreenImage img{};
    screen::CellOrder order{};
    try {
      c.image ? screen::loadScreenImage("SCREEN9", img) : screen::loadCellOrder("EXPLODE", order);
      FAIL() << "missing file accepted";
    } catch (const platform::ProgramEnded& e) {
      EXPECT_EQ(e.code, 0);
      EXPECT_EQ(e.stdoutText, "\n\a" + std::string(c.line) + "\n\n");
    }
    EXPECT_EQ(s.backend().screenLine(2).substr(0, std::string(c.line).size()), c.line);
    EXPECT_EQ(s.backend().bells(), 1);
  }
}

TEST(Loading, ShortFilesAreDamagedAndLongOnesReadTheirFirst4000Bytes) {
  ScratchDir dir;
  HeadlessSession s;
  ScratchDir::writeBytes("SHORT", std::vector<std::uint8_t>(3999, 'a'));
  std::vector<std::uint8_t> longer(4100, 'b');
  // A distinct first byte shows that the 4000 bytes are taken from the start of the file and not
  // from its end.
  longer[0] = 'c';
  ScratchDir::writeBytes("LONG", longer);
  screen::ScreenImage img{};
  screen::loadScreenImage("LONG", img);
  EXPECT_EQ(img[0], 'c');
  EXPECT_EQ(img[3999], 'b');
  try {
    screen::loadScreenImage("SHORT", img);
    FAIL() << "short file accepted";
  } catch (const platform::ProgramEnded& e) {
    EXPECT_EQ(e.code, platform::kDiskReadError);
    EXPECT_NE(e.stderrText.find("SHORT: damaged file, holds 3999 bytes"), std::string::npos);
  }
}

// Pages whose first cell names the page: 'A' for page 1 ... 'M' for page 13, and the two orders.
void writeHelpFiles(const char* suffix) {
  for (int p = 1; p <= 13; ++p) {
    auto img = filled(static_cast<std::uint8_t>('A' + p - 1), 0x07);
    ScratchDir::writeBytes("INFO" + std::to_string(p) + suffix, {img.begin(), img.end()});
  }
  // The suffix applies to the pages only; the orders have the same names with and without colour.
  ScratchDir::writeBytes("EXPLODE", orderBytes(ascending()));
  ScratchDir::writeBytes("IMPLODE", orderBytes(ascending()));
}

// Uses up every file descriptor the process may open, under a low limit.
void useUpFileDescriptors() {
  const rlimit low{64, 64};
  ::setrlimit(RLIMIT_NOFILE, &low);
  while (::dup(0) >= 0) {
  }
}

// A file that is there but does not open: a FIFO, a directory or a device in place of it, or no
// file descriptor left. A picture or an order ends the program as a missing one does, but
// names the cause; a help page or the help's orders show an error box with the cause, and the
// session goes on; a missing help page ends it with NOT FOUND. Each case runs in a child with a
// time limit, since a FIFO without a writer can block open() for good.
TEST(Loading, AFileThatDoesNotOpenIsReportedWithItsCause) {
  enum class What { Image, Order, HelpPage };
  enum class Trouble { Fifo, Directory, Device, NoPermission, NoDescriptor, Missing };
  struct Case {
    What what;
    const char* name;
    Trouble trouble;
    const char* end;  // the program's last line, or nullptr for an error box
    const char* box;
  };
  const Case cases[] = {
      {What::Image, "SCREEN1", Trouble::Fifo,
       "*** SCREEN FILE (SCREEN1) CANNOT BE OPENED: not a regular file ***", nullptr},
      {What::Image, "SCREEN1", Trouble::Device,
       "*** SCREEN FILE (SCREEN1) CANNOT BE OPENED: not a regular file ***", nullptr},
      {What::Image, "SCREEN1", Trouble::NoDescriptor,
       "*** SCREEN FILE (SCREEN1) CANNOT BE OPENED: too many open files ***", nullptr},
      {What::Order, "ESFARELA", Trouble::Directory,
       "*** INDICES FILE (ESFARELA) CANNOT BE OPENED: not a regular file ***", nullptr},
      {What::HelpPage, "INFO5", Trouble::Missing, "*** SCREEN FILE (INFO5) NOT FOUND ***", nullptr},
      {What::HelpPage, "INFO5", Trouble::Fifo, nullptr, "*** ERROR: INFO5: not a regular file ***"},
      {What::HelpPage, "INFO13", Trouble::Directory, nullptr,
       "*** ERROR: INFO13: not a regular file ***"},
      {What::HelpPage, "IMPLODE", Trouble::Device, nullptr,
       "*** ERROR: IMPLODE: not a regular file ***"},
      {What::HelpPage, "INFO1", Trouble::NoDescriptor, nullptr,
       "*** ERROR: INFO1: too many open files ***"},
      {What::Image, "SCREEN4", Trouble::NoPermission,
       "*** SCREEN FILE (SCREEN4) CANNOT BE OPENED: no read permission ***", nullptr},
      {What::HelpPage, "INFO8", Trouble::NoPermission, nullptr,
       "*** ERROR: INFO8: no read permission ***"},
  };
  // Root reads any file: the no-permission cases then run as the user nobody.
  const struct passwd* nobody = ::getpwnam("nobody");
  const bool root = ::geteuid() == 0;
  for (const Case& c : cases) {
    ScratchDir dir;
    writeHelpFiles("");
    std::remove(c.name);
    switch (c.trouble) {
      case Trouble::Fifo:
        ASSERT_TRUE(makeSpecial(c.name, Special::Fifo));
        break;
      case Trouble::Directory:
        ASSERT_TRUE(makeSpecial(c.name, Special::Directory));
        break;
      case Trouble::Device:
        ASSERT_TRUE(makeSpecial(c.name, Special::Device));
        break;
      case Trouble::NoPermission:
        ScratchDir::writeBytes(c.name, std::vector<std::uint8_t>(4000, 'x'));
        ASSERT_EQ(::chmod(c.name, 0), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        break;
      case Trouble::NoDescriptor:
        ScratchDir::writeBytes(c.name, std::vector<std::uint8_t>(4000, 'x'));
        break;
      case Trouble::Missing:
        break;
    }
    const int outcome = runInChild([&] {
      if (c.trouble == Trouble::NoPermission && root) {
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) return 4;
      }
      HeadlessSession s("x");
      screen::setConfig(screen::Config{});
      screen::ScreenImage img = filled('r', 0x07);
      screen::CellOrder order{};
      if (c.trouble == Trouble::NoDescriptor) {
        // The sanitizer's first check of a virtual call opens a pipe: done while it can.
        platform::present();
        useUpFileDescriptors();
      }
      try {
        if (c.what == What::Image) screen::loadScreenImage(c.name, img);
        if (c.what == What::Order) screen::loadCellOrder(c.name, order);
        if (c.what == What::HelpPage) screen::showHelpPages(img);
      } catch (const platform::ProgramEnded& e) {
        return c.end && e.code == 0 && e.stdoutText == "\n\a" + std::string(c.end) + "\n\n" ? 0 : 1;
      } catch (...) {
        return 3;
      }
      if (!c.end && s.backend().screenLine(22).find(c.box) != std::string::npos &&
          s.backend().bells() == 1 && s.backend().keysLeft() == 0)
        return 0;
      return 2;
    });
    EXPECT_EQ(outcome, 0) << c.name << " (1: another end, 2: no box or not the one, 3: keys ran"
                          << " out, 4: cannot become nobody, -1: hung)";
  }
}

// An entry outside 1..2000 is found when the order is read, with a report naming the file, the
// entry and its value, before any transition draws with it.
TEST(Loading, AnOrderWithACellOutsideTheScreenIsDamagedWhenRead) {
  struct Case {
    std::size_t index;
    std::uint16_t value;
    const char* report;
  };
  // Covers the first, last and a middle entry with the values just outside 1..2000 and the largest
  // 16-bit one. The comma closing each report keeps a longer number from matching.
  const Case cases[] = {{0, 0, "entry 1 is 0,"},
                        {1999, 2001, "entry 2000 is 2001,"},
                        {700, 65535, "entry 701 is 65535,"}};
  for (const Case& c : cases) {
    ScratchDir dir;
    HeadlessSession s;
    auto order = ascending();
    order[c.index] = c.value;
    ScratchDir::writeBytes("IMPLODE", orderBytes(order));
    screen::CellOrder loaded{};
    try {
      screen::loadCellOrder("IMPLODE", loaded);
      // Unlike FAIL, this does not return from the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << c.report;
    } catch (const platform::ProgramEnded& e) {
      EXPECT_EQ(e.code, platform::kRangeError);
      EXPECT_NE(e.stderrText.find(std::string("IMPLODE: damaged file, ") + c.report),
                std::string::npos)
          << e.stderrText;
    }
  }
}

// The directory is a member, so each test gets its own and it lasts until the test ends.
class HelpViewer : public ::testing::Test {
 protected:
  void writePages(const char* suffix) { writeHelpFiles(suffix); }
  ScratchDir dir;
};

// A damaged closing order stops the help before its first page is shown, not when Esc runs the
// closing transition.
TEST_F(HelpViewer, ADamagedOrderStopsTheHelpBeforeItOpens) {
  writePages("");
  screen::setConfig(screen::Config{});
  auto order = ascending();
  // Only IMPLODE is damaged; EXPLODE and the pages stay valid, so the range error can come only
  // from the closing order.
  order[5] = 4000;
  ScratchDir::writeBytes("IMPLODE", orderBytes(order));
  HeadlessSession s("<Right><Esc>");
  try {
    screen::showHelpPages(filled(' ', 0x07));
    FAIL() << "damaged IMPLODE accepted";
  } catch (const platform::ProgramEnded& e) {
    EXPECT_EQ(e.code, platform::kRangeError);
  }
  EXPECT_EQ(s.backend().keysLeft(), 3u);  // no key was read
  EXPECT_EQ(platform::screenBuffer()[0], ' ');
}

TEST_F(HelpViewer, PagesTurnWithTheArrowsAndRingAtBothEnds) {
  writePages("");
  screen::setConfig(screen::Config{});
  // Left rings on page 1, Right shows page 2, x changes nothing and Left returns to page 1. Of the
  // 13 Rights, 12 reach page 13 and the last one rings.
  std::string script = "<Left><mark><Right><mark>x<Left><mark>";
  for (int i = 0; i < 13; ++i) script += "<Right>";
  script += "<mark><Esc>";
  HeadlessSession s(script);
  const auto back = filled('z', 0x07);
  screen::showHelpPages(back);
  const auto& marks = s.backend().marks();
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(marks[0][0], 'A');
  EXPECT_EQ(marks[1][0], 'B');
  EXPECT_EQ(marks[2][0], 'A');
  EXPECT_EQ(marks[3][0], 'M');
  EXPECT_EQ(s.backend().bells(), 2);  // Left on page 1, Right on page 13
  EXPECT_EQ(platform::screenBuffer(), back);
}

TEST_F(HelpViewer, WithoutColourThePagesComeFromTheScrFiles) {
  // No page exists under its plain name here, so a viewer that ignored the colour flag would end
  // with a missing file.
  writePages(".SCR");
  screen::Config mono;
  mono.colourFlag = false;
  screen::setConfig(mono);
  HeadlessSession s("<mark><Esc>");
  screen::showHelpPages(filled(' ', 0x07));
  // The configuration outlives the test, so it is reset before the ASSERT, which would return
  // early on failure and leave later tests without colour.
  screen::setConfig(screen::Config{});
  ASSERT_EQ(s.backend().marks().size(), 1u);
  EXPECT_EQ(s.backend().marks()[0][0], 'A');
}

}  // namespace
