// Stores as the tests build them: a source (constant, variable or scratch
// buffer) and a target of a given storage format, type and count, made as
// code generation finds them, and the lines the store leaves.
#pragma once

#include <string>
#include <vector>

#include "analysis/flow/function_store.h"
#include "analysis/typeshape/shapes.h"
#include "codegen/bookkeeping.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstate.h"
#include "codegen/naming.h"
#include "codegen/temps.h"
#include "codegen_fixture.h"
#include "tables/store.h"

namespace kavtest {

// Where a value of a store lives.
enum class Place {
    Constant,     // a numeric (or, type 3, character) constant
    Progression,  // an arithmetic progression constant
    SameChars,    // a character constant whose elements are all its first
    Variable,     // a variable of the given storage format
    Buffer,       // the scratch buffer of the type
};

struct Operand {
    Place place;
    int format;  // StorageFormat of a variable
    int type;
    int count;   // elements; negative: open at compile time
    int rank = 1;
};

// A shape of `count` elements and the given rank (rank 2: 2 by count/2).
inline int store_shape(int rank, int count)
{
    if (rank == 0)
        return kav::ScalarShape;
    if (count < 0)
        return rank == 1 ? kav::OpenVectorShape : kav::OpenMatrixShape;
    if (rank == 1)
        return make_shape(1, count);
    return make_shape(2, 2, {count / 2.0});
}

// The reference of the source: (constant, variable, type).
inline std::vector<double> make_source(const Operand& o, double first = 1)
{
    const double t = o.type;
    switch (o.place) {
    case Place::Constant:
        if (o.type == kav::TypeChar)
            return {static_cast<double>(make_character('a', o.count, store_shape(o.rank, o.count))), -1, t};
        return {static_cast<double>(make_number(first, o.type, o.count, store_shape(o.rank, o.count))), -1, t};
    case Place::Progression:
        return {static_cast<double>(make_progression(first, first, o.type, o.count)), -1, t};
    case Place::SameChars: {
        const int h = make_character('a', o.count, store_shape(o.rank, o.count));
        kav::StrFlag.set(h);
        return {static_cast<double>(h), -1, t};
    }
    case Place::Variable:
        return {-1, static_cast<double>(make_variable(o.type, o.format,
                                                      o.format == kav::StoreScalar ? kav::ScalarShape
                                                                                   : store_shape(o.rank, o.count))),
                t};
    case Place::Buffer:
        kav::Naming.REGRNK[o.type] = o.rank;
        kav::Naming.BufferLen[o.type] = o.count;
        return {-1, static_cast<double>(kav::FirstScratchVar + o.type), t};
    }
    return {};
}

inline int make_target(const Operand& o)
{
    if (o.place == Place::Buffer)
        return kav::FirstScratchVar + o.type;
    return make_variable(o.type, o.format, o.format == kav::StoreScalar ? kav::ScalarShape : store_shape(o.rank, o.count));
}

// Fresh tables, code lines and labels, a clean expression-list state and
// no stream: no fused nodes, stored operands or stream pointers left over.
inline void fresh_store_state()
{
    kav::initables();
    kav::create_code_lines();
    kav::reset_labels();
    kav::build_temp_type_exclusion();
    kav::start_function_temps(kav::iNCX('F'));
    kav::start_source_line_temps();
    kav::Naming = kav::NamingState{};
    kav::Expr = kav::ExprListState{};
    kav::Segment = kav::SegmentState{};
    kav::Stream = kav::StreamNaming{};
    kav::StreamHeadNodes.clear();
    kav::StreamTailNodes.clear();
    kav::Loaded.Streams = kav::StreamBlock{};
    kav::FuseScalars = 0;
    kav::GenLine = 3;
    kav::Naming.ExprNodes = {12};
}

}  // namespace kavtest
