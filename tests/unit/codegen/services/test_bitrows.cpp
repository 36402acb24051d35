// The rows of packed boolean results of outer and inner products: the
// frame of one row (BCOMPAR) in both modes, and the bit loops of the
// outer product (COMPARB0) and of the inner product (COMPARB1) per offset
// flag, exact and tolerant, transposed or not, with a singleton left or
// not.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/services/bitrows.h"
#include "codegen/primitives/inner.h"
#include "codegen/primitives/reduce.h"
#include "codegen/primitives/scalar.h"
#include "genstore_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// The outer product's operator texts that its row loops read.
OperatorTexts Outer;

// The texts of an outer product of two vectors of open length: L in
// lo<t>, R in ro<t>, the boolean result in p1 word r2 (the worked
// example's names), compared by `op`.
void outer_texts(int type, const std::string& op, int left_count = -1)
{
    fresh_store_state();
    reset_labels();
    NamingState& n = Naming;
    const std::string t = std::to_string(type);
    n.LeftOpInfo = {type, 1, 0, 18, left_count};
    n.RightOpInfo = {type, 1, 0, 19, -1};
    n.LeftOpTypes = n.RightOpTypes = type;
    n.LeftElemText = "lo" + t + "[v1]";
    n.RightElemText = "ro" + t + "[v2]";
    n.RightLenText = "v19.reall";
    n.ResultName = "p1";
    n.ResultStoreText = "p1[r2]";
    Outer = OperatorTexts{};
    Outer.OpText = op;
}

// The inner product's texts that the row loops of an inner product read.
InnerProductContext Inner;

// The texts of an inner product of two integer matrices into a boolean
// result: L rows from q1 in lo1, R with n columns in ro1, f or and g and
// (or the g given by its code and text), both written as operators.
void inner_texts(int left_count = -1, bool transposed = false, int g = code(Prim::And), const std::string& g_text = "&",
                 int type = TypeInt)
{
    fresh_store_state();
    reset_labels();
    NamingState& n = Naming;
    n.LeftOpInfo = {type, 2, 0, 18, left_count};
    n.RightOpInfo = {type, 2, 0, 19, -1};
    n.LeftOpTypes = n.RightOpTypes = type;
    n.LeftArrayText = left_count == 1 ? "lo1[0]" : "lo1";
    n.LeftElemText = left_count == 1 ? "lo1[0]" : "lo1[v1]";
    n.RightArrayText = "ro1";
    n.RightElemText = "ro1[v1]";
    n.RightLenText = "n";
    n.ResultName = "p0";
    n.ResultStoreText = "p0[v1] = ";
    Expr.Saved.RightHeldTransposed = transposed ? 1 : 0;
    InnerProductContext& s = Inner;
    s = InnerProductContext{};
    s.IdentityText = "0";
    s.InnerFnGCode = g;
    s.InnerFnGText = g_text;
    s.InnerFnFCode = code(Prim::Or);
    s.InnerFnFText = "|";
    s.PairForms = s.StepForms = {std::string(1, PairLeftMark), std::string(1, PairRightMark)};
    s.InnerAccText = "t";
    s.OpTexts.OpPrefixText.clear();
    s.OpTexts.OpSuffixText = ";";
}

