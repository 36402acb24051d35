// The statement parser: trees and codes of every form, literals, branches,
// headers, input assignment, nested results and nested scans.
#include <gtest/gtest.h>

#include "analysis/flow/function_store.h"
#include "base/command.h"
#include "frontend/names.h"
#include "frontend/parse.h"
#include "frontend/parse_dump.h"
#include "scan_fixture.h"
#include "tables/static_tables.h"

using namespace kav;
using namespace kavtest;

namespace {

// Scans MAIN (header and body lines) under the given type specification
// and index origin.
void scan_main(const std::string& header, std::vector<std::string> body, const std::string& spec = "",
               int origin = 1)
{
    // Resetting comes first: the tests read MAIN as function 0 and compare fixed table rows, which
    // works only if nothing from an earlier scan is left. The origin and the type specification
    // are set after the reset and before the scan that depends on them.
    fresh_tables();
    IndexOrigin = origin;
    MainFnName = "MAIN";
    MainTypeSpec = spec;
    QTYPES(spec);
    body.insert(body.begin(), header);
    add_workspace_function("MAIN", body);
    // Entering the name as a function sets off the scan, so the text has to be in the workspace by
    // now.
    eNTER('F', "MAIN");
}

// The tree of one statement of a niladic MAIN.
std::string tree_of(const std::string& statement, int origin = 1)
{
    scan_main("MAIN", {statement}, "", origin);
    return line_tree(0, 1);
}

// Pairs a statement with its expected dump: an operation code, then the operands in parentheses,
// left before right, with a single operand for a monadic use. Numeric constants stand in braces,
// so A+B*2 is written 45(A,49(B,{2})).
struct TreeCase {
    const char* statement;
    const char* tree;
};

// A code depends on the symbol, on a dot after it and on whether a left operand is present: -A is
// 46 but B-A is 47, and B/A is 5 but B/.A is 6.
TEST(Parse, PrimitiveCodesOfEverySpelling)
{
    // The nesting matters as much as the codes. No operator binds tighter than another: a right
    // operand takes in the whole expression to its right, so -A-B negates the difference,
    // 46(47(A,B)). Only the parentheses in (A+B)*C make the sum an operand of the product.
    const TreeCase cases[] = {
        {"Z<-A+B*2", "0(Z,45(A,49(B,{2})))"}, {"A+B*C", "45(A,49(B,C))"},
        {"-A", "46(A)"},   {"B-A", "47(B,A)"},     {"~A", "25(A)"},   {"<A", "24(A)"},   {"B<A", "16(B,A)"},
        {">A", "23(A)"},   {"B>A", "19(B,A)"},     {"B<=A", "17(B,A)"}, {"B>=A", "18(B,A)"}, {"B~=A", "20(B,A)"},
        {"B=A", "21(B,A)"}, {"B&A", "12(B,A)"},    {"B^A", "13(B,A)"}, {"B^.A", "3(B,A)"}, {"^.A", "99(A)"},
        {"B!.A", "4(B,A)"}, {"Z<-!.A", "0(Z,22(A))"},      {"B/A", "5(B,A)"},  {"B/.A", "6(B,A)"}, {"B\\A", "7(B,A)"},
        {"B\\.A", "8(B,A)"}, {"B?A", "9(B,A)"},    {"B>.A", "10(B,A)"}, {"B<.A", "11(B,A)"}, {"?.A", "26(A)"},
        {"B?.A", "27(B,A)"}, {"#A", "28(A)"},      {"B#A", "29(B,A)"}, {",A", "30(A)"},    {"B,A", "31(B,A)"},
        {"!A", "32(A)"},   {"B!A", "33(B,A)"},     {"$A", "34(A)"},    {"B$A", "35(B,A)"}, {"&.A", "36(A)"},
        {"B&.A", "37(B,A)"}, {"$.A", "38(A)"},     {"B$.A", "39(B,A)"}, {"+.A", "40(A)"},   {"B+.A", "41(B,A)"},
        {"#.A", "42(A)"},  {"B#.A", "43(B,A)"},    {"+A", "44(A)"},    {"B+A", "45(B,A)"}, {"*A", "48(A)"},
        {"B*A", "49(B,A)"}, {"%A", "50(A)"},       {"B%A", "51(B,A)"}, {"~.A", "52(A)"},   {"B~.A", "53(B,A)"},
        {"_.A", "54(A)"},  {"B_.A", "55(B,A)"},    {"*.A", "56(A)"},   {"B*.A", "57(B,A)"}, {"%.A", "58(A)"},
        {"B%.A", "59(B,A)"}, {"|A", "60(A)"},      {"B|A", "61(B,A)"}, {"|.A", "62(A)"},   {"B|.A", "63(B,A)"},
        {"@A", "64(A)"},   {"B@A", "65(B,A)"},     {"B,.A", "66(B,A)"}, {"(A+B)*C", "49(45(A,B),C)"},
        {"B<-A", "0(B,A)"}, {"-A-B", "46(47(A,B))"},
    };
    for (const TreeCase& c : cases)
        EXPECT_EQ(tree_of(c.statement), c.tree) << c.statement;
}

TEST(Parse, OperatorsProductsAndAxes)
{
    const TreeCase origin1[] = {
        {"+/A", "145(A)"},        {"+\\A", "245(A)"},     {"+/.A", "345(A)"},      {"+\\.A", "445(A)"},
        {"</A", "116(A)"},        {">/A", "119(A)"},      {"*/A", "149(A)"},       {"B+:*A", "4549(B,A)"},
        {"B.:*A", "549(B,A)"},    {"B.:=A", "521(B,A)"},  {"B<:>A", "1619(B,A)"},  {"+/[1]A", "345(A)"},
        {"+/.[1]A", "345(A)"},    {"B,[1]A", "66(B,A)"},  {"B,[2]A", "67(B,A)"},   {"B,[1.5]A", "83(B,A)"},
        {"B,[7]A", "88(B,A)"},    {"B/[2]A", "72(B,A)"},  {"B/[1]A", "6(B,A)"},    {"B\\[3]A", "78(B,A)"},
        {"B\\[1]A", "8(B,A)"},    {"$[2]A", "89(A)"},     {"B$[2]A", "94(B,A)"},   {"$[1]A", "38(A)"},
        {"B$[1]A", "39(B,A)"},    {"B$.[2]A", "94(B,A)"},
    };
    for (const TreeCase& c : origin1)
        EXPECT_EQ(tree_of(c.statement, 1), c.tree) << c.statement;
    // What selects the code is the axis minus the origin, so 0.5 here and 1.5 in origin 1 both
    // give 83. A negative axis may be written with either - or _, and both spellings must end in
    // 82.
    const TreeCase origin0[] = {
        {"B,[0]A", "66(B,A)"}, {"B,[-0.5]A", "82(B,A)"}, {"B,[_0.5]A", "82(B,A)"}, {"B,[0.5]A", "83(B,A)"},
        {"+/[0]A", "345(A)"},
    };
    for (const TreeCase& c : origin0)
        EXPECT_EQ(tree_of(c.statement, 0), c.tree) << c.statement;
}

// The parser does not know the operand's rank: an axis other than the
// origin is read as the last-axis form, its offset kept for the analyses
// that know the rank; one below the origin is wrong whatever the rank.
TEST(Parse, ReductionAlongAnotherAxisKeepsTheAxis)
{
    const struct {
        const char* statement;
        int origin;
        const char* tree;
        // Expected axis minus origin, or -1 where no axis is kept: 3 in origin 1 is kept as 2,
        // while [1] in origin 1 is the first axis and keeps nothing.
        int axis;
    } rows[] = {
        {"+/[2]A", 1, "145(A)", 1},  {"+\\[3]A", 1, "245(A)", 2}, {"+/.[2]A", 1, "145(A)", 1},
        {"+/[1]A", 0, "145(A)", 1},  {"+/[1]A", 1, "345(A)", -1}, {"+/A", 1, "145(A)", -1},
    };
    for (const auto& r : rows) {
        // A status of -1 means the scan came back without stopping. The scan fills this process's
        // own tables, which is why the tree and the axis can be checked after the call.
        auto [status, out] = run_captured([&] { tree_of(r.statement, r.origin); });
        EXPECT_EQ(status, -1) << r.statement;
        EXPECT_EQ(out, "") << r.statement;
        EXPECT_EQ(line_tree(0, 1), r.tree) << r.statement;
        // The axis belongs to the operation, not to the node, so the path goes from the line's
        // root node through NodeLink to the operation row.
        EXPECT_EQ(OpAxis[NodeLink[stored_tree(0).LineRootNode[1]]], r.axis) << r.statement;
    }
    // Here the offset would be 0-1 = -1, the very value that marks no axis, so the scan has to
    // stop instead of storing it.
    auto [status, out] = run_captured([] { tree_of("+/[0]A", 1); });
    EXPECT_EQ(status, 99);
    EXPECT_NE(out.find("Axis specification wrong, may due to []IO=1."), std::string::npos) << out;
}

TEST(Parse, IndexingForms)
{
    // Index lists nest to the right under code 2, so I;J;K is 2(I,2(J,K)), and an empty position
    // stays in the tree as "elided" to keep the positions countable. Repeated indexing nests to
    // the left, and an index binds before a function on its left: -A[I] negates the indexed value.
    const TreeCase cases[] = {
        {"A[I]", "1(A,I)"},          {"A[I;J]", "1(A,2(I,J))"},   {"A[I;J;K]", "1(A,2(I,2(J,K)))"},
        {"A[]", "1(A,elided)"},      {"A[;J]", "1(A,2(elided,J))"}, {"A[I;]", "1(A,2(I,elided))"},
        {"A[;]", "1(A,2(elided,elided))"}, {"A[I+1]", "1(A,45(I,{1}))"}, {"A[I][J]", "1(1(A,I),J)"},
        {"A[I]<-B", "0(1(A,I),B)"},  {"-A[I]", "46(1(A,I))"},    {"(A+B)[I]", "1(45(A,B),I)"},
        {"[]<-A", "0(v2,A)"},        {"[)<-A", "0(v3,A)"},        {"[]CR 'F'", "100('F')"},
    };
    for (const TreeCase& c : cases)
        EXPECT_EQ(tree_of(c.statement), c.tree) << c.statement;
    // []AV turns into a character constant of 256 elements, so its string row and shape are read
    // directly. The path is root node, assignment, right operand, constant row.
    scan_main("MAIN", {"A<-[]AV"});
    int h = NodeLink[OpRight[NodeLink[stored_tree(0).LineRootNode[1]]]];
    EXPECT_EQ(StrLength[h], 256);
    EXPECT_EQ(ShapeFirstLength[StrShape[h]], 256.0);
}

TEST(Parse, ParentLinksAndLineRecords)
{
    scan_main("MAIN", {"Z<-A+B*2", "", "C"});
    int root = stored_tree(0).LineRootNode[1];
    // For an operation node, NodeLink is the row shared by OpLeft, OpRight and OpCode; it is not
    // another node.
    const int e = NodeLink[root];
    int plus = OpRight[e];
    // LineRoot holds a node's direct parent, with -1 at the top. The multiplication therefore
    // points to the plus node, not to the root of the line.
    EXPECT_EQ(LineRoot[root], -1);
    EXPECT_EQ(LineRoot[OpLeft[e]], root);
    EXPECT_EQ(LineRoot[plus], root);
    EXPECT_EQ(LineRoot[OpRight[NodeLink[plus]]], plus);
    int last = stored_tree(0).LineLastNode[1];
    EXPECT_EQ(NodeKind[last], NodeKindCode::NumConst);
    EXPECT_EQ(line_tree(0, 2), "");  // an empty line has no root
    EXPECT_EQ(line_tree(0, 3), "C");
}

// One numeric literal with the constant row, type and dump it must produce.
struct LiteralCase {
    const char* text;
    int row;  // expected NumConstTable row, or -1 for a new one
    // In these cases 0 stands for values that are all 0 or 1, 1 for other whole numbers and 2 for
    // the rest.
    int type;
    const char* value;
};

TEST(Parse, NumericLiterals)
{
    // A single type covers a whole vector, so 1.5 2 is type 2 throughout. 3000000000 is whole but
    // exceeds 2147483647, the largest 32-bit integer, and becomes type 2. The spelling may vary:
    // 00 and 0.0 both find row 0, and 1E2 is type 1. The vector 0 1 has a row of its own, while 1
    // 0 needs a new one.
    const LiteralCase cases[] = {
        {"0", 0, 0, "{0}"},      {"1", 1, 0, "{1}"},        {"00", 0, 0, "{0}"},      {"0.0", 0, 0, "{0}"},
        {"1.0", 1, 0, "{1}"},    {"2", 3, 1, "{2}"},        {"32", 7, 1, "{32}"},     {"_1", 4, 1, "{-1}"},
        {"_1.0", 4, 1, "{-1}"},  {"0 1", 19, 0, "{0 1}"},   {"2.5", -1, 2, "{2.5}"},  {"1 0", -1, 0, "{1 0}"},
        {"1 2 3", -1, 1, "{1 2 3}"}, {"1.5 2", -1, 2, "{1.5 2}"}, {"1 0.0", -1, 0, "{1 0}"},
        {"1E_2 3E2", -1, 2, "{0.01 300}"}, {"1E2", -1, 1, "{100}"}, {"0.123456789", -1, 2, "{0.123456789}"},
        {"1 .5", -1, 2, "{1 0.5}"}, {"3000000000", -1, 2, "{3000000000}"}, {"_2.5 _3", -1, 2, "{-2.5 -3}"},
    };
    for (const LiteralCase& c : cases) {
        SCOPED_TRACE(c.text);
        scan_main("MAIN", {std::string("A<-") + c.text});
        // The literal is the right operand of the assignment, one step below the root.
        int node = OpRight[NodeLink[stored_tree(0).LineRootNode[1]]];
        int row = NodeLink[node];
        // Rows expected to be reused go up to 19, so a constant that lands above 20 shows that a
        // new row was made.
        if (c.row >= 0)
            EXPECT_EQ(row, c.row);
        else
            EXPECT_GT(row, 20);
        EXPECT_EQ(ConstType[row], c.type);
        EXPECT_EQ(NodeType[node], c.type);
        // For a constant, NodeValue repeats the row that NodeLink holds, so code that changes one
        // has to keep the other in step.
        EXPECT_EQ(NodeValue[node], row);
        EXPECT_EQ(tree_text(node), c.value);
    }
}

// A stand-in node of shape analysis is a 'V' node whose NodeLink is a
// negative number: the dump names it without reading the variable table.
TEST(Parse, DumpOfAStandInNodeReadsNoVariable)
{
    // The nodes are put together by hand, without any scan, so no variable exists that the dump
    // could look up.
    fresh_tables();
    const int stand_in = iNCX('N');
    NodeKind[stand_in] = NodeKindCode::Var;
    NodeLink[stand_in] = iNCX('P');  // -2
    const int sum = iNCX('N');
    const int e = iNCX('E');
    NodeKind[sum] = NodeKindCode::Apply;
    NodeLink[sum] = e;
    // Class and code have to be set as well as the operands, since the dump takes the 45 in the
    // second expectation from them.
    OpClass[e] = OpClassCode::Primitive;
    OpCode[e] = code(Prim::Plus);
    OpLeft[e] = stand_in;
    OpRight[e] = OneNode;
    EXPECT_EQ(tree_text(stand_in), "v-2");
    EXPECT_EQ(tree_text(sum), "45(v-2,{1})");
}

TEST(Parse, ScalarsAreInternedByTypeAndValue)
{
    // The values are chosen in pairs: 5.0 against 5 for type, 5 against 5 for sharing, two equal
    // vectors, and two vectors that differ but have the same length.
    scan_main("MAIN", {"A<-5.0", "B<-5", "C<-5", "D<-2.5 3", "E<-2.5 3", "F<-3 4", "G<-3 5"});
    // Gives the constant row assigned on a line, going from its root through the assignment to the
    // right operand.
    auto constant = [](int line) { return NodeLink[OpRight[NodeLink[stored_tree(0).LineRootNode[line]]]]; };
    EXPECT_NE(constant(1), constant(2));  // 5.0 and 5 are different constants
    EXPECT_EQ(constant(2), constant(3));
    EXPECT_NE(constant(4), constant(5));  // vectors are never shared
    EXPECT_EQ(ConstShape[constant(4)], ConstShape[constant(5)]);  // their shapes are
    EXPECT_EQ(ConstShape[constant(6)], 7);  // the two-element vector shape
    EXPECT_EQ(ConstShape[constant(7)], 7);
}

TEST(Parse, CharacterLiterals)
{
    // The first five literals have fixed rows, 'x' is a scalar without one, and the rest test
    // doubled quotes and vectors. Inside quotes '' counts as one character, so 'it''s' has length
    // 4 and '''' is a single quote.
    scan_main("MAIN", {"A<-''", "A<-' '", "A<-'A'", "A<-'0'", "A<-'1'", "A<-'x'", "A<-'x'", "A<-'it''s'", "A<-''''",
                       "A<-'ab'", "A<-'ab'"});
    auto constant = [](int line) { return NodeLink[OpRight[NodeLink[stored_tree(0).LineRootNode[line]]]]; };
    EXPECT_EQ(constant(1), 2);
    EXPECT_EQ(constant(2), 0);
    EXPECT_EQ(constant(3), 1);
    EXPECT_EQ(constant(4), 3);
    EXPECT_EQ(constant(5), 4);
    // Like numeric scalars, equal single characters share a row; the two 'ab' vectors further down
    // do not.
    EXPECT_EQ(constant(6), constant(7));
    EXPECT_EQ(StrShape[constant(6)], 0);
    // A scalar keeps its one character in StrFirstChar and takes no space in CharPool, hence the
    // offset of -1.
    EXPECT_EQ(StrOffset[constant(6)], -1);
    int its = constant(8);
    EXPECT_EQ(StrLength[its], 4);
    EXPECT_EQ(StrFirstChar[its], 'i');
    // The pool holds a string without its first character: 'i' is in StrFirstChar, and the three
    // characters at the offset are t's. Reading StrLength characters from the offset would run one
    // too far.
    EXPECT_EQ(std::string(CharPool.begin() + StrOffset[its], CharPool.begin() + StrOffset[its] + 3), "t's");
    EXPECT_EQ(ShapeFirstLength[StrShape[its]], 4.0);
    EXPECT_EQ(StrLength[constant(9)], 1);
    EXPECT_EQ(StrFirstChar[constant(9)], '\'');
    EXPECT_NE(constant(10), constant(11));
    // Row 7 is the same shape row that the two-element numeric vectors use, so shapes are shared
    // between types.
    EXPECT_EQ(StrShape[constant(10)], 7);
    EXPECT_EQ(NodeType[OpRight[NodeLink[stored_tree(0).LineRootNode[10]]]], 3);
}

// What a header must leave in the function tables, and what the scan prints on the way.
struct HeaderCase {
    const char* header;
    int valence;
    bool result, left, right;
    // Locals as counted, which differs from the names listed: a name that is already a parameter
    // is left out, but a local written twice counts twice.
    int locals;
    const char* printed;
};

TEST(Parse, FunctionHeaders)
{
    // Blanks matter in a header. Z <-MAIN B is accepted with its blank before the arrow, while a
    // blank after the arrow is among the errors tested further down.
    const HeaderCase cases[] = {
        {"MAIN", 0, false, false, false, 0, ""},
        {"Z<-MAIN", 0, true, false, false, 0, ""},
        {"MAIN B", 1, false, false, true, 0, ""},
        {"A MAIN B", 2, false, true, true, 0, ""},
        {"Z<-A MAIN B", 2, true, true, true, 0, "A\n"},
        {"Z <-MAIN B", 1, true, false, true, 0, ""},
        {"MAIN B;B;C", 1, false, false, true, 1, ""},
        {"MAIN;A;A", 0, false, false, false, 2, ""},
        {"MAIN;[]IO;A", 0, false, false, false, 1, "*** System variable localization ignored in fn MAIN. ***\n"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.header);
        // The specification names two arguments for every header, so the niladic and monadic rows
        // also show that surplus types do not stop the scan.
        auto [status, out] = run_captured([&] { scan_main(c.header, {"0"}, "II"); });
        EXPECT_EQ(status, -1);
        EXPECT_EQ(out, c.printed);
        EXPECT_EQ(FnValence[0], c.valence);
        // Result and parameters are stored as nodes, with -1 for a missing one.
        EXPECT_EQ(FnResultNode[0] != -1, c.result);
        EXPECT_EQ(FnLeftParam[0] != -1, c.left);
        EXPECT_EQ(FnRightParam[0] != -1, c.right);
        EXPECT_EQ(FnLocalCount[0], c.locals);
        EXPECT_EQ(FnFirstLocal[0] != -1, c.locals > 0);
    }
    // Header variables are numbered in header order and belong to MAIN.
    scan_main("Z<-A MAIN B;L1;L2", {"0"}, "II");
    // On fresh tables the first header variable gets number 18, so Z, A, B, L1 and L2 are 18 to
    // 22. The first three are reached through their nodes, whereas FnFirstLocal holds a variable
    // number directly.
    EXPECT_EQ(NodeLink[FnResultNode[0]], 18);
    EXPECT_EQ(NodeLink[FnLeftParam[0]], 19);
    EXPECT_EQ(NodeLink[FnRightParam[0]], 20);
    EXPECT_EQ(FnFirstLocal[0], 21);
    for (int v = 18; v <= 22; ++v)
        EXPECT_EQ(VarDefFn[v], 0);
    EXPECT_EQ(VarScopeDepth[18], 1);
}

TEST(Parse, HeaderShadowsGlobalsOfEnclosingScopes)
{
    fresh_tables();
    // The global has to exist before SUB is scanned, because the header can hide only what is
    // already known.
    int g = GlobalObject[eNTER('G', "X")];
    add_workspace_function("SUB", {"SUB;X;SUB2", "0"});
    add_workspace_function("SUB2", {"SUB2", "0"});
    eNTER('F', "SUB2");  // a function: a local of its name hides nothing
    eNTER('F', "SUB");
    // SUB was entered second, so it is function 1. Its header lists two locals but saves one
    // entry, the global X.
    ASSERT_EQ(FnListCount[1], 1);
    // The saved list has to be brought in for function 1 before Loaded shows it.
    RETRIEVE(0, 1);
    EXPECT_EQ(Loaded.SavedList.Entries[0], g);
}

// A scan that must stop, with the complete output expected from it.
struct StopCase {
    const char* what;
    const char* header;
    std::vector<std::string> body;
    const char* spec;
    // Compared as a whole, so text printed before the stop belongs here too, such as the "A\n" of
    // the case with an unspecified left argument.
    std::string message;
};

TEST(Parse, HeaderAndInputErrors)
{
    // Three groups: malformed headers, input lines that unpack a nested parameter such as (BC),
    // and nested results. For the last, a bad item inside the list gets the "specify return"
    // message, while a list in the wrong place, for another variable or with a blank after its
    // opening parenthesis gets message 22.
    const StopCase cases[] = {
        {"no name first", "1MAIN", {"0"}, "", framed(ErrorMessages(1))},
        {"blank after the result arrow", "Z<- MAIN B", {"0"}, "I", framed(ErrorMessages(3))},
        {"left argument without right", "A MAIN", {"0"}, "II", framed(ErrorMessages(3))},
        {"two blanks before the right argument", "A MAIN  B", {"0"}, "II", framed(ErrorMessages(3))},
        {"second name not the function", "A B MAIN", {"0"}, "II", framed(ErrorMessages(4))},
        {"two blanks after the name", "MAIN  B", {"0"}, "I", framed(ErrorMessages(0))},
        {"semicolon without a name", "MAIN B;", {"0"}, "I", framed(ErrorMessages(3))},
        {"semicolon and a digit", "MAIN B;1", {"0"}, "I", framed(ErrorMessages(3))},
        {"left argument not specified", "Z<-A MAIN B", {"0"}, "I",
         "A\n" + framed("COMPILE specification missed the left arg. of the main fn.")},
        {"input line without parenthesis", "Z<-MAIN R", {"A<-R"}, "(BC)", framed("Assignment in form (A B C)<-INPUT expected.")},
        {"comma in the item list", "Z<-MAIN R", {"(A,B)<-R"}, "(BC)", framed("Assignment in form (A B C)<-INPUT expected.")},
        {"no name after the parenthesis", "Z<-MAIN R", {"( A)<-R"}, "(BC)",
         framed("Name in assignment like (A B C)<-INPUT expected.")},
        {"an item that is a function", "Z<-MAIN R", {"(MAIN B)<-R"}, "(BC)", framed("Variable name in assignment expected.")},
        {"the wrong parameter", "Z<-MAIN R", {"(A B)<-Q"}, "(BC)",
         framed("Vector assignment does not match input parameter name.")},
        {"no line after the input lines", "Z<-MAIN R", {"(A B)<-R"}, "(BC)", framed("Empty text for main fn.")},
        {"nested without its parameter", "Z<-MAIN", {"(A B)<-R"}, "(BC)",
         framed("Vector assignment does not match input parameter name.")},
        {"nested result with a constant first", "Z<-MAIN", {"Z<-(1 B)"}, "", framed("Error in specify return a nested result.")},
        {"nested result with a number", "Z<-MAIN", {"Z<-(A B 1)"}, "", framed("Error in specify return a nested result.")},
        {"nested result with two blanks before the parenthesis", "Z<-MAIN", {"Z<-(A B C  )"}, "",
         framed("Error in specify return a nested result.")},
        {"nested result not on the last line", "Z<-MAIN", {"Z<-(A B)", "0"}, "", framed(ErrorMessages(22))},
        {"nested result of another variable", "Z<-MAIN", {"Y<-(A B)"}, "", framed(ErrorMessages(22))},
        {"nested result with a blank after the parenthesis", "Z<-MAIN", {"Z<-( A B)"}, "", framed(ErrorMessages(22))},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto [status, out] = run_captured([&] { scan_main(c.header, c.body, c.spec); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, c.message);
    }
}

TEST(Parse, InputAssignmentOfNestedParameters)
{
    // The parameters' item types come in header order, (IE) for L and (BC) for R, but the lines
    // unpack R first. An empty line ahead of them, two blanks between names and a closing ] are
    // all accepted.
    scan_main("Z<-L MAIN R", {"", "(A B C)<-R", "(D  E]<-L", "Z<-A"}, "(IE)(BC)");
    EXPECT_EQ(MainInputVars.size(), 3u);
    EXPECT_EQ(MainInputNames.size(), 2u);
    // Two items from L and three from R make five. L's items lead although their line comes
    // second, so the first item of R is at index 2.
    EXPECT_EQ(InputAssignList.size(), 5u);
    EXPECT_EQ(InputAssignList[0], MainInputTypes[0]);  // left items first
    EXPECT_EQ(InputAssignList[2], MainInputShapes[0]);
    for (int v : MainInputVars) {
        // Unpacked variables are at depth 0, unlike the header variables, which are at depth 1.
        EXPECT_EQ(VarScopeDepth[v], 0);
        EXPECT_EQ(VSINASM[v], 1);
    }
    // The list entries are nodes, and NodeLink leads from each one to its variable.
    EXPECT_EQ(NodeLink[MainInputShapes[1]], MainInputVars[1]);
    // The statements start after the input lines.
    EXPECT_EQ(line_tree(0, 2), "");
    EXPECT_EQ(line_tree(0, 4), "0(Z,A)");
}

TEST(Parse, NestedResultOfTheMainFunction)
{
    // Extra blanks between the names and one before the closing parenthesis are allowed; two there
    // are an error, as the stop cases show.
    scan_main("Z<-MAIN", {"A<-1", "Z<-(A B  C )"});
    EXPECT_EQ(NestedResultCount, 1);
    // The flag follows the number of items, 3 here and 2 for the shorter list below.
    EXPECT_EQ(NestedResultFlag, 3);
    ASSERT_EQ(NestedResultSpec.size(), 3u);
    int z = NodeLink[FnResultNode[0]];
    // The result variable gets its type and shape straight from the list, as this line leaves no
    // assignment tree to derive them from.
    EXPECT_EQ(VarType[z], 4);
    EXPECT_EQ(VarShape[z], 6);
    for (int v : NestedResultSpec)
        EXPECT_EQ(VarScopeDepth[v], 0);
    EXPECT_EQ(line_tree(0, 2), "");  // no root for the nested-result line
    scan_main("Z<-MAIN", {"Z<-(A B)"});
    EXPECT_EQ(NestedResultFlag, 2);
}

TEST(Parse, DefinedFunctionsAndANestedScanInTheMiddleOfALine)
{
    fresh_tables();
    IndexOrigin = 1;
    // Functions are numbered as the scan meets them, not as they are added: MAIN is 0, SUB 1, NIL
    // 2 and VAL 3. NIL comes before VAL because SUB's own text calls it.
    add_workspace_function("MAIN", {"MAIN", "Z<-A+SUB B", "Y<-SUB C", "NIL", "X<-VAL+1"});
    add_workspace_function("SUB", {"R<-SUB Q", "R<-Q*2", "NIL"});
    add_workspace_function("NIL", {"NIL", "0"});
    add_workspace_function("VAL", {"V<-VAL", "V<-3"});
    // All four texts must be in place before this call, since the scan of MAIN goes into the
    // others when it reaches their names.
    eNTER('F', "MAIN");
    // SUB (1) and NIL (2) were scanned inside line 1 of MAIN; MAIN goes on.
    EXPECT_EQ(line_tree(0, 1), "0(Z,45(A,fn1(B)))");
    EXPECT_EQ(line_tree(0, 2), "0(Y,fn1(C))");
    EXPECT_EQ(line_tree(0, 3), "fn2()");
    EXPECT_EQ(line_tree(0, 4), "0(X,45(fn3(),{1}))");
    EXPECT_EQ(line_tree(1, 1), "0(R,49(Q,{2}))");
    EXPECT_EQ(line_tree(1, 2), "fn2()");
    EXPECT_EQ(FnCallCount[1], 2);
    EXPECT_EQ(call_sites(1).size(), 2u);
    EXPECT_TRUE(CallGraph.get(0, 1));
    EXPECT_TRUE(CallGraph.get(0, 3));
    EXPECT_TRUE(CallGraph.get(1, 2));
    // MAIN is at depth 1, SUB inside it at 2, and NIL inside SUB at 3.
    EXPECT_EQ(FnScanDepth[2], 3);
    EXPECT_EQ(FnScanListCount[0], 2);  // the right arguments B and C of SUB
    // The list of local names is empty again, so the nested scans left nothing behind.
    EXPECT_EQ(LSTNX, -1);
}

}  // namespace

namespace {

// The flow edges a scanned function filed, by node.
std::vector<std::pair<int, int>> filed_edges(int f)
{
    // The count takes in node 0, the exit, and node 1, the entry, so a function with one block has
    // n = 3.
    const int n = FnStatementCount[f];
    std::vector<std::pair<int, int>> out;
    // The matrix is stored by rows, from-node first: with n = 4, the edge from 2 to 3 is at start
    // + 2*4 + 3 = start + 11. The pairs come out sorted, so expected lists must be written in that
    // order.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (BoolPool[FnBitMatrixStart[f] + i * n + j])
                out.emplace_back(i, j);
    return out;
}

// A branch statement with the targets it must resolve to and the condition left over as its tree.
struct BranchCase {
    const char* what;
    std::vector<std::string> body;
    int line;  // the branch line
    int origin;
    // Line numbers, not flow nodes. 0 is the exit, and -1 as the false target means that the
    // branch has no second way to go.
    int when_false, when_true;
    std::vector<int> more;  // further targets in OPool
    const char* root;       // "" for none
};

TEST(Parse, BranchForms)
{
    const BranchCase cases[] = {
        {"exit", {"A<-1", "B<-2", "->0"}, 3, 1, -1, 0, {}, ""},
        {"to a label", {"L:A<-1", "->L"}, 2, 1, -1, 1, {}, ""},
        {"times compress, origin 1", {"L:A<-1", "B<-2", "->L*!A=1", "C<-3"}, 3, 1, 4, 1, {}, "21(A,{1})"},
        {"times compress, origin 0", {"L:A<-1", "B<-2", "->L*!A=1", "C<-3"}, 3, 0, 4, 0, {}, "21(A,{1})"},
        {"plus compress, origin 0", {"L:A<-1", "B<-2", "->L+!A=1", "C<-3"}, 3, 0, 4, 1, {}, "21(A,{1})"},
        {"times", {"L:A<-1", "->L*A", "B<-2"}, 2, 1, 0, 1, {}, "A"},
        {"exit times", {"A<-1", "->0*A", "B<-2"}, 2, 1, -1, 0, {}, "A"},
        {"catenated expression", {"L:A<-1", "->L,B", "C<-1"}, 2, 1, -1, 1, {}, "B"},
        {"compress on the last line", {"L:A<-1", "->(A>B)/L"}, 2, 1, 0, 1, {}, "19(A,B)"},
        {"drop", {"L:A<-1", "->C!.L", "B<-2"}, 2, 1, 1, 3, {}, "C"},
        {"take", {"L:A<-1", "->C^.L", "B<-2"}, 2, 1, 3, 1, {}, "C"},
        {"reshape", {"L:A<-1", "->C#L", "B<-2"}, 2, 1, 3, 1, {}, "C"},
        {"a list of targets",
         {"L1:A<-1", "L2:B<-2", "L3:C<-3", "->C/L1,L2,L3", "D<-1"},
         4, 1, 5, 1, {2, 3}, "C"},
        {"an indexed condition", {"L:A<-1", "->A[2]/L", "B<-2"}, 2, 1, 3, 1, {}, "1(A,{2})"},
        {"an indexed function result", {"L:A<-1", "->SUB[I]/L", "B<-2"}, 2, 1, 3, 1, {}, "1(fn1(),I)"},
        // In origin 1 the second target is taken for I = 2: I is compared
        // with 2; in origin 0, I itself is the condition.
        {"select of two", {"L1:A<-1", "L2:B<-2", "->(L1,L2)[I]"}, 3, 1, 1, 2, {}, "21({2},I)"},
        {"select of two, origin 0", {"L1:A<-1", "L2:B<-2", "->(L1,L2)[I]"}, 3, 0, 1, 2, {}, "I"},
        {"select of three",
         {"L1:A<-1", "L2:B<-2", "L3:C<-3", "->(L1,L2,L3)[I]"},
         4, 1, 0, 1, {2, 3}, "21({1 2 3},I)"},
        {"select of three, origin 0",
         {"L1:A<-1", "L2:B<-2", "L3:C<-3", "->(L1,L2,L3)[I]", "D<-1"},
         4, 0, 5, 1, {2, 3}, "21({0 1 2},I)"},
        {"select with 0", {"L1:A<-1", "->(0,L1)[I]"}, 2, 1, 0, 1, {}, "21({2},I)"},
    };
    for (const BranchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The tables are set up here and not through scan_main, because SUB has to be in the
        // workspace before MAIN is scanned; one case calls it.
        fresh_tables();
        IndexOrigin = c.origin;
        MainFnName = "MAIN";
        QTYPES("");
        std::vector<std::string> lines{"MAIN"};
        lines.insert(lines.end(), c.body.begin(), c.body.end());
        add_workspace_function("MAIN", lines);
        add_workspace_function("SUB", {"Z<-SUB", "Z<-1 2"});
        eNTER('F', "MAIN");
        // The row is looked up by line, and a negative one would be no valid index, so the test
        // stops before using it.
        int b = stored_tree(0).LineBranchRow[c.line];
        ASSERT_GE(b, 0);
        EXPECT_EQ(BranchInfo[b][0], c.when_false);
        EXPECT_EQ(BranchInfo[b][1], c.when_true);
        if (c.more.empty()) {
            EXPECT_EQ(BranchList[b], -1);
        } else {
            ASSERT_GE(BranchList[b], 0);
            // One element more than the expected targets is read, to take in the mark that ends
            // the list.
            std::vector<int> more(OPool.begin() + BranchList[b], OPool.begin() + BranchList[b] + c.more.size() + 1);
            std::vector<int> want = c.more;
            want.push_back(-1);  // the list ends with -1
            EXPECT_EQ(more, want);
        }
        EXPECT_EQ(line_tree(0, c.line), c.root);
        int root = stored_tree(0).LineRootNode[c.line];
        // Plain jumps such as ->0 and ->L leave no condition and so no root. Where one is left, it
        // must have no parent, although it was written as an operand inside the branch expression.
        if (root >= 0) {
            EXPECT_EQ(LineRoot[root], -1);
        }
    }
}

TEST(Parse, BranchEdges)
{
    // Lines: 1 label L (node 2), 2, 3 the branch (node 2), 4 (node 3).
    scan_main("MAIN", {"L:A<-1", "B<-2", "->L*!A=1", "C<-3"}, "", 1);
    EXPECT_EQ(filed_edges(0), (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {2, 3}, {3, 0}}));
    scan_main("MAIN", {"L:A<-1", "B<-2", "->L*!A=1", "C<-3"}, "", 0);
    // In origin 0 the same text computes L*0 = 0, so the loop edge is replaced by one to the exit.
    EXPECT_EQ(filed_edges(0), (std::vector<std::pair<int, int>>{{1, 2}, {2, 0}, {2, 3}, {3, 0}}));
    // ->0 ends the only block in the exit.
    scan_main("MAIN", {"A<-1", "->0"});
    EXPECT_EQ(filed_edges(0), (std::vector<std::pair<int, int>>{{1, 2}, {2, 0}}));
}

}  // namespace
