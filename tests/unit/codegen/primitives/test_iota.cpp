// The lines of the index generator (PFIOTA): the count line of each kind
// of count, the run-time test of a count known only then, the origin in
// the loop body, the targets it fills, and the compile-time refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/activation.h"
#include "base/command.h"
#include "codegen/exprstate.h"
#include "codegen/primitives/iota.h"
#include "exprlist_fixture.h"
#include "genstore_fixture.h"
#include "tables/primitives.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Comment = "/* PFIOTA Generates the following instructions: */";
const std::string DomainStop = "DOMSG of the node";

// Where the count is: a C scalar variable, a constant, or a one-element
// vector in a descriptor or a scratch buffer.
enum class Count { Scalar, Constant, OneInDescriptor, OneInBuffer };
enum class Into { Descriptor, FixedArray, IntBuffer };

struct IotaCase {
    const char* name;
    Count count;
    int type = TypeInt;
    double value = 0;  // of a constant count
    Into into = Into::Descriptor;
    int origin = 1;
};

// !N with N variable 18 (or the buffer of its type, or a constant) and the
// target variable 19 (or the integer buffer); the node is a vector of open
// length, or of the constant's length.
struct IotaFixture : testing::Test {
    Lines iota(const IotaCase& c)
    {
        fresh_store_state();
        ActivationSave keep(IndexOrigin);
        IndexOrigin = c.origin;
        int n = -1;
        do
            n = make_variable(c.type, c.count == Count::OneInDescriptor ? StoreVectorDescriptor : StoreScalar,
                              c.count == Count::OneInDescriptor ? OpenVectorShape : ScalarShape);
        while (n < 18);
        const int z = c.into == Into::FixedArray ? make_variable(TypeInt, StoreFixedArray, make_shape(1, 5))
                                                  : make_variable(TypeInt, StoreVectorDescriptor, OpenVectorShape);
        node = compile_node(TypeInt, c.count == Count::Constant ? make_shape(1, c.value) : OpenVectorShape);
        Expr.Saved.ExprOpCodes = code(Prim::Iota);
        switch (c.count) {
        case Count::Scalar: right_operand(-1, n, c.type); break;
        case Count::Constant: right_operand(make_number(c.value, c.type), -1, c.type); break;
        case Count::OneInDescriptor:
            // The domain check lets through a vector known to hold one element.
            right_operand(-1, n, c.type);
            Naming.RightOpInfo.Count = 1;
            break;
        case Count::OneInBuffer:
            Naming.REGRNK[c.type] = 1;
            Naming.BufferLen[c.type] = 1;
            right_operand(-1, FirstScratchVar + c.type, c.type);
            break;
        }
        // The dispatch hands the integer buffer for a real variable; TARG
        // is still that variable when the generator is called.
        Naming.TARG = c.into == Into::IntBuffer ? make_variable(TypeReal, StoreVectorDescriptor, OpenVectorShape) : z;
        GenRequest request = request_in_hand(Naming);
        if (c.into == Into::IntBuffer)
            request = request.into(FirstScratchVar + TypeInt);
        PFIOTA(request, kav::Naming);
        return code_lines();
    }
    // The lines of c against `lines`, in which DomainStop stands for the
    // domain stop of the node made.
    void expect_iota(const IotaCase& c, Lines lines)
    {
        SCOPED_TRACE(c.name);
        const Lines got = iota(c);
        for (std::string& l : lines)
            if (l == DomainStop)
                l = "  DOMSG(" + std::to_string(node) + ",3);";
        EXPECT_EQ(got, lines);
    }
    int node = -1;
};

// Comment, count line, block of descriptor 19, loop with body, binding.
Lines into_descriptor(const Lines& count, const std::string& body, const Lines& bind_count = {})
{
    Lines all{Comment};
    all.insert(all.end(), count.begin(), count.end());
    all.push_back("INCHEAPPH(v19,inchp1, p1 = (   int  *) cad0 ); /* by INCHEAPP */");
    for (const std::string& l : {std::string("  if  (r0 == 0) goto l2;"), std::string("  for (v1=0; v1<r0; v1++)"),
                                 body, std::string("l2:;")})
        all.push_back(l);
    all.insert(all.end(), bind_count.begin(), bind_count.end());
    all.push_back("  v19.valp = cad0;");
    all.push_back("  v19.reall= cad[1];");
    return all;
}

