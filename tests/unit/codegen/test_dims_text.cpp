// GETDIMS and GETDIMC: the stride lines and the axis-length texts of an
// array operand, by where its lengths come from.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codegen/result_shape.h"
#include "result_binding_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// Scratch buffer of the type holding a value of the rank, count and
// lengths given (a negative count or an empty list: open).
OperandInfo in_buffer(int type, int rank, double count, const std::vector<double>& lengths = {})
{
    // A scratch buffer is described in two places, this per-type state and the returned operand,
    // so count and rank go into both and must agree.
    Naming.BufferLen[type] = count;
    Naming.REGRNK[type] = rank;
    // The first length is kept apart from the rest: {3, 4, 5} puts 3 here and the list {4, 5}
    // below, while an empty list leaves -1 in both.
    Expr.Saved.BufferFirstLength[type] = lengths.empty() ? -1 : lengths[0];
    Expr.Saved.BufferMoreLengths[type] =
        lengths.size() < 2 ? -1 : put_reals(std::vector<double>(lengths.begin() + 1, lengths.end()));
    // The buffer's variable number follows from its type, so a second call for the same type
    // redescribes the same buffer.
    return {type, rank, 0, FirstScratchVar + type, static_cast<int>(count)};
}

// The returned operand carries count -1 even when the lengths are known, so the literal lengths
// expected for fixed-size arrays can come only from the shape stored with the variable.
OperandInfo variable_of(int format, int rank, double first, const std::vector<double>& more, int& number)
{
    number = make_variable(TypeInt, format, make_shape(rank, first, more));
    return {TypeInt, rank, 0, number, -1};
}

struct DimsRow {
    const char* name;
    std::function<OperandInfo(int&)> operand;  // sets the variable number it makes
    // The running product t carries each stride to the next axis: for 2 x 3 x 4 the lines give
    // dl[2] = 1, dl[1] = 4 and dl[0] = 12.
    Lines strides;                             // GETDIMS; "{V}" the variable
    Lines texts;                               // GETDIMC, rows 0 .. rank-1
};

