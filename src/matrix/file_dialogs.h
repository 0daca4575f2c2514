// matrix/file_dialogs.h: matrices kept on disk, one NAME.MAT per matrix in the current directory:
// loading by name or from the picker "Matrizes no disco" (which lists the catalog MAT), and
// saving. Each shows its own messages and error boxes; a failed load leaves the matrix unchanged.
#pragma once

#include <string>
#include <string_view>

#include "base/file_names.h"
#include "base/matrix.h"
#include "screen/images.h"

namespace matrix {

// The characters a caller accepts in a typed matrix name (error 6 for any other).
using base::isFileNameChar;

// Reads NAME.MAT into m. An empty name asks for one at the cursor ("Nome da matrix? "); a name
// holding '*' or '?' opens the picker. A file that does not open, is shorter than one record, or
// does not hold a square matrix of order 2 to 20 with finite cells shows error 2, sets `failed`
// and leaves m unchanged. `failed` is never cleared here.
void loadMatrix(Matrix& m, std::string_view name, bool& failed);

// Writes m to NAME.MAT, replacing an existing file without a question. An empty name asks for
// one at the cursor ("Matrix name? "). mode 1 (result screens) or 2 (main menu) only chooses the
// error box's layout. When the file cannot be written, restoreImage is shown again, then error 1;
// the existing file stays as it was.
void saveMatrix(const Matrix& m, int mode, std::string_view name,
                const screen::ScreenImage& restoreImage);

}  // namespace matrix
