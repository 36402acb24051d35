// dOMINO: the shapes of matrix inverse and matrix divide.
//
// B divided by A has the lengths of A after its first, followed by those
// of B after its first: p x m for B of n x m and A of n x p, the vector of
// p or of m when one of them is a vector, a scalar when neither has a
// second axis.  An inverse keeps its operand's shape.
#include "analysis/typeshape/shapes.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "tables/store.h"

namespace kav {

namespace {

bool is_one(double rank)
{
    return tolerant_equal(rank, 1);
}

// The vector whose length is the second length of a matrix (NCVTAIL at
// `second`), or the open vector when that length is not stored.
int vector_of_second_length(int second)
{
    if (second < 0)
        return OpenVectorShape;
    int t = iNCX('S');
    ShapeRank[t] = 1;
    ShapeFirstLength[t] = NCVTAIL[second];
    return t;
}

// Both operands matrices: the divisor's second length, then the
// dividend's, whose further-lengths entry the new row shares.
int matrix_quotient(const ShapeRead& divisor, const ShapeRead& dividend)
{
    int t = iNCX('S');
    ShapeRank[t] = 2;
    ShapeFirstLength[t] = divisor.more >= 0 ? NCVTAIL[divisor.more] : OpenLength;
    ShapeMoreLengths[t] = dividend.more >= 0 || is_node_reference(dividend.more) ? dividend.more : OpenLength;
    return t;
}

}  // namespace

int dOMINO(int monadic)
{
    if (monadic)
        return Tw.TwRightShape;
    const int A = Tw.TwRightShape;  // the divisor
    const int B = Tw.TwLeftShape;   // the dividend
    const ShapeRead divisor = read_shape(A);
    const ShapeRead dividend = read_shape(B);
    // An operand without a row or of open rank leaves the result rank open.
    if (!divisor.has_row || !dividend.has_row || divisor.rank < 0 || dividend.rank < 0)
        return GeneralShape;
    if (is_one(dividend.rank) && is_one(divisor.rank))
        return ScalarShape;
    if (A == OpenMatrixShape && B == OpenMatrixShape)
        return OpenMatrixShape;
    if (A == OpenMatrixShape && B == OpenVectorShape)
        return OpenVectorShape;
    const int ra = real_to_int(divisor.rank);
    const int rb = real_to_int(dividend.rank);
    if (ra > 2 || rb > 2)
        return GeneralShape;  // refused by the walker before the rule
    if (rb == 2)
        return ra == 2 ? matrix_quotient(divisor, dividend) : vector_of_second_length(dividend.more);
    if (ra == 2)
        return vector_of_second_length(divisor.more);
    return ScalarShape;
}

}  // namespace kav
