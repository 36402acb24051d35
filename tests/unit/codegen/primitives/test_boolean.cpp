// The lines of the logical functions on packed booleans (per code, into a
// scalar or an array target, with the singleton on either side, the tail
// clearing of the forms that complement or spread ones, the stops) and of
// the comparisons (the scalar forms, exact and tolerant, the word-wise
// form with its widened singleton, the element-wise forms, the hand-over
// to a compress).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/primitives/boolean.h"
#include "codegen/primitives/scalar.h"
#include "genstore_fixture.h"
#include "scan_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// What an operand is: a vector of three in a descriptor, a vector of open
// length in a descriptor (which may hold one element at run time), a
// boolean scalar variable, or one element held in a descriptor's word.
enum class Kind { Vector, OpenVector, Scalar, WordSingle };

// The variable numbers behind one generated node. The tests need them because the expected lines
// contain the variables' C names, which are known only once the variables are made.
struct LogicNode {
    int left = -1, right = -1, target = -1;
};

// WordSingle shares the descriptor storage of the vectors and differ from them in its shape alone.
// That is why its one element appears in the generated text as the array word lo0[0 ] and not
// under a variable name.
int make_operand(Kind k, int type)
{
    switch (k) {
    case Kind::Vector: return make_variable(type, StoreVectorDescriptor, TripleShape);
    case Kind::OpenVector: return make_variable(type, StoreVectorDescriptor, OpenVectorShape);
    case Kind::Scalar: return make_variable(type, StoreScalar, ScalarShape);
    case Kind::WordSingle: return make_variable(type, StoreVectorDescriptor, OneElementShape);
    }
    return -1;
}

// Must give the same shape as make_operand for each kind: the variable gets its shape there, and
// the node's operand gets it from here. A new kind needs a case in both.
int leaf_shape(Kind k)
{
    switch (k) {
    case Kind::Vector: return TripleShape;
    case Kind::OpenVector: return OpenVectorShape;
    case Kind::Scalar: return ScalarShape;
    case Kind::WordSingle: return OneElementShape;
    }
    return -1;
}

// A node with code c on the two operands (left ignored for not), into a
// scalar or an open vector target.
LogicNode logic_node(int c, Kind left, Kind right, bool scalar_target, int left_type = TypeBool,
                     int right_type = TypeBool, int node_type = TypeBool)
{
    // The state is renewed before any variable is made, so one row of a table does not build on
    // the variables of the row before.
    fresh_store_state();
    LogicNode n;
    const bool monadic = c == Prim::Not;
    n.left = make_operand(left, left_type);
    n.right = make_operand(right, right_type);
    // The target is boolean whatever type the operands or the node have, since logical functions
    // and comparisons alike give booleans.
    n.target = make_variable(TypeBool, scalar_target ? StoreScalar : StoreVectorDescriptor,
                             scalar_target ? ScalarShape : OpenVectorShape);
    compile_node(node_type, scalar_target ? ScalarShape : OpenVectorShape, leaf_shape(left), leaf_shape(right));
    Expr.Saved.ExprOpCodes = c;
    // For not, the left variable still exists, so n.left is a valid number, but it is not
    // registered as an operand below.
    Expr.Unsaved.KeepTemps = monadic ? 1 : 0;
    Naming.TARG = n.target;
    if (!monadic)
        left_operand(-1, n.left, left_type);
    right_operand(-1, n.right, right_type);
    return n;
}

// Replaces {L}, {R} and {Z} by the variables' C names.
std::string named(std::string text, const LogicNode& n)
{
    // Each key is searched for until it no longer occurs. This ends because the replacement holds
    // no brace. With left 20, right 21 and target 22, "{Z} = {L}|{R};" becomes "v22 = v20|v21;".
    const std::pair<const char*, int> names[] = {{"{L}", n.left}, {"{R}", n.right}, {"{Z}", n.target}};
    for (const auto& [key, v] : names)
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, 3, "v" + std::to_string(v));
    return text;
}

// The lines after the comment, without the pointer lines of SETNAMES.
Lines body_lines()
{
    // Starting at 1 drops the comment line, and no code at all gives an empty list. Tests that
    // check the comment or the pointer lines compare code_lines() instead.
    Lines out;
    const Lines all = code_lines();
    for (size_t k = 1; k < all.size(); ++k)
        if (all[k].find(".valp;") == std::string::npos)
            out.push_back(all[k]);
    return out;
}

