/*
 * Stores array shapes as rows of rank, first length and further lengths, and reads them back in
 * normalized form. Lengths past the first lie in a run of NCVTAIL slots that the row points to;
 * negative values mark lengths that are not stored. Most constructors search the table before
 * adding a row, so equal shapes tend to share one number. The probe variables carry the arguments
 * of the one-argument aSHAPE, so they must be set before it is called.
 */
#include "analysis/typeshape/shapes.h"

#include <algorithm>
#include <cmath>

#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// Whether two more-lengths values of shapes of the given rank describe the
// same lengths: equal markers or indices, or NCVTAIL runs of equal values.
bool same_more_lengths(int a, int b, double rank)
{
    if (a == b)
        return true;
    // Two different markers, or a marker and a stored run, never match, even if the lengths might
    // agree at run time.
    if (a < 0 || b < 0 || rank < 2)
        return false;
    int further = real_to_int(rank) - 1;
    for (int i = 0; i < further; ++i)
        if (NCVTAIL[a + i] != NCVTAIL[b + i])
            return false;
    return true;
}

int find_shape(double rank, double first, int more)
{
    // ShapeCount is itself a valid row index, hence the inclusive bound; among equal rows the
    // lowest number wins.
    for (int s = 0; s <= ShapeCount; ++s)
        if (tolerant_equal(ShapeRank[s], rank) && tolerant_equal(ShapeFirstLength[s], first) &&
            same_more_lengths(ShapeMoreLengths[s], more, rank))
            return s;
    return -1;
}

int intern(double rank, double first, int more)
{
    int s = find_shape(rank, first, more);
    return s >= 0 ? s : fresh_shape_row(rank, first, more);
}

// Finds a row of rank n >= 2 whose lengths are `lengths`.
int find_lengths(const std::vector<double>& lengths)
{
    double rank = static_cast<double>(lengths.size());
    for (int s = 0; s <= ShapeCount; ++s) {
        if (!tolerant_equal(ShapeRank[s], rank) || !tolerant_equal(ShapeFirstLength[s], lengths[0]))
            continue;
        int more = ShapeMoreLengths[s];
        // A row without stored further lengths has no run to compare, and its negative marker must
        // not index NCVTAIL.
        if (more < 0)
            continue;
        bool equal = true;
        for (size_t i = 1; i < lengths.size() && equal; ++i)
            equal = NCVTAIL[more + i - 1] == lengths[i];
        if (equal)
            return s;
    }
    return -1;
}

}  // namespace

// Makes no search, so the row may duplicate another, but the caller can still fill in its fields
// without changing a shape found elsewhere.
int fresh_shape_row(double rank, double first, int more)
{
    int s = iNCX('S');
    ShapeRank[s] = rank;
    ShapeFirstLength[s] = first;
    ShapeMoreLengths[s] = more;
    return s;
}

ShapeRead read_shape(int s)
{
    if (s < 0 || s > ShapeCount)
        return {false, OpenLength, OpenLength, OpenLength};
    ShapeRead r{true, ShapeRank[s], ShapeFirstLength[s], ShapeMoreLengths[s]};
    if (r.more == JoinedOpenLengths)
        r.more = OpenLength;
    int rank = real_to_int(r.rank);
    // A scalar or vector has no further lengths, whatever its row holds.
    if (rank >= 0 && rank <= 1)
        r.more = NoLength;
    return r;
}

int shape_rank(int s)
{
    return real_to_int(read_shape(s).rank);
}

int shape_first(int s)
{
    return real_to_int(read_shape(s).first);
}

std::vector<double> further_lengths(int s)
{
    ShapeRead r = read_shape(s);
    int rank = real_to_int(r.rank);
    if (rank < 2 || r.more < 0)
        return {};
    // The run has rank - 1 slots: rank 3 with more = 10 gives slots 10 and 11.
    return std::vector<double>(NCVTAIL.begin() + r.more, NCVTAIL.begin() + r.more + rank - 1);
}

// A scalar succeeds with an empty list. On failure the list may already hold the first length, so
// callers must test the result.
bool known_lengths(int s, std::vector<double>& lengths)
{
    lengths.clear();
    ShapeRead r = read_shape(s);
    int rank = real_to_int(r.rank);
    if (rank < 0)
        return false;
    if (rank == 0)
        return true;
    if (r.first < 0)
        return false;
    lengths.push_back(r.first);
    if (rank == 1)
        return true;
    std::vector<double> more = further_lengths(s);
    if (more.empty())
        return false;
    lengths.insert(lengths.end(), more.begin(), more.end());
    return true;
}

int aSHAPE(int flag)
{
    if (flag == 0)
        return fresh_shape_row(ShapeProbeRank, ShapeProbeFirst, ShapeProbeRest);
    return intern(ShapeProbeRank, ShapeProbeFirst, ShapeProbeRest);
}

// Overwrites the shared probe variables and leaves them set.
int aSHAPE(int flag, double rank, double first, int more)
{
    ShapeProbeRank = rank;
    ShapeProbeFirst = first;
    ShapeProbeRest = more;
    return aSHAPE(flag);
}

int sHAPE(const std::vector<double>& lengths)
{
    if (lengths.empty())
        return ScalarShape;
    if (lengths.size() == 1) {
        double x = lengths[0];
        if (x == NoLength || x == OpenLength)
            return OpenVectorShape;
        return intern(1, x, NoLength);
    }
    int s = find_lengths(lengths);
    if (s >= 0)
        return s;
    // Lengths 2 3 4 become rank 3, first length 2 and a two-slot run holding 3 4.
    int more = iNCX0(static_cast<double>(lengths.size() - 1), 'Y');
    for (size_t i = 1; i < lengths.size(); ++i)
        NCVTAIL[more + i - 1] = lengths[i];
    return fresh_shape_row(static_cast<double>(lengths.size()), lengths[0], more);
}

int cHECKSHPRK(double rank)
{
    if (rank == 0)
        return ScalarShape;
    if (rank == 1)
        return OpenVectorShape;
    // The row may be shared, so callers should not write to it.
    return intern(rank, OpenLength, OpenLength);
}

}  // namespace kav
