// The bit loops over one packed word: the stores of both flags of COUNTB,
// with a plain operator and with a call, the four constant pairs of
// COUNT2B, the gathering of a packed result, and the tail test of
// GENCKTLR.  The code lines keep no
// trailing blanks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/naming.h"
#include "codegen/services/boolwords.h"
#include "codegen/primitives/scalar.h"
#include "genstore_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// The texts as PICKPFC leaves them for an operator or a call.
struct Texts {
    const char* op;
    const char* prefix;
    const char* suffix;
    const char* left;   // LeftElemText
    const char* right;  // RightElemText
};

// The element texts into Naming; the function's texts are answered.
OperatorTexts set_texts(const Texts& t, const char* close = "")
{
    fresh_store_state();
    Naming.ResultStoreText = "v24[v1] = ";
    Naming.LeftElemText = t.left;
    Naming.RightElemText = t.right;
    OperatorTexts texts;
    texts.OpText = t.op;
    texts.OpPrefixText = t.prefix;
    texts.OpSuffixText = t.suffix;
    texts.OpCloseText = close;
    return texts;
}

TEST(Countb, StoresTheConstantBitOnThePackedSide)
{
    const struct {
        const char* what;
        Texts texts;
        int left_word;
        const char* count;
        const char* one;   // the store of bit 1
        const char* zero;  // the store of bit 0
    } rows[] = {
        {"left packed, plus", {"+", "", ";", "lo0[u1]", "v23[v1]"}, 1, "32",
         "     v24[v1] = 1+v23[v1];", "     v24[v1] = 0+v23[v1];"},
        {"right packed, plus", {"+", "", ";", "v23[v1]", "ro0[u1]"}, 0, "32",
         "     v24[v1] = v23[v1]+1;", "     v24[v1] = v23[v1]+0;"},
        // The call's head goes before a constant left bit; its closing
        // ends the store, so no comma expression forms.
        {"left packed, maximum", {",", "max(", ");", "max(lo0[u1]", "v23[v1]"}, 1, "(r0&msk)",
         "     v24[v1] = max(1,v23[v1]);", "     v24[v1] = max(0,v23[v1]);"},
        {"right packed, residue", {",", "imod(", ");", "imod(v23[v1]", "ro0[u1]"}, 0, "(r0&msk)",
         "     v24[v1] = imod(v23[v1],1);", "     v24[v1] = imod(v23[v1],0);"},
        {"right packed, monadic signum", {"sig(", "", ");", " ", "ro0[u1]"}, 0, "32",
         "     v24[v1] =  sig(1);", "     v24[v1] =  sig(0);"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        COUNTB(Naming, set_texts(r.texts), r.left_word, r.count);
        EXPECT_EQ(code_lines(), (Lines{"    for (v2=0; v2<" + std::string(r.count) + "; v2++) {", "      if ( t < 0)",
                                       r.one, "      else", r.zero, "      v1++;", "      t=(unsigned)t<<1;}}"}));
    }
}

TEST(Count2b, TheFourBitPairsAreConstants)
{
    COUNT2B(Naming, set_texts({"+", "", ";", "lo0[u1]", "ro0[u1]"}), "32");
    EXPECT_EQ(code_lines(), (Lines{
                                "   for (v2=0; v2<32; v2++) {",
                                "     if ( t < 0)",
                                "       if (n<0) v24[v1] = 1+1; else v24[v1] = 1+0;",
                                "     else",
                                "       if (n<0) v24[v1] = 0+1; else v24[v1] = 0+0;",
                                "     v1++; t=(unsigned)t<<1; n=(unsigned)n<<1;}}",
                            }));
    COUNT2B(Naming, set_texts({",", "pow(", ");", "pow(lo0[u1]", "ro0[u1]"}), "(v19.reall&msk)");
    const Lines got = code_lines();
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], "   for (v2=0; v2<(v19.reall&msk); v2++) {");
    EXPECT_EQ(got[2], "       if (n<0) v24[v1] = pow(1,1); else v24[v1] = pow(1,0);");
    EXPECT_EQ(got[4], "       if (n<0) v24[v1] = pow(0,1); else v24[v1] = pow(0,0);");
}

// A packed result: each bit of value 1 is set in w0, and the word is
// stored once after its bits, v1 stepping over words, not elements.
TEST(CountbAndCount2b, APackedResultIsGatheredIntoItsWord)
{
    COUNTB(Naming, set_texts({",", "imod(", ");", "imod(lo0[u1]", "v23"}, ")"), 1, "32", true);
    EXPECT_EQ(code_lines(), (Lines{
                                "    for (v2=0; v2<32; v2++) {",
                                "      if ( t < 0)",
                                "     {if ((imod(1,v23))!=0) w0|= lfb>>v2;}",
                                "      else",
                                "     {if ((imod(0,v23))!=0) w0|= lfb>>v2;}",
                                "      t=(unsigned)t<<1;}",
                                "   v24[v1] =  w0; v1++;}",
                            }));
    COUNT2B(Naming, set_texts({",", "imod(", ");", "imod(lo0[u1]", "ro0[u1]"}, ")"), "(r0&msk)", true);
    EXPECT_EQ(code_lines(), (Lines{
                                "   for (v2=0; v2<(r0&msk); v2++) {",
                                "     if ( t < 0)",
                                "       if (n<0) {if ((imod(1,1))!=0) w0|= lfb>>v2;}",
                                "       else {if ((imod(1,0))!=0) w0|= lfb>>v2;}",
                                "     else",
                                "       if (n<0) {if ((imod(0,1))!=0) w0|= lfb>>v2;}",
                                "       else {if ((imod(0,0))!=0) w0|= lfb>>v2;}",
                                "     t=(unsigned)t<<1; n=(unsigned)n<<1;}",
                                "   v24[v1] =  w0; v1++;}",
                            }));
}

TEST(Gencktlr, ShiftsTheCountAsUnsigned)
{
    const char* counts[] = {"40", "v19.reall"};
    for (const char* count : counts) {
        SCOPED_TRACE(count);
        fresh_store_state();
        Naming.RightLenText = count;
        GENCKTLR(Naming);
        EXPECT_EQ(code_lines(),
                  (Lines{"  if (0 != (tl = (unsigned)" + std::string(count) + "<<27))", "    { tl>>=27;"}));
    }
}

}  // namespace
