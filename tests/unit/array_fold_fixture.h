// Shared pieces of the tables on the array evaluator's structural folds:
// one case is a code, two operands made on fresh tables and an index
// origin, with the answer expected from COMPUTE2.  The length error stop
// names node 9 on line 3 of MAIN.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "analysis/constants/evaluate.h"
#include "base/activation.h"
#include "base/command.h"
#include "fold_fixture.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"

namespace kavtest {

struct ArrayCase {
    const char* name;
    kav::Prim fn;
    MakeOperand left;
    MakeOperand right;
    Expect want;
    int origin = 0;
};

inline void PrintTo(const ArrayCase& c, std::ostream* os) { *os << c.name; }

inline const std::string LengthError = " length error at 9 line 3. (in MAIN line 3)\n";

inline std::string missing_line(const std::string& where, int line)
{
    return "one KAV line is missing. (stop at " + where + ", line " + std::to_string(line) + ").\n";
}

// The predefined character rows, and an operand of n copies of v (a
// progression of step 0, so that no list is stored).
inline MakeOperand StrRow(int row) { return [=] { return Operand{0, row}; }; }
inline MakeOperand Repeated(double v, int n) { return P(v, 0, n); }

// n elements: these values, then fill up to n.
inline std::vector<double> padded(std::vector<double> v, size_t n)
{
    v.resize(n, 0.0);
    return v;
}

inline void run_array_case(const ArrayCase& t)
{
    fresh_tables();
    const int g = kav::iNCX('G');
    kav::GlobalNames[g] = kav::make_name8("MAIN");
    kav::FunctionNameIndex = {g};
    kav::ActivationSave keep_at(kav::FoldAt);
    kav::ActivationSave keep_origin(kav::IndexOrigin);
    kav::FoldNode = 9;
    kav::FoldAt = {0, 3};
    kav::IndexOrigin = t.origin;
    const Operand l = t.left();
    const Operand r = t.right();
    expect_fold([&] { return kav::COMPUTE2(kav::code(t.fn), {l.flag, r.flag, l.row, r.row}); }, t.want);
}

}  // namespace kavtest
