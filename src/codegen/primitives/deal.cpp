#include "codegen/primitives/deal.h"

#include <string>

#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "codegen/driver.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstate.h"
#include "codegen/genstore.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/services/single_value.h"
#include "codegen/result_binding.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// Both operands are scalars of one element, boolean or integer.
void check_operands(const GenRequest& request)
{
    if (request.RightOpInfo.Count != 1 || request.LeftOpInfo.Count != 1)
        ERROR("RANK ERROR IN DEAL FUNCTION.");
    if (request.RightOpInfo.Type >= TypeReal || request.LeftOpInfo.Type >= TypeReal)
        ERROR("DOMAIN ERROR IN DEAL FUNCTION.");
}

// The origin added to a value 0 .. R-1: nothing in origin 0.
std::string plus_origin()
{
    if (IndexOrigin == 0)
        return "";
    return "+" + std::to_string(IndexOrigin);
}

// The first, largest, index of the shuffle: R-1+IO.
std::string largest_index(const std::string& R)
{
    if (IndexOrigin == 0)
        return R + "-1";
    if (IndexOrigin == 1)
        return R;
    return R + "+" + std::to_string(IndexOrigin - 1);
}

// L below 0, R below 1 or L above R: the message and status 99.  The
// tests are joined by ||, as -Wall wants comparisons under | bracketed.
void domain_test(const std::string& L, const std::string& R)
{
    GEN("if (" + L + "<0||" + R + "<1||" + L + ">" + R + ")");
    GEN("   {printf(\"domain error in deal fn line " + std::to_string(GenLine) + " in " + Segment.GenFnCName +
        Backslash + "n\");");
    GEN("    exit(99);}");
}

// L draws, each repeated one drawn again.
void rejection(const NamingState& n, const std::string& L, const std::string& R, int k)
{
    const std::string again = "linner" + std::to_string(k);
    GEN("   for (v1=0; v1<" + L + "; v1++)  {");
    GEN(again + ": i= randomn(" + R + ")" + plus_origin() + ";");
    GENF(0, "v1");
    GEN("     if (i == " + n.ResultName + "[u0]) goto " + again + ";");
    GEN("   " + n.ResultStoreText + " i;}");
}

// All R indices, descending, then swapped at random.
void shuffle(const NamingState& n, const std::string& R)
{
    const std::string& store = n.ResultStoreText;
    GEN("else { i= " + largest_index(R) + ";");
    GENV(1, R);
    GEN("  {" + store + " i; i--;}");
    GENV(1, R);
    GEN("  {j= v1+randomn(" + R + "-v1);");
    GEN("   t= " + store.substr(0, store.size() - 2) + "; " + store + n.ResultName + "[j]; " + n.ResultName +
        "[j]= t;}}");
}

// The block (or the buffer's room) for the r0 elements of the draw: L, or
// R for the shuffle.  The node's count, L when it is known, must not size
// it: the node's shape is open while the block is reserved.
void reserve_for_r0(NamingState& n, const NewValueShape& shape)
{
    const int node = node_in_hand(n);
    const int known = node >= 0 ? NodeShape[node] : -1;
    if (node >= 0)
        NodeShape[node] = OpenVectorShape;
    UPDATEAD(n, shape);
    if (node >= 0)
        NodeShape[node] = known;
}

// The deal into n.TARG, which has room for R elements.
int deal_lines(NamingState& n)
{
    SETNAMES(n, 0, 0);
    const std::string L = single_value(n.LeftOpInfo, n.LeftOpTypes, n.LeftElemText);
    const std::string R = single_value(n.RightOpInfo, n.RightOpTypes, n.RightElemText);
    domain_test(L, R);
    GEN("if (" + L + "<(" + R + ">>4)) r0= " + L + "; else r0= " + R + ";");
    const NewValueShape shape{1, -1, -1, -1};
    reserve_for_r0(n, shape);
    const int k = NEXTLB();
    GENJUMP("r0", k);
    GEN("if (" + L + "<(" + R + ">>4))");
    rejection(n, L, R, k);
    shuffle(n, R);
    GENNOP(k);
    GEN("cad[1]=" + L + ";");
    return UPDATEAZ(shape).front();
}

// A target of fixed size (a C scalar or array) has room for the L
// elements of the result only, and the shuffle fills R: the deal is then
// built in the integer buffer (or, when that holds an operand still to
// be read, in the integer vector temporary) and stored from there.
bool fixed_size(int target) { return !is_scratch_buffer(target) && VSTOFMT[target] <= StoreFixedArray; }

int place_of_any_size()
{
    const int buffer = FirstScratchVar + TypeInt;
    return buffer_held(TypeInt) ? array_temp(IntVectorTemp) : buffer;
}

}  // namespace

GenResult PFDEAL(const GenRequest& request, NamingState& n)
{
    check_operands(request);
    const int target = request.TARG;
    if (!fixed_size(target))
        return {.GenReturn = deal_lines(n)};
    const int place = place_of_any_size();
    n.TARG = place;
    deal_lines(n);
    n.TARG = target;
    GENSTORE(n, {target}, {-1, static_cast<double>(place), static_cast<double>(TypeInt)});
    return {.GenReturn = 24};
}

}  // namespace kav
