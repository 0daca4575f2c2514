// The terminal backend: presents the console buffer through ncursesw and turns the terminal's
// keys into the DOS key stream (a character, or 0 and a scan code). Only changed cells are sent
// to curses, so a paced transition costs one cell per step. The terminal is restored on every
// way out: orderly end, fatal error, termination signals, crash signals and std::terminate.
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "platform/terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace platform {
namespace {

std::atomic<bool> terminalActive{false};

void restoreTerminal() {
  bool expected = true;
  if (terminalActive.compare_exchange_strong(expected, false)) endwin();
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
  std::size_t done = 0;
  while (done < restoreLength) {
    const ssize_t n = ::write(STDOUT_FILENO, restoreText + done, restoreLength - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      break;
  }
  for (const SavedModes& m : savedModes)
    if (m.saved) tcsetattr(m.fd, TCSANOW, &m.modes);
}

bool isFault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
}

// Restores the terminal, then hands the signal to the action that was there before (the
// default one, or a sanitizer's report). A fault raised by the processor recurs when the
// handler returns and so reaches that action with its own details; any other signal is raised
// again and delivered as soon as the handler returns.
void onFatalSignal(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  restoreTerminalFromSignal();
  sigaction(sig, &previousAction[sig], nullptr);
  if (!(isFault(sig) && info != nullptr && info->si_code > 0)) raise(sig);
  errno = savedErrno;
}

// Guards every signal whose default action ends the process. One that is ignored, or already
// has a handler of its own (a profiler's SIGPROF), does not end it and is left alone; behind
// the crash signals a sanitizer's handler is kept. Installed before curses starts, so that
// curses does not put handlers of its own on SIGINT and SIGTERM.
void installGuards() {
  static const int ending[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,
                               SIGUSR2, SIGALRM, SIGXCPU, SIGPROF, SIGVTALRM,
                               SIGSYS,  SIGTRAP, SIGIO,   SIGPWR,  SIGSTKFLT};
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
  for (int sig : ending) guard(sig, false);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) guard(sig, false);
  for (int sig : crashes) guard(sig, true);
  // A write to a printer command that has ended, or beyond the file-size limit, fails and is
  // reported instead of ending the program.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  std::set_terminate([] {
    restoreTerminal();
    std::abort();
  });
  std::atexit(restoreTerminal);
}

