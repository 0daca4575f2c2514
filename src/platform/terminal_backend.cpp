// The terminal backend: presents the console buffer through ncursesw and turns the terminal's
// bytes into the DOS key stream (a character, or 0 and a scan code). Only changed cells are sent
// to curses, so a paced transition costs one cell per step. The terminal is restored on every
// way out: orderly end, fatal error, termination signals, crash signals and std::terminate.
//
// Keys are read from the terminal's bytes directly (poll and read on stdin), never through
// curses: its wide-character read waits without end for the rest of an invalid byte and splits
// the sequences its description does not know into Esc and characters. KeyDecoder takes the
// bytes; this file only says when the input paused, and holds the keys back while the terminal
// is too small to show what they would act on.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/keys.h"
#include "platform/pending_file.h"
#include "platform/terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace platform {
namespace {

std::atomic<bool> terminalActive{false};

// A terminal without an alternate screen (the Linux console, the VT220) keeps the program's last
// picture when curses ends: it is cleared instead, so the user gets a clean screen back.
char clearText[64];
std::size_t clearLength = 0;

void writeAll(int fd, const char* text, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, text + done, length - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      break;
  }
}

// Ends curses mode: the terminal's own modes, screen and cursor come back.
void leaveScreen() {
  endwin();
  writeAll(STDOUT_FILENO, clearText, clearLength);
}

void restoreTerminal() {
  bool expected = true;
  if (terminalActive.compare_exchange_strong(expected, false)) leaveScreen();
}

// Set when the process goes on after it was stopped (Ctrl+Z, SIGTSTP, SIGSTOP): the shell had
// the terminal meanwhile, so the program's modes are set again and the screen drawn anew.
volatile sig_atomic_t resumed = 0;

void onContinue(int) {
  resumed = 1;
}

// What a signal handler needs to give the terminal back, prepared at start-up: a handler may
// only make async-signal-safe calls (write, tcsetattr, sigaction, raise), so curses is out.
char restoreText[512];
std::size_t restoreLength = 0;
struct SavedModes {
  int fd;
  termios modes;
  bool saved;
};
SavedModes savedModes[2] = {{STDIN_FILENO, {}, false}, {STDOUT_FILENO, {}, false}};
struct sigaction previousAction[NSIG];

void restoreTerminalFromSignal() {
  bool expected = true;
  if (!terminalActive.compare_exchange_strong(expected, false)) return;
  writeAll(STDOUT_FILENO, restoreText, restoreLength);
  for (const SavedModes& m : savedModes)
    if (m.saved) tcsetattr(m.fd, TCSANOW, &m.modes);
}

bool isFault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
}

// Removes a save's pending temporary file and restores the terminal, then hands the signal to
// the action that was there before (the default one, or a sanitizer's report). A fault raised
// by the processor recurs when the handler returns and so reaches that action with its own
// details; any other signal is raised again and delivered as soon as the handler returns.
void onFatalSignal(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  removePendingFile();
  restoreTerminalFromSignal();
  stopPrintCommandsNow();
  sigaction(sig, &previousAction[sig], nullptr);
  if (!(isFault(sig) && info != nullptr && info->si_code > 0)) raise(sig);
  errno = savedErrno;
}

// Guards every signal whose default action ends the process. One that is ignored, or already
// has a handler of its own (a profiler's SIGPROF), does not end it and is left alone; behind
// the crash signals a sanitizer's handler is kept. Installed before curses starts, so that
// curses does not put handlers of its own on SIGINT and SIGTERM.
void installGuards() {
  static const int crashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
  struct sigaction sa {};
  sa.sa_sigaction = onFatalSignal;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;
  auto guard = [&sa](int sig, bool behindHandler) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) return;
    const bool plain = (old.sa_flags & SA_SIGINFO) == 0;
    if (plain && old.sa_handler == SIG_IGN) return;
    if (!(plain && old.sa_handler == SIG_DFL) && !behindHandler) return;
    previousAction[sig] = old;
    sigaction(sig, &sa, nullptr);
  };
  forEachEndingSignal([&guard](int sig) { guard(sig, false); });
  for (int sig : crashes) guard(sig, true);
  // A write to a printer command that has ended, or beyond the file-size limit, fails and is
  // reported instead of ending the program.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction cont {};
  cont.sa_handler = onContinue;
  sigemptyset(&cont.sa_mask);
  cont.sa_flags = SA_RESTART;  // a key wait (poll) still wakes up, to redraw at once
  sigaction(SIGCONT, &cont, nullptr);
  // An allocation that fails (a start-up under a low memory limit) says so, after the terminal
  // is restored, and ends with 1; any other exception that escapes aborts.
  std::set_terminate([] {
    restoreTerminal();
    if (const std::exception_ptr e = std::current_exception()) {
      try {
        std::rethrow_exception(e);
      } catch (const std::bad_alloc&) {
        static const char text[] = "mcalc: out of memory\n";
        writeAll(STDERR_FILENO, text, sizeof text - 1);
        std::_Exit(1);
      } catch (...) {
      }
    }
    std::abort();
  });
  std::atexit(restoreTerminal);
}

