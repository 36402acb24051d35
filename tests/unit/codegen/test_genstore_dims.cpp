// The axis-length lines that stores use: GENM into a scratch buffer's cad
// slots or a descriptor's dims, from constants, buffers and variables,
// and GENMC from the constant tables.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "genstore_fixture.h"
#include "lines_table_fixture.h"
#include "scan_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// The tests set the globals that GENM and GENMC read, such as ttyp, DimsTargetVar, StoreTargets
// and the buffer records, then call the two directly and compare the emitted lines. GENM copies
// axis lengths from cad, a buffer or a constant, while GENMC writes those of a constant as literal
// numbers. Because the inputs are globals, each row has to set what its route depends on before it
// makes the call.
class StoreDims : public testing::Test {
protected:
    void SetUp() override { fresh_store_state(); }
};

// For a buffer source the recorded state decides between literal lengths and a run-time loop.
// Literals need a known count with the lengths on record. An open count, BufferDimsInCad or a rank
// in PriorBufferRank sends the lengths through the buffer's cad slots, even where the count is
// known to be 6.
TEST_F(StoreDims, Genm)
{
    // The first argument selects the destination: 1 for the cad slots of the buffer of type ttyp,
    // 2 for the dims of DimsTargetVar, 3 for lshp. A negative fourth argument is a constant's
    // number with its sign changed. The last one skips source axes: lengths 2, 3 and 4 (24
    // elements) with 1 skipped give 3 and 4.
    expect_lines({
        {"buffer destination from cad",
         [] {
             Expr.Unsaved.ttyp = TypeReal;
             GENM(1, 0, 2, 0, 0);
         },
         {"  for (v1=0; v1<2; v1++)", "  cad[32+v1]=  cad[v1+2];"}},
        {"buffer destination from offset 1, the count 0",
         [] {
             Expr.Unsaved.ttyp = TypeInt;
             GENM(1, 1, 0, 0, 0);
         },
         {"  for (v1=0; v1<0; v1++)", "  cad[23+v1]= 1;"}},
        {"a constant source: one line with its length",
         [] {
             DimsTargetVar = 40;
             GENM(2, 0, 1, -make_number(1, TypeInt, 5, make_shape(1, 5)), 0);
         },
         {"  v40.dims[0]=  5;"}},
        {"constant into lshp", [] { GENM(3, 4, 1, -make_number(1, TypeInt, 7, make_shape(1, 7)), 0); },
         {"lshp[1]=  7;"}},
        {"a buffer whose lengths are fixed: one line per axis",
         [] {
             Naming.REGRNK[1] = 3;
             Naming.BufferLen[1] = 24;
             Expr.Saved.BufferFirstLength[1] = 2;
             Expr.Saved.BufferMoreLengths[1] = put_reals({3, 4});
             DimsTargetVar = 41;
             GENM(2, 0, 2, FirstScratchVar + TypeInt, 1);
         },
         {"  v41.dims[0]=3       ;", "  v41.dims[1]=4       ;"}},
        {"a buffer of open count: the cad slots at run time",
         [] {
             Naming.REGRNK[2] = 2;
             Naming.BufferLen[2] = -1;
             DimsTargetVar = 41;
             GENM(2, 0, 2, FirstScratchVar + TypeReal, 0);
         },
         {"  for (v1=0; v1<2; v1++)", "  v41.dims[v1+0]=  cad[32+v1];"}},
        {"a buffer whose lengths are in cad",
         [] {
             Naming.REGRNK[0] = 2;
             Naming.BufferLen[0] = 6;
             Segment.BufferDimsInCad = 1;
             Expr.Unsaved.ttyp = TypeInt;
             GENM(1, 0, 2, FirstScratchVar + TypeBool, 0);
         },
         {"  for (v1=0; v1<2; v1++)", "  cad[22+v1]=  cad[12+v1];"}},
        {"a buffer holding a right operand's rank: its cad slots at run time",
         [] {
             Naming.REGRNK[1] = 2;
             Naming.BufferLen[1] = 6;
             Naming.PriorBufferRank[1] = 2;
             DimsTargetVar = 41;
             GENM(2, 0, 2, FirstScratchVar + TypeInt, 0);
         },
         {"  for (v1=0; v1<2; v1++)", "  v41.dims[v1+0]=  cad[22+v1];"}},
    });
}

TEST_F(StoreDims, Genmc)
{
    // A scalar has no lengths, so it writes a 1 for each axis of TargetRank. In the character row
    // ConstShape is cleared at the same index, so the lengths 2 and 3 can come only from the
    // character table. Destination 0 starts at cad[2], which makes offset 1 come out as cad[3+0].
    expect_lines({
        {"a vector of 7 into the dims of variable 30",
         [] {
             StoreTargets = {30};
             StoreTargetTypes = {TypeInt};
             GENMC(2, 0, make_number(1, TypeInt, 7, make_shape(1, 7)));
         },
         {"    v30.dims[0]=7;"}},
        {"a scalar into a target of rank 3: axes 0 to 2",
         [] {
             StoreTargets = {30};
             StoreTargetTypes = {TypeReal};
             Naming.TargetRank = 3;
             GENMC(2, 0, make_number(1, TypeReal));
         },
         {"    v30.dims[0]= 1;", "    v30.dims[1]= 1;", "    v30.dims[2]= 1;"}},
        {"a character matrix into the character buffer: the character table's shape",
         [] {
             StoreTargets = {7};
             StoreTargetTypes = {TypeChar};
             const int h = make_character('x', 6, make_shape(2, 2, {3}));
             ConstShape[h] = 0;
             GENMC(1, 0, h);
         },
         {"    cad[42+0]=2;", "    cad[42+1]=3;"}},
        {"into cad from offset 1",
         [] {
             StoreTargets = {30};
             StoreTargetTypes = {TypeInt};
             GENMC(0, 1, make_number(1, TypeInt, 4, make_shape(1, 4)));
         },
         {"    cad[3+0]=4;"}},
    });
}

TEST_F(StoreDims, Stops)
{
    StoreTargetTypes = {TypeInt};
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[] { GENM(5, 0, 1, 0, 0); }, "IN CALLING GENM FOR MVC."},
        {[] { GENMC(3, 0, 5); }, "IN CALLING GENM FOR MVC."},
        {[] { GENMC(2, 0, -1); }, "IN CALLING GENMC FOR MVC."},
    };
    for (const auto& c : cases) {
        const auto [status, out] = run_captured(c.call);
        EXPECT_EQ(status, 99);
        EXPECT_NE(out.find(std::string("\n") + c.message + "\n"), std::string::npos) << out;
    }
    // One check after the loop is enough, because lines add up over the cases: a line emitted by
    // any of the three would still be there.
    EXPECT_TRUE(code_lines().empty());
}

}  // namespace
