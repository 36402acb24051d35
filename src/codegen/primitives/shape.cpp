#include "codegen/primitives/shape.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "analysis/typeshape/shapes.h"
#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "codegen/services/target_kind.h"
#include "codegen/temps.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// What the tables record of the operand's shape.  Either every length is
// known, or the program reads them: a vector's count from count_text, an
// array's length of axis v1 from length_text.
struct OperandShape {
    int rank = 0;
    bool known = false;
    std::vector<double> lengths;  // when known
    std::string count_text;       // a vector of open length
    std::string length_text;      // an array of open lengths
};

OperandShape known_shape(std::vector<double> lengths)
{
    OperandShape s;
    s.rank = static_cast<int>(lengths.size());
    s.known = true;
    s.lengths = std::move(lengths);
    return s;
}

// A shape row of the tables: its lengths when all are known; else, at
// run time, a vector's `count` or an array's `length` of axis v1.  An open
// rank has no run-time record: the run stops.
OperandShape table_shape(int row, const std::string& count, const std::string& length)
{
    std::vector<double> lengths;
    if (known_lengths(row, lengths))
        return known_shape(lengths);
    OperandShape s;
    s.rank = shape_rank(row);
    if (s.rank == 1)
        s.count_text = count;
    else
        s.length_text = length;
    if (s.rank < 0 || (count + length).empty())
        StopLine();
    return s;
}

// The value in scratch buffer k: its known lengths from the buffer state,
// or its cad slots.
OperandShape buffer_shape(const NamingState& n, int k)
{
    const int rank = real_to_int(n.REGRNK[k]);
    const double first = Expr.Saved.BufferFirstLength[k];
    const double more = Expr.Saved.BufferMoreLengths[k];
    if (rank == 0)
        return known_shape({});
    if (rank == 1 && (first >= 0 || n.BufferLen[k] >= 0))
        return known_shape({first >= 0 ? first : n.BufferLen[k]});
    if (rank >= 2 && first >= 0 && more >= 0) {
        std::vector<double> lengths{first};
        for (int j = 0; j < rank - 1; ++j)
            lengths.push_back(NCVTAIL[real_to_int(more) + j]);
        return known_shape(lengths);
    }
    OperandShape s;
    s.rank = rank;
    if (rank < 0)
        StopLine();
    if (rank == 1)
        s.count_text = cad_slot::buffer_count_text(k);
    else
        s.length_text = cad_slot::slot_text(std::to_string(cad_slot::buffer_length(k, 0)) + "+v1");
    return s;
}

// A typed temporary holds one element: a shape vector (TempHoldsShape 1),
// or a value of the shape its row records (a scalar, a vector of one, an
// array of lengths 1).
OperandShape temporary_shape(int v)
{
    const int j = v - FirstScalarTempVar;
    const int holds = Temps.TempHoldsShape[j];
    if (holds == 1)
        return known_shape({1});
    if (holds != 0)
        StopLine();
    const int rank = VarShape[v] < 0 ? 0 : shape_rank(VarShape[v]);
    return known_shape(std::vector<double>(static_cast<std::size_t>(std::max(rank, 0)), 1.0));
}

OperandShape operand_shape(const NamingState& n, const OperandRef& ref)
{
    const int c = real_to_int(ref.ConstNumber);
    const int v = real_to_int(ref.VarNumber);
    if (c >= 0)
        return table_shape(real_to_int(ref.ElemType) == TypeChar ? StrShape[c] : ConstShape[c], "", "");
    if (is_scratch_buffer(v))
        return buffer_shape(n, v - FirstScratchVar);
    if (is_scalar_temp(v))
        return temporary_shape(v);
    return table_shape(VarShape[v], var_name(v) + ".reall", var_name(v) + ".dims[v1]");
}

// A C scalar takes a vector's count: no target yet, a typed temporary, a
// variable of storage format 0.
bool scalar_takes_count(int t) { return t == 0 || scalar_temp_or_program(t); }

