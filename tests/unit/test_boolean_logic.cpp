// The lines of the logical functions on packed booleans: per code, into a
// scalar or an array target, with the singleton on either side, the tail
// clearing of the forms that complement or spread ones, and the stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/primitives/boolean.h"
#include "genstore_fixture.h"
#include "scan_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// What an operand is: a vector of open length in a descriptor, a boolean
// scalar variable, or one element held in a descriptor's word.
enum class Kind { Vector, Scalar, WordSingle };

struct LogicNode {
    int left = -1, right = -1, target = -1;
};

int make_operand(Kind k, int type)
{
    switch (k) {
    case Kind::Vector: return make_variable(type, StoreVectorDescriptor, OpenVectorShape);
    case Kind::Scalar: return make_variable(type, StoreScalar, ScalarShape);
    case Kind::WordSingle: return make_variable(type, StoreVectorDescriptor, OneElementShape);
    }
    return -1;
}

int leaf_shape(Kind k) { return k == Kind::Vector ? OpenVectorShape : k == Kind::Scalar ? ScalarShape : OneElementShape; }

// A node with code c on the two operands (left ignored for not), into a
// scalar or an open vector target.
LogicNode logic_node(int c, Kind left, Kind right, bool scalar_target, int left_type = TypeBool,
                     int right_type = TypeBool)
{
    fresh_store_state();
    LogicNode n;
    const bool monadic = c == Prim::Not;
    n.left = make_operand(left, left_type);
    n.right = make_operand(right, right_type);
    n.target = make_variable(TypeBool, scalar_target ? StoreScalar : StoreVectorDescriptor,
                             scalar_target ? ScalarShape : OpenVectorShape);
    compile_node(TypeBool, scalar_target ? ScalarShape : OpenVectorShape, leaf_shape(left), leaf_shape(right));
    Expr.Saved.ExprOpCodes = c;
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
    const std::pair<const char*, int> names[] = {{"{L}", n.left}, {"{R}", n.right}, {"{Z}", n.target}};
    for (const auto& [key, v] : names)
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, 3, "v" + std::to_string(v));
    return text;
}

// The lines after the comment, without the pointer lines of SETNAMES.
Lines body_lines()
{
    Lines out;
    const Lines all = code_lines();
    for (size_t k = 1; k < all.size(); ++k)
        if (all[k].find(".valp;") == std::string::npos)
            out.push_back(all[k]);
    return out;
}

const Lines ArrayHead = {"  r1= (31+r0)>>5;", "  for (v1=0; v1<r1; v1++)"};
const Lines TailClearing = {"  if (0 != (tl = (unsigned)r0<<27))", "    { tl>>=27; v1--;",
                            "     p0[v1]=(unsigned) p0[v1]>>(32-tl);", "     p0[v1]=(unsigned) p0[v1]<<(32-tl);}"};

Lines joined(std::initializer_list<Lines> parts)
{
    Lines out;
    for (const Lines& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The if-else block on the singleton S with the word operand W.
Lines block(const std::string& test, const std::string& zero, const std::string& one)
{
    return {test + ") {", "     p0[v1] = " + zero + ";", "  } else {", "     p0[v1] = " + one + ";", "  }"};
}

TEST(Pflogic, ArrayTargetsPerCodeAndSingletonSide)
{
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
        PFLOGIC({code(r.code)});
        Lines want = ArrayHead;
        for (const std::string& line : r.body)
            want.push_back(named(line, n));
        EXPECT_EQ(body_lines(), want);
    }
}

TEST(Pflogic, ScalarTargetsAreOneStatement)
{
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
        {"or of a word-held singleton", Prim::Or, Kind::WordSingle, Kind::Scalar, {"{Z} = ((unsigned)lo0[0 ]>>31)|{R};"}},
        {"not", Prim::Not, Kind::Scalar, Kind::Scalar, {"if (0=={R})", "{Z} =  1;", "    else", "{Z} =  0;"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const LogicNode n = logic_node(code(r.code), r.left, r.right, true);
        PFLOGIC({code(r.code)});
        Lines want;
        for (const std::string& line : r.body)
            want.push_back(named(line, n));
        EXPECT_EQ(body_lines(), want);
    }
}

TEST(Pflogic, NotOfAVectorClearsTheLastWordByTheOperandsCount)
{
    const LogicNode n = logic_node(code(Prim::Not), Kind::Vector, Kind::Vector, false);
    PFLOGIC({code(Prim::Not)});
    const Lines all = code_lines();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), "/*  PFLOGIC Generates the following code for ~*/");
    Lines want;
    for (const char* line : {"  r1= (31+{R}.reall)>>5;", "  for (v1=0; v1<r1; v1++)", "     p0[v1] =  ~ro0[v1];",
                             "  if (0 != (tl = (unsigned){R}.reall<<27))", "    { tl>>=27;",
                             "   p0[r1-1]=(unsigned) p0[r1-1]>>(32-tl);", "   p0[r1-1]=(unsigned) p0[r1-1]<<(32-tl);}"})
        want.push_back(named(line, n));
    EXPECT_EQ(body_lines(), want);
}

std::string stop_text(const std::string& message)
{
    return "Error generating code in one function -- do more things -- \n" + message +
           "\none KAV line is missing. (stop at mox287, line 40).\n";
}

TEST(Pflogic, StopsAfterTheCommentLine)
{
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
        const auto [status, out] = run_captured([&] { PFLOGIC({r.code}); });
        if (r.message.empty()) {
            EXPECT_EQ(status, -1);
            continue;
        }
        EXPECT_EQ(status, ExitCompile);
        EXPECT_EQ(out, stop_text(r.message));
        ASSERT_GE(CodeLineCount, 1);
        EXPECT_EQ(code_line_text(0).rfind("/*  PFLOGIC Generates the following code for ", 0), 0u);
    }
}

}  // namespace