// The loop runs over words of 32 elements, so the count r0 is rounded up: 3 elements give 34>>5 =
// 1 word, 32 give 63>>5 = 1 and 33 give 64>>5 = 2.
const Lines ArrayHead = {"  r1= (31+r0)>>5;", "  for (v1=0; v1<r1; v1++)"};
// The shift by 27 leaves r0 modulo 32 in tl. For r0 = 3 the last word goes right and then left by
// 29, which keeps its top three bits, the elements, and zeroes the rest. A multiple of 32 gives 0
// and skips the step, as a shift by 32 would be undefined in C. After the loop v1 is one past the
// last word, hence v1--.
const Lines TailClearing = {"  if (0 != (tl = (unsigned)r0<<27))", "    { tl>>=27; v1--;",
                            "     p0[v1]=(unsigned) p0[v1]>>(32-tl);", "     p0[v1]=(unsigned) p0[v1]<<(32-tl);}"};

// The if-else block on the singleton S with the word operand W.
Lines block(const std::string& test, const std::string& zero, const std::string& one)
{
    // The test comes without its closing parenthesis, which is added here. The second text is what
    // is stored when the test holds: for the 0== tests that is a singleton of 0, but for nor,
    // tested with 0!=, it is a singleton of 1.
    return {test + ") {", "     p0[v1] = " + zero + ";", "  } else {", "     p0[v1] = " + one + ";", "  }"};
}

TEST(Pflogic, ArrayTargetsPerCodeAndSingletonSide)
{
    // Clearing goes with the forms that can set bits past the last element. A complement turns
    // unused zeros into ones, and 0xffffffff sets all 32 bits even when r0 is 3. A plain or/and of
    // two words whose unused bits are 0 leaves them 0, and so does an and with a singleton, which
    // stores 0 or the other operand's word.
    const struct {
        const char* what;
        Prim code;
        Kind left, right;
        Lines body;  // after the loop head; {R} and {L} the singleton's name
    } rows[] = {
        {"or of two vectors: no clearing", Prim::Or, Kind::Vector, Kind::Vector, {"     p0[v1] = lo0[v1]|ro0[v1];"}},
        {"and of two vectors: no clearing", Prim::And, Kind::Vector, Kind::Vector, {"     p0[v1] = lo0[v1]&ro0[v1];"}},
        {"nor of two vectors", Prim::BoolFn14, Kind::Vector, Kind::Vector,
         joined({{"     p0[v1] = ~(lo0[v1]|ro0[v1]);"}, TailClearing})},
        {"nand of two vectors", Prim::BoolFn15, Kind::Vector, Kind::Vector,
         joined({{"     p0[v1] = ~(lo0[v1]&ro0[v1]);"}, TailClearing})},
        {"or, singleton right", Prim::Or, Kind::Vector, Kind::Scalar,
         joined({block("if (0=={R}", "lo0[v1]", " 0xffffffff"), TailClearing})},
        {"and, singleton right", Prim::And, Kind::Vector, Kind::Scalar, block("if (0=={R}", " 0", "lo0[v1]")},
        {"nor, singleton right", Prim::BoolFn14, Kind::Vector, Kind::Scalar,
         joined({block("if (0!={R}", " 0", "~lo0[v1]"), TailClearing})},
        {"nand, singleton right", Prim::BoolFn15, Kind::Vector, Kind::Scalar,
         joined({block("if (0 == {R}", " 0xffffffff", "~lo0[v1]"), TailClearing})},
        // A singleton on the left is exchanged to the right: the test is on it.
        {"or, singleton left", Prim::Or, Kind::Scalar, Kind::Vector,
         joined({block("if (0=={L}", "ro0[v1]", " 0xffffffff"), TailClearing})},
        {"and, singleton left", Prim::And, Kind::Scalar, Kind::Vector, block("if (0=={L}", " 0", "ro0[v1]")},
        {"nor, singleton left", Prim::BoolFn14, Kind::Scalar, Kind::Vector,
         joined({block("if (0!={L}", " 0", "~ro0[v1]"), TailClearing})},
        {"nand, a word-held singleton left", Prim::BoolFn15, Kind::WordSingle, Kind::Vector,
         joined({block("if (0 == lo0[0 ]", " 0xffffffff", "~ro0[v1]"), TailClearing})},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const LogicNode n = logic_node(code(r.code), r.left, r.right, false);
        // The code is given here and was also put into Expr.Saved.ExprOpCodes by logic_node; both
        // must be the same function.
        PFLOGIC({code(r.code)}, kav::Naming);
        Lines want = ArrayHead;
        for (const std::string& line : r.body)
            want.push_back(named(line, n));
        EXPECT_EQ(body_lines(), want);
    }
}

