#include "frontend/parse.h"

namespace kav {

// The header and statement parsers are not built yet: a scan passes over
// them and files a function without parse trees.
void FNHEaD() {}
void PaRSE() {}

}  // namespace kav
