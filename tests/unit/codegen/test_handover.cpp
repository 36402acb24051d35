// The hand-over of a function's result after its exit label: the lines
// per storage format and type, the copy-out into the scratch buffer, the
// known constant results, and the two stops.
#include <gtest/gtest.h>

#include <functional>

#include "base/command.h"
#include "codegen/driver.h"
#include "codegen/handover.h"
#include "genstore_fixture.h"
#include "scan_fixture.h"
#include "segment_fixture.h"

namespace {

using namespace kav;
using namespace kavtest;

using Lines = std::vector<std::string>;

// Function 1 (not the main function) with result variable v; the node of
// the result is node 12 in every row.
struct Result {
    // Both numbers stay -1 until result_of fills them in.
    int v = -1;
    int node = -1;
    // The variable's name as it appears in the emitted C, from which the expected lines are built.
    std::string name;
};

// Sets up everything RESULT_HANDOVER looks up for a function: the result variable, a node that
// refers to it, the function's own entry, and the link from the function to the node. It adds to
// the current tables, so a test that calls it again needs fresh_store_state() first.
Result result_of(int type, int format, int shape, int fn = 1)
{
    Result r;
    r.v = make_variable(type, format, shape);
    r.name = "v" + std::to_string(r.v);
    // Filler nodes are added until eleven exist, so that the result's node is the twelfth.
    while (NodeCount < 11)
        iNCX('N');
    r.node = make_var_node(r.v, shape);
    // The function entries have to exist before the result node is recorded for fn.
    while (LSTFX < fn)
        iNCX('F');
    FnResultNode[fn] = r.node;
    return r;
}

// The hand-over of function fn's result.
std::pair<int, std::string> hand_over(int fn = 1)
{
    // The status is -1 when the hand-over returns normally and 99 when it stops; the string is the
    // text printed meanwhile.
    return run_captured([fn] { RESULT_HANDOVER(fn); });
}

class HandOver : public testing::Test {
protected:
    void SetUp() override
    {
        fresh_store_state();
        GenLine = 9;
    }
};

TEST_F(HandOver, Variables)
{
    const struct {
        const char* what;
        int type, format;
        // The shape is a function so that it is built after the row's fresh_store_state(), not
        // when the table is set up, before the reset.
        std::function<int()> shape;
        bool cons_flow;  // FnConsFlowFlag of the function
        // The expected lines depend on the result variable's name, which exists only after
        // result_of has run.
        std::function<Lines(const std::string&)> lines;
    } cases[] = {
        {"an integer scalar", TypeInt, StoreScalar, [] { return ScalarShape; }, true,
         [](const std::string& n) { return Lines{"freti= " + n + ";", "    }"}; }},
        {"a boolean scalar goes in freti", TypeBool, StoreScalar, [] { return ScalarShape; }, false,
         [](const std::string& n) { return Lines{"freti= " + n + ";", "    }"}; }},
        {"a character scalar", TypeChar, StoreScalar, [] { return ScalarShape; }, false,
         [](const std::string& n) { return Lines{"fretc= " + n + ";", "    }"}; }},
        {"a real vector, not copied out", TypeReal, StoreVectorDescriptor, [] { return OpenVectorShape; }, false,
         [](const std::string& n) {
             // Without the copy-out the caller gets the descriptor's own pointer, and the count
             // goes to cad[1].
             return Lines{"cad[1]= " + n + ".reall;", "fretfp= (double *) " + n + ".valp;", "    }"};
         }},
        {"a real vector copied out, the buffer grown for its open count", TypeReal, StoreVectorDescriptor,
         [] { return OpenVectorShape; }, true,
         [](const std::string& n) {
             // The order matters: the growth line comes before fretfp is set to v6 and before the
             // loop that writes to v6, so both work on a buffer that is large enough.
             return Lines{"cad[1]= " + n + ".reall;",
                          "  if (" + n + ".reall > evbfcap) a_sgrow(2, " + n + ".reall);",
                          "fretfp= v6;",
                          "ro2= (double *) " + n + ".valp;",
                          "  for (u1=0; u1<" + n + ".reall; u1++)",
                          "    v6[u1]= ro2[u1];",
                          "    }"};
         }},
        {"a boolean vector copied out word by word", TypeBool, StoreVectorDescriptor,
         [] { return OpenVectorShape; }, true,
         [](const std::string& n) {
             // The capacity is checked in elements but the loop runs over words: 33 booleans need
             // (33+31)>>5 = 2 of them.
             return Lines{"cad[1]= " + n + ".reall;",
                          "  if (" + n + ".reall > bvbfcap) a_sgrow(0, " + n + ".reall);",
                          "fretip = (int *)v4;",
                          "ro0= (  int  *) " + n + ".valp;",
                          "  for (u1=0; u1<(" + n + ".reall+31)>>5; u1++)",
                          "    v4[u1]= ro0[u1];",
                          "    }"};
         }},
        {"an integer vector of known count copied out: no check", TypeInt, StoreVectorDescriptor,
         [] { return make_shape(1, 2000); }, true,
         [](const std::string& n) {
             // The shape gives a count of 2000, which is within the initial capacity, so the
             // growth line is left out. The loop still reads the count from the descriptor.
             return Lines{"cad[1]= " + n + ".reall;",
                          "fretip= v5;",
                          "ro1= (  int  *) " + n + ".valp;",
                          "  for (u1=0; u1<" + n + ".reall; u1++)",
                          "    v5[u1]= ro1[u1];",
                          "    }"};
         }},
        {"a character matrix: its lengths into cad first", TypeChar, StoreArrayDescriptor,
         [] { return OpenMatrixShape; }, false,
         [](const std::string& n) {
             // The two lengths go to cad[2] and cad[3], right after the slot for the count.
             return Lines{"  for (v1=0; v1<2; v1++)", "  cad[2+v1]=  " + n + ".dims[v1+0];", "cad[1]= " + n + ".reall;",
                          "fretcp= (char   *) " + n + ".valp;", "    }"};
         }},
        {"a fixed-size vector into the scratch buffer", TypeInt, StoreFixedArray, [] { return make_shape(1, 5); },
         true,
         [](const std::string& n) {
             // A fixed-size array is handed over by an ordinary store into the integer buffer: the
             // count goes to cad[21], and there is no cad[1] line and no pointer line.
             return Lines{"cad[21]= 5;", "  for (v1=0; v1<5; v1++)", "  v5[v1] = " + n + "[v1];", "    }"};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_store_state();
        GenLine = 9;
        const Result r = result_of(c.type, c.format, c.shape());
        FnConsFlowFlag.set(1, c.cons_flow);
        const auto [status, out] = hand_over();
        EXPECT_EQ(status, -1) << out;
        EXPECT_EQ(code_lines(), c.lines(r.name));
    }
}

// The main function copies out only when it calls itself.
TEST_F(HandOver, TheMainFunctionCopiesOutWhenReentered)
{
    const Result r = result_of(TypeInt, StoreVectorDescriptor, OpenVectorShape, 0);
    FnConsFlowFlag.set(0);
    // The copy-out flag is set for function 0, but with -1 here the pointer into the descriptor is
    // still handed over directly.
    FnReentered.assign(1, -1);
    hand_over(0);
    EXPECT_EQ(code_lines(), (Lines{"cad[1]= " + r.name + ".reall;", "fretip= (  int  *) " + r.name + ".valp;", "    }"}));
    // The line table is emptied between the two calls so that index 2 below counts from the second
    // hand-over only.
    create_code_lines();
    FnReentered[0] = 1;
    hand_over(0);
    // The count comes first and the growth check second, so the pointer line is at index 2. It now
    // names the scratch buffer.
    EXPECT_EQ(code_lines()[2], "fretip= v5;");
}

// A result known to hold a constant is handed over in its variable's
// format: a scalar by the constant's text, else from the scratch buffer.
TEST_F(HandOver, KnownConstants)
{
    {
        const Result r = result_of(TypeInt, StoreScalar, ScalarShape);
        // A constant's number in VarValue marks the value as known. The emitted line then carries
        // the constant's text, and the variable's name does not appear.
        VarValue[r.v] = make_number(5, TypeInt);
        hand_over();
        EXPECT_EQ(code_lines(), (Lines{"freti= 5;", "    }"}));
    }
    {
        fresh_store_state();
        const Result r = result_of(TypeChar, StoreScalar, ScalarShape);
        VarValue[r.v] = make_character('a');
        hand_over();
        EXPECT_EQ(code_lines(), (Lines{"fretc= 'a';", "    }"}));
    }
    {
        fresh_store_state();
        const Result r = result_of(TypeInt, StoreVectorDescriptor, OpenVectorShape);
        // An empty constant still sets both counts and the pointer; only the copy loop is missing.
        VarValue[r.v] = make_number(0, TypeInt, 0, make_shape(1, 0));
        hand_over();
        EXPECT_EQ(code_lines(), (Lines{"cad[21]= 0;", "cad[1]= 0;", "fretip= v5;", "    }"}));
    }
    {
        fresh_store_state();
        const Result r = result_of(TypeInt, StoreVectorDescriptor, OpenVectorShape);
        const int k = make_values({3, 1, 4});
        VarValue[r.v] = k;
        hand_over();
        const std::string c = "c" + std::to_string(k);
        // The constant is first stored into the integer buffer with its count in cad[21]. After
        // that the count is repeated in cad[1] and the pointer is set to the buffer.
        EXPECT_EQ(code_lines(), (Lines{"cad[21]= 3;", "  for (v1=0; v1<3; v1++)", "  v5[v1] = " + c + "[v1];",
                                       "cad[1]= 3;", "fretip= v5;", "    }"}));
    }
    {
        // Characters in an array descriptor: the lengths follow the count.
        fresh_store_state();
        const Result r = result_of(TypeChar, StoreArrayDescriptor, OpenMatrixShape);
        const int h = make_character('a', 6, make_shape(2, 2, {3}));
        VarValue[r.v] = h;
        hand_over();
        const Lines lines = code_lines();
        // The range below starts five lines before the end, which is valid only if there are at
        // least five.
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines.front(), "cad[41]= 6;");
        // Only the first line and the last five are fixed here, so the test does not depend on how
        // the characters are copied into the buffer. The lengths 2 and 3 are written as literals,
        // as the shape is known.
        EXPECT_EQ(Lines(lines.end() - 5, lines.end()),
                  (Lines{"cad[1]= 6;", "cad[2]= 2;", "cad[3]= 3;", "fretcp= v7;", "    }"}));
    }
}

// A result of a known count beyond the scratch buffer's initial capacity
// grows the buffer before the result pointer is taken from it.
TEST_F(HandOver, KnownCountBeyondTheBufferGrowsItFirst)
{
    // The count of 200000 is above the initial capacity of 163840 and known at compile time, so it
    // appears as a literal in the growth line.
    result_of(TypeInt, StoreVectorDescriptor, make_shape(1, 200000));
    FnConsFlowFlag.set(1);
    const auto [status, out] = hand_over();
    EXPECT_EQ(status, -1) << out;
    ASSERT_GE(code_lines().size(), 3u);
    EXPECT_EQ(code_lines()[1], "  if (200000 > ivbfcap) a_sgrow(1, 200000);");
    EXPECT_EQ(code_lines()[2], "fretip= v5;");
}

TEST_F(HandOver, Stops)
{
    const std::string head = "Error generating code in one function -- do more things -- \n";
    {
        result_of(TypeInt, StoreUnsupported, OpenVectorShape);
        const auto [status, out] = hand_over();
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out.rfind(head + "RESULT STORAGE FORMAT 4 NOT SUPPORTED\n", 0), 0u) << out;
    }
    {
        fresh_store_state();
        const Result r = result_of(TypeInt, StoreScalar, ScalarShape);
        // The type codes run from 0 to 3, so 4 matches none of them. It is set after result_of,
        // because the node has to exist first.
        NodeType[r.node] = 4;
        const auto [status, out] = hand_over();
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out.rfind(head + "RESULT TYPE WRONG\n", 0), 0u) << out;
    }
    {
        // The nested result of the main function is printed by main().
        fresh_store_state();
        // The format is the one that stops the first case, so a normal return shows that the flag
        // makes the hand-over skip the result before its format is looked at.
        result_of(TypeInt, StoreUnsupported, OpenVectorShape, 0);
        NestedResultFlag = 1;
        const auto [status, out] = hand_over(0);
        // The flag is cleared before the checks, so that it cannot reach later tests whatever they
        // find.
        NestedResultFlag = 0;
        EXPECT_EQ(status, -1) << out;
        EXPECT_EQ(code_lines(), Lines{"    }"});
    }
}

}  // namespace
