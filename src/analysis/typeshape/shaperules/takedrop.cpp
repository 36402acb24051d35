// The take and drop rule: the shape of C take A and C drop A from the rank
// and lengths of A, the number of counts in C and, when C is a known
// constant, the counts themselves.  Where the application implies a shape
// for an operand whose shape is open, that shape is pushed onto it.  The
// cases are tried in a fixed order; the first that applies decides.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/shapes.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "kav3lib.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int RankError = 42;          // "42 RANK ERROR"
constexpr int ShapeIncompatible = 46;  // "46 SHAPE INCOMPATIBLE"

[[noreturn]] void numbered_stop(int row) { ERRMSG(ErrorMessages(row)); }

// The application, as the steps below name its parts.
struct TakeDrop {
    bool take;
    int C;       // the counts operand
    int A;       // the array operand
    int Ls;      // C's shape; a count operand without a row reads as 3
    int Rs;      // A's shape number, negative when A has no row
    double lr;   // C's rank: 0, 1, or negative (open)
    double rr;   // A's rank, negative when open
    double n;    // the number of counts, negative when open
    int c;       // the constant C is known to equal, -1 none
    std::vector<int> sizes;  // |count| of each count of a constant C
};

// A rank, first length or count as the rule compares it: known, a node,
// or open (-2) for every other negative marker.
double field(double x) { return x >= 0 || is_node_reference(x) ? x : OpenLength; }

bool rank_is(double rank, int k) { return tolerant_equal(rank, k); }

// The magnitudes of the counts of constant c, or false when its values
// are not where the constant says.
bool count_sizes(int c, std::vector<int>& sizes)
{
    sizes.clear();
    std::vector<double> values;
    if (!constant_values(c, values))
        return false;
    for (double x : values)
        sizes.push_back(real_to_int(std::fabs(x)));
    return true;
}

TakeDrop read_application()
{
    TakeDrop o;
    o.take = Tw.TwPrimitive == Prim::Take;
    o.C = Tw.TwLeftNode;
    o.A = Tw.TwRightNode;
    o.Ls = Tw.TwLeftShape >= 0 ? Tw.TwLeftShape : OpenVectorShape;
    o.Rs = Tw.TwRightShape;
    ShapeRead counts = read_shape(o.Ls);
    o.lr = field(counts.rank);
    o.rr = field(read_shape(o.Rs).rank);
    o.n = field(counts.first);
    o.c = NodeValue[o.C];
    if (o.c >= 0 && !count_sizes(o.c, o.sizes))
        o.c = -1;
    return o;
}

// ---- results -----------------------------------------------------------

// A new row of this rank with its lengths open.
int new_open_row(double rank)
{
    return fresh_shape_row(rank, OpenLength, rank_is(rank, 1) ? NoLength : OpenLength);
}

// The open shape of rank k >= 1 for k up to 3, a new open row above.
int open_shape_up_to_rank3(int k) { return k <= 3 ? open_shape_of_rank(k) : new_open_row(k); }

// The shape is also stored as the result node's own.
int shaped_here(int s)
{
    NodeShape[Tw.TwResultNode] = s;
    return s;
}

std::vector<double> as_lengths(const std::vector<int>& sizes)
{
    return std::vector<double>(sizes.begin(), sizes.end());
}

// ---- pushes ------------------------------------------------------------

void push_or_stop(int node, int shape)
{
    if (requirements().SBACKPUSH(node, shape) == 0)
        numbered_stop(ShapeIncompatible);
}

// A push whose result is traced as a boolean row, then tested.
void push_traced_as_bits(int node, int shape)
{
    int flag = requirements().SBACKPUSH(node, shape);
    const int bits = flag ? static_cast<int>(0x80000000u) : 0;
    prntbool(&bits, 1);
    std::fputc('\n', stdout);
    if (flag == 0)
        numbered_stop(ShapeIncompatible);
}