// The count of a vector of open length into a C scalar, which becomes a
// temporary marked as holding a shape when there is no target yet.
GenResult count_into_scalar(NamingState& n, const std::string& count)
{
    int& T = n.TARG;
    if (T == 0)
        T = GETTARG(OneElementShape, TypeInt);
    if (is_scalar_temp(T))
        Temps.TempHoldsShape[T - FirstScalarTempVar] = 1;
    GEN("  " + var_name(T) + "= " + count + ";");
    return {.TARG = T};
}

// One constant line per axis: "<target>[i]= <length>;".
void length_lines(const std::string& target, const std::vector<double>& lengths)
{
    for (std::size_t i = 0; i < lengths.size(); ++i)
        GEN("  " + target + "[" + std::to_string(i) + "]= " + real_text(lengths[i]) + ";");
}

// The copy loop over the axes, from the run-time text of axis v1's length.
void copy_loop(const NamingState& n, int rank, const std::string& length)
{
    GEN("  for (v1=0; v1<" + std::to_string(rank) + "; v1++)");
    GEN(n.ResultStoreText + length + ";");
}

// A scratch buffer or a fixed-size array, a C array, takes the lengths in
// place: the known ones as constants, else the count and the copy loop.
void fill_in_place(const NamingState& n, const std::string& target, const OperandShape& s)
{
    if (s.known) {
        length_lines(target, s.lengths);
        return;
    }
    GEN("  r0 = " + std::to_string(s.rank) + ";");
    copy_loop(n, s.rank, s.length_text);
}

// A descriptor holds the rank's lengths: its count, its block, its
// pointer bound again to the block.
void open_descriptor(NamingState& n, int T, int rank)
{
    const int t = VarType[T];
    GEN("  " + var_name(T) + ".reall=" + std::to_string(rank) + ";");
    GEN("  r0 = " + std::to_string(rank) + ";");
    INCHEAPP(n, 0, T);
    GEN("  p" + std::to_string(t) + " = (" + std::string(CTypeNames[static_cast<std::size_t>(t)]) + " *) " +
        var_name(T) + ".valp; /* qz-up-3 */");
}

}  // namespace

GenResult GENRHO(const GenRequest& request, NamingState& n)
{
    n.TARG = request.TARG;
    GENCOM("GENRHO");
    // The operand's buffer state is read before the naming of a buffer
    // target, which gives that buffer the rank of the shape vector.
    OperandShape s = operand_shape(n, request.RightOpRef);
    SETNAMES(n, 0, 2);
    const int T = n.TARG;
    if (!s.count_text.empty()) {
        if (scalar_takes_count(T))
            return count_into_scalar(n, s.count_text);
        // Any other target takes the vector's count as its one length.
        s.length_text = s.count_text;
    }
    if (!s.length_text.empty())
        n.RightElemText = s.length_text;
    if (T == 0)
        return {};
    const std::string target = var_name(T);
    if (is_scratch_buffer(T)) {
        const int b = T - FirstScratchVar;
        n.REGRNK[b] = 1;
        Expr.Saved.BufferFirstLength[b] = s.rank;
        n.BufferLen[b] = s.rank;
        fill_in_place(n, target, s);
        return {};
    }
    switch (VSTOFMT[T]) {
    case StoreScalar:
        // The shape of a vector is its one length.
        if (s.known && s.rank == 1)
            GEN("  " + target + "= " + real_text(s.lengths[0]) + ";");
        return {};
    case StoreFixedArray: fill_in_place(n, target, s); return {};
    case StoreVectorDescriptor:
    case StoreArrayDescriptor:
        open_descriptor(n, T, s.rank);
        if (s.known)
            length_lines("p" + std::to_string(VarType[T]), s.lengths);
        else
            copy_loop(n, s.rank, s.length_text);
        return {};
    case StoreUnsupported: ERROR("GENRHO: Storage format 4 not yet treated");
    default: ERROR("INTERNAL ERROR: Bad VSTOFMT[TARG] in GENRHO");
    }
}

}  // namespace kav