TEST_F(IotaFixture, CountLinesAndTheirTest)
{
    const Lines tested{"  if (r0<0)", DomainStop, "cad[1]=r0;"};
    const auto run_time = [&](Lines count) {
        count.insert(count.end(), tested.begin(), tested.end());
        return into_descriptor(count, " p1[v1] =  v1+1;");
    };
    const struct {
        IotaCase c;
        Lines lines;
    } rows[] = {
        // The worked example: an integer scalar variable, origin 1, a
        // vector target.  A count known only at run time is tested for a
        // negative value; the block is sized from r0, which UPDATEAD
        // copies to cad[1].
        {{"integer scalar", Count::Scalar}, run_time({"  r0 = v18;"})},
        {{"boolean scalar", Count::Scalar, TypeBool}, run_time({"  r0 = v18;"})},
        // A constant count is written as its value and needs no test; the
        // binding sets the known count.
        {{"constant 5", Count::Constant, TypeInt, 5},
         into_descriptor({"  r0 = 5;", "  cad[1] =r0 =5;"}, " p1[v1] =  v1+1;", {"  r0=5;"})},
        {{"constant 0", Count::Constant, TypeBool, 0},
         into_descriptor({"  r0 = 0;", "  cad[1] =r0 =0;"}, " p1[v1] =  v1+1;", {"  r0=0;"})},
        // One element of a vector is its element 0, named first; a packed
        // boolean's element is the top bit of its word.
        {{"one integer in a descriptor", Count::OneInDescriptor},
         run_time({"ro1 = (  int  *) v18.valp;", "  r0 = ro1[0] ;"})},
        {{"one boolean in a descriptor", Count::OneInDescriptor, TypeBool},
         run_time({"ro0 = (  int  *) v18.valp;", "  r0 = ((int)((unsigned)ro0[0] >>31));"})},
        {{"one integer in its buffer", Count::OneInBuffer}, run_time({"  r0 = v5[0] ;"})},
        {{"one boolean in its buffer", Count::OneInBuffer, TypeBool},
         run_time({"  r0 = ((int)((unsigned)v4[0] >>31));"})},
    };
    for (const auto& r : rows)
        expect_iota(r.c, r.lines);
}

// The origin is added to v1 as one signed number, whatever it is.
TEST_F(IotaFixture, TheOriginIsOneSignedNumber)
{
    const struct {
        int origin;
        std::string body;
    } rows[] = {{0, " p1[v1] =  v1;"}, {1, " p1[v1] =  v1+1;"}, {2, " p1[v1] =  v1+2;"}, {-1, " p1[v1] =  v1-1;"},
                {12, " p1[v1] =  v1+12;"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.origin);
        const Lines got = iota({"origin", Count::Scalar, TypeInt, 0, Into::Descriptor, r.origin});
        ASSERT_EQ(got.size(), 12u);
        EXPECT_EQ(got[8], r.body);
    }
}

// A fixed-size array is filled in place and bound by nothing; the integer
// buffer that the dispatch hands for a real variable is the target filled,
// its run-time count kept in its cad slot.
TEST_F(IotaFixture, TheTargetHandedIsFilled)
{
    expect_iota({"fixed-size", Count::Scalar, TypeInt, 0, Into::FixedArray},
                {Comment, "  r0 = v18;", "  if (r0<0)", DomainStop, "  if  (r0 == 0) goto l2;",
                 "  for (v1=0; v1<r0; v1++)", "v19[v1] =  v1+1;", "l2:;"});
    expect_iota({"integer buffer", Count::Scalar, TypeInt, 0, Into::IntBuffer},
                {Comment, "  r0 = v18;", "  if (r0<0)", DomainStop, "cad[1]=r0;",
                 "  if (r0 > ivbfcap) a_sgrow(1, r0);", "  if  (r0 == 0) goto l2;", "  for (v1=0; v1<r0; v1++)",
                 "v5[v1] =  v1+1;", "l2:;", "  cad[21] = cad[1];", "  if (cad[1] > ivbfcap) a_sgrow(1, cad[1]);"});
    EXPECT_EQ(Naming.TARG, FirstScratchVar + TypeInt);
    EXPECT_EQ(Naming.BufferLen[TypeInt], -1);
    EXPECT_EQ(Naming.REGRNK[TypeInt], 1);
}

// A count not known to be one boolean or integer element stops before any
// line but the comment.
TEST_F(IotaFixture, CountsOutsideTheDomainStop)
{
    const struct {
        const char* name;
        int type;
        int shape;
        int format;
    } rows[] = {
        {"a real scalar, integral or not", TypeReal, ScalarShape, StoreScalar},
        {"a character", TypeChar, ScalarShape, StoreScalar},
        {"a vector of open length", TypeInt, OpenVectorShape, StoreVectorDescriptor},
        {"a vector of two", TypeInt, PairShape, StoreFixedArray},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fresh_store_state();
        const int n = make_variable(r.type, r.format, r.shape);
        Naming.TARG = make_variable(TypeInt, StoreVectorDescriptor, OpenVectorShape);
        compile_node(TypeInt, OpenVectorShape);
        right_operand(-1, n, r.type);
        const auto [status, out] = run_captured([] { PFIOTA(request_in_hand(Naming), kav::Naming); });
        EXPECT_EQ(status, 99);
        EXPECT_EQ(out, walk_error("DOMAIN ERROR: Right side must be integer for iota"));
        EXPECT_EQ(code_lines(), Lines{Comment});
    }
}

}  // namespace
