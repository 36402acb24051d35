// The function header parser and the statement parser.
//
// FNHEaD reads row 0 of the preprocessed text into the function's header
// entries; PaRSE parses every body line into parse-tree nodes and operation
// entries, adds the branch edges to the flow matrix and records call sites.
#pragma once

namespace kav {

void FNHEaD();
void PaRSE();

}  // namespace kav
