// Branch statements: a goto, a test of a scalar condition, a test of the
// bits of a packed boolean condition vector, or a target decided at
// compile time.
//
// Reads GenLine, the function's tree columns (RETRIEVE mode 3), the
// branch row, the node, variable, constant and shape tables, and the
// labelled lines of the segment's walk, through which every target reaches
// a line that has a label (branch_target_line).  Leaves lines in
// CodeLines, OutputNode and StmtBranchValue.
#pragma once

namespace kav {

// The code of the branch statement of BranchTable row `row` on GenLine.
void BRANCh(int row);

}  // namespace kav
