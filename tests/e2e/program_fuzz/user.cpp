// The user model of the fuzz runs (user.h).
#include "e2e/program_fuzz/user.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "e2e/program_fuzz/terminal_bytes.h"

namespace program_fuzz {

// Plays the person typing at the program. For a waiting screen, act either sends noise or hands
// over to the method for that context, which draws a weighted choice and queues its keys. All
// output passes through keys or bytes, which feed the backend and log the same input in r_.input.
// The orders, the matrix kind and the current grid are remembered between calls so that later
// answers fit earlier ones, though they are only the user's belief. Once `ending` is set, noise
// stops and the answer methods send fixed replies. typeBlind does without contexts and queues a
// whole run at once.
void User::keys(const std::string& k) {
  b_.addKeys(k);
  r_.input += k;
}

void User::bytes(const std::string& raw) {
  b_.addBytes(raw);
  r_.bytesSent += static_cast<long>(raw.size());
  r_.input += "[";
  char buf[4];
  for (char ch : raw) {
    // The cast keeps a byte above 7F from being sign-extended: C3 would otherwise print as
    // ffffffc3 and be cut to "fff" by the small buffer. Esc followed by n is logged as [1b6e].
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(ch));
    r_.input += buf;
  }
  r_.input += "]";
}

void User::type(const std::string& text) {
  std::string k;
  for (char ch : text) k += ch == '<' ? std::string("<60>") : std::string(1, ch);
  keys(k);
}

void User::act(Context ctx, const Screen& s) {
  // Noise replaces the answer instead of preceding it, and leaves the remembered orders alone even
  // if its keys happen to answer the screen. Testing `ending` first also saves the draw.
  if (!ending && c_.percent(noise_)) {
    noise();
    return;
  }
  switch (ctx) {
    case Context::title:
      keys(anyKey());
      break;
    case Context::defineM:
    case Context::defineP:
      define(ctx == Context::defineP);
      break;
    case Context::orderPrompt:
      order();
      break;
    case Context::loadName:
      loadName();
      break;
    case Context::saveName:
      saveName();
      break;
    case Context::powerPrompt:
      power();
      break;
    case Context::picker:
      picker();
      break;
    case Context::endConfirm:
      endConfirm();
      break;
    case Context::anyKey:
      keys(c_.percent(70) ? "<Enter>" : anyKey());
      break;
    case Context::entry:
      entry(s);
      break;
    case Context::help:
      keys(ending ? "<Esc>"
                  : pick({"<Right>", "<Right>", "<Right>", "<Right>", "<Right>", "<Right>",
                          "<Left>", "<Esc>", "x", "<Right><Right><Right><Right>"}));
      break;
    case Context::columnView:
      keys(ending ? "<Esc>"
                  : pick({"<Right>", "<Right>", "<Right>", "<Left>", "<Esc>", "<Esc>", "x"}));
      break;
    case Context::menu:
      menu();
      break;
    case Context::result:
      result();
      break;
    case Context::unknown:
      keys(anyKey());
      break;
  }
}

std::string User::pick(std::initializer_list<const char*> options) {
  // The draw is uniform, so an option listed several times is weighted by its copies: three <Down>
  // among the seven moves of the picker give it 3 chances in 7. The list must not be empty.
  return *(options.begin() + c_.below(static_cast<unsigned>(options.size())));
}

std::string User::anyKey() {
  const auto& pool = anyKeyPool();
  return pool[c_.below(static_cast<unsigned>(pool.size()))];
}

void User::answer(const std::string& text) {
  if (c_.percent(8)) {
    type(text);
    keys("<Esc>");
    return;
  }
  // The two wrong characters are taken back by two Backspaces, so 12 is typed as 12x9 and returns
  // to 12. Where the extra Left erases, the program receives 1 instead, and the caller still
  // remembers 12.
  if (c_.percent(10) && !text.empty()) {
    type(text + "x9");
    keys("<BS><BS>");
    if (c_.percent(30))
      keys("<Left>");  // Left erases in the boxes; a no-key in line input
    else
      keys("");
  } else {
    type(text);
  }
  keys("<Enter>");
}

