// The call of a defined function as the expression list emits it: the
// argument stores, the heap-top save, the call line, the restore and the
// result store, for small analysed workspaces whose MAIN takes an integer
// vector V of open length (a descriptor).
#include <gtest/gtest.h>

#include "analysis/typeshape/shapes.h"
#include "codegen/calls.h"
#include "codegen/head.h"
#include "codegen/storage.h"
#include "codegen/temps.h"
#include "codegen_fixture.h"
#include "exprlist_fixture.h"

namespace {

using namespace kav;
using namespace kavtest;

// The six array temporaries as the file head makes them (integer, real
// and boolean, a vector and a matrix each), numbered from 40.
void array_temporaries_from_40()
{
    while (LSTVX < 39)
        iNCX('V');
    const int types[] = {TypeInt, TypeInt, TypeReal, TypeReal, TypeBool, TypeBool};
    for (int k = 0; k < 6; ++k) {
        const int v = iNCX('V');
        VarType[v] = types[k];
        VarShape[v] = k % 2 == 0 ? OpenVectorShape : OpenMatrixShape;
        VSTOFMT[v] = k % 2 == 0 ? StoreVectorDescriptor : StoreArrayDescriptor;
    }
    FirstTempVar = 40;
}

// The lines of MAIN's line L, with storage formats decided and the array
// temporaries at 40.
std::vector<std::string> call_lines(const Workspace& ws, int L)
{
    auto [status, out] = analysed(ws, "MAIN I", {1, 1, -1});
    EXPECT_EQ(status, -1) << out;
    std::vector<int> vars;
    for (int v = FirstProgramVar; v <= LSTVX; ++v)
        vars.push_back(v);
    DISPLACE(vars);
    array_temporaries_from_40();
    build_temp_type_exclusion();
    refresh_call_reach();
    std::tie(status, out) = walk_line(L);
    EXPECT_EQ(status, -1) << out;
    return code_lines();
}

using Lines = std::vector<std::string>;

// V is v18 in every workspace below; the variables of MAIN and of the
// callees are numbered in the order their names first appear.
struct CallCase {
    const char* what;
    Workspace ws;
    int line;
    Lines lines;
};

// The restore of the heap top: the six array temporaries, at 40, hold no
// value after it.
const std::string Restore1 = "  r15= oldr15;";
const std::string Marks1 = "  v40.maxl= -1; v41.maxl= -1; v42.maxl= -1;";
const std::string Marks2 = "  v43.maxl= -1; v44.maxl= -1; v45.maxl= -1;";

TEST(Calls, CallLines)
{
    const CallCase cases[] = {
        // G is a global that F assigns: F's calls save nothing.
        {"niladic, no result, nothing saved",
         {{"MAIN", {"MAIN V", "F"}}, {"F", {"F", "G<-V"}}},
         1,
         {"F        ();"}},
        {"monadic, a descriptor argument: its count, its pointer, no comma",
         {{"MAIN", {"MAIN V", "Z<-F V"}}, {"F", {"R<-F X", "R<-X"}}},
         1,
         {"rshp[0]=v18.reall;", "ro1 = (  int  *) v18.valp;", "  oldr15= r15;", "F        (ro1);", Restore1,
          Marks1, Marks2,
          "   r0=cad[1];", "INCHEAPP3(v19,inchp1); /* by INCHEAPP */",
          "   memcpy(v19.valp, (char *) fretip, cad[1]<<2);"}},
        {"dyadic: the left count line, a scalar value parameter by value",
         {{"MAIN", {"MAIN V", "Z<-V F 2.5"}}, {"F", {"R<-X F Y", "R<-X"}}},
         1,
         {"lshp[0]=v18.reall;", "lo1 = (  int  *) v18.valp;", "  oldr15= r15;", "F        (lo1,2.5);", Restore1,
          Marks1, Marks2,
          "   r0=cad[1];", "INCHEAPP3(v19,inchp1); /* by INCHEAPP */",
          "   memcpy(v19.valp, (char *) fretip, cad[1]<<2);"}},
        // PEEK reads F's left parameter X (v21), which is therefore a C
        // global: the argument is stored into it, and the call line has
        // the right text alone.
        {"dyadic: a declared left scalar dropped from the call line",
         {{"MAIN", {"MAIN V", "Z<-2 F V"}}, {"F", {"R<-X F Y", "R<-Y", "PEEK"}}, {"PEEK", {"PEEK", "X"}}},
         1,
         {"  v21 = 2;", "rshp[0]=v18.reall;", "ro1 = (  int  *) v18.valp;", "  oldr15= r15;", "F        (ro1);",
          Restore1, Marks1, Marks2, "   r0=cad[1];", "INCHEAPP3(v19,inchp1); /* by INCHEAPP */",
          "   memcpy(v19.valp, (char *) fretip, cad[1]<<2);"}},
    };
    for (const CallCase& c : cases)
        EXPECT_EQ(call_lines(c.ws, c.line), c.lines) << c.what;
}

// One parameter called with V and with 2.5: it is real, V goes through
// the real array temporary of the right side (FirstTempVar + 2), 2.5
// through a real typed temporary by its address.
TEST(Calls, ConvertedAndOneElementArguments)
{
    const Workspace ws = {{"MAIN", {"MAIN V", "C<-RE V", "D<-RE 2.5"}}, {"RE", {"R<-RE X", "R<-X"}}};
    const Lines marks = {Marks1, Marks2};
    Lines converted = {" ro1= (  int  *) v18.valp;",
                       "rshp[0]=v18.reall;",
                       "   r0=v18.reall;",
                       "INCHEAPP3(v42,inchp2); /* by INCHEAPP */",
                       " p2 = (double *) v42.valp;",
                       "  for (v1=0; v1<v18.reall; v1++)",
                       "   p2[v1] =  ro1[v1];",
                       "ro2 = (double *) v42.valp;",
                       "  oldr15= r15;",
                       "RE       (ro2);",
                       Restore1};
    converted.insert(converted.end(), marks.begin(), marks.end());
    const Lines all = call_lines(ws, 1);
    ASSERT_GE(all.size(), converted.size());
    EXPECT_EQ(Lines(all.begin(), all.begin() + static_cast<long>(converted.size())), converted);

    Lines single = {"rshp[0]=1;", "v10= 2.5;", "  oldr15= r15;", "RE       (&v10);", Restore1};
    single.insert(single.end(), marks.begin(), marks.end());
    const Lines two = call_lines(ws, 2);
    ASSERT_GE(two.size(), single.size());
    EXPECT_EQ(Lines(two.begin(), two.begin() + static_cast<long>(single.size())), single);
}

}  // namespace