const char* capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return (s != nullptr && s != reinterpret_cast<char*>(-1)) ? s : nullptr;
}

// The escape strings that undo what curses set up: attributes, colours, cursor, keypad mode and
// the alternate screen (or, without one, the picture). CAN first ends any sequence the program
// was interrupted in.
void prepareRestoreText() {
  std::string text = "\x18";
  for (const char* cap : {"sgr0", "op", "cnorm", "rmkx", "rmcup"})
    if (const char* s = capability(cap)) text += s;
  const char* clear = capability("clear");
  if (capability("rmcup") == nullptr && clear != nullptr && std::strlen(clear) < sizeof clearText) {
    clearLength = std::strlen(clear);
    std::memcpy(clearText, clear, clearLength);
    text += clear;
  }
  restoreLength = std::min(text.size(), sizeof restoreText);
  std::memcpy(restoreText, text.data(), restoreLength);
}

// Signals that end the process, blocked while curses starts and the restore text is prepared.
sigset_t guardedSignals() {
  sigset_t set;
  sigfillset(&set);
  for (int sig : {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH})
    sigdelset(&set, sig);
  return set;
}

// DOS numbers colours black, blue, green, cyan, red, magenta, brown, grey; curses has red at 1
// and blue at 4: swap bits 0 and 2.
int cursesColour(int dos) {
  return (dos & 2) | ((dos & 1) << 2) | ((dos & 4) >> 2);
}

// An Esc with nothing after it for this long is the Esc key; a sequence cut for this long ends.
constexpr int kEscDelayMs = 30;
// While nothing is typed the reader still wakes this often, to follow a resized terminal.
constexpr int kIdleWakeMs = 250;
// Keys held while the terminal is too small; past this many the rest wait in the terminal.
constexpr std::size_t kMaxHeldKeys = 512;

// Whether the terminal can be used; defined at the end of this file, after term.h.
std::string refusal(const char* term);