// A push whose result is traced as a number, then tested.
void push_traced_as_number(int node, int shape)
{
    int flag = requirements().SBACKPUSH(node, shape);
    std::printf("%d \n", flag);
    if (flag == 0)
        numbered_stop(ShapeIncompatible);
}

// ---- drop with a constant C --------------------------------------------

// Each axis of a scalar taken as length 1.
int drop_from_scalar(const std::vector<int>& sizes)
{
    std::vector<double> lengths;
    for (int size : sizes)
        lengths.push_back(std::max(0, 1 - size));
    return sHAPE(lengths);
}

// A node for max(0, m - count): the length left of node m's length.
int remaining_length_node(int m, int count)
{
    int k = iNCX('N');
    NodeKind[k] = NodeKindCode::NumConst;
    NodeLink[k] = cINT({static_cast<double>(count)});
    int difference = vINT(code(Prim::Minus), OneElementShape, m, k);
    return vINT(code(Prim::Maximum), OneElementShape, ZeroNode, difference);
}

// The lengths of axes 2..rank after the drop: max(0, L2 - |C2|) where A's
// are known, open otherwise.
int further_lengths_after_drop(const TakeDrop& o, int rank)
{
    std::vector<double> lengths = further_lengths(o.Rs);
    if (lengths.empty())
        return OpenLength;
    int p = iNCX0(rank - 1, 'Y');
    for (int i = 0; i < rank - 1; ++i)
        NCVTAIL[p + i] = std::max(0.0, lengths[i] - o.sizes[i + 1]);
    return p;
}

int constant_drop(const TakeDrop& o)
{
    if (rank_is(o.rr, 0))
        return drop_from_scalar(o.sizes);
    if (o.Rs >= EmptyVectorShape && o.Rs <= GeneralShape)
        return o.Rs;
    const int v = o.sizes[0];
    if (o.rr == 1 && v == 0)
        return o.Rs;
    const double len = field(read_shape(o.Rs).first);
    double first = OpenLength;
    if (len >= 0) {
        int d = std::max(0, real_to_int(len) - v);
        if (o.rr == 1) {
            switch (d) {
            case 0: return EmptyVectorShape;
            case 1: return OneElementShape;
            case 2: return PairShape;
            case 3: return TripleShape;
            default: return fresh_shape_row(1, d, NoLength);
            }
        }
        first = d;
    } else if (is_node_reference(len)) {
        first = node_reference(remaining_length_node(referenced_node(len), v));
    }
    int s = fresh_shape_row(o.rr, first, NoLength);
    if (o.rr >= 2)
        ShapeMoreLengths[s] = further_lengths_after_drop(o, real_to_int(o.rr));
    else if (o.rr < 0)
        ShapeMoreLengths[s] = OpenLength;
    return s;
}

// ---- the cases -----------------------------------------------------------

// Several (or no) constant counts on a scalar or an A of open rank.
int several_counts(const TakeDrop& o)
{
    int k = static_cast<int>(o.sizes.size());
    check_rank_limit(k);
    if (o.take)
        return shaped_here(sHAPE(as_lengths(o.sizes)));
    if (rank_is(o.rr, 0))
        return drop_from_scalar(o.sizes);
    return k == 0 ? ScalarShape : open_shape_of_rank(k);
}

// A a scalar, a vector or of open rank, C a known constant.
int constant_counts(const TakeDrop& o)
{
    if (o.sizes.size() != 1) {
        if (rank_is(o.rr, 1))
            numbered_stop(RankError);
        return several_counts(o);
    }
    if (!o.take)
        return constant_drop(o);
    const int a = o.sizes[0];
    if (a == 0 && o.rr == 1)
        return EmptyVectorShape;
    switch (a) {
    case 1: return OneElementShape;
    case 2: return PairShape;
    case 3: return TripleShape;
    default: return fresh_shape_row(1, a, NoLength);
    }
}

