// Catenate and laminate statements as the tests make them: two operand
// variables of the given types, shapes and storage, a target, the node,
// compiled by the generator; and the check that blocks of lines appear,
// each contiguous, in order.  Its own namespace keeps its names (Shape,
// vec) apart from the other fixtures'.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/generators.h"
#include "result_binding_fixture.h"

namespace kavtest::join {

using namespace kav;

using Lines = std::vector<std::string>;
using Blocks = std::vector<Lines>;

// A shape as a row makes it: rank and lengths, -1 open.  Rows are made
// after the store is reset, so tables of cases hold these.
struct Shape {
    double rank = 1;
    double first = -1;
    std::vector<double> more{};
};
inline const Shape Scalar{0, -1}, OpenVector{1, -1}, OpenMatrix{2, -1, {-1}};
inline Shape vec(double n) { return {1, n}; }
inline Shape open_array(int rank) { return {static_cast<double>(rank), -1, std::vector<double>(rank - 1, -1)}; }

inline int shape_row(const Shape& s)
{
    if (s.rank == 0)
        return ScalarShape;
    if (s.rank == 1 && s.first < 0)
        return OpenVectorShape;
    if (s.rank == 2 && s.first < 0 && s.more[0] < 0)
        return OpenMatrixShape;
    return make_shape(s.rank, s.first, s.more);
}

// One side: a variable of the type, storage format and shape.
struct Side {
    int type = TypeInt;
    Shape shape = OpenVector;
    int format = -1;  // -1: the descriptor of its rank
};

inline int make_side(int type, int shape, int format)
{
    return format < 0 ? descriptor(type, shape) : make_variable(type, format, shape);
}

// The statement Z<-L f R of the operation's code into a descriptor of the
// result's type and shape (or into the left operand itself), compiled by
// the generator.
struct Join {
    int op = -1;
    int type = TypeInt;
    Shape shape = OpenVector;
    Side left, right;
    bool into_left = false;
    int result_format = -1;
};

// The rows with their continuation rows joined: a line longer than a row
// is split, each row but the last closed by a backslash.
inline Lines whole_lines(const Lines& rows)
{
    Lines lines;
    bool continued = false;
    for (const std::string& row : rows) {
        if (continued)
            lines.back() += row;
        else
            lines.push_back(row);
        continued = !lines.back().empty() && lines.back().back() == '\\';
        if (continued)
            lines.back().pop_back();
    }
    return lines;
}

inline CallOutcome compile_join(const Join& c, kav::Generator generator)
{
    fresh_binding_state();
    const int ls = shape_row(c.left.shape), rs = shape_row(c.right.shape), zs = shape_row(c.shape);
    const int l = make_side(c.left.type, ls, c.left.format);
    const int r = make_side(c.right.type, rs, c.right.format);
    const int z = c.into_left ? l : make_side(c.type, zs, c.result_format);
    compile_node(c.type, zs, ls, rs);
    Expr.Saved.ExprOpCodes = c.op;
    Expr.Unsaved.KeepTemps = 0;  // a dyadic operation
    set_left(-1, l, c.left.type);
    set_right(-1, r, c.right.type);
    Expr.Saved.LeftOpRef = {-1, l, c.left.type};
    Expr.Saved.RightOpRef = {-1, static_cast<double>(r), static_cast<double>(c.right.type)};
    Naming.TARG = z;
    CallOutcome got = outcome_of([generator] { generator(kav::request_in_hand()); });
    got.lines = whole_lines(got.lines);
    return got;
}

// Where block b starts in lines at or after `from`, or npos.
inline std::size_t find_block(const Lines& lines, const Lines& b, std::size_t from)
{
    for (std::size_t k = from; k + b.size() <= lines.size(); ++k)
        if (std::equal(b.begin(), b.end(), lines.begin() + static_cast<std::ptrdiff_t>(k)))
            return k;
    return std::string::npos;
}

// Every block, contiguous, in order.
inline ::testing::AssertionResult has_blocks(const Lines& lines, const Blocks& blocks)
{
    std::size_t at = 0;
    for (const Lines& b : blocks) {
        const std::size_t k = find_block(lines, b, at);
        if (k == std::string::npos) {
            std::string all;
            for (const std::string& l : lines)
                all += "[" + l + "]\n";
            return ::testing::AssertionFailure() << "missing block starting [" << b.front() << "] in\n" << all;
        }
        at = k + b.size();
    }
    return ::testing::AssertionSuccess();
}

inline bool has_line(const Lines& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline std::string lemsg() { return "  LEMSG(" + std::to_string(Naming.ExprNodes.front()) + "," + std::to_string(GenLine) + ");"; }


// A row of a table: its name, the statement, the blocks of lines it must
// write; "LEMSG" in a block stands for the statement's length stop.
struct JoinRow {
    const char* name;
    Join c;
    std::vector<std::vector<std::string>> blocks;
};

// Compiles each row by the generator (with the code `op` when it is
// given) and checks that it writes its blocks and does not stop.
inline void check_rows(const std::vector<JoinRow>& rows, kav::Generator generator, int op = -1)
{
    for (JoinRow row : rows) {
        SCOPED_TRACE(row.name);
        if (op >= 0)
            row.c.op = op;
        const CallOutcome got = compile_join(row.c, generator);
        EXPECT_FALSE(got.stopped) << got.output;
        for (std::vector<std::string>& b : row.blocks)
            for (std::string& l : b)
                if (l == "LEMSG")
                    l = lemsg();
        EXPECT_TRUE(has_blocks(got.lines, row.blocks));
    }
}

}  // namespace kavtest::join
