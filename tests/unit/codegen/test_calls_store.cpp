// The store routine around a call: the source that is the result of the
// function just called, found where the calling convention leaves it, and
// the target that is a parameter of the function about to be called.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/genstore.h"
#include "codegen/head.h"
#include "genstore_fixture.h"
#include "scan_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

constexpr int Int = TypeInt, Real = TypeReal, Bool = TypeBool;
constexpr int Fixed = StoreFixedArray, Vec = StoreVectorDescriptor, Arr = StoreArrayDescriptor, Scalar = StoreScalar;
constexpr Place C = Place::Constant, V = Place::Variable, B = Place::Buffer;

std::string v(int n) { return "v" + std::to_string(n); }

class CallStore : public testing::Test {
protected:
    void SetUp() override
    {
        fresh_store_state();
        FirstTempVar = 40;
        const int types[] = {Int, Int, Real, Real, Bool, Bool};
        while (LSTVX < 39)
            iNCX('V');
        for (int t : types)
            make_variable(t, Vec, OpenVectorShape);
    }
    void TearDown() override { Expr = ExprListState{}; }
};

// (result variable W, target Z) to the lines; {W} and {Z} stand for their
// names.
TEST_F(CallStore, CallResults)
{
    const struct {
        const char* what;
        Operand result, target;
        std::vector<std::string> lines;
        int in_buffer;
    } cases[] = {
        {"a scalar integer into a scalar", {V, Scalar, Int, 1, 0}, {V, Scalar, Int, 1, 0}, {"  {Z} = freti;"}, 0},
        {"a fixed-size result stays in its buffer", {V, Fixed, Int, 5}, {B, 0, Int, 5}, {}, 1},
        {"a fixed-size result into a fixed-size array", {V, Fixed, Real, 5}, {V, Fixed, Real, 5},
         {"  for (v1=0; v1<5; v1++)", "  {Z}[v1] = v6[v1];"}, 1},
        {"an array of its own type: one copy from the result pointer", {V, Vec, Int, -1}, {V, Vec, Int, -1},
         {"   r0=cad[1];", "INCHEAPP3({Z},inchp1); /* by INCHEAPP */", "   memcpy({Z}.valp, (char *) fretip, cad[1]<<2);"},
         0},
        {"integers into reals: through the source pointer", {V, Vec, Int, -1}, {V, Vec, Real, -1},
         {" ro1 = fretip;", "   r0=cad[1];", "INCHEAPP3({Z},inchp2); /* by INCHEAPP */", " p2 = (double *) {Z}.valp;",
          "  for (v1=0; v1<cad[1]; v1++)", "   p2[v1] =  ro1[v1];"},
         0},
        {"a matrix: its lengths from cad", {V, Arr, Int, -1, 2}, {V, Arr, Int, -1, 2},
         {"  for (v1=0; v1<2; v1++)", "  {Z}.dims[v1+0]=  cad[v1+2];", "   r0=cad[1];",
          "INCHEAPP3({Z},inchp1); /* by INCHEAPP */", "   memcpy({Z}.valp, (char *) fretip, cad[1]<<2);"},
         0},
        {"a descriptor into a scalar: element 0 once the count is 1", {V, Vec, Int, -1}, {V, Scalar, Int, 1, 0},
         {"  if (cad[1]!=1)", "  LEMSG(12,3);", "  {Z} = fretip[0];"}, 0},
        {"a boolean descriptor into a scalar: its first bit", {V, Vec, Bool, -1}, {V, Scalar, Int, 1, 0},
         {"  if (cad[1]!=1)", "  LEMSG(12,3);", "  {Z} = ((unsigned int) fretip[0] >> 31);"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const std::vector<double> ref = make_source(c.result);
        const int target = make_target(c.target);
        Expr.Saved.SourceIsCallResult = 1;
        // The same variable: a call result is stored even so.
        const auto [status, out] = run_captured([&] { GENSTORE(kav::Naming, {target}, ref); });
        EXPECT_EQ(status, -1) << out;
        std::vector<std::string> want;
        for (std::string line : c.lines) {
            for (const auto& [key, n] : {std::pair<std::string, int>{"{W}", static_cast<int>(ref[1])}, {"{Z}", target}})
                for (size_t at; (at = line.find(key)) != std::string::npos;)
                    line.replace(at, key.size(), v(n));
            want.push_back(line);
        }
        EXPECT_EQ(code_lines(), want);
        EXPECT_EQ(Expr.Unsaved.ResultInBuffer, c.in_buffer);
    }
}

TEST_F(CallStore, AResultStoredIntoItsOwnVariableIsStored)
{
    const std::vector<double> ref = make_source({V, Scalar, Int, 1, 0});
    Expr.Saved.SourceIsCallResult = 1;
    GENSTORE(kav::Naming, {static_cast<int>(ref[1])}, ref);
    EXPECT_EQ(code_lines(), std::vector<std::string>{"  " + v(static_cast<int>(ref[1])) + " = freti;"});
}

// Arguments of descriptor parameters: the count line, a one-element
// constant moved into a typed temporary, a scalar variable by address, a
// conversion into the array temporary of the parameter's type and side.
TEST_F(CallStore, ArgumentsOfDescriptorParameters)
{
    Expr.Unsaved.StoringCallArgument = 1;
    {
        const std::vector<double> ref = make_source({V, Scalar, Int, 1, 0});
        GENSTORE(kav::Naming, {make_target({V, Vec, Int, -1})}, ref);
        EXPECT_EQ(code_lines(), std::vector<std::string>{"rshp[0]=1;"});
        EXPECT_EQ(Expr.Unsaved.ArgumentIsScalar, 1);
    }
    {
        create_code_lines();
        Expr.Saved.ArgumentIsLeft = 1;
        const std::vector<double> ref = make_source({C, 0, Int, 1, 0}, 7);
        GENSTORE(kav::Naming, {make_target({V, Vec, Real, -1})}, ref);
        EXPECT_EQ(code_lines(), (std::vector<std::string>{"lshp[0]=1;", "v10= 7;"}));
        EXPECT_EQ(Expr.Unsaved.ArgumentIsScalar, 1);
        EXPECT_EQ(Expr.Saved.LeftOpVar, 10);
        EXPECT_EQ(Expr.Saved.LeftOpConst, -1);
        Expr.Saved.ArgumentIsLeft = 0;
    }
    {
        // A boolean one goes as its packed word, in an integer temporary.
        create_code_lines();
        const std::vector<double> ref = make_source({C, 0, Bool, 1, 0}, 1);
        GENSTORE(kav::Naming, {make_target({V, Vec, Bool, -1})}, ref);
        EXPECT_EQ(code_lines(), (std::vector<std::string>{"rshp[0]=1;", "v9= lf1;"}));
        EXPECT_EQ(Expr.Saved.RightOpVar, 9);
    }
    {
        // So does a boolean scalar variable, which holds 0 or 1: its
        // address would give the callee the word 1, whose first bit is 0.
        // The integer temporary v9 is still taken, so v12 comes next.
        create_code_lines();
        const std::vector<double> ref = make_source({V, Scalar, Bool, 1, 0});
        const int s = static_cast<int>(ref[1]);
        GENSTORE(kav::Naming, {make_target({V, Vec, Bool, -1})}, ref);
        EXPECT_EQ(code_lines(),
                  (std::vector<std::string>{"rshp[0]=1;", "  if (" + v(s) + "!= 0) v12= lf1; else v12= 0;"}));
        EXPECT_EQ(Expr.Saved.RightOpVar, 12);
        EXPECT_EQ(Naming.RightOpTypes, Int);
        EXPECT_EQ(Expr.Unsaved.ArgumentIsScalar, 1);
    }
    {
        // A left integer argument of a real matrix parameter: the lengths
        // into lshp, then the copy into FirstTempVar + 2 + 1.
        create_code_lines();
        Expr.Saved.ArgumentIsLeft = 1;
        const std::vector<double> ref = make_source({V, Arr, Int, -1, 2});
        const int s = static_cast<int>(ref[1]);
        Expr.Unsaved.ArgumentIsScalar = 1;
        GENSTORE(kav::Naming, {make_target({V, Arr, Real, -1, 2})}, ref);
        EXPECT_EQ(code_lines(),
                  (std::vector<std::string>{" ro1= (  int  *) " + v(s) + ".valp;", "  for (v1=0; v1<2; v1++)",
                                            "lshp[1+v1]=  " + v(s) + ".dims[v1+0];", "lshp[0]=" + v(s) + ".reall;",
                                            "   r0=" + v(s) + ".reall;", "INCHEAPP3(v43,inchp2); /* by INCHEAPP */",
                                            " p2 = (double *) v43.valp;", "  for (v1=0; v1<" + v(s) + ".reall; v1++)",
                                            "   p2[v1] =  ro1[v1];"}));
        EXPECT_EQ(Expr.Saved.LeftOpVar, 43);
        EXPECT_EQ(Naming.LeftOpTypes, Real);
        EXPECT_EQ(Expr.Unsaved.ArgumentIsScalar, 0);
    }
    {
        // A constant's lengths are known; a scalar or fixed-size parameter
        // that is no C global takes its argument in the call line.
        create_code_lines();
        Expr.Saved.ArgumentIsLeft = 0;
        const std::vector<double> ref = make_source({C, 0, Int, 6, 2});
        GENSTORE(kav::Naming, {make_target({V, Arr, Int, -1, 2})}, ref);
        EXPECT_EQ(code_lines(), (std::vector<std::string>{"  rshp[1]= 2;", "  rshp[2]= 3;", "rshp[0]=6;"}));
        create_code_lines();
        GENSTORE(kav::Naming, {make_target({V, Fixed, Int, 6})}, make_source({V, Fixed, Int, 6}));
        EXPECT_TRUE(code_lines().empty());
    }
}

}  // namespace
