// Outer and inner product: the shape of a result that joins the shapes of
// its two operands.  The outer product (also the index list and encode)
// has the left operand's axes followed by the right operand's; the inner
// product (also decode) drops the left operand's last axis and the right
// operand's first, which must agree where both are known.
#include <string>
#include <vector>

#include "analysis/typeshape/joins.h"
#include "analysis/typeshape/shapes.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/store.h"

namespace kav {

namespace {

int node_shape(int node) { return node >= 0 ? NodeShape[node] : NoShape; }

bool is_known(double field) { return field >= 0; }

// A scalar operand: shape 0, or any other row of rank 0.
bool is_scalar_shape(int s)
{
    ShapeRead r = read_shape(s);
    return s == ScalarShape || (r.has_row && r.rank == 0);
}

// Files the lengths in fresh NCVTAIL slots; the first of them.
int file_lengths(const std::vector<double>& lengths)
{
    int p = iNCX0(static_cast<double>(lengths.size()), 'Y');
    for (size_t i = 0; i < lengths.size(); ++i)
        NCVTAIL[p + i] = lengths[i];
    return p;
}

// `count` lengths of NCVTAIL from `start` on.
std::vector<double> lengths_at(int start, int count)
{
    return std::vector<double>(NCVTAIL.begin() + start, NCVTAIL.begin() + start + count);
}

void append(std::vector<double>& to, const std::vector<double>& from) { to.insert(to.end(), from.begin(), from.end()); }

// ---- outer product ---------------------------------------------------------

// The parts of a result length list that are only known at run time are
// joined by catenate nodes.  A part is either known, or the value of a
// program node; an open part leaves the whole list open.
bool can_name(double field) { return is_known(field) || is_node_reference(field); }

int constant_node(int c)
{
    int n = iNCX('N');
    NodeKind[n] = NodeKindCode::NumConst;
    NodeLink[n] = c;
    return n;
}

int first_length_node(double f) { return is_known(f) ? constant_node(cINT({f})) : referenced_node(f); }

// The further lengths t of an operand of rank r: r - 1 values from t on.
int further_lengths_node(int t, int rank)
{
    return is_known(t) ? constant_node(cINT0({t}, rank - 1)) : referenced_node(t);
}

// The synthesized catenate carries the one-element shape whatever the
// length of the list it forms.
int catenate_node(int a, int b) { return vINT(code(Prim::Catenate), OneElementShape, a, b); }

int predefined_outer(int sl, int sr)
{
    if (sl == OneElementShape && sr == OneElementShape)
        return UnitMatrixShape;
    if (sl == OpenVectorShape && sr == OpenVectorShape)
        return OpenMatrixShape;
    if ((sl == OpenMatrixShape && sr == OpenVectorShape) || (sl == OpenVectorShape && sr == OpenMatrixShape))
        return OpenRank3Shape;
    return NoShape;
}

// Two vectors: the result's second length is the right operand's length.
int outer_of_vectors(int z, const ShapeRead& r)
{
    int n = real_to_int(r.first);
    if (n >= 0) {
        ShapeMoreLengths[z] = file_lengths({static_cast<double>(n)});
        return z;
    }
    ShapeMoreLengths[z] = is_node_reference(n) ? n : OpenLength;
    if (n == OpenLength && ShapeFirstLength[z] == OpenLength)
        return OpenMatrixShape;  // z stays in the table, named by nothing
    return z;
}

// The lengths of axes 2 .. rL + rR of the result: the left operand's
// further lengths, the right operand's first length, the right operand's
// further lengths.
int outer_further_lengths(const ShapeRead& l, const ShapeRead& r)
{
    const int rl = real_to_int(l.rank), rr = real_to_int(r.rank);
    const double f = real_to_int(r.first);
    const int tl = l.more, tr = r.more;
    if (rl == 1) {  // left vector
        if (is_known(f) && is_known(tr)) {
            std::vector<double> lengths{f};
            append(lengths, lengths_at(tr, rr - 1));
            return file_lengths(lengths);
        }
        if (!can_name(f) || !can_name(tr))
            return OpenLength;
        int first = first_length_node(f);
        int right = further_lengths_node(tr, rr);
        return node_reference(catenate_node(first, right));
    }
    if (rr == 1) {  // right vector
        if (is_known(tl) && is_known(f)) {
            std::vector<double> lengths = lengths_at(tl, rl - 1);
            lengths.push_back(f);
            return file_lengths(lengths);
        }
        return OpenLength;
    }
    if (is_known(tl) && is_known(tr) && is_known(f)) {
        std::vector<double> lengths = lengths_at(tl, rl - 1);
        lengths.push_back(f);
        for (double x : lengths_at(tr, rr - 1))
            lengths.push_back(real_to_int(x));
        return file_lengths(lengths);
    }
    if (!can_name(f) || !can_name(tr) || !can_name(tl))
        return OpenLength;
    int first = first_length_node(f);
    int right = further_lengths_node(tr, rr);
    int left = further_lengths_node(tl, rl);
    int inner = catenate_node(first, right);
    return node_reference(catenate_node(left, inner));
}

// ---- inner product ---------------------------------------------------------

// A rank at most 1; an open rank is not.
bool at_most_one(double rank) { return rank >= 0 && (tolerant_equal(rank, 1) || rank < 1); }

void check_inner_lengths(double a, double b)
{
    if (COMPATIBLE(a, {b}).at(0) == 1)
        ERRMSG("LENGTH ERROR ININNER PRODUCT");
}

// A scalar or a vector known to hold one element.  Besides the one-element
// row, a rule may give such a vector a row of its own (the inner product of
// a vector and a one-column matrix does); the code generator extends it
// over the inner axis all the same, so its length never clashes.
bool is_single(int s, const ShapeRead& r)
{
    if (s == ScalarShape || s == OneElementShape)
        return true;
    return r.has_row && tolerant_equal(r.rank, 1) && tolerant_equal(r.first, 1);
}

// The shape of rank k with all lengths open: 3, 4, 5, else a new row.
int open_result(int k)
{
    if (k <= 3)
        return open_shape_of_rank(k);
    int z = iNCX('S');
    ShapeRank[z] = k;
    ShapeFirstLength[z] = OpenLength;
    ShapeMoreLengths[z] = OpenLength;
    return z;
}

int interned(double rank, double first, int rest)
{
    ShapeProbeRank = rank;
    ShapeProbeFirst = first;
    ShapeProbeRest = rest;
    return aSHAPE(1);
}

// A scalar or one-element left operand: the right operand without its
// first axis.
int inner_with_single_left(const ShapeRead& r)
{
    if (r.rank < 0)
        return GeneralShape;
    if (at_most_one(r.rank))
        return ScalarShape;
    const int rr = real_to_int(r.rank);
    if (r.more < 0)
        return open_result(rr - 1);
    int rest = NoLength;
    if (rr - 1 != 1)
        rest = file_lengths(lengths_at(r.more + 1, rr - 2));
    return interned(rr - 1, NCVTAIL[r.more], rest);
}

// A scalar or one-element right operand: the left operand without its
// last axis.
int inner_with_single_right(const ShapeRead& l)
{
    if (l.rank < 0)
        return GeneralShape;
    if (at_most_one(l.rank))
        return ScalarShape;
    const int rl = real_to_int(l.rank);
    if (is_known(l.more) && is_known(l.first))
        return interned(rl - 1, l.first, rl - 1 > 1 ? l.more : NoLength);
    return open_result(rl - 1);
}

// A vector left operand with a right operand of rank 2 or more.
int inner_vector_with_array(const ShapeRead& l, const ShapeRead& r)
{
    check_inner_lengths(l.first, r.first);
    const int rr = real_to_int(r.rank);
    int z = iNCX('S');
    ShapeRank[z] = rr - 1;
    // A node naming the further lengths names the result's first length
    // only when it holds one length.
    if (is_known(r.more))
        ShapeFirstLength[z] = NCVTAIL[r.more];
    else
        ShapeFirstLength[z] = rr == 2 && is_node_reference(r.more) ? r.more : OpenLength;
    if (rr - 1 == 1)
        return ShapeFirstLength[z] == OpenLength ? OpenVectorShape : z;
    ShapeMoreLengths[z] = is_known(r.more) ? r.more + 1 : OpenLength;
    return z;
}

// A left operand of rank 2 or more with a vector right operand.
int inner_array_with_vector(int sl, const ShapeRead& l, const ShapeRead& r)
{
    const int rl = real_to_int(l.rank);
    if (is_known(l.more))
        check_inner_lengths(NCVTAIL[l.more + rl - 2], r.first);
    if (sl == OpenMatrixShape)
        return OpenVectorShape;
    if (sl == OpenRank3Shape)
        return OpenMatrixShape;
    if (rl == 2 && tolerant_equal(l.first, OpenLength))
        return OpenVectorShape;
    int z = iNCX('S');
    ShapeRank[z] = rl - 1;
    ShapeFirstLength[z] = l.first;
    // The first rL - 2 further lengths of the left operand are the
    // result's; a node naming all of them would name one too many.
    if (rl - 1 > 1)
        ShapeMoreLengths[z] = is_known(l.more) ? l.more : OpenLength;
    return z;
}

// Both operands of rank 2 or more.
int inner_of_arrays(const ShapeRead& l, const ShapeRead& r)
{
    const int rl = real_to_int(l.rank), rr = real_to_int(r.rank);
    const int rank = rl + rr - 2;
    if (rank > MaxRank)
        check_rank_limit(rank);
    if (!is_known(l.more))
        return open_result(rank);
    check_inner_lengths(NCVTAIL[l.more + rl - 2], r.first);
    int z = iNCX('S');
    ShapeFirstLength[z] = l.first;
    ShapeRank[z] = rank;
    if (!is_known(r.more)) {
        ShapeMoreLengths[z] = OpenLength;
    } else if (rl == 2) {
        ShapeMoreLengths[z] = r.more;
    } else {
        std::vector<double> lengths = lengths_at(l.more, rl - 2);
        append(lengths, lengths_at(r.more, rr - 1));
        ShapeMoreLengths[z] = file_lengths(lengths);
    }
    return z;
}

int inner_product_shape(int sl, int sr)
{
    if (sl < 0 || sr < 0) {
        print_line80("ONE ARG WITH SHAPE NUMBER NOT IMPLEMENTED");
        return GeneralShape;
    }
    const ShapeRead l = read_shape(sl), r = read_shape(sr);
    if (is_single(sl, l))
        return inner_with_single_left(r);
    if (is_single(sr, r))
        return inner_with_single_right(l);
    if (l.rank < 0 || r.rank < 0)
        return GeneralShape;
    const bool vl = at_most_one(l.rank), vr = at_most_one(r.rank);
    if (vl && vr) {
        check_inner_lengths(l.first, r.first);
        return ScalarShape;
    }
    if (vl)
        return inner_vector_with_array(l, r);
    if (vr)
        return inner_array_with_vector(sl, l, r);
    return inner_of_arrays(l, r);
}

}  // namespace

std::vector<int> oUTERPROD()
{
    const int sl = node_shape(Tw.TwLeftNode), sr = node_shape(Tw.TwRightNode);
    if (is_scalar_shape(sl) && is_scalar_shape(sr))
        return {ScalarShape};
    if (is_scalar_shape(sl))
        return {sr};
    if (is_scalar_shape(sr))
        return {sl};
    const ShapeRead l = read_shape(sl), r = read_shape(sr);
    if (!l.has_row || !r.has_row || l.rank < 0 || r.rank < 0)
        ERRMSG("ARG WITH SHAPENO OR VARIABLE RANK NOT YET IMPLEMENTED");
    if (int s = predefined_outer(sl, sr); s != NoShape)
        return {s};
    const int rank = real_to_int(l.rank + r.rank);
    if (rank > MaxRank)
        check_rank_limit(rank);
    int z = iNCX('S');
    ShapeRank[z] = rank;
    Tw.TwLeftShape = sl;
    ShapeFirstLength[z] = l.first;
    Tw.TwRightShape = sr;
    if (tolerant_equal(l.rank, 1) && tolerant_equal(r.rank, 1))
        return {outer_of_vectors(z, r)};
    ShapeMoreLengths[z] = outer_further_lengths(l, r);
    return {z};
}

std::vector<int> iNNERPROD()
{
    const int sl = node_shape(Tw.TwLeftNode), sr = node_shape(Tw.TwRightNode);
    Tw.TwRightShape = sr;
    Tw.TwLeftShape = sl;
    return {inner_product_shape(sl, sr)};
}

}  // namespace kav
