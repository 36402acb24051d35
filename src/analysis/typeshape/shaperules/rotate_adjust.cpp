// ROTATECK and ADJUST: two checks of dyadic applications whose result
// shape the walker decides.  ROTATECK refuses rotation amounts that do not
// fit the rank of the rotated array; ADJUST lets a dyadic scalar function
// take its left operand's shape where that says more than the right
// operand's, and refuses two arrays of different known ranks unless one
// of them holds a single element.
//
// An operand without a shape row is not checked: ROTATECK accepts it and
// ADJUST changes nothing.
#include <string>

#include "analysis/typeshape/shapes.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

// x <= 1 with the tolerance: below 1, or equal to it.
bool at_most_one(double x)
{
    return x < 1 || tolerant_equal(x, 1);
}

// Amounts known to hold exactly one element: the scalar, the one-element
// vector, or a row of known rank whose first length is exactly 1 and whose
// further lengths, if any, are stored and multiply to 1.
bool single_amount(int s, const ShapeRead& a)
{
    if (s == ScalarShape || s == OneElementShape)
        return true;
    if (a.rank < 0 || a.first != 1)
        return false;
    if (at_most_one(a.rank))
        return true;
    if (a.more < 0)
        return false;
    double product = 1;
    for (int i = 0; i < real_to_int(a.rank) - 1; ++i)
        product *= NCVTAIL[a.more + i];
    return tolerant_equal(product, 1);
}

// The dyadic scalar functions whose result may take the left shape: the
// comparison and logical functions and the arithmetic ones below.  Maximum,
// residue, circle and the rest are left alone.
bool adjusts_result_shape(int c)
{
    if (in_range(c, Prim::Or, Prim::Equal))
        return true;
    for (Prim p : {Prim::Plus, Prim::Minus, Prim::Times, Prim::Divide, Prim::Minimum, Prim::Power, Prim::Log,
                   Prim::Binomial})
        if (c == p)
            return true;
    return false;
}

// An operand that extends to any other: a scalar, the one-element vector
// or the 1-by-1 matrix, by number or by content.  (An array of rank 3 or
// more is not, even of one element: the code generator does not extend it.)
bool extends(int s, const ShapeRead& a)
{
    if (s == ScalarShape || s == OneElementShape || s == UnitMatrixShape)
        return true;
    if (a.rank == 0 || (a.rank == 1 && a.first == 1))
        return true;
    return a.rank == 2 && a.first == 1 && a.more >= 0 && NCVTAIL[a.more] == 1;
}

int adopt_left_shape()
{
    NodeShape[Tw.TwResultNode] = Tw.TwLeftShape;
    return 1;
}

}  // namespace

void ROTATECK(int amounts, int array)
{
    const ShapeRead a = read_shape(amounts);
    const ShapeRead b = read_shape(array);
    if (!a.has_row || !b.has_row)
        return;
    if (single_amount(amounts, a))
        return;  // one amount rotates an array of any rank
    if (!at_most_one(b.rank) && tolerant_equal(b.rank, a.rank + 1))
        return;
    ERRMSG("RANK ERROR IN ROTATE");
}

int ADJUST(int left, int right)
{
    if (!in_family(Tw.TwPrimitive, PrimFamily::DyadicScalar))
        return 0;
    const ShapeRead a = read_shape(left);
    const ShapeRead b = read_shape(right);
    if (!a.has_row || !b.has_row)
        return 0;
    // A single element on the right stands for every element of the left
    // operand, whose shape the result takes, as the walker gives it for
    // the scalar and the one-element vector before it asks this rule.
    if (extends(right, b) && !extends(left, a))
        return adopt_left_shape();
    if (!adjusts_result_shape(Tw.TwPrimitive))
        return 0;
    if (a.rank > 0 && b.rank > 0 && !tolerant_equal(a.rank, b.rank)) {
        if (extends(left, a))
            return 0;
        ERRMSG("*** RANK ERROR at node " + std::to_string(Tw.TwResultNode));
    }
    if (extends(left, a) || a.first < 0)
        return 0;
    if (!at_most_one(a.rank)) {
        if (b.first < 0)
            return adopt_left_shape();
        return a.more >= 0 && b.more < 0 ? adopt_left_shape() : 0;
    }
    return b.first < 0 ? adopt_left_shape() : 0;
}

}  // namespace kav
