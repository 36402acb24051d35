// mTRANSPOSE and dTRANSPOSE: the shapes of monadic transpose (the axes in
// reverse order) and of dyadic transpose (each axis of A moved to the
// result axis its left operand names; axes sent to one result axis form a
// diagonal of the least of their lengths).
//
// A length the rule cannot know stays open.  Where monadic transpose moves
// a length given by a program node, the new row refers to a node that
// computes it from that node; open lengths get no node.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/typeshape/shaperules/shaperules.h"
#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// A field that names a program node moves along; any other negative value
// (open, or none where a length must be) becomes open.
double open_or_node(double field)
{
    return is_node_reference(field) ? field : OpenLength;
}

// A new shape row of rank `rank` and first length `first` whose further
// lengths are `more`, stored in fresh NCVTAIL slots.
int row_with_lengths(double rank, double first, const std::vector<double>& more)
{
    int t = iNCX('S');
    ShapeRank[t] = rank;
    ShapeFirstLength[t] = first;
    int q = iNCX0(static_cast<double>(more.size()), 'Y');
    for (size_t i = 0; i < more.size(); ++i)
        NCVTAIL[q + i] = more[i];
    ShapeMoreLengths[t] = q;
    return t;
}

// ---- nodes that compute moved lengths ----------------------------------

// A constant node of the integers `values`, as the parser makes one.
int constant_node(const std::vector<double>& values)
{
    int c = cINT(values);
    if (values.size() > 1)
        ConstShape[c] = sHAPE({static_cast<double>(values.size())});
    int n = iNCX('N');
    NodeKind[n] = NodeKindCode::NumConst;
    NodeLink[n] = NodeValue[n] = c;
    NodeShape[n] = ConstShape[c];
    NodeType[n] = ConstType[c];
    return n;
}

// The literal count k >= 1 as a left operand.
int count_node(int k)
{
    return k == 1 ? OneNode : constant_node({static_cast<double>(k)});
}

int vector_shape(int length)
{
    return sHAPE({static_cast<double>(length)});
}

// Of the r - 1 further lengths (L2 .. Lr) that node m gives: the last, Lr,
// as (r - 2) drop m.
int last_further_length(int m, int r)
{
    return vINT(code(Prim::Drop), OneElementShape, count_node(r - 2), m);
}

// Of the same: L(r-1) .. L2, the middle lengths reversed, as (r - 2) take m
// and, for more than one of them, its reverse.
int reversed_middle_lengths(int m, int r)
{
    int middle = vINT(code(Prim::Take), vector_shape(r - 2), count_node(r - 2), m);
    return r == 3 ? middle : vINT(code(Prim::Reverse), vector_shape(r - 2), -1, middle);
}

// ---- monadic transpose, one helper per case ----------------------------

// Rank 2: the two lengths exchanged; a square matrix keeps its own row.
int transpose_matrix(int S, const ShapeRead& s)
{
    const int first = real_to_int(s.first);
    const bool second_known = s.more >= 0;
    if (first >= 0 && second_known && tolerant_equal(NCVTAIL[s.more], first))
        return S;
    int t = iNCX('S');
    ShapeRank[t] = 2;
    if (first >= 0) {
        int q = iNCX0(1, 'Y');
        NCVTAIL[q] = first;
        ShapeMoreLengths[t] = q;
    } else {
        ShapeMoreLengths[t] = static_cast<int>(open_or_node(first));
    }
    ShapeFirstLength[t] = second_known ? NCVTAIL[s.more] : open_or_node(s.more);
    return t;
}

// Rank above 2, every length stored: Lr, then L(r-1) .. L2, L1.
int reverse_stored_lengths(const ShapeRead& s, int r)
{
    std::vector<double> more;
    for (int k = r - 2; k >= 1; --k)  // L(k+1) sits at NCVTAIL[more + k - 1]
        more.push_back(NCVTAIL[s.more + k - 1]);
    more.push_back(real_to_int(s.first));
    return row_with_lengths(r, NCVTAIL[s.more + r - 2], more);
}