void User::define(bool pVariant) {
  if (ending) {
    keys(pVariant ? "3" : "<F5>");
    return;
  }
  // The case numbers are positions in the weight list and the default takes the last one, so a
  // weight added in the middle means renumbering the cases.
  switch (c_.weighted({30, 35, 28, 3, 4})) {
    case 0:
      keys("1");
      // This path sets no order of its own, so the rows typed for P get the length remembered for
      // M. An unknown order, 0, makes rowText fall back to 3.
      if (pVariant) entryOrder = mOrder;
      break;
    case 1:
      keys("2");
      break;
    case 2:
      keys("3");
      break;
    case 3:
      keys("<F5>");
      break;
    default:
      keys(anyKey());
  }
}

void User::order() {
  if (ending) {
    answer("2");
    mOrder = entryOrder = 2;
    return;
  }
  if (c_.percent(85)) {
    const int n = c_.percent(40) ? c_.between(2, 5) : c_.between(2, 20);
    static const char* const forms[] = {"%d", " %d", "+%d", "0%d", "$%X"};
    char buf[32];
    // The same order in several spellings: 12 may go out as 12, with a leading blank, as +12, as
    // 012 or in hexadecimal as $C.
    std::snprintf(buf, sizeof buf, forms[c_.weighted({80, 5, 5, 5, 5})], n);
    answer(buf);
    // Remembered whether or not answer ended with Enter, so after an Esc the belief can differ
    // from the program's state; rowText copes with that.
    mOrder = entryOrder = n;
    entryKind = chooseKind(c_);
    return;
  }
  static const char* const bad[] = {
      "21", "1",   "0",   "-3",  "x", "",    "300", "128", "-129", "99999999999999999999",
      "$",  "$FF", "2.5", "1e1", " ", "5 5", "\xFE"};
  // Nothing is remembered for these answers; the earlier orders and kind stand.
  answer(c_.percent(10) ? longText() : bad[c_.below(sizeof bad / sizeof *bad)]);
}

std::string User::longText() {
  std::string t;
  // The characters run over printable ASCII, '<' included, so the result has to be sent with type
  // or answer and not with keys, which would read it as the start of a key name.
  for (int i = c_.between(30, 400); i > 0; --i) t += static_cast<char>(d_.between(32, 126));
  return t;
}

std::string User::knownName() {
  const MatrixName& n = names_[c_.below(static_cast<unsigned>(names_.size()))];
  // A name without a known order leaves nameOrder_ untouched, which is why nameToLoad clears it
  // first. names_ must not be empty.
  if (n.order > 0) nameOrder_ = n.order;
  return n.name;
}

std::string User::nameToLoad() {
  nameOrder_ = 0;
  switch (c_.weighted({60, 8, 4, 4, 4, 3, 3, 3, 3, 3, 2})) {
    case 0:
      return knownName();
    case 1:
      return "*";
    case 2:
      return "?";
    case 3:
      return "R*";
    case 4:
      return "";
    case 5: {
      std::string n = knownName();
      // tolower is undefined for negative values other than EOF, hence the cast for characters
      // above 127.
      for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return n;
    }
    case 6:
      return pick({"a/b", "../SCREEN0", "/etc/passwd", "a+b", "NO.PE", "MISSING", "X Y"});
    case 7:
      return knownName() + ".TXT";
    case 8:
      return "ROTATE2.MAT.TOO.LONG.NAME";
    case 9:
      return longText();
    default:
      return std::string(1, static_cast<char>(c_.between(128, 255)));
  }
}

void User::loadName() {
  if (ending) {  // Esc backs out of a box; line input at the cursor knows no Esc
    keys("ROTATE2<Enter>");
    return;
  }
  // nameToLoad sets nameOrder_ as a side effect, so it must run before the test below. Patterns
  // and made-up names leave 0 there, and mOrder stays as it was.
  answer(nameToLoad());
  // A loaded M has the file's order; a P of another order than M is refused (error 7).
  if (nameOrder_ > 0 && !inP_) mOrder = nameOrder_;
}

