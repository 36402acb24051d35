// lAMINATE: the result shape of joining two arrays of equal shape (or an
// array and a scalar) along a new axis of length 2 at position k.
//
// The result is a fresh row of rank r + 1 (r the larger operand rank),
// except for two scalars (the two-element vector) and the operands it
// cannot shape (the general shape).  Known lengths of the two operands
// must agree; the further lengths of the result are known only when the
// operands' are, and are stored in a new NCVTAIL run.
#include <algorithm>
#include <string>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int HighestNewAxis = 6;  // the new axis is one of the 7 of the result

[[noreturn]] void new_axis_out_of_range() { ERRMSG("LAMINATE NEW AXIS MUST BE <=1+RANK(ARG)<=7."); }
[[noreturn]] void length_error() { ERRMSG("Length error in laminate"); }

struct Operand {
    int shape;
    ShapeRead read;
    int first;  // floor(ShapeFirstLength + 1e-13)
};

Operand operand_of(int node)
{
    const int s = node >= 0 ? NodeShape[node] : NoShape;
    const ShapeRead r = read_shape(s);
    return {s, r, real_to_int(r.first)};
}

// The first length of the operands (the new axis stands before it when
// k = 0) and whether it is open.  Known first lengths of two non-scalar
// operands must agree.
struct FirstLength {
    int d;
    bool open;
};

// A length that is neither known nor a node reads as open.
int length_or_open(int d) { return d >= 0 || is_node_reference(d) ? d : OpenLength; }

FirstLength first_length(const Operand& L, const Operand& R)
{
    const double rL = L.read.rank;
    const double rR = R.read.rank;
    if (!tolerant_equal(rL, rR)) {
        if (rL != 0 && rR != 0)
            ERRMSG("RANK NOT COMPATIBLE FOR LAMINATE.");
        const int d = rL == 0 ? R.first : L.first;
        return {length_or_open(d), d < 0};
    }
    if (L.first >= 0 && R.first >= 0 && L.first != R.first)
        length_error();
    const int d = std::max(L.first, R.first);
    const bool open = rR == 1 ? L.first < 0 && R.first < 0 : L.first < 0 || R.first < 0;
    return {length_or_open(d), open};
}

// The lengths of axes 2 to r of the operands (r - 1 values), or nothing
// when they are open.  Known lengths of two non-scalar operands must agree.
bool further_lengths_of(const Operand& L, const Operand& R, int r, std::vector<double>& m)
{
    m.clear();
    if (L.shape == ScalarShape || R.shape == ScalarShape) {
        const int p = L.shape == ScalarShape ? R.read.more : L.read.more;
        if (p < 0)
            return false;
        m.assign(NCVTAIL.begin() + p, NCVTAIL.begin() + p + r - 1);
        return true;
    }
    const int pL = L.read.more;
    const int pR = R.read.more;
    if (pL < 0 || pR < 0)
        return false;
    for (int i = 0; i < r - 1; ++i)
        if (!tolerant_equal(NCVTAIL[pR + i], NCVTAIL[pL + i]))
            length_error();
    m.assign(NCVTAIL.begin() + pR, NCVTAIL.begin() + pR + r - 1);
    return true;
}

}  // namespace

int lAMINATE(int position)
{
    const int k = position;
    if (k < 0 || k > HighestNewAxis)
        new_axis_out_of_range();
    const Operand L = operand_of(Tw.TwLeftNode);
    const Operand R = operand_of(Tw.TwRightNode);
    if (!L.read.has_row || !R.read.has_row) {
        print_line80("ONE ARG WITH SHAPE NUMBER NOT IMPLEMENTED");
        return GeneralShape;
    }
    if (!(L.read.rank >= 0 && R.read.rank >= 0)) {
        print_line80("BOTH ARGS OF VARIABLE RANK NOT IMPLEMENTED");
        return GeneralShape;
    }
    if (k > std::max(L.read.rank, R.read.rank))
        new_axis_out_of_range();
    if (tolerant_equal(L.read.rank, R.read.rank) && R.read.rank == 0)
        return PairShape;
    const FirstLength first = first_length(L, R);

    const int r = real_to_int(std::max(L.read.rank, R.read.rank));
    check_rank_limit(r + 1);
    std::vector<double> m;
    const bool open_more = !further_lengths_of(L, R, r, m);

    const int t = iNCX('S');
    ShapeRank[t] = r + 1;
    if (k == 0) {
        ShapeFirstLength[t] = 2;
        if (first.open || open_more) {
            ShapeMoreLengths[t] = OpenLength;
        } else {
            m.insert(m.begin(), first.d);
            ShapeMoreLengths[t] = put_reals(m);
        }
        return t;
    }
    ShapeFirstLength[t] = first.d;
    if (open_more) {
        ShapeMoreLengths[t] = OpenLength;
    } else {
        m.insert(m.begin() + (k - 1), 2);
        ShapeMoreLengths[t] = put_reals(m);
    }
    return t;
}

}  // namespace kav
