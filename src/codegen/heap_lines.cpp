#include "codegen/heap_lines.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "codegen/cad.h"
#include "codegen/emit.h"
#include "codegen/naming.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

void INCHEAPP(NamingState& n, int mode, int var)
{
    n.LastReservation = {node_in_hand(n), var};
    const std::string t = std::to_string(VarType[var]);
    const std::string head = "INCHEAPP" + std::string(mode == 0 ? "3(" : "H(") + var_name(var) + ",inchp" + t;
    if (mode == 0)
        GEN(head + "); /* by INCHEAPP */");
    else
        GEN(head + ", p" + t + " = ( " + std::string(CTypeNames[VarType[var]]) + " *) cad0 ); /* by INCHEAPP */");
}

bool reserved_in_hand(const NamingState& n, int var)
{
    const NamingState::Reservation& r = n.LastReservation;
    return r.Var == var && r.Node == node_in_hand(n);
}

void CLEANSLATE(NamingState& n)
{
    GENV(1, "(r0+31)>>5");
    GEN(n.ResultStoreText + "0;");
}

namespace {

// Per TypeCode: the byte count of r<k> elements (after "  r1=r<k>"), and
// the shift from the count memcpy is given (words for booleans) to bytes.
struct CopyType {
    std::string_view bytes;
    char shift;
};
constexpr std::array<CopyType, 4> CopyTypes = {{
    {"+31; r1>>=5; r1<<=2;", '2'},
    {"<<2;", '2'},
    {"<<3;", '3'},
    {"+3; r1>>=2; r1<<=2;", '0'},
}};

// The operand's element count into r8: read at run time from a
// descriptor (inside the brace that only a kept block opens, when the
// copy depends on it) or from cad for a buffer of open count, else its
// compile-time count.
std::string count_line(int var, int type, bool descriptor, bool kept_block_only)
{
    if (kept_block_only)
        return "if (new_v==0) {r8=" + var_name(var) + ".reall;";
    if (descriptor)
        return "    r8=" + var_name(var) + ".reall;";
    const double known = var >= FirstScalarTempVar ? VarAllocSize[var] : Naming.BufferLen[type];
    if (known < 0)
        return "    r8=cad[" + std::to_string(cad_slot::buffer_count(type)) + "];";
    return "    r8= " + std::to_string(static_cast<long long>(std::floor(known + 1e-13))) + ";";
}

// The element text read from the copy: the element of `array` becomes
// the same element of the copy (element 0 of a one-element operand stays
// element 0); what the function's text put around the element (a call's
// opening, a conversion) stays.  An element that names no array is read
// as element v1 of the copy.
std::string copy_element(const std::string& element, const std::string& array, const std::string& copy)
{
    const std::size_t at = array.empty() ? std::string::npos : element.find(array + "[");
    if (at == std::string::npos)
        return copy + "[v1]";
    return element.substr(0, at) + copy + element.substr(at + array.size());
}

}  // namespace

void TRANSF(int type, int reg)
{
    if (type < 0 || type > 3)
        return;
    GEN("  r1=r" + std::to_string(reg) + std::string(CopyTypes[type].bytes));
}

void TEMPCOPY(int side, int var)
{
    const bool buffer = var < FirstScalarTempVar;
    const int type = buffer ? var - FirstScratchVar : VarType[var];
    const bool descriptor = !buffer && VSTOFMT[var] != StoreFixedArray;
    // A reservation of the operand's own block in this node may have
    // given it a new block, which leaves the old elements untouched: the
    // copy is made only when the block was kept.  Without one the result
    // is written over the operand's elements in any case.
    const bool kept_block_only = descriptor && reserved_in_hand(Naming, var);
    const std::string close = kept_block_only ? "}" : "";
    const std::string ctype(CTypeNames[type]);
    const std::string copy = "t" + std::to_string(type);
    std::string& array_text = side == 0 ? Naming.RightArrayText : Naming.LeftArrayText;
    std::string& elem_text = side == 0 ? Naming.RightElemText : Naming.LeftElemText;

    NamingState::CopiedOperand& record = Naming.CopiedOperands[side == 0 ? 0 : 1];
    record.Pending = true;
    record.Descriptor = descriptor;
    record.KeptBlockOnly = kept_block_only;
    record.Copy = copy;
    GEN("/* TEMPCOPY Generates the following instructions:  */");
    GEN(count_line(var, type, descriptor, kept_block_only));
    if (buffer && Naming.BufferLen[type] < 0) {
        // The result is about to take the buffer's count slot; the
        // operation reads the operand's count from the slot of the copy.
        record.CountText = cad_slot::copied_count_text(type);
        GEN("  " + record.CountText + "= r8;");
        (side == 0 ? Naming.RightLenText : Naming.LeftLenText) = record.CountText;
    }
    TRANSF(type, 8);
    GEN("  th= r15-r1;");
    // Reals are read as doubles from the copy: keep it on an 8-byte bound.
    if (type == TypeReal)
        GEN("  th>>=3; th<<=3;");
    GEN("  if (th<0) alloc(4);");
    GEN("  " + copy + " = (" + ctype + " *) &heap[th];");
    if (type == TypeBool)
        GEN(" r8=(r8+31)>>5;");
    const std::string cast = !descriptor && type != TypeChar ? "(char *) " : "";
    const std::string memcpy_line = "  memcpy(&heap[th], " + cast + var_name(var) + (descriptor ? ".valp" : "") +
                                    ", r8<<" + CopyTypes[type].shift + ");";
    if (descriptor) {
        // The pointer the operand's loops read through is the one the
        // namer chose (a numbered one inside a fused stream).  A side not
        // yet named in this operation has no pointer of its own: its
        // array text is an earlier operation's, and the namer moves the
        // pointer it binds to the copy.
        if (!record.Named) {
            GEN(memcpy_line + close);
            return;
        }
        GEN(memcpy_line);
        GEN("  " + array_text + "= (" + ctype + " *) &heap[th];" + close);
        return;
    }
    GEN(memcpy_line);
    elem_text = copy_element(elem_text, array_text, copy);
    array_text = copy;
}

}  // namespace kav
