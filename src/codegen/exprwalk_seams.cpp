// The steps of an expression list that later work supplies: each stops
// the run where it is entered.
#include "codegen/consttext.h"
#include "codegen/exprlist.h"
#include "codegen/exprwalk.h"
#include "tables/diagnostics.h"

namespace kav {

void SEARCHAS(const std::vector<int>&) { walk_seam("SEARCHAS"); }

// A primitive without a generator: a monadic one ends in the stop line, a
// dyadic one in its spelling.
WalkStep ListWalk::monadic_dispatch() { StopLine(); }
WalkStep ListWalk::dyadic_dispatch()
{
    ERROR("TREELIST: Dyadic " + get_sym({Expr.Saved.ExprOpCodes}) + " not yet implemented");
}

WalkStep ListWalk::left_operand() { walk_seam("LEFT OPERAND"); }
WalkStep ListWalk::indexed_assignment() { walk_seam("INDEXED ASSIGNMENT"); }
WalkStep ListWalk::index_part() { walk_seam("INDEX LIST"); }

}  // namespace kav
