// Recorders in the generator table: each call of a chosen generator is
// logged with its request and the state it found (the target, the
// target set aside, the code, the right operand, the buffer flags), and
// answers the result a test gave it.  A routine may also be given an
// effect on the state, as the generator it stands for has.  The slots
// are put back when the recorder goes.  A test may also start a walk at
// one operation with its target and right operand given (standing_at),
// so that the dispatch runs from there to the end of that operation.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "analysis/flow/function_store.h"
#include "codegen/exprlist.h"
#include "codegen/exprstate.h"
#include "codegen/exprwalk.h"
#include "codegen/generators.h"
#include "codegen/genstate.h"
#include "codegen/naming.h"
#include "codegen/segment.h"
#include "generator_slots.h"
#include "tables/store.h"

namespace kav {
inline void PrintTo(Gen g, std::ostream* os) { *os << GeneratorRows[static_cast<std::size_t>(g)].name; }
}  // namespace kav

namespace kavtest {

// One generator call and the state at its entry.
struct GenCall {
    kav::Gen routine;
    kav::GenRequest request;
    int targ;
    int saved_targ;
    int codes;
    std::vector<double> right_ref;
    int target_kept;
    int transposed;
    int compress;
    int node;
    int lines;  // CodeLineCount: the lines emitted before the call
};
inline void PrintTo(const GenCall& c, std::ostream* os)
{
    *os << kav::GeneratorRows[static_cast<std::size_t>(c.routine)].name << " TARG " << c.targ << " SavedTARG "
        << c.saved_targ << " code " << c.codes << " node " << c.node;
}

// An operand reference of a request as the tests write one.
inline std::vector<double> ref_of(const kav::OperandRef& r) { return {r.ConstNumber, r.VarNumber, r.ElemType}; }

inline std::vector<GenCall> GenCalls;
inline std::array<kav::GenResult, kav::GenCount> GenAnswers;
inline std::array<std::function<void()>, kav::GenCount> GenEffects;

template <std::size_t G>
kav::GenResult recorder(const kav::GenRequest& request)
{
    const kav::ExprListSaved& e = kav::Expr.Saved;
    const kav::OperandRef& r = e.RightOpRef;
    GenCalls.push_back({static_cast<kav::Gen>(G), request, kav::Naming.TARG, kav::SavedTARG,
                        e.ExprOpCodes, {r.ConstNumber, r.VarNumber, r.ElemType}, kav::Expr.Unsaved.TargetKept,
                        e.RightHeldTransposed, kav::Naming.CompressOperands, kav::node_in_hand(), kav::CodeLineCount});
    if (GenEffects[G])
        GenEffects[G]();
    return GenAnswers[G];
}

template <std::size_t... G>
constexpr std::array<kav::Generator, kav::GenCount> recorders(std::index_sequence<G...>)
{
    return {&recorder<G>...};
}
inline constexpr std::array<kav::Generator, kav::GenCount> Recorders =
    recorders(std::make_index_sequence<kav::GenCount>{});

// The routines of a test: every slot recorded unless a list is given;
// the others keep their entries (today their seams).
struct RecordedGenerators {
    explicit RecordedGenerators(const std::vector<kav::Gen>& chosen = {})
    {
        clear();
        for (std::size_t k = 0; k < kav::GenCount; ++k)
            if (chosen.empty() || std::find(chosen.begin(), chosen.end(), static_cast<kav::Gen>(k)) != chosen.end())
                slots.set(static_cast<kav::Gen>(k), Recorders[k]);
    }
    ~RecordedGenerators() { clear(); }
    RecordedGenerators(const RecordedGenerators&) = delete;
    RecordedGenerators& operator=(const RecordedGenerators&) = delete;

    static void clear()
    {
        GenCalls.clear();
        GenAnswers = {};
        GenEffects = {};
    }
    static void answer(kav::Gen g, kav::GenResult r) { GenAnswers[static_cast<std::size_t>(g)] = std::move(r); }
    static void effect(kav::Gen g, std::function<void()> f) { GenEffects[static_cast<std::size_t>(g)] = std::move(f); }
    // The routines called, in order.
    static std::vector<kav::Gen> routines()
    {
        std::vector<kav::Gen> r;
        for (const GenCall& c : GenCalls)
            r.push_back(c.routine);
        return r;
    }

    GeneratorSlotGuard slots;
};

}  // namespace kavtest

namespace kavtest {

// The operation of source line L: the root, or the first node below it
// that is not an assignment.
inline int operation_of(int L)
{
    int n = kav::Loaded.Tree.LineRootNode[L];
    while (kav::OpCode[kav::NodeLink[n]] == 0)
        n = kav::OpRight[kav::NodeLink[n]];
    return n;
}

// The node of line L's root after `steps` right operands.
inline int right_of(int L, int steps)
{
    int n = kav::Loaded.Tree.LineRootNode[L];
    for (int k = 0; k < steps; ++k)
        n = kav::OpRight[kav::NodeLink[n]];
    return n;
}

// A list whose root is operation node n, standing at n as its set-up
// leaves it: the operation row and code taken, the target `targ`, the
// right operand `right` (constant, variable, type) described, no target
// set aside.  The walk
// from there ends at n, so no store of a parent follows.
inline kav::ListWalk standing_at(int n, int targ, const std::vector<double>& right)
{
    kav::start_statement_state();
    kav::ListWalk w(n, n);
    kav::SavedTARG = -1;
    kav::set_current_node(n);
    kav::ExprListSaved& e = kav::Expr.Saved;
    e.ExprOps = kav::NodeLink[n];
    e.ExprOpCodes = kav::OpCode[e.ExprOps];
    kav::Naming.ExprLeftNodes = {kav::OpLeft[e.ExprOps]};
    kav::Naming.TARG = targ;
    e.RightOpConst = static_cast<int>(right[0]);
    e.RightOpVar = static_cast<int>(right[1]);
    kav::Naming.RightOpTypes = static_cast<int>(right[2]);
    e.RightOpRef = {right[0], right[1], right[2]};
    kav::Naming.RightOpInfo = kav::CONVERT(e.RightOpRef);
    return w;
}

}  // namespace kavtest