void User::saveName() {
  if (ending) {
    // Esc leaves a box, and at the cursor, where Esc does nothing, Enter gives an empty name.
    keys("<Esc><Enter>");
    return;
  }
  switch (c_.weighted({40, 15, 10, 8, 8, 5, 5, 5, 4})) {
    case 0:
      // With only six names, repeated saves in one run soon meet a file saved before.
      answer("S" + std::to_string(c_.between(1, 6)));
      break;
    case 1:
      answer(knownName());  // replaces an existing file, a special file, or is refused
      break;
    case 2:
      answer("");
      break;
    case 3:
      answer(pick({"RO", "FIFO", "DIRM", "LINKZ", "DANGLE", "LINKR"}));
      break;
    case 4:
      answer(pick({"a+b", "m*", "?", "a/b", "x.y", "  ", "."}));
      break;
    case 5:
      answer(longText());
      break;
    case 6:
      answer(pick({"POLYNOM", "EIGENVAL", "ZOR", "MAT", "INDICE", "SCREEN0", "INFO1"}));
      break;
    case 7:
      keys("<Esc>");
      break;
    default:
      answer("S1.MAT");
  }
}

void User::power() {
  if (ending) {
    keys("<Esc>");
    return;
  }
  if (c_.percent(85)) {
    answer(std::to_string(c_.percent(80) ? c_.between(-6, 12) : c_.between(-128, 127)));
    return;
  }
  // Includes the values just outside the range drawn above, 128 and -129, and its two ends in
  // hexadecimal, $7F and -$80.
  answer(pick({"128", "-129", "2.5", "x", "", "$7F", "-$80", "200", "99999999999"}));
}

void User::picker() {
  if (ending) {
    keys("<Esc>");
    return;
  }
  std::string k;
  // All moves are queued together, without a look at where the cursor stands in between.
  for (int i = c_.between(0, 30); i > 0; --i)
    k += pick({"<Down>", "<Down>", "<Down>", "<Up>", "<PgDn>", "<Home>", "x"});
  k += c_.percent(75) ? "<Enter>" : "<Esc>";
  keys(k);
  // The name the cursor ended on is not known, so no order is taken from it.
  nameOrder_ = 0;
}

void User::endConfirm() {
  if (ending) {
    keys("y");
    return;
  }
  // Refusals dominate, so that a run usually goes on after reaching this question.
  switch (c_.weighted({85, 3, 6, 3, 3})) {
    case 0:
      keys(c_.percent(50) ? "n" : "N");
      break;
    case 1:
      keys(c_.percent(50) ? "y" : "Y");
      break;
    case 2:
      keys(anyKey() + "n");
      break;
    case 3:
      bytes("\x1Bn");  // Alt+N: an extended key, no answer
      break;
    default:
      keys("<F5><Esc><Enter>N");
  }
}

std::string User::rowText(int row) {
  std::string line;
  const int n = entryOrder > 0 ? entryOrder : 3;
  // Rows 2 to n come from the grid made at row 1, so what is typed forms one matrix of the chosen
  // kind. A changed order also forces a new grid, which keeps the indexing below in bounds.
  if (grid_.size() != static_cast<std::size_t>(n) || row == 1) grid_ = makeMatrix(entryKind, n, d_);
  if (c_.percent(8)) return c_.percent(50) ? oddToken(c_) : longText();
  for (int j = 0; j < n; ++j) {
    if (!line.empty()) line += ' ';
    // The screen may ask for a row beyond the remembered order: a prompt for row 7 with n = 5
    // types row 5 again.
    const std::size_t r = static_cast<std::size_t>(std::clamp(row, 1, n) - 1);
    line += d_.percent(5) ? oddToken(d_) : typedNumber(grid_[r][static_cast<std::size_t>(j)]);
  }
  if (c_.percent(5)) line += "   ";
  if (c_.percent(5)) line = "  " + line;
  return line;
}

