// Writes BENCHSTORE.c for the store benchmark: a generated file's head
// and one function, store_generated, holding the lines that the store
// routine emits for an integer vector descriptor v18 stored into a real
// vector descriptor v19 (a count, a heap block, the two element pointers
// and the element loop).
#include "analysis/typeshape/shapes.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/head.h"
#include "codegen/naming.h"
#include "codegen/temps.h"
#include "codegen/writer.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

using namespace kav;

int main()
{
    try {
        initables();
        create_code_lines();
        build_temp_type_exclusion();
        start_function_temps(iNCX('F'));
        auto vector = [](int type) {
            const int v = iNCX('V');
            VarType[v] = type;
            VarShape[v] = OpenVectorShape;
            VSTOFMT[v] = StoreVectorDescriptor;
            return v;
        };
        const int source = vector(TypeInt);
        const int target = vector(TypeReal);
        if (source != 18 || target != 19)  // the names bench_store.c uses
            return 1;
        emit_includes();
        emit_defines();
        emit_runtime_globals();
        GEN("   STOFM2 " + var_name(source) + ", " + var_name(target) + ";");
        GEN("void store_generated(void)");
        GEN("{");
        GENSTORE(Naming, {target}, {-1, static_cast<double>(source), TypeInt});
        GEN("}");
        WRITEFILE("BENCHSTORE");
    } catch (const RunStop& stop) {
        return stop.status;
    }
    return 0;
}