TEST(Pflogic, ScalarTargetsAreOneStatement)
{
    // Scalars hold 0 or 1, so nor and nand use ! here where the word forms use ~: !(1|0) is 0,
    // while ~(1|0) would be -2.
    const struct {
        const char* what;
        Prim code;
        Kind left, right;
        Lines body;
    } rows[] = {
        {"or", Prim::Or, Kind::Scalar, Kind::Scalar, {"{Z} = {L}|{R};"}},
        {"and", Prim::And, Kind::Scalar, Kind::Scalar, {"{Z} = {L}&{R};"}},
        {"nor", Prim::BoolFn14, Kind::Scalar, Kind::Scalar, {"{Z} = !({L}|{R});"}},
        {"nand", Prim::BoolFn15, Kind::Scalar, Kind::Scalar, {"{Z} = !({L}&{R});"}},
        // A word that holds the one element in its top bit is read as that
        // bit: the or of the word itself would not fit the char target.
        {"or of a word-held singleton", Prim::Or, Kind::WordSingle, Kind::Scalar, {"{Z} = ((int)((unsigned)lo0[0 ]>>31))|{R};"}},
        {"not", Prim::Not, Kind::Scalar, Kind::Scalar, {"if (0=={R})", "{Z} =  1;", "    else", "{Z} =  0;"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const LogicNode n = logic_node(code(r.code), r.left, r.right, true);
        PFLOGIC({code(r.code)}, kav::Naming);
        Lines want;
        for (const std::string& line : r.body)
            want.push_back(named(line, n));
        EXPECT_EQ(body_lines(), want);
    }
}

TEST(Pflogic, NotOfAVectorClearsTheLastWordByTheOperandsCount)
{
    // Unlike the two-operand forms, not takes the element count from the operand's descriptor
    // instead of r0, and it addresses the last word as r1-1, so the loop counter is not stepped
    // back.
    const LogicNode n = logic_node(code(Prim::Not), Kind::Vector, Kind::Vector, false);
    PFLOGIC({code(Prim::Not)}, kav::Naming);
    const Lines all = code_lines();
    // front() below needs at least one line; the assertion ends the test before an empty list is
    // read.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), "/*  PFLOGIC Generates the following code for ~*/");
    Lines want;
    for (const char* line : {"  r1= (31+{R}.reall)>>5;", "  for (v1=0; v1<r1; v1++)", "     p0[v1] =  ~ro0[v1];",
                             "  if (0 != (tl = (unsigned){R}.reall<<27))", "    { tl>>=27;",
                             "   p0[r1-1]=(unsigned) p0[r1-1]>>(32-tl);", "   p0[r1-1]=(unsigned) p0[r1-1]<<(32-tl);}"})
        want.push_back(named(line, n));
    EXPECT_EQ(body_lines(), want);
}

// The whole output of a code generation stop: the heading, the message and the place. The place is
// the same for PFLOGIC and PFCOMPB, so the stop tests of both use this text.
std::string stop_text(const std::string& message)
{
    return "Error generating code in one function -- do more things -- \n" + message +
           "\none KAV line is missing. (stop at mox287, line 40).\n";
}

TEST(Pflogic, StopsAfterTheCommentLine)
{
    // The operand types are chosen so that one check at a time can fail. Not has an integer on the
    // left in the fourth row and must still run through, because it has no left operand.
    const struct {
        const char* what;
        int code;
        int left_type, right_type;
        std::string message;  // empty: no stop
    } rows[] = {
        {"an integer right operand", code(Prim::Or), TypeBool, TypeInt, "DOMAIN ERROR: PFLOGIC Right side must be boolean"},
        {"not of an integer", code(Prim::Not), TypeBool, TypeInt, "DOMAIN ERROR: PFLOGIC Right side must be boolean"},
        {"an integer left operand", code(Prim::And), TypeInt, TypeBool, "DOMAIN ERROR: PFLOGIC Left side must be boolean"},
        {"not never tests the left operand", code(Prim::Not), TypeInt, TypeBool, ""},
        {"a code that is no logical function", code(Prim::Less), TypeBool, TypeBool,
         "PFLOGIC: Unimplimented function (<)"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        logic_node(r.code, Kind::Vector, Kind::Vector, false, r.left_type, r.right_type);
        const auto [status, out] = run_captured([&] { PFLOGIC({r.code}, kav::Naming); });
        if (r.message.empty()) {
            // A status of -1 means that the call returned without a stop.
            EXPECT_EQ(status, -1);
            continue;
        }
        EXPECT_EQ(status, ExitCompile);
        EXPECT_EQ(out, stop_text(r.message));
        ASSERT_GE(CodeLineCount, 1);
        // Finding the text at position 0 is a test for a prefix; the rest of the comment line
        // depends on the function's symbol.
        EXPECT_EQ(code_line_text(0).rfind("/*  PFLOGIC Generates the following code for ", 0), 0u);
    }
}

// ---- PFCOMPB ---------------------------------------------------------------

const std::string CompareComment = "/*     PFCOMPB generates the folowing code    */";

// The scalar forms with the element texts given, as the outer product
// names them: x and y, into v9.
void preset_scalar(int left_type, int right_type, const std::string& x = "x", const std::string& y = "y")
{
    // With the outer product flag set, the store and element texts given here appear in the
    // statement as they stand, so these tests need no variables or nodes.
    fresh_store_state();
    Expr.Unsaved.OuterProductCall = 1;
    Naming.TargetIsScalar = true;
    Naming.ResultStoreText = "v9 = ";
    Naming.LeftElemText = x;
    Naming.RightElemText = y;
    Naming.LeftOpInfo = {left_type, 0, 0, 10, 1};
    Naming.RightOpInfo = {right_type, 0, 0, 14, 1};
    Naming.LeftOpTypes = left_type;
    Naming.RightOpTypes = right_type;
}

// The tolerance grows with the larger magnitude: for x = 1000 and y = -2 it is 1000 times QDCT.
// The operands are written as x and y, so this line fits only the default texts of preset_scalar.
const std::string Tolerance = "epsln= QDCT * max(fabs(x),fabs(y));";

TEST(Pfcompb, ScalarFormsExactAndTolerant)
{
    // Reals are compared with tolerance where equality counts, that is in <=, >=, = and ~=, while
    // < and > stay exact. Against the predefined 0 the tolerance would change nothing: fabs(x) <=
    // QDCT*fabs(x) holds for x = 0 alone as long as QDCT is below 1.
    enum Right { Variable, PredefinedZero, ConstantHalf };
    const struct {
        const char* what;
        Prim code;
        int type;  // of both operands
        Right right;
        Lines want;
    } rows[] = {
        {"< of reals is exact", Prim::Less, TypeReal, Variable, {"   v9 = x< y;"}},
        {"> of reals is exact", Prim::Greater, TypeReal, Variable, {"   v9 = x> y;"}},
        {"<= of reals", Prim::LessEq, TypeReal, Variable, {Tolerance, "v9 = x<=y||fabs(x-y)-epsln<=0;"}},
        {">= of reals", Prim::GreaterEq, TypeReal, Variable, {Tolerance, "v9 = x>=y||fabs(x-y)-epsln<=0;"}},
        {"= of reals", Prim::Equal, TypeReal, Variable, {Tolerance, "   v9 = x==y||fabs(x-y)-epsln<=0;"}},
        {"~= of reals", Prim::NotEqual, TypeReal, Variable, {Tolerance, "   v9 = !(x==y||fabs(x-y)-epsln<=0);"}},
        {"= of integers is exact", Prim::Equal, TypeInt, Variable, {"   v9 = x==y;"}},
        {"~= of integers is exact", Prim::NotEqual, TypeInt, Variable, {"   v9 = x!=y;"}},
        {"<= of a real and the predefined 0 is exact", Prim::LessEq, TypeReal, PredefinedZero, {"   v9 = x<=y;"}},
        {"= of a real and another constant is tolerant", Prim::Equal, TypeReal, ConstantHalf,
         {Tolerance, "   v9 = x==y||fabs(x-y)-epsln<=0;"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        preset_scalar(r.type, r.type);
        // The operand becomes a constant through its info alone: the third value marks it as one
        // and the fourth is its number. RightOpTypes keeps the type set by preset_scalar.
        if (r.right == PredefinedZero)
            Naming.RightOpInfo = {TypeBool, 0, 1, FalseConst, 1};
        if (r.right == ConstantHalf)
            Naming.RightOpInfo = {TypeReal, 0, 1, make_number(0.5, TypeReal), 1};
        PFCOMPB({code(r.code)}, kav::Naming);
        Lines want{CompareComment};
        want.insert(want.end(), r.want.begin(), r.want.end());
        EXPECT_EQ(code_lines(), want);
        EXPECT_EQ(Naming.PendingCompare, std::vector<int>{0}) << "an outer product never fuses";
    }
}

TEST(Pfcompb, ATolerantLessEqualOf73CharactersIsSplitAfterItsAssignment)
{
    // The statement is its store, 21 characters and twice the texts.
    const std::string x(12, 'a'), y(11, 'b');
    // With texts of 12 and 11 characters this is 21 + 2*23 = 67 characters. The store "v9 = " adds
    // 5 and makes 72, "v10 = " adds 6 and makes 73.
    const std::string test = x + "<=" + y + "||fabs(" + x + "-" + y + ")-epsln<=0;";
    preset_scalar(TypeReal, TypeReal, x, y);
    PFCOMPB({code(Prim::LessEq)}, kav::Naming);
    // Checks the test's own arithmetic, so that a change to the texts cannot move the case away
    // from the limit unnoticed.
    ASSERT_EQ(("v9 = " + test).size(), 72u);
    EXPECT_EQ(code_lines().back(), "v9 = " + test);

    // The same operands again, with a store text one character longer. The second line of the
    // split statement starts with the blank that followed the equals sign.
    preset_scalar(TypeReal, TypeReal, x, y);
    Naming.ResultStoreText = "v10 = ";
    PFCOMPB({code(Prim::LessEq)}, kav::Naming);
    ASSERT_EQ(("v10 = " + test).size(), 73u);
    const Lines got = code_lines();
    EXPECT_EQ(Lines(got.end() - 2, got.end()), (Lines{"   v10 =", " " + test}));
}

TEST(Pfcompb, AWordHeldSingleBooleanIsReadAsItsBitInTheScalarForm)
{
    // The shift matters in a comparison with an integer: an element 1 is held as 0x80000000, which
    // read as an int is -2147483648 and would count as less than 1.
    const LogicNode n = logic_node(code(Prim::Less), Kind::WordSingle, Kind::Scalar, true, TypeBool, TypeInt);
    PFCOMPB({code(Prim::Less)}, kav::Naming);
    EXPECT_EQ(body_lines(), (Lines{named("   {Z} = ((int)((unsigned)lo0[0 ]>>31))< {R};", n)}));
}

// The same clearing as in PFLOGIC's lines, but on p0[r1-1], so it does not depend on where the
// loop counter stopped. The word-wise form writes it for every comparison, also for those without
// a complement.
const Lines WordTail = {"if ((tl=r0&msk)!=0)", "  { p0[r1-1]=(unsigned) p0[r1-1]>>(32-tl);",
                        "     p0[r1-1]=(unsigned) p0[r1-1]<<(32-tl);}"};

TEST(Pfcompb, WordWiseFormPerCode)
{
    // The exclusive or marks the elements that differ, and the mask picks the side that must hold
    // the 1. For left 0011 and right 0101 it is 0110: masked with the right this is 0100, the one
    // place where 0 < 1. Masked with the left it is 0010, the place of >, whose complement 1101 is
    // <=.
    const struct {
        Prim code;
        std::string expression;
    } rows[] = {
        {Prim::Less, "(lo0[v1]^ro0[v1])&ro0[v1];"},   {Prim::LessEq, "~((lo0[v1]^ro0[v1])&lo0[v1]);"},
        {Prim::GreaterEq, "~((lo0[v1]^ro0[v1])&ro0[v1]);"}, {Prim::Greater, "(lo0[v1]^ro0[v1])&lo0[v1];"},
        {Prim::NotEqual, "lo0[v1]^ro0[v1];"},             {Prim::Equal, "~(lo0[v1]^ro0[v1]);"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(code(r.code));
        logic_node(code(r.code), Kind::Vector, Kind::Vector, false);
        PFCOMPB({code(r.code)}, kav::Naming);
        EXPECT_EQ(body_lines(),
                  joined({{"r1=(r0+31)>>5;", "  for (v1=0; v1<r1; v1++)", "     p0[v1] = " + r.expression}, WordTail}));
        // After the call the store text names the last word, the one the clearing has just
        // rewritten, and no longer the word of the loop.
        EXPECT_EQ(Naming.ResultStoreText, " p0[r1-1]");
    }
}

TEST(Pfcompb, WordWiseFormWidensOneSingleton)
{
    // A single value has to stand against all 32 elements of a word, so a 1 is widened to all
    // ones; left as 1 it would meet the lowest bit only. A constant is widened in the text, a
    // variable or a held word through n before the loop. The left or right entry is ignored where
    // that side is a vector.
    enum Single { One, Zero, ScalarVar, WordHeld };
    const struct {
        const char* what;
        Single left, right;  // One/Zero constants; Kind::Vector where neither
        bool left_vector, right_vector;
        Lines head;             // before the loop; {R}, {L} the variables
        std::string expression;
    } rows[] = {
        {"a constant 1 is all ones", WordHeld, One, true, false, {}, "(lo0[v1]^0xffffffff)&0xffffffff;"},
        {"a constant 0 keeps its text", WordHeld, Zero, true, false, {}, "(lo0[v1]^0)&0;"},
        {"a scalar variable through n", WordHeld, ScalarVar, true, false,
         {"if ({R}== 0) n= 0; else n= 0xffffffff;"}, "(lo0[v1]^n)&n;"},
        {"a word-held left", WordHeld, WordHeld, false, true,
         {"if (lo0[0 ]== 0) n= 0; else n= 0xffffffff;"}, "(n^ro0[v1])&ro0[v1];"},
        // Two values 0 or 1: each is widened to a word of its bit.
        {"both single: both widened", ScalarVar, ScalarVar, false, false,
         {"if ({R}== 0) n= 0; else n= 0xffffffff;"}, "(({L}== 0 ? 0 : 0xffffffff)^n)&n;"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // One and Zero are mapped to a word-held single as well; this is a placeholder that the
        // constant replaces after logic_node has run.
        const Kind lk = r.left_vector ? Kind::Vector : (r.left == ScalarVar ? Kind::Scalar : Kind::WordSingle);
        const Kind rk = r.right_vector ? Kind::Vector : (r.right == ScalarVar ? Kind::Scalar : Kind::WordSingle);
        const LogicNode n = logic_node(code(Prim::Less), lk, rk, false);
        // Registers the right operand anew, now with a constant as the first argument and -1 in
        // the place of the variable.
        if (!r.right_vector && (r.right == One || r.right == Zero))
            right_operand(r.right == One ? TrueConst : FalseConst, -1, TypeBool);
        PFCOMPB({code(Prim::Less)}, kav::Naming);
        Lines want;
        for (const std::string& line : r.head)
            want.push_back(named(line, n));
        // The widening lines come before the word count and the loop, so n is set once and not for
        // each word.
        want.push_back("r1=(r0+31)>>5;");
        want.push_back("  for (v1=0; v1<r1; v1++)");
        want.push_back(named("     p0[v1] = " + r.expression, n));
        EXPECT_EQ(body_lines(), joined({want, WordTail}));
    }
}

TEST(Pfcompb, WordWiseFormStopsForACodeThatIsNoComparison)
{
    // Two boolean vectors lead into the word-wise form whatever the code is, and that form has no
    // expression for or.
    logic_node(code(Prim::Or), Kind::Vector, Kind::Vector, false);
    const auto [status, out] = run_captured([] { PFCOMPB({code(Prim::Or)}, kav::Naming); });
    EXPECT_EQ(status, ExitCompile);
    EXPECT_EQ(out, stop_text("PFX IS WRONG FOR BOOLEAN COMPARISON"));
}

// The element-wise lines with the test of one element in each block.
Lines element_lines(const Lines& full_test, const Lines& last_test)
{
    // For r0 = 40 the while loop builds one word from elements 0 to 31 and stores it at (32-1)>>5
    // = 0, as v1 has already moved on. The 8 left over start at u0 = 32 and go to word 40>>5 = 1.
    // That index is right only when something is left over, hence the test of tl. The brace opened
    // in each test text is closed by the line that sets the bit.
    return joined({{"v1 =0;", "while (v1+31 < r0)", " {t=0;", "  for (u0=0; u0<32; u0++)"}, full_test,
                   {"       t|= lfb>>u0; v1++;}", "   p0[v1-1>>5]= t;}", "tl= r0&msk;", "if ( tl!=0 )", " {t=0;",
                    "  u0= r0-tl;", "  for (v1= u0; v1 < r0; v1++)"},
                   last_test, {"       t|= lfb>>v1-u0;}", "   p0[v1>>5]= t;}"}});
}

TEST(Pfcompb, ElementWiseForms)
{
    // The digit in the pointer names follows the operand type: lo0 for booleans, lo1 for integers
    // and lo2 for reals. The rows below depend on it.
    const std::string e = "epsln= QDCT * max(fabs(lo2[v1]),fabs(ro2[v1]));";
    // A tolerant test needs its epsln for each element, so that line opens the loop body and the
    // if follows it. The body's brace is indented by two blanks in the whole-word block and by one
    // in the last, which is why the two texts are listed separately.
    const struct {
        const char* what;
        Prim code;
        int type;
        Kind left;
        Lines full, last;
    } rows[] = {
        {"< of integers", Prim::Less, TypeInt, Kind::Vector, {"   {if (lo1[v1]< ro1[v1])"}, {"   {if (lo1[v1]< ro1[v1])"}},
        {"< of reals is exact", Prim::Less, TypeReal, Kind::Vector, {"   {if (lo2[v1]< ro2[v1])"},
         {"   {if (lo2[v1]< ro2[v1])"}},
        {"<= of reals", Prim::LessEq, TypeReal, Kind::Vector,
         {"  {" + e, "    if (lo2[v1]<=ro2[v1]||fabs(lo2[v1]-ro2[v1])-epsln<=0)"},
         {" {" + e, "    if (lo2[v1]<=ro2[v1]||fabs(lo2[v1]-ro2[v1])-epsln<=0)"}},
        {"= of reals: the full-word test is not indented", Prim::Equal, TypeReal, Kind::Vector,
         {"  {" + e, "if (lo2[v1]==ro2[v1]||fabs(lo2[v1]-ro2[v1])-epsln<=0)"},
         {" {" + e, "    if (lo2[v1]==ro2[v1]||fabs(lo2[v1]-ro2[v1])-epsln<=0)"}},
        {"~= of reals", Prim::NotEqual, TypeReal, Kind::Vector,
         {"  {" + e, "if (!(lo2[v1]==ro2[v1]||fabs(lo2[v1]-ro2[v1])-epsln<=0))"},
         {" {" + e, "    if (!(lo2[v1]==ro2[v1]||fabs(lo2[v1]-ro2[v1])-epsln<=0))"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        logic_node(code(r.code), r.left, Kind::Vector, false, r.type, r.type);
        // More elements than a word: the loop of whole words is written.
        Naming.LeftOpInfo.Count = Naming.RightOpInfo.Count = 40;
        PFCOMPB({code(r.code)}, kav::Naming);
        EXPECT_EQ(body_lines(), element_lines(r.full, r.last));
    }
}

TEST(Pfcompb, AKnownCountBelowAWordBuildsTheLastWordOnly)
{
    // Three elements each: the loop of whole words would never run.
    logic_node(code(Prim::Less), Kind::Vector, Kind::Vector, false, TypeInt, TypeInt);
    PFCOMPB({code(Prim::Less)}, kav::Naming);
    // These are the lines of element_lines without the whole-word block. The start "v1 =0;" is
    // still written, although the for loop sets v1 again.
    const Lines expected{"v1 =0;",
                         "tl= r0&msk;",
                         "if ( tl!=0 )",
                         " {t=0;",
                         "  u0= r0-tl;",
                         "  for (v1= u0; v1 < r0; v1++)",
                         "   {if (lo1[v1]< ro1[v1])",
                         "       t|= lfb>>v1-u0;}",
                         "   p0[v1>>5]= t;}"};
    EXPECT_EQ(body_lines(), expected);
}

TEST(Pfcompb, AWordHeldSingleBooleanBesideIntegersIsReadAsItsBit)
{
    // The one element stays unconverted; its word is read as its top bit.
    logic_node(code(Prim::Greater), Kind::WordSingle, Kind::Vector, false, TypeBool, TypeInt);
    // The count is raised on the vector side alone; the left operand stays a single element, and
    // its text carries no loop index.
    Naming.RightOpInfo.Count = 40;
    PFCOMPB({code(Prim::Greater)}, kav::Naming);
    const Lines test{"   {if (((int)((unsigned)lo0[0 ]>>31))> ro1[v1])"};
    EXPECT_EQ(body_lines(), element_lines(test, test));
}

TEST(Pfcompb, AnEmptyOperandWritesNothing)
{
    logic_node(code(Prim::Less), Kind::Vector, Kind::Vector, false, TypeInt, TypeInt);
    // One empty side is enough, as the right operand still has its three elements. Not even the
    // comment line is written then.
    Naming.LeftOpInfo.Count = 0;
    PFCOMPB({code(Prim::Less)}, kav::Naming);
    EXPECT_EQ(CodeLineCount, 0);
}

TEST(Pfcompb, TheConditionOfACompressIsHandedOver)
{
    // V/A<B: the comparison's parent compresses an integer vector.
    const struct {
        // A fused comparison writes no loop of its own: its condition is left as text for the
        // compress to test element by element. The tolerant = needs an epsln statement before its
        // test, which does not fit into one expression, so it is not handed over.
        const char* what;
        Prim code;
        int type;
        bool fused;
        const char* op;  // the C operator of the condition
    } rows[] = {
        {"< of integers", Prim::Less, TypeInt, true, "< "},
        {"< of reals is exact", Prim::Less, TypeReal, true, "< "},
        {"= of reals would be tolerant", Prim::Equal, TypeReal, false, "=="},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        logic_node(code(r.code), Kind::Scalar, Kind::Vector, false, r.type, r.type);
        // Taken before the two nodes below are made, while the comparison is still the node listed
        // first.
        const int cmp = Naming.ExprNodes.front();
        const int compressed = compile_node(TypeInt, OpenVectorShape);
        const int parent = compile_node(TypeInt, OpenVectorShape);
        OpCode[NodeLink[parent]] = code(Prim::Compress);
        OpRight[NodeLink[parent]] = compressed;
        // Makes the compress the parent of the comparison. Together with the operation code set
        // above, this is what marks the result as the condition of a compress.
        LineRoot[cmp] = parent;
        // Points the node lists back at the comparison and its left operand after the extra nodes
        // have been made.
        Naming.ExprNodes = {cmp};
        Naming.ExprLeftNodes = {OpLeft[NodeLink[cmp]]};
        PFCOMPB({code(r.code)}, kav::Naming);
        // An entry of 1 says that the condition is pending; 0 says that the comparison wrote its
        // own result, and the checks below do not apply to it.
        EXPECT_EQ(Naming.PendingCompare, std::vector<int>{r.fused ? 1 : 0});
        if (!r.fused)
            continue;
        const std::string t = r.type == TypeInt ? "1" : "2";
        // Besides the comment, the right operand's pointer is the only line written. The type
        // names are padded to equal width, so int carries blanks to match double.
        EXPECT_EQ(code_lines(), (Lines{CompareComment, "ro" + t + " = (" + (r.type == TypeInt ? "  int " : "double") +
                                                           " *) v" + std::to_string(Naming.RightOpInfo.Number) + ".valp;"}));
        EXPECT_EQ(Statement.PendingCompareText, Naming.LeftElemText + r.op + "ro" + t + "[v1]");
        EXPECT_EQ(Naming.LeftLen, Naming.RightOpInfo.Count) << "the count of the condition is the right one's";
    }
}

}  // namespace

namespace {

// A side of open length may hold one element at run time beside a longer
// operand: before the loop its first bit (or element) fills a block of the
// loop's count, so the loop never reads past its one word or element.
TEST(Widening, OpenSidesFillABlockBeforeTheLoop)
{
    // Packed booleans are filled by whole words: a set first element makes word 0 negative, so t
    // becomes -1, which is all ones, and otherwise 0. The pointer is moved to the heap before the
    // loop, so the variable's own word is not overwritten. With r0 = 1 nothing needs filling.
    const auto fill_words = [](const std::string& len, const std::string& array) {
        return Lines{"  if (" + len + "==1 && r0!=1) {",
                     "    t = " + array + "[0] < 0 ? -1 : 0; inchp0 " + array + " = (int *) &heap[r15];",
                     "  for (v1=0; v1<((r0+31)>>5); v1++)", "    " + array + "[v1] = t;}"};
    };
    // And of an open vector and one of three: only the open side.
    LogicNode n = logic_node(code(Prim::And), Kind::OpenVector, Kind::Vector, false);
    PFLOGIC({code(Prim::And)}, kav::Naming);
    // The side of three has a known length that cannot turn out to be one element, so no test is
    // written for it.
    EXPECT_EQ(body_lines(), joined({fill_words(named("{L}.reall", n), "lo0"), ArrayHead,
                                    {"     p0[v1] = lo0[v1]&ro0[v1];"}}));
    // Two open vectors: both sides, left first.
    n = logic_node(code(Prim::Or), Kind::OpenVector, Kind::OpenVector, false);
    PFLOGIC({code(Prim::Or)}, kav::Naming);
    EXPECT_EQ(body_lines(), joined({fill_words(named("{L}.reall", n), "lo0"), fill_words(named("{R}.reall", n), "ro0"),
                                    ArrayHead, {"     p0[v1] = lo0[v1]|ro0[v1];"}}));
    // A known singleton beside an open vector is the singleton form: no fill.
    n = logic_node(code(Prim::And), Kind::OpenVector, Kind::Scalar, false);
    PFLOGIC({code(Prim::And)}, kav::Naming);
    // The singleton is already handled by the if-else inside the loop, and that form writes no
    // run-time length test for the open side.
    EXPECT_EQ(body_lines(), joined({ArrayHead, block(named("if (0=={R}", n), " 0", "lo0[v1]")}));
    // An integer comparison element by element: the element fills r0 ints.
    n = logic_node(code(Prim::Less), Kind::OpenVector, Kind::Vector, false, TypeInt, TypeInt);
    PFCOMPB({code(Prim::Less)}, kav::Naming);
    const Lines got = body_lines();
    // Integers take one array place each, so the value itself is copied and the loop runs to r0,
    // not to the number of words. The closing "v1 =0;" shows that the fill ends before the
    // element-wise lines begin.
    const Lines want_head = {"  if (" + named("{L}", n) + ".reall==1 && r0!=1) {",
                             "    t = lo1[0]; inchp1 lo1 = (  int  *) &heap[r15];", "  for (v1=0; v1<r0; v1++)",
                             "    lo1[v1] = t;}", "v1 =0;"};
    // Keeps the iterator range below inside the list. Only the head is compared, because the
    // element-wise lines that follow have their own tests above.
    ASSERT_GE(got.size(), want_head.size());
    EXPECT_EQ(Lines(got.begin(), got.begin() + static_cast<long>(want_head.size())), want_head);
}

}  // namespace
