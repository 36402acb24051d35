/*
 * Joins the types and shapes that meet in one place, and compares shapes with each other. OR1 and
 * OR1A deal with missing shapes and leave the others to fold, which applies OR2 pair by pair. OR2
 * keeps what both shapes share and opens the lengths that differ, and falls back to GeneralShape
 * where it cannot settle on a rank. ShapeCheckVar has to be set before shapes are joined, since
 * the warnings print that variable.
 */
#include "analysis/typeshape/joins.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/shapes.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

// Rows read through the accessor: a number without a row reads as rank
// and lengths open, a -3 marker as open, and ranks 0 and 1 have no
// further lengths.
double rank(int s) { return read_shape(s).rank; }
double first(int s) { return read_shape(s).first; }
int more(int s) { return read_shape(s).more; }

// Whether the lengths of axes 2 to rank of a and b are the same: the same
// marker or node, or stored and equal element by element.  Without a
// known rank only the entries themselves can be compared.
bool same_rest(int a, int b)
{
    const int ea = more(a);
    const int eb = more(b);
    if (ea == eb)
        return true;
    if (ea < 0 || eb < 0 || rank(a) < 0 || !tolerant_equal(rank(a), rank(b)))
        return false;
    const std::vector<double> x = further_lengths(a);
    const std::vector<double> y = further_lengths(b);
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), tolerant_equal);
}

// The lowest-numbered row of the content of row s: the rules make fresh
// rows, and a join answers the first of equal ones.
int first_equal_row(int s)
{
    if (s < 0)
        return s;
    const ShapeRead r = read_shape(s);
    // The search runs upward from row 0 and stops below s, so the first hit is the lowest row and
    // s itself is the answer when none matches. Rank and first length are compared first, which
    // spares most rows the call of COMPARE.
    for (int t = 0; t < s; ++t) {
        const ShapeRead x = read_shape(t);
        if (tolerant_equal(x.rank, r.rank) && tolerant_equal(x.first, r.first) && COMPARE({t}, {s})[0] == 1)
            return t;
    }
    return s;
}

void kind_warning(const char* text)
{
    std::printf("WARNING:");
    VARERR({ShapeCheckVar});
    std::printf("%s\n", text);
}

bool either(int L, int R, int a, int b) { return (L == a && R == b) || (L == b && R == a); }

// Joins with OR2 from the left.
int fold(const std::vector<int>& shapes)
{
    // One GeneralShape decides the whole join before a pair is joined, so the other shapes cause
    // no warnings. The list must not be empty, and the callers have already taken NoShape out.
    if (std::find(shapes.begin(), shapes.end(), GeneralShape) != shapes.end())
        return GeneralShape;
    int r = shapes[0];
    for (std::size_t i = 1; i < shapes.size(); ++i)
        r = OR2(r, shapes[i]);
    return r;
}

std::vector<int> defined(const std::vector<int>& shapes)
{
    std::vector<int> out;
    for (int s : shapes)
        if (s != NoShape)
            out.push_back(s);
    return out;
}

}  // namespace

// An empty list gives TypeBool, the lowest type. Numeric types join to the highest, so 0 and 1
// give 1; TypeChar stays only among its own kind and becomes TypeGeneral beside a number. A type
// out of range, such as an unset -1, stops the run.
int OR0(const std::vector<int>& types)
{
    if (types.empty())
        return TypeBool;
    for (int t : types)
        if (t < TypeBool || t > TypeGeneral)
            ERRMSG("ONE TYPE OUT OF RANGE.");
    if (std::find(types.begin(), types.end(), TypeGeneral) != types.end())
        return TypeGeneral;
    if (std::find(types.begin(), types.end(), TypeChar) != types.end())
        return std::all_of(types.begin(), types.end(), [](int t) { return t == TypeChar; }) ? TypeChar : TypeGeneral;
    return *std::max_element(types.begin(), types.end());
}

int OR2(int L, int R)
{
    if (L == R)
        return first_equal_row(L);
    if (L < 0 || R < 0)
        return GeneralShape;
    const bool same_rank = tolerant_equal(rank(L), rank(R));
    double probe_rank = rank(L);
    if (!same_rank) {
        // This pair has to be tested before the scalar and vector rule below, which would also
        // match it and lose the known length by answering OpenVectorShape.
        if (either(L, R, ScalarShape, OneElementShape)) {
            kind_warning("%.%.%.      a scalar & a one-element vector are 'OR'ed to a one element vector");
            return OneElementShape;
        }
        if ((L == ScalarShape && tolerant_equal(rank(R), 1)) || (R == ScalarShape && tolerant_equal(rank(L), 1))) {
            kind_warning("%.%.%.      a scalar & a vector are 'OR'ed to a vector");
            return OpenVectorShape;
        }
        if (either(L, R, OpenMatrixShape, EmptyVectorShape)) {
            kind_warning("%.%.%.      a matrix & an empty vector are 'OR'ed to a general shape");
            return GeneralShape;
        }
        const bool known_l = rank(L) >= 0, known_r = rank(R) >= 0;
        // Two different known ranks, such as 2 and 3, have no common fixed rank.
        if (known_l == known_r)
            return GeneralShape;
        // One rank is known and the other open, so the known one is taken, but at least 1: open
        // with 2 gives 2, while open with a scalar's 0 gives 1, since the variable may hold more
        // than one element.
        probe_rank = std::max({1.0, rank(L), rank(R)});
        const Name8& name = VarCName[ShapeCheckVar];
        // The percent signs are doubled because this text is the format itself; the texts given to
        // kind_warning are printed through %s and need no doubling.
        std::printf("WARNING:%%.%%.%%. a variable rank var. %s has been forced to fixed rank %d\n",
                    std::string(name.begin(), name.end()).c_str(), static_cast<int>(probe_rank));
    }
    const bool same_first = tolerant_equal(first(L), first(R));
    const bool rest_equal = same_rest(L, R);
    if (same_rank && same_first && rest_equal)
        return first_equal_row(std::min(L, R));
    // Each part survives only if both sides agree. Matrices of 3 by 4 and 5 by 4 give rank 2 with
    // an open first length and the 4 kept; vectors of lengths 3 and 5 give rank 1 with an open
    // length.
    return aSHAPE(1, probe_rank, same_first ? first(L) : OpenLength,
                  rest_equal ? more(L) : (probe_rank == 2.0 ? OpenLength : JoinedOpenLengths));
}