void User::entry(const Screen& s) {
  // The row being asked for: the highest "[ i] ►" prompt in the entry window.
  int row = 1;
  // Prompts already answered can still be on the screen, so the largest number is the current row.
  // The two characters before the bracket are read, " 7" giving 7; p < 2 is skipped because the
  // substring would start before the line.
  for (int r = 8; r <= 22; ++r) {
    const std::string_view line = s.row(r);
    const std::size_t p = line.find("] \x10");
    if (p == std::string_view::npos || p < 2) continue;
    const int v = std::atoi(std::string(line.substr(p - 2, 2)).c_str());
    row = std::max(row, v);
  }
  if (ending) {
    keys("0<Enter>");
    return;
  }
  if (c_.percent(3)) {
    keys(pick({"<Enter>", "<BS><BS><Enter>", "<F1><Enter>", "<Esc>1<Enter>"}));
    return;
  }
  type(rowText(row));
  // Takes off the last character typed, which shortens the last number or removes a trailing
  // blank.
  if (c_.percent(10)) keys("<BS>");
  keys("<Enter>");
}

void User::menu() {
  // Being back at the menu ends any work on P. Operation 6 sets the flag again, and loadName then
  // leaves the order of M alone.
  inP_ = false;
  if (ending) {
    keys("<F5>");
    return;
  }
  switch (c_.weighted({62, 4, 5, 4, 5, 3, 6, 4, 1, 4, 2})) {
    case 0: {
      const int op = c_.between(0, 9);
      keys(std::to_string(op));
      if (op == 6) inP_ = true;
      break;
    }
    case 1:
      keys("<F1>");
      break;
    case 2:
      keys("<F2>");
      break;
    case 3:
      keys("<F3>");
      break;
    case 4:
      keys("<F4>");
      break;
    case 5:
      keys("<F5>");
      break;
    case 6:
      keys("<F6>");
      break;
    case 7:
      keys(c_.percent(50) ? "<Alt-P>" : "<Alt-I>");
      break;
    case 8:
      keys("<Alt-L>");
      break;
    case 9:
      keys("<Alt-T>");
      break;
    default:
      keys(pick({"<F7>", "<F8>", "<F9>", "<F10>", "x", "<Enter>", "<Esc>"}));
  }
}

void User::result() {
  if (ending) {
    keys("<F5>");
    return;
  }
  // <F5>, the key sent when ending, has a low weight here so that runs stay on results longer.
  switch (c_.weighted({7, 4, 12, 3, 8, 18, 6, 12, 14, 5, 2, 5})) {
    case 0:
      keys("<F2>");
      break;
    case 1:
      keys("<F3>");
      break;
    case 2:
      keys("<F4>");
      break;
    case 3:
      keys("<F5>");
      break;
    case 4:
      keys("<F6>");
      break;
    case 5:
      keys("<F7>");
      break;
    case 6:
      keys("<F8>");
      break;
    case 7:
      keys("<F9>");
      break;
    case 8:
      keys("<F10>");
      break;
    case 9:
      keys(c_.percent(50) ? "<Alt-P>" : "<Alt-I>");
      break;
    case 10:
      keys("<Alt-L>");
      break;
    default:
      keys(anyKey());
  }
}