TEST(Dims, StridesAndTextsBySource)
{
    // Literal lengths give one stride line per axis before the last; lengths read at run time give
    // one loop from the last axis down. A descriptor is read through dims even where its shape is
    // known, as in the 3 x 4 row.
    const std::vector<DimsRow> rows = {
        {"3 x 4 matrix in a descriptor",
         [](int& v) { return variable_of(StoreArrayDescriptor, 2, 3, {4}, v); },
         {"   dl[1]= t = 1;", "  for (u0=0; u0<1; u0++)", "   t= dl[0-u0]= t*v{V}.dims[1-u0];"},
         {"v{V}.dims[0]", "v{V}.dims[1]"}},
        {"rank-3 array in a descriptor",
         [](int& v) { return variable_of(StoreArrayDescriptor, 3, -1, {}, v); },
         {"   dl[2]= t = 1;", "  for (u0=0; u0<2; u0++)", "   t= dl[1-u0]= t*v{V}.dims[2-u0];"},
         {"v{V}.dims[0]", "v{V}.dims[1]", "v{V}.dims[2]"}},
        {"fixed-size 2 x 3 x 4 array: last axis first, no loop",
         [](int& v) { return variable_of(StoreFixedArray, 3, 2, {3, 4}, v); },
         {"   dl[2]= t = 1;", "   t= dl[1]= t*4;", "   t= dl[0]= t*3;"},
         {"2", "3", "4"}},
        {"fixed-size 5 x 7 matrix",
         [](int& v) { return variable_of(StoreFixedArray, 2, 5, {7}, v); },
         {"   dl[1]= t = 1;", "   t= dl[0]= t*7;"},
         {"5", "7"}},
        {"integer matrix in its buffer, open lengths",
         [](int&) { return in_buffer(TypeInt, 2, -1); },
         {"   dl[1]= t = 1;", "  for (u0=0; u0<1; u0++)", "   t= dl[0-u0]= t*cad[23-u0];"},
         {"cad[0+22]", "cad[1+22]"}},
        {"real matrix in its buffer, open lengths",
         [](int&) { return in_buffer(TypeReal, 2, -1); },
         {"   dl[1]= t = 1;", "  for (u0=0; u0<1; u0++)", "   t= dl[0-u0]= t*cad[33-u0];"},
         {"cad[0+32]", "cad[1+32]"}},
        {"boolean rank-3 value in its buffer, lengths known",
         [](int&) { return in_buffer(TypeBool, 3, 60, {3, 4, 5}); },
         {"   dl[2]= t = 1;", "   t= dl[1]= t*5;", "   t= dl[0]= t*4;"},
         {"3", "4", "5"}},
        {"known count but open lengths in a buffer: read from cad",
         [](int&) { return in_buffer(TypeChar, 2, 12); },
         {"   dl[1]= t = 1;", "  for (u0=0; u0<1; u0++)", "   t= dl[0-u0]= t*cad[43-u0];"},
         {"cad[0+42]", "cad[1+42]"}},
        {"numeric constant matrix: its shape",
         [](int&) {
             // The element count must match the shape: 2 * 3 = 6 here, and 4 * 2 = 8 for the
             // character matrix below.
             const int c = make_number(1, TypeInt, 6, make_shape(2, 2, {3}));
             return OperandInfo{TypeInt, 2, 1, c, 6};
         },
         {"   dl[1]= t = 1;", "   t= dl[0]= t*3;"},
         {"2", "3"}},
        {"character constant matrix: the character table's shape",
         [](int&) {
             const int h = make_character('a', 8, make_shape(2, 4, {2}));
             return OperandInfo{TypeChar, 2, 1, h, 8};
         },
         {"   dl[1]= t = 1;", "   t= dl[0]= t*2;"},
         {"4", "2"}},
        {"rank 1 in a descriptor: the loop runs no times",
         [](int& v) { return variable_of(StoreVectorDescriptor, 1, -1, {}, v); },
         {"   dl[0]= t = 1;", "  for (u0=0; u0<0; u0++)", "   t= dl[-1-u0]= t*v{V}.dims[0-u0];"},
         {"v{V}.dims[0]"}},
        {"rank 1 of fixed length: no stride line",
         [](int& v) { return variable_of(StoreFixedArray, 1, 9, {}, v); },
         {"   dl[0]= t = 1;"},
         {"9"}},
    };
    for (const DimsRow& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_binding_state();
        // Stays -1 for buffers and constants, whose expected texts contain no "{V}".
        int v = -1;
        // The operand is made after the reset, which would otherwise discard its state, and before
        // with_var needs v.
        const OperandInfo op = row.operand(v);
        // The marker shows up any row that GETDIMC fails to write or clear.
        DimText.fill("stale");
        const CallOutcome got = outcome_of([&] { GETDIMS(op); });
        ASSERT_FALSE(got.stopped) << got.output;
        Lines want;
        for (const std::string& line : row.strides)
            want.push_back(with_var(line, v));
        EXPECT_EQ(got.lines, want);

        // Its listing is compared with the one taken after GETDIMS, so the stride lines must still
        // be there unchanged.
        const CallOutcome none = outcome_of([&] { GETDIMC(kav::Naming, op); });
        EXPECT_EQ(none.lines, got.lines);  // no line added
        // Rows past the rank are checked too and must be empty, so a shorter operand leaves no
        // text of a longer one behind.
        for (int k = 0; k < MaxDimRows; ++k) {
            const std::string expected = k < static_cast<int>(row.texts.size()) ? with_var(row.texts[k], v) : "";
            EXPECT_EQ(DimText[k], expected) << "row " << k;
        }
    }
}

// A buffer of rank 0 and known count: its count in row 0; open: nothing.
TEST(Dims, ScalarInABuffer)
{
    fresh_binding_state();
    GETDIMC(kav::Naming, in_buffer(TypeInt, 0, 1));
    EXPECT_EQ(DimText[0], "1");
    EXPECT_EQ(DimText[1], "");
    // There is no reset in between: row 0 still holds "1" from the call above, so the empty text
    // shows that an open count clears it.
    GETDIMC(kav::Naming, in_buffer(TypeInt, 0, -1));
    EXPECT_EQ(DimText[0], "");
}

}  // namespace
