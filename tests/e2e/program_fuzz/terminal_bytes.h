// tests/e2e/program_fuzz/terminal_bytes.h: the one pool of what a terminal may send, for every
// whole-program test that types more than keys: bytes that decode to no key, the sequences of
// keys, and every key the program reads in the headless script notation.
#pragma once

#include <string>
#include <vector>

namespace program_fuzz {

// Bytes that decode to no key: invalid and cut UTF-8, NUL, characters whose code-page byte is
// a control code or that the code page lacks, C1 controls, escape sequences of no key (reports,
// mouse reports, strings, focus events, keys the program has no use for, one cut by a pause).
// Sent between two keys, they change nothing.
const std::vector<std::string>& noKeyBytes();

// What a terminal sends for keys: function keys, cursor and editing keys in their xterm, rxvt
// and keypad forms, Alt as Esc plus a key, control codes, characters of the code page and a
// paste.
const std::vector<std::string>& keySequences();

// Every key the program reads, in the headless script notation.
const std::vector<std::string>& anyKeyPool();

}  // namespace program_fuzz
