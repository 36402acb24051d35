// rAVEL: the shape of monadic ravel, a vector of all the operand's
// elements.  A vector whose length the rule cannot count at compile time
// is the open vector 3; nothing is reported or pushed.
#include <cstdint>
#include <limits>
#include <optional>

#include "analysis/typeshape/shapes.h"
#include "analysis/typeshape/shaperules/shaperules.h"
#include "tables/store.h"

namespace kav {

namespace {

// The element count of a row of rank r >= 2 whose lengths are all stored,
// or nothing when a length is open or the count does not fit 32 bits.
std::optional<int> element_count(const ShapeRead& s, int r)
{
    const int first = real_to_int(s.first);
    if (first < 0 || s.more < 0)
        return std::nullopt;
    std::int64_t n = first;
    for (int i = 0; i < r - 1; ++i) {
        const int len = real_to_int(NCVTAIL[s.more + i]);
        if (len < 0)
            return std::nullopt;
        n *= len;
        if (n > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
    }
    return static_cast<int>(n);
}

// The vector of n elements: the predefined rows for 0 to 3, else a new row.
int vector_of_count(int n)
{
    switch (n) {
    case 0: return EmptyVectorShape;
    case 1: return OneElementShape;
    case 2: return PairShape;
    case 3: return TripleShape;
    default: break;
    }
    int t = iNCX('S');
    ShapeRank[t] = 1;
    ShapeFirstLength[t] = n;
    return t;
}

}  // namespace

int rAVEL()
{
    const int S = Tw.TwRightShape = NodeShape[Tw.TwRightNode];
    if (S < 0)
        return OpenVectorShape;  // no row: not yet known, or symbolic
    if (S == OpenMatrixShape || S == OpenRank3Shape || S == GeneralShape)
        return OpenVectorShape;
    const ShapeRead s = read_shape(S);
    if (!s.has_row || s.rank < 0)
        return OpenVectorShape;
    const int r = real_to_int(s.rank);
    if (r == 0)
        return OneElementShape;
    if (r == 1)
        return S;
    const std::optional<int> n = element_count(s, r);
    return n ? vector_of_count(*n) : OpenVectorShape;
}

}  // namespace kav