class TerminalBackend : public Backend {
 public:
  TerminalBackend(SCREEN* screen, const PrinterTarget& printer)
      : screen_(screen), printer_(printer) {
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);  // keypad transmit mode: the keys send what the description says
    typeahead(-1);         // typed keys never cut a refresh short
    // Eight colours need 64 pairs (pair 0 is grey on black); a terminal with fewer, or none,
    // shows every cell in monochrome.
    if (has_colors() && start_color() == OK && COLORS >= 8 && COLOR_PAIRS >= 64) {
      coloursShown_ = true;
      colours16_ = COLORS >= 16 && COLOR_PAIRS >= 129;
      if (!colours16_) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    }
    addDescribedKeys();
    if (!utf8_) {
      useLocaleCharset();
      prepareNarrowGlyphs();
    }
    curs_set(1);
    shadow_.fill(0xFF);
    shownRows_ = LINES;
    shownCols_ = COLS;
  }

  ~TerminalBackend() override {
    restoreTerminal();
    endPrinting();
  }

  void present(const ScreenBuffer& cells, int cursorCol, int cursorRow) override {
    last_ = cells;
    cursorCol_ = cursorCol;
    cursorRow_ = cursorRow;
    syncSize();
    takeResume();
    // The configuration may turn colour off after the first picture was drawn.
    const bool mono = !coloursShown_ || !colourEnabled();
    if (mono != mono_) {
      mono_ = mono;
      shadowValid_ = false;
    }
    int h = 0, w = 0;
    getmaxyx(stdscr, h, w);
    if (h != shownRows_ || w != shownCols_) {  // resized: the terminal is drawn anew
      shadowValid_ = false;
      clearok(stdscr, TRUE);
      shownRows_ = h;
      shownCols_ = w;
    }
    if (h < kScreenRows || w < kScreenCols) {
      erase();
      const std::vector<std::string> lines = sizeNotice(w, h, endAsked_);
      const int top = (h - static_cast<int>(lines.size())) / 2;
      for (std::size_t i = 0; i < lines.size(); ++i)
        mvaddnstr(top + static_cast<int>(i), (w - static_cast<int>(lines[i].size())) / 2,
                  lines[i].c_str(), w);
      refresh();
      shadowValid_ = false;
      return;
    }
    endAsked_ = false;  // the notice is gone, and with it its question
    if (!shadowValid_) {
      erase();
      shadow_.fill(0xFF);
      shadowValid_ = true;
    }
    for (int row = 1; row <= kScreenRows; ++row)
      for (int col = 1; col <= kScreenCols; ++col) {
        std::size_t p = static_cast<std::size_t>((row - 1) * 160 + (col - 1) * 2);
        if (cells[p] == shadow_[p] && cells[p + 1] == shadow_[p + 1]) continue;
        drawCell(col, row, cells[p], cells[p + 1]);
        shadow_[p] = cells[p];
        shadow_[p + 1] = cells[p + 1];
      }
    move(cursorRow - 1, cursorCol - 1);
    refresh();
  }

  // Keys typed while the terminal is too small wait until it is large enough again: they would
  // act on a screen the user cannot see. Only the notice's own keys act at once (noticeKey).
  int readKey() override {
    for (;;) {
      followSize();
      if (!queue_.empty() && fits()) break;
      readInput(kIdleWakeMs);
    }
    int k = queue_.front();
    queue_.pop_front();
    return k;
  }

  bool keyPressed() override {
    followSize();
    if (queue_.empty()) readInput(0);
    return !queue_.empty() && fits();
  }

  // A paced transition or the title's pauses read no key: a terminal that went away meanwhile
  // (the window closed with SIGHUP ignored) is noticed here, so the program does not play on
  // for seconds on a dead terminal. While the size notice shows, the input is read all the
  // same, so that its keys end the program at once, not after the title's eight seconds.
  void pause(int milliseconds) override {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 0) > 0 && (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) inputClosed();
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      followSize();
      if (fits()) {
        std::this_thread::sleep_until(end);
        return;
      }
      const auto left = end - Clock::now();
      if (left <= Clock::duration::zero()) return;
      const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      readInput(static_cast<int>(std::min<long long>(waitMs, kIdleWakeMs)));
    }
  }

  std::uint32_t timeOfDayMs() override {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return static_cast<std::uint32_t>(
        ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms);
  }

  void bell() override { beep(); }

  void printerWrite(std::string_view text) override { printer_.write(toTerminalText(text)); }

  bool takePrinterFailure() override { return printer_.takeFailure(); }

  [[noreturn]] void endProcess(int code, std::string_view stdoutText,
                               std::string_view stderrText) override {
    restoreTerminal();
    std::string out = toTerminalText(stdoutText);
    if (!out.empty()) std::fwrite(out.data(), 1, out.size(), stdout);
    if (!stderrText.empty()) std::fwrite(stderrText.data(), 1, stderrText.size(), stderr);
    std::fflush(nullptr);
    endPrinting();
    std::fflush(nullptr);
    std::exit(code);
  }

 private:
  // After the terminal is restored: a print command finishes, and what went wrong with it is
  // told on stderr.
  void endPrinting() {
    const std::string report = printer_.close(stderr);
    if (!report.empty()) std::fwrite(report.data(), 1, report.size(), stderr);
  }

  // CP437 to UTF-8, leaving the control characters (line ends, the bell) as they are.
  static std::string toTerminalText(std::string_view text) {
    std::string out;
    for (char c : text) {
      auto b = static_cast<std::uint8_t>(c);
      if (b < 32)
        out += c;
      else
        out += utf8Encode(cp437ToUnicode(b));
    }
    return out;
  }

  short pairFor(int fg, int bg) {
    if (colours16_) {
      int fgc = cursesColour(fg & 7) + (fg & 8);
      int bgc = cursesColour(bg);
      auto pair = static_cast<short>(1 + bg * 16 + fg);
      if (!pairReady_[pair]) {
        init_pair(pair, static_cast<short>(fgc), static_cast<short>(bgc));
        pairReady_[pair] = true;
      }
      return pair;
    }
    // 8 colours: 64 combinations on 64 pairs, pair 0 being grey on black.
    int combo = bg * 8 + (fg & 7);
    if (combo == 7) return 0;
    auto pair = static_cast<short>(combo < 7 ? combo + 1 : combo);
    if (!pairReady_[pair] && pair < COLOR_PAIRS) {
      init_pair(pair, static_cast<short>(cursesColour(fg & 7)),
                static_cast<short>(cursesColour(bg)));
      pairReady_[pair] = true;
    }
    return pair;
  }

  void drawCell(int col, int row, std::uint8_t ch, std::uint8_t attr) {
    int fg = attr & 15, bg = (attr >> 4) & 7;
    attr_t attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (mono_) {
      const MonoLook look = monoLook(attr);
      if (look.reverse) attrs |= A_REVERSE;
      if (look.bold) attrs |= A_BOLD;
      if (look.blank) ch = ' ';
    } else {
      pair = pairFor(fg, bg);
      if (!colours16_ && (fg & 8)) attrs |= A_BOLD;
    }
    const wchar_t glyph = utf8_ ? static_cast<wchar_t>(cp437ToUnicode(ch)) : narrowWide_[ch];
    if (glyph != 0) {
      wchar_t wstr[2] = {glyph, 0};
      cchar_t cc;
      setcchar(&cc, wstr, attrs, pair, nullptr);
      mvadd_wch(row - 1, col - 1, &cc);
    } else {
      mvaddch(row - 1, col - 1, narrowGlyph_[ch] | attrs | COLOR_PAIR(pair));
    }
  }

  // A locale that is not UTF-8 draws what it has of the code page itself (Latin-1 has é, ± and
  // the middle dot), the box drawing and shades in the terminal's line-drawing set, and '?' for
  // the rest.
  void prepareNarrowGlyphs() {
    for (int b = 0; b < 256; ++b) {
      const auto ch = static_cast<std::uint8_t>(b);
      const char32_t cp = cp437ToUnicode(ch);
      narrowWide_[ch] = 0;
      if (cp >= 0x20 && cp < 0x7F) {
        narrowGlyph_[ch] = static_cast<chtype>(cp);
      } else if (cp > 0x7F && wctob(static_cast<wint_t>(cp)) != EOF) {
        narrowWide_[ch] = static_cast<wchar_t>(cp);
      } else if (const char letter = lineDrawingLetter(ch); letter != 0) {
        narrowGlyph_[ch] = NCURSES_ACS(letter);
      } else {
        narrowGlyph_[ch] = (ch == 0 || ch == 255) ? ' ' : '?';
      }
    }
  }

  bool fits() const { return LINES >= kScreenRows && COLS >= kScreenCols; }

  // Takes a new size from the terminal (the resize signal alone reaches curses only when it
  // reads keys itself); an absurd one is passed over, the screen keeps the size it had.
  static void syncSize() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        ws.ws_row <= kMaxTerminalSide && ws.ws_col <= kMaxTerminalSide &&
        (ws.ws_row != LINES || ws.ws_col != COLS))
      resizeterm(ws.ws_row, ws.ws_col);
  }

  // A resized terminal is redrawn from the buffer; the resize never reaches the program. So is a
  // terminal the program gets back after it was stopped.
  void followSize() {
    syncSize();
    if (LINES != shownRows_ || COLS != shownCols_ || resumed)
      present(last_, cursorCol_, cursorRow_);
  }

  // After a stop: the program's terminal modes (raw, no echo) and keypad mode again, and a
  // whole new picture.
  void takeResume() {
    if (!resumed) return;
    resumed = 0;
    reset_prog_mode();
    refresh();              // curses takes the terminal back (alternate screen) ...
    keypad(stdscr, TRUE);   // ... and the keypad sends what the description says again
    clearok(curscr, TRUE);  // the next refresh draws everything
    shadowValid_ = false;
  }

  // Ctrl+Z, which raw mode delivers as a byte: the terminal is given back and the process stops
  // as a shell's job does, unless the environment ignores SIGTSTP. A process group that no shell
  // controls is not stopped by the system; the program then simply goes on.
  void suspend() {
    struct sigaction previous {};
    if (sigaction(SIGTSTP, nullptr, &previous) != 0) return;
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) return;
    leaveScreen();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &previous, nullptr);
    resumed = 1;
  }

  // Reads what the terminal sent, waiting at most waitMs, and queues the keys it finishes. An
  // unfinished Esc or sequence is resolved only when nothing more has come for the escape delay
  // and nothing waits to be read (the program may have been busy while the rest arrived).
  void readInput(int waitMs) {
    const auto quietMs = [this] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - lastByte_)
          .count();
    };
    if (decoder_.pending()) {
      const long long left = kEscDelayMs - quietMs();
      waitMs = left <= 0 ? 0 : (waitMs < left ? waitMs : static_cast<int>(left));
    }
    std::vector<Key> keys;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const bool full = queue_.size() >= kMaxHeldKeys;
    const int rc = ::poll(&in, full ? 0 : 1, waitMs);
    if (rc < 0 && errno != EINTR && errno != EAGAIN) inputClosed();
    if (rc > 0 && !full) {
      unsigned char bytes[256];
      const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
      if (n <= 0) inputClosed();
      lastByte_ = std::chrono::steady_clock::now();
      for (ssize_t i = 0; i < n; ++i) decoder_.feed(bytes[i], keys);
    } else if (decoder_.pending() && quietMs() >= kEscDelayMs) {
      decoder_.pause(keys);
    }
    hold(keys);
  }

  void hold(const std::vector<Key>& keys) {
    for (const Key& k : keys) {
      if (k.isChar(KeyDecoder::kCtrlZ)) {
        suspend();
        continue;
      }
      if (!fits() && noticeKey(k)) continue;
      if (k.isChar(KeyDecoder::kCtrlC)) continue;
      if (k.extended) queue_.push_back(0);
      queue_.push_back(k.code);
    }
  }

  // The size notice is the one screen of a terminal that never grows (a fixed 80x24 console, a
  // line that reports no size): F5 and then y end the program from it, as from every screen, and
  // so does Ctrl+C. After F5 it asks, y or Y ends and n or N takes the question back; any other
  // key then does nothing. True when the key was the notice's; every other key is held.
  bool noticeKey(const Key& k) {
    const bool wasAsked = endAsked_;
    if (k.isChar(KeyDecoder::kCtrlC) || (endAsked_ && (k.isChar('y') || k.isChar('Y'))))
      TerminalBackend::endProcess(0, {}, {});
    if (k.isScan(keys::kF5))
      endAsked_ = true;
    else if (!endAsked_)
      return false;
    else if (k.isChar('n') || k.isChar('N'))
      endAsked_ = false;
    if (endAsked_ != wasAsked) present(last_, cursorCol_, cursorRow_);
    return true;
  }

  [[noreturn]] void inputClosed() {
    TerminalBackend::endProcess(1, {}, "mcalc: the keyboard input was closed\n");
  }

  // The key strings of the terminal's description, over the common fallbacks.
  void addDescribedKeys() {
    struct Cap {
      const char* name;
      Key key;
    };
    using namespace keys;
    static const Cap caps[] = {
        {"kf1", {true, kF1}},       {"kf2", {true, kF2}},       {"kf3", {true, kF3}},
        {"kf4", {true, kF4}},       {"kf5", {true, kF5}},       {"kf6", {true, kF6}},
        {"kf7", {true, kF7}},       {"kf8", {true, kF8}},       {"kf9", {true, kF9}},
        {"kf10", {true, kF10}},     {"kcuu1", {true, kUp}},     {"kcud1", {true, kDown}},
        {"kcub1", {true, kLeft}},   {"kcuf1", {true, kRight}},  {"khome", {true, kHome}},
        {"kend", {true, kEnd}},     {"kpp", {true, kPageUp}},   {"knp", {true, kPageDown}},
        {"kich1", {true, kInsert}}, {"kdch1", {true, kDelete}}, {"kent", {false, kEnter}},
    };
    for (const Cap& c : caps) {
      const char* seq = tigetstr(const_cast<char*>(c.name));
      if (seq != nullptr && seq != reinterpret_cast<char*>(-1)) decoder_.addSequence(seq, c.key);
    }
  }

  // A locale that is not UTF-8: each byte 0x80-0xFF is the locale's character for it, if any.
  void useLocaleCharset() {
    std::array<char32_t, 128> high{};
    for (int b = 0x80; b < 0x100; ++b) {
      const wint_t wc = btowc(b);
      high[static_cast<std::size_t>(b - 0x80)] = wc == WEOF ? 0 : static_cast<char32_t>(wc);
    }
    decoder_.useNarrowCharset(high);
  }

  SCREEN* screen_;
  Printer printer_;
  bool utf8_ = true;
  bool coloursShown_ = false;
  bool colours16_ = false;
  bool mono_ = false;
  bool endAsked_ = false;  // F5 was pressed on the size notice: it asks whether to end
  std::array<wchar_t, 256> narrowWide_{};
  std::array<chtype, 256> narrowGlyph_{};
  bool shadowValid_ = true;
  bool pairReady_[256] = {};
  ScreenBuffer shadow_{};
  ScreenBuffer last_{};
  int cursorCol_ = 1, cursorRow_ = 1;
  int shownRows_ = 0, shownCols_ = 0;  // the size the screen was last drawn for
  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point lastByte_{};
  std::deque<int> queue_;
};

}  // namespace

