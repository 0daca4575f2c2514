// datagen/samples.h: the sample matrices of the working directory. A readable source (one row
// per line, numbers and fractions a/b) becomes NAME.MAT; the set of samples gives the listing
// INDICE, in the layout of a directory listing, and the catalog MAT that the picker reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/matrix.h"
#include "datagen/diagnostics.h"

namespace datagen {

struct Sample {
  std::string name;  // the matrix name: upper case, 1 to 8 characters
  Matrix matrix;
};

// `name` is the file's stem; it must be a valid matrix name. The matrix must be square, of
// order 2 to 20, every number finite.
bool compileSample(std::string_view fileName, std::string_view name, std::string_view source,
                   Sample& out, Diagnostics& diag);

// Reads a number: an optionally signed decimal (digits, at most one point, optional exponent
// e/E) or a fraction of two such numbers a/b with b not 0. False when the text is no number.
bool readNumber(std::string_view text, Real& value);

// True for 1 to 8 characters of A-Z, 0-9, '_' and '-': names that every file system keeps as
// written and that the program accepts in its name prompts.
bool isSampleName(std::string_view name);

// The listing and the catalog of the samples, lines ended by CR LF, in the given order.
std::string indiceText(const std::vector<Sample>& samples);
std::string catalogText(const std::vector<Sample>& samples);

}  // namespace datagen