// Rank above 2 with an open or node first length.  Stored lengths stay
// numbers; a length given by node n or a further-lengths vector given by
// node m is computed from that node; an open one leaves the field open.
int reverse_with_first_unknown(const ShapeRead& s, int r)
{
    const bool first_is_node = is_node_reference(s.first);
    const int L1_node = first_is_node ? referenced_node(s.first) : -1;
    int t = iNCX('S');
    ShapeRank[t] = r;
    if (s.more >= 0) {
        ShapeFirstLength[t] = NCVTAIL[s.more + r - 2];
        if (first_is_node) {
            std::vector<double> middle;
            for (int k = r - 2; k >= 1; --k)
                middle.push_back(NCVTAIL[s.more + k - 1]);
            int lengths = vINT(code(Prim::Catenate), vector_shape(r - 1), constant_node(middle), L1_node);
            ShapeMoreLengths[t] = node_reference(lengths);
        } else {
            ShapeMoreLengths[t] = OpenLength;
        }
        return t;
    }
    if (!is_node_reference(s.more)) {
        ShapeFirstLength[t] = OpenLength;
        ShapeMoreLengths[t] = OpenLength;
        return t;
    }
    const int m = referenced_node(s.more);
    ShapeFirstLength[t] = node_reference(last_further_length(m, r));
    if (first_is_node) {
        int lengths = vINT(code(Prim::Catenate), vector_shape(r - 1), reversed_middle_lengths(m, r), L1_node);
        ShapeMoreLengths[t] = node_reference(lengths);
    } else {
        ShapeMoreLengths[t] = OpenLength;
    }
    return t;
}

// x = -2 with the tolerance of a comparison with a whole number.
bool is_open_field(double x)
{
    return std::fabs(x - OpenLength) <= 1e-13 * std::max(std::fabs(x), 2.0);
}

// ---- dyadic transpose -------------------------------------------------

[[noreturn]] void illegal_transpose()
{
    ERRMSG(ErrorMessages(44) + " May due to []IO: 1 1&. should be 0 0&.");
}

// Without a constant left operand the generated program checks at run
// time that it is a permutation, so the result has A's rank and open
// lengths.
int shape_for_unknown_axes(int S)
{
    const ShapeRead s = read_shape(S);
    if (!s.has_row || s.rank < 0)
        return GeneralShape;
    return cHECKSHPRK(real_to_int(s.rank));
}

// The values of constant V, each taken as an integer; empty when they
// cannot be read.
std::vector<int> axis_values(int V)
{
    std::vector<double> values;
    std::vector<int> P;
    if (constant_values(V, values))
        for (double x : values)
            P.push_back(real_to_int(x));
    return P;
}

// Every axis number lies in IO .. IO + R - 1, and each one from IO to the
// greatest occurs; the result rank K.
int result_rank(const std::vector<int>& P)
{
    const int R = static_cast<int>(P.size());
    for (int p : P)
        if (p < IndexOrigin || p > IndexOrigin + R - 1)
            illegal_transpose();
    const int M = *std::max_element(P.begin(), P.end());
    for (int k = IndexOrigin; k <= M; ++k)
        if (std::find(P.begin(), P.end(), k) == P.end())
            illegal_transpose();
    return IndexOrigin == 0 ? M + 1 : M;
}

bool is_identity(const std::vector<int>& P)
{
    for (size_t i = 0; i < P.size(); ++i)
        if (P[i] != IndexOrigin + static_cast<int>(i))
            return false;
    return true;
}

// All axes on one diagonal: the vector of the least length.
int diagonal_vector(const ShapeRead& s, int R)
{
    if (s.first < 0 || s.more < 0)
        return OpenVectorShape;
    double d = s.first;
    for (int i = 0; i < R - 1; ++i)
        d = std::min(d, NCVTAIL[s.more + i]);
    if (tolerant_equal(d, 0))
        return EmptyVectorShape;
    if (tolerant_equal(d, 1))
        return OneElementShape;
    if (tolerant_equal(d, 2))
        return PairShape;
    if (tolerant_equal(d, 3))
        return TripleShape;
    int t = iNCX('S');
    ShapeRank[t] = 1;
    ShapeFirstLength[t] = d;
    return t;
}

// Length of axis i (from 0) of a row whose further lengths are stored.
double axis_length(const ShapeRead& s, int i)
{
    return i == 0 ? s.first : NCVTAIL[s.more + i - 1];
}

// Z(k) for result axes k = from .. K-1: the least length of the axes that
// go there.  Only axes with stored lengths may contribute.
std::vector<double> diagonal_lengths(const ShapeRead& s, const std::vector<int>& P, int K, int from)
{
    std::vector<double> Z;
    for (int k = from; k < K; ++k) {
        double z = -1;
        for (size_t i = 0; i < P.size(); ++i)
            if (P[i] == k + IndexOrigin) {
                double len = axis_length(s, static_cast<int>(i));
                z = z < 0 ? len : std::min(z, len);
            }
        Z.push_back(z);
    }
    return Z;
}

