#include "codegen/handover.h"

#include <string>

#include "base/command.h"
#include "codegen/bookkeeping.h"
#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/driver.h"
#include "codegen/emit.h"
#include "codegen/genstore.h"
#include "codegen/naming.h"
#include "codegen/services/numbers.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

char letter(int t) { return "iifc"[t]; }
std::string c_type(int t) { return std::string(CTypeNames[t]); }
std::string buffer_name(int t) { return var_name(FirstScratchVar + t); }

void close_segment() { GEN("    }"); }

// "freti= X;", "fretf= X;" or "fretc= X;".
void scalar_handover(int t, const std::string& text)
{
    if (t < TypeBool || t > TypeChar)
        ERROR("RESULT TYPE WRONG");
    GEN(std::string("fret") + letter(t) + "= " + text + ";");
    close_segment();
}

// The result pointer designates the scratch buffer of the type.
void buffer_pointer_line(int t)
{
    if (t == TypeBool)
        GEN("fretip = (int *)v4;");
    else
        GEN(std::string("fret") + letter(t) + "p= " + buffer_name(t) + ";");
}

// Callers that restore the heap top would release the descriptor's block:
// the elements go into the scratch buffer (a boolean word by word).
void copy_out(int t, int v, int count)
{
    const std::string n = var_name(v);
    ensure_scratch_capacity(t, count, n + ".reall");
    buffer_pointer_line(t);
    GEN("ro" + num(t) + "= (" + c_type(t) + " *) " + n + ".valp;");
    GENF(1, t == TypeBool ? "(" + n + ".reall+31)>>5" : n + ".reall");
    GEN("    " + buffer_name(t) + "[u1]= ro" + num(t) + "[u1];");
}

bool copied_out(int f) { return FnConsFlowFlag[f] && (f != 0 || (!FnReentered.empty() && FnReentered[0] == 1)); }

void descriptor_handover(int f, int t, int v, const OperandInfo& info)
{
    GEN("cad[1]= " + var_name(v) + ".reall;");
    if (copied_out(f))
        copy_out(t, v, info.Count);
    else
        GEN(std::string("fret") + letter(t) + "p= (" + c_type(t) + " *) " + var_name(v) + ".valp;");
    close_segment();
}

[[noreturn]] void unsupported_format() { ERROR("RESULT STORAGE FORMAT 4 NOT SUPPORTED"); }

void variable_handover(int f, int t, int v)
{
    const OperandInfo info = CONVERT({-1, static_cast<double>(v), static_cast<double>(t)});
    switch (VSTOFMT[v]) {
    case StoreScalar:
        // A one-element array held as a C scalar (1 1#X) has its lengths,
        // all 1, where the caller reads them.
        for (int k = 0; k < info.Rank; ++k)
            GEN(cad_slot::work_length_text(k) + "= 1;");
        scalar_handover(t, var_name(v));
        return;
    case StoreFixedArray:
        GENSTORE(Naming, {FirstScratchVar + t}, {-1, static_cast<double>(v), static_cast<double>(t)});
        close_segment();
        return;
    case StoreVectorDescriptor: descriptor_handover(f, t, v, info); return;
    case StoreArrayDescriptor:
        GENM(0, 0, info.Rank, v, 0);
        descriptor_handover(f, t, v, info);
        return;
    default:
        if (f == 0 && NestedResultFlag != 0) {
            close_segment();
            return;
        }
        unsupported_format();
    }
}

// The lengths of constant k (a character constant for type 3).
std::vector<double> constant_lengths(int k, int t)
{
    const int s = t == TypeChar ? StrShape[k] : ConstShape[k];
    std::vector<double> lengths;
    const int rank = s < 0 ? 0 : real_to_int(ShapeRank[s]);
    for (int i = 0; i < rank; ++i)
        lengths.push_back(i == 0 ? ShapeFirstLength[s] : NCVTAIL[ShapeMoreLengths[s] + i - 1]);
    return lengths;
}

// A known constant in the result variable's format: a scalar by its text,
// anything else through the scratch buffer of its type.
void constant_handover(int t, int v, int k)
{
    const OperandInfo info = CONVERT({static_cast<double>(k), -1, static_cast<double>(t)});
    const int format = VSTOFMT[v];
    if (format < StoreScalar || format > StoreArrayDescriptor)
        unsupported_format();
    if (info.Count == 1 && format == StoreScalar) {
        scalar_handover(t, t == TypeChar ? HHVAL1(k) : CCVAL1(k));
        return;
    }
    GENSTORE(Naming, {FirstScratchVar + t}, {static_cast<double>(k), -1, static_cast<double>(t)});
    if (format >= StoreVectorDescriptor) {
        GEN("cad[1]= " + num(info.Count) + ";");
        if (format == StoreArrayDescriptor) {
            const std::vector<double> lengths = constant_lengths(k, t);
            for (size_t i = 0; i < lengths.size(); ++i)
                GEN(cad_slot::work_length_text(static_cast<int>(i)) + "= " + num(static_cast<long long>(lengths[i])) +
                    ";");
        }
        buffer_pointer_line(t);
    }
    close_segment();
}

}  // namespace

void RESULT_HANDOVER(int f)
{
    const int R = FnResultNode[f];
    if (R == -1) {
        close_segment();
        return;
    }
    const int v = NodeLink[R];
    const int t = NodeType[R];
    const int k = VarValue[v];
    if (k < 0)
        variable_handover(f, t, v);
    else
        constant_handover(t, v, k);
}

}  // namespace kav
