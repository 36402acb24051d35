// The steps of an expression list that later work supplies: each stops
// the run where it is entered.
#include "codegen/consttext.h"
#include "codegen/exprlist.h"
#include "codegen/exprwalk.h"
#include "codegen/generators.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"

namespace kav {

// A primitive without a generator: a monadic one ends in the stop line, a
// dyadic one in its spelling.
WalkStep ListWalk::monadic_dispatch() { StopLine(); }
WalkStep ListWalk::dyadic_dispatch() { dyadic_seam(Expr.Saved.ExprOpCodes); }

// The indexing generator's indexed assignment stops as the dispatch of
// its primitive would.
void GENINDEXA(const std::vector<int>& a) { generate(Gen::GENINDEXA, {a, {}, {}}, code(Prim::Index)); }


}  // namespace kav