// The open shape of rank K, the first such row in row order.
int open_of_rank(int K)
{
    return cHECKSHPRK(K);
}

// Case A: all lengths stored.
int transpose_stored(int S, const ShapeRead& s, const std::vector<int>& P, int K)
{
    const int R = static_cast<int>(P.size());
    if (R == K && is_identity(P))
        return S;
    std::vector<double> Z = diagonal_lengths(s, P, K, 0);
    return row_with_lengths(K, Z[0], std::vector<double>(Z.begin() + 1, Z.end()));
}

// Case C: first length stored, further lengths open or given by a node.
int transpose_first_stored(int S, const ShapeRead& s, const std::vector<int>& P, int K)
{
    if (P[0] != IndexOrigin)
        return open_of_rank(K);
    const int R = static_cast<int>(P.size());
    // Open further lengths may be permuted among themselves; a node's
    // vector keeps its order only under the identity.
    if (R == K && (s.more == OpenLength || is_identity(P)))
        return S;
    for (int i = 1; i < R; ++i)
        if (P[i] == IndexOrigin)
            return open_of_rank(K);
    ShapeProbeRank = K;
    ShapeProbeFirst = s.first;
    ShapeProbeRest = OpenLength;
    return aSHAPE(1);
}

// Case D: first length open or a node, further lengths stored.
int transpose_first_unknown(int S, const std::vector<int>& P, const ShapeRead& s, int K)
{
    const int R = static_cast<int>(P.size());
    if (R == K && is_identity(P))
        return S;
    if (P[0] != IndexOrigin)
        return open_of_rank(K);
    std::vector<double> Z = diagonal_lengths(s, P, K, 1);
    return row_with_lengths(K, OpenLength, Z);
}

}  // namespace

int mTRANSPOSE()
{
    const int S = Tw.TwRightShape = NodeShape[Tw.TwRightNode];
    const ShapeRead s = read_shape(S);
    if (!s.has_row)
        return GeneralShape;
    const int r = real_to_int(s.rank);
    if (r == 0 || r == 1)
        return S;
    if (S == OpenMatrixShape || S == OpenRank3Shape || S == GeneralShape)
        return S;
    if (s.rank < 0)
        return GeneralShape;  // a rank open or given by a node
    if (r == 2)
        return transpose_matrix(S, s);
    if (is_open_field(s.first) && is_open_field(s.more))
        return S;
    if (s.first >= 0 && s.more >= 0)
        return reverse_stored_lengths(s, r);
    if (s.first >= 0)
        return cHECKSHPRK(r);
    return reverse_with_first_unknown(s, r);
}

std::vector<int> dTRANSPOSE()
{
    const int V = Tw.TwLeftNode >= 0 ? NodeValue[Tw.TwLeftNode] : -1;
    if (V < 0)
        return {shape_for_unknown_axes(Tw.TwRightShape)};
    const int S = Tw.TwRightShape = NodeShape[Tw.TwRightNode];
    const ShapeRead s = read_shape(S);
    if (!s.has_row)
        return {GeneralShape};
    if (s.rank < 0)
        ERRMSG("Compiler restriction: no non-const. rank variable.");
    const int R = static_cast<int>(s.rank);
    if (!tolerant_equal(ConstLength[V], R))
        ERRMSG(ErrorMessages(42));
    if (ConstType[V] > TypeInt)
        ERRMSG(ErrorMessages(43));
    if (R <= 1)
        return {S};
    const std::vector<int> P = axis_values(V);
    if (static_cast<int>(P.size()) != R)
        ERRMSG(ErrorMessages(42));
    const bool one_diagonal = std::all_of(P.begin(), P.end(), [](int p) { return p == IndexOrigin; });
    if (one_diagonal)
        return {diagonal_vector(s, R)};
    const int K = result_rank(P);
    if (S == OpenMatrixShape || S == OpenRank3Shape)
        return {open_shape_of_rank(K)};
    if (s.first >= 0 && s.more >= 0)
        return {transpose_stored(S, s, P, K)};
    if (s.first < 0 && s.more < 0)
        return {open_of_rank(K)};
    if (s.first >= 0)
        return {transpose_first_stored(S, s, P, K)};
    return {transpose_first_unknown(S, P, s, K)};
}

}  // namespace kav