// The escape strings that undo what curses set up: attributes, colours, cursor, keypad mode and
// the alternate screen. CAN first ends any sequence the program was interrupted in.
void prepareRestoreText() {
  std::string text = "\x18";
  for (const char* cap : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) {
    const char* s = tigetstr(const_cast<char*>(cap));
    if (s != nullptr && s != reinterpret_cast<char*>(-1)) text += s;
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

// Scan codes of Alt+letter, as the DOS keyboard gives them.
int altScanCode(int ch) {
  static const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int firsts[] = {16, 30, 44};
  int lower = (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch;
  for (int r = 0; r < 3; ++r)
    if (const char* p = std::strchr(rows[r], lower); p && lower != 0)
      return firsts[r] + static_cast<int>(p - rows[r]);
  return -1;
}

// Line drawing for a terminal without UTF-8: the alternate character set, else ASCII.
chtype narrowGlyph(std::uint8_t ch) {
  switch (ch) {
    case 179:
    case 186:
      return ACS_VLINE;
    case 196:
    case 205:
      return ACS_HLINE;
    case 218:
    case 201:
      return ACS_ULCORNER;
    case 191:
    case 187:
      return ACS_URCORNER;
    case 192:
    case 200:
      return ACS_LLCORNER;
    case 217:
    case 188:
      return ACS_LRCORNER;
    case 195:
    case 204:
      return ACS_LTEE;
    case 180:
    case 185:
      return ACS_RTEE;
    case 194:
    case 203:
      return ACS_TTEE;
    case 193:
    case 202:
      return ACS_BTEE;
    case 197:
    case 206:
      return ACS_PLUS;
    case 176:
    case 177:
    case 178:
      return ACS_CKBOARD;
    case 219:
    case 220:
    case 223:
    case 221:
    case 222:
      return ACS_BLOCK;
    case 16:
      return ACS_RARROW;
    case 17:
      return ACS_LARROW;
    case 24:
      return ACS_UARROW;
    case 25:
      return ACS_DARROW;
    case 26:
      return '>';
    case 27:
      return '<';
    case 241:
      return ACS_PLMINUS;
    default:
      return (ch >= 32 && ch < 127) ? ch : (ch == 0 ? ' ' : '?');
  }
}

class TerminalBackend : public Backend {
 public:
  TerminalBackend(SCREEN* screen, const PrinterTarget& printer)
      : screen_(screen), printer_(printer) {
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    set_escdelay(25);
    if (has_colors()) {
      start_color();
      colours16_ = COLORS >= 16 && COLOR_PAIRS >= 129;
      if (!colours16_) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    }
    defineKeyFallbacks();
    curs_set(1);
    shadow_.fill(0xFF);
  }

  ~TerminalBackend() override {
    restoreTerminal();
    printer_.close();
  }

  void present(const ScreenBuffer& cells, int cursorCol, int cursorRow) override {
    last_ = cells;
    cursorCol_ = cursorCol;
    cursorRow_ = cursorRow;
    int h = 0, w = 0;
    getmaxyx(stdscr, h, w);
    if (h < kScreenRows || w < kScreenCols) {
      erase();
      std::string msg = "needs 80x25, now " + std::to_string(w) + "x" + std::to_string(h);
      mvaddnstr(0, 0, msg.c_str(), w);
      refresh();
      shadowValid_ = false;
      return;
    }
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

  int readKey() override {
    int errors = 0;
    while (queue_.empty()) {
      wint_t wch = 0;
      int rc = get_wch(&wch);
      if (rc == ERR) {
        if (++errors > 1000) endProcess(1, {}, "mcalc: the keyboard input was closed\n");
        continue;
      }
      errors = 0;
      translate(rc, wch);
    }
    int k = queue_.front();
    queue_.pop_front();
    return k;
  }

  bool keyPressed() override {
    if (!queue_.empty()) return true;
    timeout(0);
    wint_t wch = 0;
    int rc = get_wch(&wch);
    timeout(-1);
    if (rc != ERR) translate(rc, wch);
    return !queue_.empty();
  }

  void pause(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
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
    printer_.close();
    std::string out = toTerminalText(stdoutText);
    if (!out.empty()) std::fwrite(out.data(), 1, out.size(), stdout);
    if (!stderrText.empty()) std::fwrite(stderrText.data(), 1, stderrText.size(), stderr);
    std::fflush(nullptr);
    std::exit(code);
  }

 private:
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
    if (has_colors()) {
      pair = pairFor(fg, bg);
      if (!colours16_ && (fg & 8)) attrs |= A_BOLD;
    } else {
      if (bg != 0) attrs |= A_REVERSE;
      if (fg & 8) attrs |= A_BOLD;
    }
    if (utf8_) {
      wchar_t wstr[2] = {static_cast<wchar_t>(cp437ToUnicode(ch)), 0};
      cchar_t cc;
      setcchar(&cc, wstr, attrs, pair, nullptr);
      mvadd_wch(row - 1, col - 1, &cc);
    } else {
      mvaddch(row - 1, col - 1, narrowGlyph(ch) | attrs | COLOR_PAIR(pair));
    }
  }

  void push(int k) { queue_.push_back(k); }
  void pushExtended(int scan) {
    push(0);
    push(scan);
  }

  void translate(int rc, wint_t wch) {
    if (rc == KEY_CODE_YES) {
      translateKeyCode(static_cast<int>(wch));
      return;
    }
    if (wch == 27) {
      timeout(40);
      wint_t next = 0;
      int rc2 = get_wch(&next);
      timeout(-1);
      if (rc2 == OK && next != 27) {
        translateAlt(next);
        return;
      }
      push(27);
      if (rc2 == OK) push(27);
      if (rc2 == KEY_CODE_YES) translateKeyCode(static_cast<int>(next));
      return;
    }
    translateChar(wch);
  }

  void translateChar(wint_t wch) {
    if (wch == 10 || wch == 13) return push(13);
    if (wch == 127 || wch == 8) return push(8);
    if (wch < 128) return push(static_cast<int>(wch));
    int b = unicodeToCp437(static_cast<char32_t>(wch));
    if (b > 0) push(b);
  }

  // Alt arrives as Esc and a key. Alt+1..Alt+9 and Alt+0 stand for F1..F10 on terminals that
  // keep the function keys for themselves.
  void translateAlt(wint_t wch) {
    if (wch >= '1' && wch <= '9') return pushExtended(58 + static_cast<int>(wch - '0'));
    if (wch == '0') return pushExtended(68);
    int scan = wch < 128 ? altScanCode(static_cast<int>(wch)) : -1;
    if (scan > 0) return pushExtended(scan);
    push(27);
    translateChar(wch);
  }

  void translateKeyCode(int key) {
    if (key == KEY_RESIZE) {
      shadowValid_ = false;
      clearok(stdscr, TRUE);
      present(last_, cursorCol_, cursorRow_);
      return;
    }
    if (key >= KEY_F(1) && key <= KEY_F(10)) return pushExtended(59 + key - KEY_F(1));
    switch (key) {
      case KEY_UP:
        return pushExtended(72);
      case KEY_DOWN:
        return pushExtended(80);
      case KEY_LEFT:
        return pushExtended(75);
      case KEY_RIGHT:
        return pushExtended(77);
      case KEY_HOME:
        return pushExtended(71);
      case KEY_END:
        return pushExtended(79);
      case KEY_PPAGE:
        return pushExtended(73);
      case KEY_NPAGE:
        return pushExtended(81);
      case KEY_IC:
        return pushExtended(82);
      case KEY_DC:
        return pushExtended(83);
      case KEY_ENTER:
        return push(13);
      case KEY_BACKSPACE:
        return push(8);
      default:
        return;
    }
  }

  static void defineKeyFallbacks() {
    struct Seq {
      const char* seq;
      int key;
    };
    static const Seq seqs[] = {
        {"\033OP", KEY_F(1)},    {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},
        {"\033OS", KEY_F(4)},    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)},
        {"\033[13~", KEY_F(3)},  {"\033[14~", KEY_F(4)}, {"\033[[A", KEY_F(1)},
        {"\033[[B", KEY_F(2)},   {"\033[[C", KEY_F(3)},  {"\033[[D", KEY_F(4)},
        {"\033[[E", KEY_F(5)},   {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)},
        {"\033[18~", KEY_F(7)},  {"\033[19~", KEY_F(8)}, {"\033[20~", KEY_F(9)},
        {"\033[21~", KEY_F(10)}, {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},
        {"\033[C", KEY_RIGHT},   {"\033[D", KEY_LEFT},   {"\033OA", KEY_UP},
        {"\033OB", KEY_DOWN},    {"\033OC", KEY_RIGHT},  {"\033OD", KEY_LEFT},
        {"\033[H", KEY_HOME},    {"\033[F", KEY_END},    {"\033[1~", KEY_HOME},
        {"\033[4~", KEY_END},    {"\033OH", KEY_HOME},   {"\033OF", KEY_END},
        {"\033OM", KEY_ENTER},   {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    };
    for (const Seq& s : seqs)
      if (key_defined(s.seq) == 0) define_key(s.seq, s.key);
  }

  SCREEN* screen_;
  Printer printer_;
  bool utf8_ = true;
  bool colours16_ = false;
  bool shadowValid_ = true;
  bool pairReady_[256] = {};
  ScreenBuffer shadow_{};
  ScreenBuffer last_{};
  int cursorCol_ = 1, cursorRow_ = 1;
  std::deque<int> queue_;
};

}  // namespace

std::unique_ptr<Backend> startTerminal(const PrinterTarget& printer) {
  setlocale(LC_ALL, "");
  const char* term = std::getenv("TERM");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "mcalc: needs a terminal (standard input and output)\n");
    return nullptr;
  }
  for (SavedModes& m : savedModes) m.saved = tcgetattr(m.fd, &m.modes) == 0;
  installGuards();
  const sigset_t guarded = guardedSignals();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &guarded, &before);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (!screen) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    std::fprintf(stderr, "mcalc: unknown terminal type TERM=%s\n", term ? term : "");
    return nullptr;
  }
  set_term(screen);
  char* cup = tigetstr(const_cast<char*>("cup"));
  if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {
    endwin();
    delscreen(screen);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    std::fprintf(stderr, "mcalc: the terminal TERM=%s cannot address the cursor\n",
                 term ? term : "");
    return nullptr;
  }
  prepareRestoreText();
  terminalActive = true;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  auto backend = std::make_unique<TerminalBackend>(screen, printer);
  installBackend(backend.get());
  return backend;
}

}  // namespace platform
