/*
 * Replaces the segment or statement record with a fresh default one, then resets the related state
 * kept outside it.
 */
#include "codegen/genstate.h"

#include "codegen/naming.h"
#include "codegen/temps.h"
#include "tables/store.h"

namespace kav {

void start_segment_state(int fn)
{
    Segment = SegmentState{};
    // Set after the reset, which would return it to 0.
    Segment.GenFunction = fn;
    start_stream_naming();
    Stream.StoredStreamNodes.clear();
    StreamHeadNodes.clear();
    StreamTailNodes.clear();
    start_function_temps(fn);
}

void start_statement_state()
{
    Statement = StatementState{};
    FuseScalars = 0;
    start_statement_naming();
    start_source_line_temps();
}

}  // namespace kav
