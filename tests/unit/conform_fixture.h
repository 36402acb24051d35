// The conformability check as the tests call it: a dyadic node whose
// operand nodes have the given shapes, operands and a target of each
// kind, and what one call left: its lines, its result code, the stop it
// ended in and the state it wrote.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codegen/primitives/conform.h"
#include "result_binding_fixture.h"

namespace kavtest {

// A fresh statement at a dyadic node of the type whose operand nodes have
// the given shapes (an open vector: no operand is a known singleton).
inline int fresh_conform_state(int type = kav::TypeInt, int left_node_shape = kav::OpenVectorShape,
                               int right_node_shape = kav::OpenVectorShape, int node_shape = kav::OpenVectorShape)
{
    fresh_store_state();
    const int n = compile_node(type, node_shape, left_node_shape, right_node_shape);
    kav::Expr.Saved.ExprOpCodes = kav::code(kav::Prim::Plus);
    kav::StreamHeadNodes.clear();
    kav::StreamTailNodes.clear();
    kav::Stream = kav::StreamNaming{};
    kav::SingletonResult = 0;
    return n;
}

// The shapes of the node's two operand nodes (a scalar or one-element
// vector there is what the check calls X).
inline void operand_node_shapes(int left, int right)
{
    const int e = kav::NodeLink[kav::Naming.ExprNodes.front()];
    kav::NodeShape[kav::OpLeft[e]] = left;
    kav::NodeShape[kav::OpRight[e]] = right;
}

// The stop through the code-generation error form.
inline std::string code_error(const std::string& text)
{
    return "Error generating code in one function -- do more things -- \n" + text +
           "\none KAV line is missing. (stop at mox287, line 40).\n";
}

inline std::string v(int n) { return "v" + std::to_string(n); }
inline std::string heap(int var) { return "INCHEAPP3(" + v(var) + ",inchp" + std::to_string(kav::VarType[var]) + "); /* by INCHEAPP */"; }
inline std::string lemsg() { return "  LEMSG(" + std::to_string(kav::Naming.ExprNodes.front()) + ",3);"; }
// The growth of the scratch buffer of the type for a count in r0.
inline std::string growth(int type)
{
    static const char* const capacity[] = {"bvbfcap", "ivbfcap", "evbfcap", "cvbfcap"};
    return "  if (r0 > " + std::string(capacity[type]) + ") a_sgrow(" + std::to_string(type) + ", r0);";
}

// The vector of n elements, the matrix r by c, a rank-3 array.
inline int vec(double n) { return make_shape(1, n); }
inline int mat(double r, double c) { return make_shape(2, r, {c}); }

// Operands as the walk leaves them: a descriptor variable, a constant, the
// value in a scratch buffer of the given rank and count.
inline int left_descriptor(int shape, int type = kav::TypeInt)
{
    const int var = descriptor(type, shape);
    set_left(-1, var, type);
    return var;
}
inline int right_descriptor(int shape, int type = kav::TypeInt)
{
    const int var = descriptor(type, shape);
    set_right(-1, var, type);
    return var;
}
inline int left_constant(double count, int shape, int type = kav::TypeInt)
{
    const int c = make_number(1, type, count, shape);
    set_left(c, -1, type);
    return c;
}
inline int right_constant(double count, int shape, int type = kav::TypeInt)
{
    const int c = make_number(1, type, count, shape);
    set_right(c, -1, type);
    return c;
}
inline int in_buffer(int type, double rank, double count)
{
    kav::Naming.REGRNK[type] = rank;
    kav::Naming.BufferLen[type] = count;
    return kav::FirstScratchVar + type;
}

// What the check must leave.
struct ConformWant {
    ConformWant(std::vector<std::string> l = {}, int c = 24, std::string s = {})
        : lines(std::move(l)), code(c), stop(std::move(s))
    {
    }
    std::vector<std::string> lines;
    int code;
    std::string stop;  // the ERROR message, empty when the check returns
};

struct ConformRow {
    const char* name;
    // Makes the operands and the target; the lines name variables made here.
    std::function<ConformWant()> setup;
    // Checks of the state the call left.
    std::function<void()> after = [] {};
};

inline void run_conform_rows(const std::vector<ConformRow>& rows)
{
    for (const ConformRow& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_conform_state();
        const ConformWant want = row.setup();
        int result = -1;
        const CallOutcome got = outcome_of([&] { result = kav::SFSHAPECK(kav::request_in_hand()).GenReturn; });
        EXPECT_EQ(got.lines, want.lines);
        if (want.stop.empty()) {
            EXPECT_FALSE(got.stopped) << got.output;
            EXPECT_EQ(result, want.code);
            row.after();
        } else {
            EXPECT_EQ(got.output, code_error(want.stop));
        }
    }
}

}  // namespace kavtest