// Missing shapes among several are dropped with a warning, and the run stops if nothing is left. A
// list of one is answered before that test, so a single NoShape causes neither.
int OR1(const std::vector<int>& shapes)
{
    if (shapes.empty())
        return NoShape;
    if (shapes.size() == 1)
        return first_equal_row(shapes[0]);
    if (std::find(shapes.begin(), shapes.end(), NoShape) != shapes.end()) {
        const std::vector<int> rest = defined(shapes);
        if (rest.empty())
            ERRMSG("value error discovered in ORing shapes.");
        std::printf("** WARNING: value error in certain paths discovered in ORing shapes. **\n");
        return OR1(rest);
    }
    return fold(shapes);
}

// Milder than OR1: missing shapes are dropped without a word, and a list with nothing else prints
// a message and yields NoShape instead of stopping the run. A lone remaining shape is returned by
// its own row number, without the search for an equal row.
int OR1A(const std::vector<int>& shapes)
{
    if (shapes.size() == 1)
        return shapes[0];
    const std::vector<int> rest = defined(shapes);
    if (rest.empty()) {
        std::printf("ONE SHAPE IS NOT DEFINED.\n");
        return NoShape;
    }
    if (rest.size() == 1)
        return rest[0];
    return fold(rest);
}

// A 1 marks a conflict, not a match: 3 against {3, 4} gives {0, 1}. If a or any entry of v is
// negative, nothing can be refuted and the answer is a single 0, whatever the size of v.
std::vector<int> COMPATIBLE(double a, const std::vector<double>& v)
{
    if (a < 0 || std::any_of(v.begin(), v.end(), [](double x) { return x < 0; }))
        return {0};
    std::vector<int> out;
    for (double x : v)
        out.push_back(tolerant_equal(a, x) ? 0 : 1);
    return out;
}

// The answer is either one flag per shape or the single value 2. A rank mismatch is settled first:
// ranks 2 and 3 against a matrix give {1, 0}, while scalars and vectors count as matching each
// other. With all ranks equal, one differing first length gives {2}, and so do further lengths of
// which none match; an empty list also ends at {2}.
std::vector<int> COMP2SHP(const std::vector<int>& shapes, int s)
{
    std::printf("COMPARE 2 SHAPES:\n%d \n", s);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        std::printf("%d ", shapes[i]);
        if (shapes.size() > 20 && (i + 1) % 20 == 0)
            std::printf("\n");
    }
    std::printf("\n");
    const double r = rank(s);
    // No shape yet is no rank at all, not an open one.
    auto same_rank = [&](int x) {
        return x == s || (x != NoShape && s != NoShape && tolerant_equal(rank(x), r));
    };
    // A scalar or a vector: a rank that is known.
    auto at_most_vector = [](int x) { return rank(x) >= 0 && rank(x) < 2; };
    auto formed = [&](const std::vector<bool>& E) {
        std::vector<int> out;
        for (std::size_t i = 0; i < shapes.size(); ++i)
            out.push_back(E[i] || (at_most_vector(shapes[i]) && at_most_vector(s)) ? 1 : 0);
        return out;
    };
    std::vector<bool> E;
    for (int x : shapes)
        E.push_back(same_rank(x));
    if (std::find(E.begin(), E.end(), false) != E.end())
        return formed(E);
    for (int x : shapes)
        if (!tolerant_equal(first(x), first(s)))
            return {2};
    E.clear();
    for (int x : shapes)
        E.push_back(same_rest(x, s));
    if (std::find(E.begin(), E.end(), true) != E.end())
        return formed(E);
    return {2};
}

// First lengths below -1 count as the same even if they differ: -5 agrees with -7, but not with -1
// or with 3. Further lengths follow suit, two negative entries agreeing and a negative one never
// agreeing with a stored one.
bool COMP2SHPA(int a, int b)
{
    if (!tolerant_equal(rank(a), rank(b)))
        return false;
    if (!tolerant_equal(first(a), first(b)) && !(first(a) < -1 && first(b) < -1))
        return false;
    const int ea = more(a);
    const int eb = more(b);
    if (ea == eb)
        return true;
    if ((ea >= 0) != (eb >= 0))
        return false;
    if (ea < 0)
        return true;
    // With an open rank the number of stored lengths is unknown and same_rest would answer false,
    // so two stored lists are accepted without comparing them.
    return rank(a) < 0 || same_rest(a, b);
}

}  // namespace kav