// The number of counts n is known and equals A's rank, or A is a scalar.
int matching_counts(const TakeDrop& o)
{
    int k = real_to_int(o.n);
    check_rank_limit(k);
    if (o.c < 0)
        return shaped_here(k == 0 ? ScalarShape : open_shape_of_rank(k));
    if (static_cast<int>(o.sizes.size()) != k)
        numbered_stop(RankError);
    if (k == 0)
        return ScalarShape;
    if (!o.take)
        return constant_drop(o);
    if (o.c == TrueConst)
        return OneElementShape;
    if (o.sizes[0] == 0 && o.rr == 1)
        return EmptyVectorShape;
    if (k == 1) {
        int m = o.sizes[0];
        return m == 1 ? OneElementShape : fresh_shape_row(1, m, NoLength);
    }
    return shaped_here(sHAPE(as_lengths(o.sizes)));
}

// A of rank above 1, or of a rank other than 0 when C's rank is open.
int counts_against_rank(const TakeDrop& o)
{
    if (rank_is(o.lr, 0))
        numbered_stop(RankError);
    const bool n_open = o.n < 0;
    const bool r_open = o.rr < 0;
    if (!n_open && !r_open) {
        if (!tolerant_equal(o.n, o.rr))
            numbered_stop(RankError);
        return matching_counts(o);
    }
    if (!n_open) {
        int k = real_to_int(o.n);
        check_rank_limit(k);
        int s = k == 0 ? ScalarShape : open_shape_up_to_rank3(k);
        push_traced_as_bits(o.A, s);
        return s;
    }
    if (!r_open) {
        push_traced_as_bits(o.C, fresh_shape_row(1, o.rr, NoLength));
        return open_shape_up_to_rank3(real_to_int(o.rr));
    }
    // Both open: equal markers give that rank; two different unknowns may
    // still agree at run time, so the rank stays open.
    return new_open_row(tolerant_equal(o.n, o.rr) ? o.rr : OpenLength);
}

// A has no shape yet: the number of counts is its rank.
int shapeless_array(const TakeDrop& o)
{
    int k = real_to_int(o.n);
    if (k < 0 || k > MaxRank)
        return GeneralShape;
    if (k == 0)
        return ScalarShape;
    int s = open_shape_of_rank(k);
    push_or_stop(o.A, s);
    return k >= 2 ? shaped_here(s) : s;
}

// C of open rank: it must be a vector.
int open_count_rank(const TakeDrop& o)
{
    push_or_stop(o.C, OpenVectorShape);
    if (o.Rs < 0)
        return shapeless_array(o);
    if (!rank_is(o.rr, 0))
        return counts_against_rank(o);
    if (o.n >= 0)
        return matching_counts(o);
    return shaped_here(GeneralShape);
}

// C not a known constant, A a scalar, a vector or of open rank.
int open_counts(const TakeDrop& o)
{
    if (rank_is(o.lr, 0) || o.Ls == OneElementShape)
        return OpenVectorShape;
    if (o.n >= 0) {
        int k = real_to_int(o.n);
        if (rank_is(o.rr, 1) && k != 1)
            numbered_stop(RankError);
        if (k >= 2) {
            check_rank_limit(k);
            return open_shape_of_rank(k);
        }
        if (k == 0)
            return ScalarShape;
    }
    if (o.Rs != OpenVectorShape)
        return new_open_row(o.n);
    push_traced_as_number(o.C, OneElementShape);
    return OpenVectorShape;
}

int take_drop_shape(const TakeDrop& o)
{
    if (!rank_is(o.lr, 0) && !rank_is(o.lr, 1)) {
        if (o.lr > 1)
            numbered_stop(ShapeIncompatible);
        return open_count_rank(o);
    }
    if (o.Rs < 0)
        return shapeless_array(o);
    if (o.rr > 1)
        return counts_against_rank(o);
    if (o.c < 0)
        return open_counts(o);
    return constant_counts(o);
}

}  // namespace

std::vector<int> tAKEDROP()
{
    return {take_drop_shape(read_application())};
}

}  // namespace kav