TEST(BitRowFrame, OuterProductRow)
{
    outer_texts(TypeInt, "< ");
    BCOMPAR(Naming, 0, Outer);
    const Lines expected{
        " {v2= 0; j= min(v19.reall, 32-i);",
        "  if (i!=0)",
        "    for (u1=0; u1<j; u1++) {if (lo1[v1]< ro1[v2])",
        "    p1[r2]=p1[r2]|lfb>>u1+i; v2++;}",
        "  else if (v19.reall<32)",
        "    {i=v19.reall; r2++; goto l2;}",
        "  else {j=0; if (v1!= 0) r2--;}",
        "  if (i+v19.reall<32) {i+=v19.reall; goto l3;}",
        // A row of 32 that begins a word goes on to the whole words.
        "  else if (i!=0 && i+v19.reall==32) {i=0; goto l3;}",
        "  r1= v19.reall-j>>5; i = (v19.reall+i)&msk; r2++;",
        "  for (u2=0; u2<r1; u2++) {",
        "    for (u1=0; u1<32; u1++) {if (lo1[v1]< ro1[v2])",
        "    p1[r2]=p1[r2]|lfb>>u1; v2++;}",
        "    r2++;}",
        "l2:;",
        "  if (i!=0)",
        "    for (u1=0; u1<i; u1++) {if (lo1[v1]< ro1[v2])",
        "    p1[r2]=p1[r2]|lfb>>u1; v2++;}",
        "l3:;",
        "   ;}",
    };
    EXPECT_EQ(code_lines(), expected);
    EXPECT_EQ(NextLabel, 3);
}

TEST(BitRowFrame, InnerProductRow)
{
    inner_texts();
    BCOMPAR(Naming, 1, Inner.OpTexts, &Inner);
    const Lines bits_j{"    for (u1=0; u1<j; u1++)",
                       "     {if ( v3 == 0) t= 0;",
                       "      else {t= lo1[q1+v3-1]&ro1[v2+(v3-1)*n];",
                       "         for (u3=v3-2; u3>=0; u3--)",
                       "           t= (lo1[q1+u3]&ro1[v2+u3*n])|t;}",
                       "      if (t!=0) p0[r2]=p0[r2]|lfb>>u1+i; v2++;}"};
    Lines bits_32 = bits_j, bits_i = bits_j;
    bits_32.front() = "    for (u1=0; u1<32; u1++)";
    bits_32.back() = "      if (t!=0) p0[r2]=p0[r2]|lfb>>u1; v2++;}";
    bits_i.front() = "    for (u1=0; u1<i; u1++)";
    bits_i.back() = bits_32.back();
    Lines expected{" v2= 0; j= min(n, 32-i);", "  if (i!=0)"};
    expected.insert(expected.end(), bits_j.begin(), bits_j.end());
    for (const char* l : {"  else if (n<32)", "    {i=n; r2++; goto l2;}", "  else {j=0; if (u0!= 0) r2--;}",
                          "  if (i+n<32) {i+=n; goto l3;}", "  else if (i!=0 && i+n==32) {i=0; goto l3;}",
                          "  r1= n-j>>5; i = (n+i)&msk; r2++;", "  for (u2=0; u2<r1; u2++) {"})
        expected.push_back(l);
    expected.insert(expected.end(), bits_32.begin(), bits_32.end());
    for (const char* l : {"    r2++;}", "l2:;", "  if (i!=0)"})
        expected.push_back(l);
    expected.insert(expected.end(), bits_i.begin(), bits_i.end());
    expected.push_back("l3:;");
    expected.push_back("   ;}");
    EXPECT_EQ(code_lines(), expected);
}

// A left operand of one element gets no closing line: its caller opened
// no loop body.
TEST(BitRowFrame, SingletonLeftLeavesTheLoopOpen)
{
    outer_texts(TypeInt, "< ", 1);
    BCOMPAR(Naming, 0, Outer);
    EXPECT_EQ(code_lines().back(), "l3:;");
    inner_texts(1);
    BCOMPAR(Naming, 1, Inner.OpTexts, &Inner);
    EXPECT_EQ(code_lines().back(), "l3:;");
}

