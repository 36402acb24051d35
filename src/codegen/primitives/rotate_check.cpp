// The conformability of a rotate's counts: an array of counts (or a count
// vector on a matrix) has the lengths of X without the rotated axis, in
// order.  Known lengths are compared here; a length open on either side
// gets one run-time test, whose body is the length-error report.
#include <algorithm>
#include <cmath>
#include <string>

#include "codegen/emit.h"
#include "codegen/naming.h"
#include "codegen/services/axis_lengths.h"
#include "codegen/primitives/rotate.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

bool tolerantly_equal(double a, double b) { return std::fabs(a - b) <= 1e-13 * std::max(std::fabs(a), std::fabs(b)); }

bool in_buffer(const OperandInfo& op) { return op.IsConstant != 1 && is_scratch_buffer(op.Number); }

// Known lengths on both sides: equal, or the compilation stops.
void compare_known(int axis, const std::vector<double>& left, const std::vector<double>& right)
{
    std::vector<double> without(right);
    without.erase(without.begin() + axis);
    for (std::size_t j = 0; j < without.size(); ++j)
        if (j >= left.size() || !tolerantly_equal(left[j], without[j]))
            ERROR("LENGTH ERROR in A$[" + std::to_string(axis) + "]B ");
}

// The test of right axis k against left axis j, at least one of them open.
std::string test_line(const NamingState& n, const AxisLengths& left, const AxisLengths& right, int j, int k)
{
    const std::string& l = left.texts[j];
    const std::string& r = right.texts[k];
    switch (right.where) {
    case AxisLengths::Where::Descriptor: return "if (" + r + "!= " + l + ")";
    case AxisLengths::Where::Buffer: return left.known() ? "if (" + r + "!= " + l + ")" : "if (" + l + "!= " + r + ")";
    case AxisLengths::Where::Known: break;
    }
    // X's lengths known from a shape row, or from a buffer's record.
    return "if (" + l + (in_buffer(n.RightOpInfo) ? "!= " : " != ") + r + ")";
}

}  // namespace

void rotate_left_lengths(const NamingState& n, RotateState& s)
{
    s.LeftDimsKnown = false;
    if (s.LeftIsSingle != 0)
        return;
    const AxisLengths left = axis_lengths(n, n.LeftOpInfo);
    s.LeftDimsKnown = left.known();
    if (left.known())
        s.LeftKnownDims = left.values;
}

void CHECKDMSR(const NamingState& n, RotateState& s, int axis)
{
    const AxisLengths right = axis_lengths(n, n.RightOpInfo);
    s.RightDimsKnown = right.known();
    if (right.known())
        s.RightKnownDims = right.values;
    if (s.LeftIsSingle != 0)
        return;
    if (right.known() && s.LeftDimsKnown) {
        compare_known(axis, s.LeftKnownDims, right.values);
        return;
    }
    const AxisLengths left = axis_lengths(n, n.LeftOpInfo);
    int j = 0;
    for (int k = 0; k < n.RightOpInfo.Rank; ++k) {
        if (k == axis)
            continue;
        GEN(test_line(n, left, right, j, k));
        GENLE();
        ++j;
    }
}

}  // namespace kav
