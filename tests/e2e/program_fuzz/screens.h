// tests/e2e/program_fuzz/screens.h: what the driver reads off a presented screen: the context
// of the key being read (which answers make sense) and the signatures of the screens a run can
// reach, with the check that no result shows a value that is not a number.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace program_fuzz {

// 25 rows of 80 code-page bytes, searched as plain text (every searched text is ASCII apart
// from the box characters written as escapes).
class Screen {
 public:
  explicit Screen(const platform::ScreenBuffer& b);
  std::string_view row(int r) const { return std::string_view(text_).substr((r - 1) * 80, 80); }
  bool has(std::string_view t) const { return text_.find(t) != std::string::npos; }
  bool rowHas(int r, std::string_view t) const { return row(r).find(t) != std::string::npos; }
  // The text at the first place where it is not the title of a box (the asked-mode questions
  // are written at the cursor, the same words as a box title stand between rules).
  bool hasUnboxed(std::string_view t) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// What the key being read answers.
enum class Context {
  unknown,
  title,
  defineM,
  defineP,
  orderPrompt,
  loadName,  // a name to load: dialog prompt, the prompt after the picker, or asked at the cursor
  saveName,  // a name to save under: prompt or asked at the cursor
  powerPrompt,
  picker,
  endConfirm,
  anyKey,  // an error box, a notice or a page pause: any key goes on
  entry,
  help,
  columnView,
  menu,
  result,
};

const char* contextName(Context c);
Context contextOf(const Screen& s);

// A signature is looked for only on the screens of its contexts, which keeps the matching
// cheap enough to run at every key read.
using ContextSet = std::uint32_t;
constexpr ContextSet in(std::initializer_list<Context> contexts) {
  ContextSet set = 0;
  for (Context c : contexts) set |= 1u << static_cast<int>(c);
  return set;
}

struct Signature {
  std::string name;
  ContextSet contexts;
  std::function<bool(const Screen&)> seen;
};

// Every signature, in the order of screenNames() (program_fuzz.h).
const std::vector<Signature>& signatures();

// A number the program shows that is not one: "nan", "inf" as a word of its own, in rows 1 to
// `lastRow`.
bool showsNonNumber(const Screen& s, int lastRow);

}  // namespace program_fuzz