TEST(BitRowLoops, OuterProductComparisons)
{
    const struct {
        const char* name;
        int type;
        const char* op;
        int flag;
        const char* count;
        Lines lines;
    } rows[] = {
        {"first stretch", TypeInt, "< ", 1, "j",
         {"    for (u1=0; u1<j; u1++) {if (lo1[v1]< ro1[v2])", "    p1[r2]=p1[r2]|lfb>>u1+i; v2++;}"}},
        {"whole word", TypeInt, "==", 0, "32",
         {"    for (u1=0; u1<32; u1++) {if (lo1[v1]==ro1[v2])", "    p1[r2]=p1[r2]|lfb>>u1; v2++;}"}},
        // Reals: "<" and ">" stay exact, the others take the tolerance.
        {"real less", TypeReal, "< ", 0, "i",
         {"    for (u1=0; u1<i; u1++) {if (lo2[v1]< ro2[v2])", "    p1[r2]=p1[r2]|lfb>>u1; v2++;}"}},
        {"real equal", TypeReal, "==", 1, "j",
         {"    for (u1=0; u1<j; u1++) {if (lo2[v1]==ro2[v2]||fabs(lo2[v1]-ro2[v2])-QDCT*max(fabs(lo2[v1]),fabs("
          "ro2[v2]))<=0)",
          "    p1[r2]=p1[r2]|lfb>>u1+i; v2++;}"}},
        {"real less or equal", TypeReal, "<=", 0, "32",
         {"    for (u1=0; u1<32; u1++) {if (lo2[v1]<=ro2[v2]||fabs(lo2[v1]-ro2[v2])-QDCT*max(fabs(lo2[v1]),fabs("
          "ro2[v2]))<=0)",
          "    p1[r2]=p1[r2]|lfb>>u1; v2++;}"}},
        {"real not equal", TypeReal, "!=", 0, "32",
         {"    for (u1=0; u1<32; u1++) {if (!(lo2[v1]==ro2[v2]||fabs(lo2[v1]-ro2[v2])-QDCT*max(fabs(lo2[v1]),fabs("
          "ro2[v2]))<=0))",
          "    p1[r2]=p1[r2]|lfb>>u1; v2++;}"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        outer_texts(r.type, r.op);
        COMPARB0(Naming, r.flag, r.count, Outer);
        EXPECT_EQ(logical_lines(code_lines()), r.lines);
    }
}

TEST(BitRowLoops, InnerProductReductions)
{
    const struct {
        const char* name;
        int left_count;
        bool transposed;
        int flag;
        Lines lines;
    } rows[] = {
        {"rows of L, columns of R", -1, false, 0,
         {"    for (u1=0; u1<32; u1++)", "     {if ( v3 == 0) t= 0;", "      else {t= lo1[q1+v3-1]&ro1[v2+(v3-1)*n];",
          "         for (u3=v3-2; u3>=0; u3--)", "           t= (lo1[q1+u3]&ro1[v2+u3*n])|t;}",
          "      if (t!=0) p0[r2]=p0[r2]|lfb>>u1; v2++;}"}},
        // R held with its axes exchanged: column v2 is its row v2.
        {"transposed", -1, true, 1,
         {"    for (u1=0; u1<32; u1++)", "     {if ( v3 == 0) t= 0;", "      else {t= lo1[q1+v3-1]&ro1[v3-1+v2*v3];",
          "         for (u3=v3-2; u3>=0; u3--)", "           t= (lo1[q1+u3]&ro1[u3+v2*v3])|t;}",
          "      if (t!=0) p0[r2]=p0[r2]|lfb>>u1+i; v2++;}"}},
        // A left operand of one element stands in every term.
        {"singleton left", 1, false, 1,
         {"    for (u1=0; u1<32; u1++)", "     {if ( v3 == 0) t= 0;", "      else {t= lo1[0]&ro1[v2+(v3-1)*n];",
          "         for (u3=v3-2; u3>=0; u3--)", "           t= (lo1[0]&ro1[v2+u3*n])|t;}",
          "      if (t!=0) p0[r2]=p0[r2]|lfb>>u1+i; v2++;}"}},
        {"singleton left, transposed", 1, true, 0,
         {"    for (u1=0; u1<32; u1++)", "     {if ( v3 == 0) t= 0;", "      else {t= lo1[0]&ro1[v3-1+v2*v3];",
          "         for (u3=v3-2; u3>=0; u3--)", "           t= (lo1[0]&ro1[u3+v2*v3])|t;}",
          "      if (t!=0) p0[r2]=p0[r2]|lfb>>u1; v2++;}"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        inner_texts(r.left_count, r.transposed);
        COMPARB1(Naming, r.flag, "32", Inner);
        EXPECT_EQ(code_lines(), r.lines);
        EXPECT_EQ(Naming.ResultStoreText, "p0[r2]");
    }
}

// The three calls of one row splice the same texts: each rebuilds them
// from the array texts, not from what the call before it left.  The
// texts at the last inner index start each accumulator.
TEST(BitRowLoops, RepeatedCallsGiveTheSameTexts)
{
    inner_texts();
    COMPARB1(Naming, 0, "32", Inner);
    const Lines first = code_lines();
    const std::string left = Naming.LeftElemText, right = Naming.RightElemText;
    create_code_lines();
    COMPARB1(Naming, 0, "32", Inner);
    EXPECT_EQ(code_lines(), first);
    EXPECT_EQ(Naming.LeftElemText, left);
    EXPECT_EQ(Naming.RightElemText, right);
    const auto starts_with_last = [](const std::string& line) {
        return line.find("else {") != std::string::npos && line.find("lo1[q1+v3-1]") != std::string::npos &&
               line.find("ro1[v2+(v3-1)*n]") != std::string::npos;
    };
    EXPECT_EQ(std::count_if(first.begin(), first.end(), starts_with_last), 1);
}

// A comparison g of real operands is tolerant in both terms; the
// identity is what the reducing function gives.
TEST(BitRowLoops, InnerProductOfRealsComparesTolerantly)
{
    inner_texts(-1, false, code(Prim::Equal), "==", TypeReal);
    Naming.LeftArrayText = "lo2";
    Naming.RightArrayText = "ro2";
    Inner.IdentityText = "1";
    Inner.InnerFnFCode = code(Prim::And);
    Inner.InnerFnFText = "&";
    COMPARB1(Naming, 0, "i", Inner);
    const Lines expected{
        "    for (u1=0; u1<i; u1++)",
        "     {if ( v3 == 0) t= 1;",
        "      else {t= (lo2[q1+v3-1]==ro2[v2+(v3-1)*n]||fabs(lo2[q1+v3-1]-ro2[v2+(v3-1)*n])-QDCT*max(fabs("
        "lo2[q1+v3-1]),fabs(ro2[v2+(v3-1)*n]))<=0);",
        "         for (u3=v3-2; u3>=0; u3--)",
        "           t= ((lo2[q1+u3]==ro2[v2+u3*n]||fabs(lo2[q1+u3]-ro2[v2+u3*n])-QDCT*max(fabs(lo2[q1+u3]),fabs("
        "ro2[v2+u3*n]))<=0))&t;}",
        "      if (t!=0) p0[r2]=p0[r2]|lfb>>u1; v2++;}",
    };
    EXPECT_EQ(logical_lines(code_lines()), expected);
}

// f and g in the call forms of numbers: a comparison f of the sums of
// pairs reduces in the double accumulator the inner product chose, each
// step spliced from the prefix, forms and suffix of f.
TEST(BitRowLoops, InnerProductOfCallFormsUsesTheProductsTexts)
{
    inner_texts(-1, false, code(Prim::Plus), "+");
    InnerProductContext& s = Inner;
    s.InnerFnFCode = code(Prim::Less);
    s.InnerFnFText = ",";
    s.InnerAccText = "d";
    s.OpTexts.OpPrefixText = "lt(";
    s.OpTexts.OpSuffixText = ");";
    COMPARB1(Naming, 0, "i", Inner);
    const Lines expected{
        "    for (u1=0; u1<i; u1++)",
        "     {if ( v3 == 0) d= 0;",
        "      else {d= lo1[q1+v3-1]+ro1[v2+(v3-1)*n];",
        "         for (u3=v3-2; u3>=0; u3--)",
        "           d= lt((lo1[q1+u3]+ro1[v2+u3*n]),d);}",
        "      if (d!=0) p0[r2]=p0[r2]|lfb>>u1; v2++;}",
    };
    EXPECT_EQ(code_lines(), expected);
}

}  // namespace