std::unique_ptr<Backend> startTerminal(const PrinterTarget& printer) {
  setProgramLocale();
  const char* term = std::getenv("TERM");
  if (const std::string reason = refusal(term); !reason.empty()) {
    std::fprintf(stderr, "mcalc: %s\n", reason.c_str());
    return nullptr;
  }
  for (SavedModes& m : savedModes) m.saved = tcgetattr(m.fd, &m.modes) == 0;
  installGuards();
  const sigset_t guarded = guardedSignals();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &guarded, &before);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (!screen) {
    // The description was read before, so what fails here is the memory for the screen.
    const int error = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (error == ENOMEM)
      std::fprintf(stderr, "mcalc: out of memory for the terminal's screen\n");
    else
      std::fprintf(stderr, "mcalc: the terminal TERM=%s could not be set up\n", term);
    return nullptr;
  }
  set_term(screen);
  prepareRestoreText();
  terminalActive = true;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  auto backend = std::make_unique<TerminalBackend>(screen, printer);
  installBackend(backend.get());
  return backend;
}

}  // namespace platform

// term.h defines a macro for every capability name (lines, bell, ...), so it comes last.
#include <term.h>

namespace platform {
namespace {

// Whether the terminal can be used, from its description alone: nothing is written to it, so a
// refused terminal is left exactly as it was. Returns the one-line reason when it cannot.
std::string refusal(const char* term) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return "needs a terminal (standard input and output)";
  if (term == nullptr || *term == '\0') return "the terminal type is not set (TERM)";
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK)
    return std::string("unknown terminal type TERM=") + term;
  const bool addressable = capability("cup") != nullptr;
  del_curterm(cur_term);
  if (!addressable) return std::string("the terminal TERM=") + term + " cannot address the cursor";
  // The size curses takes: LINES and COLUMNS where they are set, else the terminal's own.
  winsize ws{};
  const bool sized = ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0;
  for (const char* name : {"LINES", "COLUMNS"}) {
    const char* value = std::getenv(name);
    if (std::string problem = sizeVariableProblem(name, value); !problem.empty()) return problem;
    const int side = std::string_view(name) == "LINES" ? ws.ws_row : ws.ws_col;
    if ((value == nullptr || *value == '\0') && sized && side > kMaxTerminalSide)
      return "the terminal has " + std::to_string(side) + " " +
             (std::string_view(name) == "LINES" ? "rows" : "columns") + ", more than " +
             std::to_string(kMaxTerminalSide) + " (set " + name + " to fewer)";
  }
  // The first write to the terminal: one that fails (an output opened for reading only, a
  // terminal gone) would leave the program drawing nothing while its keys act. CAN ends an
  // escape sequence and otherwise does nothing.
  if (::write(STDOUT_FILENO, "\x18", 1) != 1) {
    const int error = errno;
    const int mode = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (mode >= 0 && (mode & O_ACCMODE) == O_RDONLY)
      return "cannot write to the terminal: standard output is open for reading only";
    const char* cause = strerrordesc_np(error);
    return std::string("cannot write to the terminal: ") + (cause ? cause : "error");
  }
  return {};
}

}  // namespace
}  // namespace platform
