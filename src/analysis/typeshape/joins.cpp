#include "analysis/typeshape/joins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/typeshape/backpush.h"
#include "analysis/typeshape/shapes.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

enum : int { Scalar = 0, OneElement = 1, EmptyVector = 2, OpenVector = 3, OpenMatrix = 4, General = 6 };

bool teq(double a, double b) { return std::fabs(a - b) <= 1e-13 * std::max(std::fabs(a), std::fabs(b)); }

double rank(int s) { return ShapeRank[s]; }
double first(int s) { return ShapeFirstLength[s]; }

// Whether the lengths of axes 2 to rank of a and b are the same: the same
// marker, or known and equal element by element.  Without a known rank
// only the entries themselves can be compared.
bool same_rest(int a, int b, double r)
{
    const int ea = ShapeMoreLengths[a];
    const int eb = ShapeMoreLengths[b];
    if (ea == eb)
        return true;
    if (ea < 0 || eb < 0 || r < 0)
        return false;
    const int n = static_cast<int>(std::floor(r + 1e-13)) - 1;
    for (int i = 0; i < n; ++i)
        if (!teq(NCVTAIL[ea + i], NCVTAIL[eb + i]))
            return false;
    return true;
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
    if (std::find(shapes.begin(), shapes.end(), General) != shapes.end())
        return General;
    int r = shapes[0];
    for (std::size_t i = 1; i < shapes.size(); ++i)
        r = OR2(r, shapes[i]);
    return r;
}

std::vector<int> defined(const std::vector<int>& shapes)
{
    std::vector<int> out;
    for (int s : shapes)
        if (s != -1)
            out.push_back(s);
    return out;
}

}  // namespace

int OR0(const std::vector<int>& types)
{
    if (types.empty())
        return 0;
    for (int t : types)
        if (t < 0 || t > 4)
            ERRMSG("ONE TYPE OUT OF RANGE.");
    if (std::find(types.begin(), types.end(), 4) != types.end())
        return 4;
    if (std::find(types.begin(), types.end(), 3) != types.end())
        return std::all_of(types.begin(), types.end(), [](int t) { return t == 3; }) ? 3 : 4;
    return *std::max_element(types.begin(), types.end());
}

int OR2(int L, int R)
{
    if (L == R)
        return L;
    if (L < 0 || R < 0)
        return General;
    const bool same_rank = teq(rank(L), rank(R));
    double probe_rank = rank(L);
    if (!same_rank) {
        if (either(L, R, Scalar, OneElement)) {
            kind_warning("%.%.%.      a scalar & a one-element vector are 'OR'ed to a one element vector");
            return OneElement;
        }
        if ((L == Scalar && teq(rank(R), 1)) || (R == Scalar && teq(rank(L), 1))) {
            kind_warning("%.%.%.      a scalar & a vector are 'OR'ed to a vector");
            return OpenVector;
        }
        if (either(L, R, OpenMatrix, EmptyVector)) {
            kind_warning("%.%.%.      a matrix & an empty vector are 'OR'ed to a general shape");
            return General;
        }
        const bool known_l = rank(L) >= 0, known_r = rank(R) >= 0;
        if (known_l == known_r)
            return General;
        probe_rank = std::max({1.0, rank(L), rank(R)});
        const Name8& name = VarCName[ShapeCheckVar];
        std::printf("WARNING:%%.%%.%%. a variable rank var. %s has been forced to fixed rank %d\n",
                    std::string(name.begin(), name.end()).c_str(), static_cast<int>(probe_rank));
    }
    const bool same_first = teq(first(L), first(R));
    const bool rest_equal = same_rest(L, R, probe_rank);
    if (same_rank && same_first && rest_equal)
        return std::min(L, R);
    ShapeProbeRank = probe_rank;
    ShapeProbeFirst = same_first ? first(L) : -2;
    ShapeProbeRest = rest_equal ? ShapeMoreLengths[L] : (probe_rank == 2.0 ? -2 : -3);
    return aSHAPE(1);
}

int OR1(const std::vector<int>& shapes)
{
    if (shapes.size() == 1)
        return shapes[0];
    if (std::find(shapes.begin(), shapes.end(), -1) != shapes.end()) {
        const std::vector<int> rest = defined(shapes);
        if (rest.empty())
            ERRMSG("value error discovered in ORing shapes.");
        std::printf("** WARNING: value error in certain paths discovered in ORing shapes. **\n");
        return OR1(rest);
    }
    return fold(shapes);
}

int OR1A(const std::vector<int>& shapes)
{
    if (shapes.size() == 1)
        return shapes[0];
    const std::vector<int> rest = defined(shapes);
    if (rest.empty()) {
        std::printf("ONE SHAPE IS NOT DEFINED.\n");
        return -1;
    }
    if (rest.size() == 1)
        return rest[0];
    return fold(rest);
}

std::vector<int> COMPATIBLE(double a, const std::vector<double>& v)
{
    if (a < 0 || std::any_of(v.begin(), v.end(), [](double x) { return x < 0; }))
        return {0};
    std::vector<int> out;
    for (double x : v)
        out.push_back(teq(a, x) ? 0 : 1);
    return out;
}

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
    auto formed = [&](const std::vector<bool>& E) {
        std::vector<int> out;
        for (std::size_t i = 0; i < shapes.size(); ++i)
            out.push_back(E[i] || (rank(shapes[i]) < 2 && r < 2) ? 1 : 0);
        return out;
    };
    std::vector<bool> E;
    for (int x : shapes)
        E.push_back(teq(rank(x), r));
    if (std::find(E.begin(), E.end(), false) != E.end())
        return formed(E);
    for (int x : shapes)
        if (!teq(first(x), first(s)))
            return {2};
    E.clear();
    for (int x : shapes)
        E.push_back(same_rest(x, s, r));
    if (std::find(E.begin(), E.end(), true) != E.end())
        return formed(E);
    return {2};
}

bool COMP2SHPA(int a, int b)
{
    if (!teq(rank(a), rank(b)))
        return false;
    if (!teq(first(a), first(b)) && !(first(a) < -1 && first(b) < -1))
        return false;
    const int ea = ShapeMoreLengths[a];
    const int eb = ShapeMoreLengths[b];
    if (ea == eb)
        return true;
    if ((ea >= 0) != (eb >= 0))
        return false;
    if (ea < 0)
        return true;
    return rank(a) < 0 || same_rest(a, b, rank(a));
}

}  // namespace kav
