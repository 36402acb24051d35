// Branch statements: gotos, scalar tests, bit tests of packed boolean
// condition vectors, or a target decided at compile time.
#pragma once

namespace kav {

// The code of the branch statement of BranchTable row `row` on GenLine.
void BRANCh(int row);

}  // namespace kav
