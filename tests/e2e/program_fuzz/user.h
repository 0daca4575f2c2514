// tests/e2e/program_fuzz/user.h: the user at the keyboard. Asked what to send when the program
// waits in a given context (screens.h), it answers as a user might, mistakes included, and now
// and then sends what no screen asked for: random keys and bytes, storms, long texts, typeahead.
// What it sends goes to the backend and, readable, into the run's input text.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "e2e/program_fuzz/directory.h"
#include "e2e/program_fuzz/generators.h"
#include "e2e/program_fuzz/program_fuzz.h"
#include "e2e/program_fuzz/screens.h"
#include "platform/headless.h"

namespace program_fuzz {

class User {
 public:
  // Decisions come from c, the bulk of typed and generated data (matrix cells, long texts,
  // long bursts) from d, so that a fuzzer's input bytes go into choices, not into numbers.
  User(Choices& c, Choices& d, platform::HeadlessBackend& b, std::vector<MatrixName> names,
       RunResult& r)
      : c_(c), d_(d), b_(b), names_(std::move(names)), r_(r) {}

  int mOrder = 0;      // the order of M as far as the user knows it
  int entryOrder = 0;  // the order of the matrix being typed
  Kind entryKind = Kind::smallIntegers;
  bool ending = false;  // the run's budget is spent: head for the End confirmation

  void keys(const std::string& k);
  void bytes(const std::string& raw);
  // Text typed key by key; '<' is sent as its byte value so that it never reads as a key name.
  void type(const std::string& text);

  // The answer to the screen `s`, which waits in `ctx`.
  void act(Context ctx, const Screen& s);
  // `count` keys of the pool and bursts of noise queued without looking at any screen, then
  // F5 y. F5 mostly becomes n, so that most runs go deep before an End confirmation ends them.
  void typeBlind(int count);

  // The command line of a run; what it says of M is remembered.
  std::vector<std::string> chooseCommandLine();

  void setNoise(unsigned percent) { noise_ = percent; }

 private:
  std::string pick(std::initializer_list<const char*> options);
  std::string anyKey();
  // Most answers end with Enter; some with Esc, or after corrections with Backspace.
  void answer(const std::string& text);
  std::string longText();
  std::string knownName();
  std::string nameToLoad();
  std::string rowText(int row);

  void define(bool pVariant);
  void order();
  void loadName();
  void saveName();
  void power();
  void picker();
  void endConfirm();
  void entry(const Screen& s);
  void menu();
  void result();
  // What no screen asked for.
  void noise();

  Choices& c_;
  Choices& d_;
  platform::HeadlessBackend& b_;
  std::vector<MatrixName> names_;
  RunResult& r_;
  unsigned noise_ = 12;
  int nameOrder_ = 0;
  bool inP_ = false;
  Grid grid_;
};

}  // namespace program_fuzz