void User::noise() {
  switch (c_.weighted({20, 12, 10, 10, 6, 6, 6, 5, 5, 8, 6, 6})) {
    case 0:
      keys(anyKey());
      break;
    case 1: {  // raw bytes
      std::string b;
      for (int i = c_.between(1, 24); i > 0; --i) b += static_cast<char>(c_.below(256));
      bytes(b);
      break;
    }
    case 2:
      bytes(noKeyBytes()[c_.below(static_cast<unsigned>(noKeyBytes().size()))]);
      break;
    case 3: {
      std::string b;
      for (int i = c_.between(1, 6); i > 0; --i)
        b += keySequences()[c_.below(static_cast<unsigned>(keySequences().size()))];
      bytes(b);
      break;
    }
    case 4:
      type(longText());
      break;
    case 5: {  // Esc storm, as keys or as bytes (a burst of ESC bytes decodes as it may)
      const int n = c_.between(5, 60);
      if (c_.percent(50)) {
        std::string k;
        for (int i = 0; i < n; ++i) k += "<Esc>";
        keys(k);
      } else {
        bytes(std::string(static_cast<std::size_t>(n), '\x1B'));
      }
      break;
    }
    case 6: {  // Enter storm
      const int n = c_.between(5, 60);
      std::string k;
      for (int i = 0; i < n; ++i) k += c_.percent(90) ? "<Enter>" : "<Esc>";
      keys(k);
      break;
    }
    case 7: {  // one key again and again
      const std::string k = anyKey();
      std::string all;
      for (int i = c_.between(5, 40); i > 0; --i) all += k;
      keys(all);
      break;
    }
    case 8: {  // a parameterised sequence of any final byte
      const unsigned first = c_.below(300);
      const unsigned second = c_.below(16);
      // The final byte covers 0x40 to 0x7E, the range that ends a control sequence; 15, 2 and '~'
      // give Esc [15;2~.
      const char final = static_cast<char>(0x40 + c_.below(63));
      std::string b = "\x1B[" + std::to_string(first) + ";" + std::to_string(second) + final;
      bytes(b);
      break;
    }
    case 9: {  // typeahead: several keys of the pool at once
      std::string k;
      for (int i = c_.between(2, 12); i > 0; --i) k += anyKey();
      keys(k);
      break;
    }
    case 10: {  // an Alt or function key as a terminal sends it, with junk around
      std::string b = noKeyBytes()[c_.below(static_cast<unsigned>(noKeyBytes().size()))];
      b += keySequences()[c_.below(static_cast<unsigned>(keySequences().size()))];
      bytes(b);
      break;
    }
    default: {  // a long burst of random bytes with escape sequences inside
      std::string b;
      for (int i = c_.between(50, 1500); i > 0; --i)
        b += d_.percent(5) ? '\x1B' : static_cast<char>(d_.below(256));
      bytes(b);
    }
  }
}

void User::typeBlind(int count) {
  const bool bursts = c_.percent(50);
  const bool endsEarly = c_.percent(33);
  keys("x");  // the title's key
  for (int k = 0; k < count; ++k) {
    if (bursts && c_.percent(25)) {
      noise();
      continue;
    }
    const std::string key = anyKey();
    // Only keys drawn here are replaced; a noise burst can still contain <F5> and bring up the End
    // confirmation early.
    keys(key == "<F5>" && !endsEarly ? "n" : key);
  }
  keys("<F5>y");
}

std::vector<std::string> User::chooseCommandLine() {
  Choices& c = c_;
  switch (c.weighted({45, 14, 14, 15, 12})) {
    case 0:
      return {};
    case 1:
    case 2: {
      const int n = c.percent(40) ? c.between(2, 5) : c.between(2, 20);
      mOrder = entryOrder = n;
      entryKind = chooseKind(c);
      return {c.percent(50) ? "1" : "3", std::to_string(n)};
    }
    case 3: {
      const MatrixName& n = names_[c.below(static_cast<unsigned>(names_.size()))];
      // Only mOrder is set, as this matrix comes from a file and is not typed.
      mOrder = n.order;
      return {"2", n.name};
    }
    default: {
      static const std::vector<std::vector<std::string>> odd = {
          {"1", "21"}, {"13", "5"},  {"4", "5"},  {"1", "x"},   {"1"},
          {"2"},       {"3", "$14"}, {"3", " 7"}, {"1", "300"}, {"2", "../SCREEN0"},
          {"2", "*"},  {"2", ""},    {"32", "2"}, {"1", "-3"},  {"3", "20", "extra"},
          {"", ""},    {"2", "R?"},  {"1", "$2"}};
      auto args = odd[c.below(static_cast<unsigned>(odd.size()))];
      // The size is tested before the arguments are indexed. $14 is hexadecimal for 20, the order
      // remembered here.
      if (args.size() >= 2 && (args[0][0] == '1' || args[0][0] == '3') && args[1] == "$14")
        mOrder = entryOrder = 20;
      return args;
    }
  }
}

}  // namespace program_fuzz
