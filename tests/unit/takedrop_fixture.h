// What the take and drop tables share: a statement Z<-L f X put in hand
// and handed to a generator, a constant of several counts, and the check
// that lines stand in a call's output in a given order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/generators.h"
#include "result_binding_fixture.h"
#include "tables/primitives.h"

namespace kavtest {

// Whether `want` stands in `lines` in this order, each line whole.
inline ::testing::AssertionResult in_order(const std::vector<std::string>& lines,
                                           const std::vector<std::string>& want)
{
    std::size_t at = 0;
    for (const std::string& w : want) {
        while (at < lines.size() && lines[at] != w)
            ++at;
        if (at == lines.size()) {
            std::string all;
            for (const std::string& l : lines)
                all += l + "\n";
            return ::testing::AssertionFailure() << "missing [" << w << "] in order in:\n" << all;
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// Z<-L f X for the generator g of code `op`: L and X each a constant row
// or a variable, Z a variable or a scratch buffer; the node has the
// result's shape.  Returns the generator's GenReturn.
inline int apply(kav::Generator g, kav::Prim op, int lc, int lv, int lt, int rc, int rv, int rt, int z, int node_shape)
{
    using namespace kav;
    compile_node(is_scratch_buffer(z) ? z - FirstScratchVar : VarType[z], node_shape);
    Expr.Saved.ExprOpCodes = code(op);
    hand_dyadic(lc, lv, lt, rc, rv, rt, z);
    return g(request_in_hand()).GenReturn;
}

// An integer constant of several counts, its values after the first in
// NCVTAIL.
inline int count_constant(const std::vector<double>& values)
{
    const int c = make_number(values[0], kav::TypeInt, static_cast<double>(values.size()),
                              make_shape(1, static_cast<double>(values.size())));
    kav::ConstStep[c] = kav::put_reals(std::vector<double>(values.begin() + 1, values.end()));
    return c;
}

}  // namespace kavtest
