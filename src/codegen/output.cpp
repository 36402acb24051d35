// GENOUTPT: the print lines of one value, by where the value lives.
#include "codegen/output.h"

#include <cmath>
#include <string>

#include "codegen/cad.h"
#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/exprstate.h"
#include "codegen/services/numbers.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// A count or a length held as a real, as the emitted text writes it.
std::string count_text(double x) { return num(real_to_int(x)); }

// N rows of length `last`; an empty last axis makes one (empty) row.
std::string row_count_text(double n, double last)
{
    const int length = real_to_int(last);
    return length == 0 ? "1" : num(real_to_int(n) / length);
}

// The texts every call derives from the type.
struct TypeTexts {
    int type;
    std::string letters;    // printf format letters: "d", "lf" or "c"
    std::string type_name;  // the six-character row of CTypeNames
    std::string digit;      // the element pointer's digit
    char result_letter;     // fret<letter>: the result register of the type

    explicit TypeTexts(int t)
        : type(t),
          letters(t == TypeReal ? "lf" : std::string(1, "ddfc"[t])),
          type_name(CTypeNames[t]),
          digit(num(t)),
          result_letter("iifc"[t])
    {
    }
    std::string pointer() const { return "p" + digit; }
};

// ---- the forms ---------------------------------------------------------

// The three element lines of a row of L elements: a short row on one
// line, a long one broken after every 10th real, 20th integer or 80th
// character.
void element_lines(const TypeTexts& t, const std::string& L)
{
    switch (t.type) {
    case TypeReal:
        GEN("if(" + L + "<11) for(v1=0;v1<" + L + ";v1++){a_prtD0(*p2);++p2;}");
        GEN("  else for (v1=0;v1<" + L + ";v1++)");
        GEN("    {a_prtD0(*p2); ++p2; if ((v1%10)==9) printf(\"\\n\");}");
        break;
    case TypeChar:
        GEN("if (" + L + "<81) for (v1=0;v1<" + L + ";v1++){putchar(*p3);++p3;}");
        GEN("  else for (v1=0;v1<" + L + ";v1++)");
        GEN("    {putchar(*p3); ++p3; if ((v1%80)==79) putchar('\\n');}");
        break;
    default:
        GEN("if(" + L + "<21) for(v1=0;v1<" + L + ";v1++){printf(\"%d \",*p1);++p1;}");
        GEN("  else for (v1=0;v1<" + L + ";v1++)");
        GEN("    {printf(\"%d \",*p1); ++p1; if ((v1%20)==19) printf(\"\\n\");}");
        break;
    }
}

void vector_form(const TypeTexts& t, const std::string& length) { element_lines(t, length); }

void row_form(const TypeTexts& t, const std::string& rows, const std::string& length)
{
    GEN("for (u0=0; u0<" + rows + "; u0++)  {");
    element_lines(t, length);
    GEN(t.type == TypeReal ? "  putchar('\\n');}" : " putchar('\\n');}");
}

void boolean_line(const std::string& count) { GEN("  prntbool(p0, " + count + ");"); }

// The rows of a value held in a descriptor or a buffer whose last length
// is read at run time by `axis_line`; a last axis of length 0 makes one
// empty row, as a fixed-size value's does.
void run_time_rows(const TypeTexts& t, const std::string& axis_line, const std::string& count)
{
    GEN(axis_line);
    GEN("w1= w0 ? " + count + "/w0 : 1;");
    row_form(t, "w1", "w0");
}

void final_line() { GEN(" putchar('\\n');"); }

// ---- constants ---------------------------------------------------------

// A whole number of a numeric constant, cut toward zero.
std::string whole_text(double x) { return num(static_cast<long long>(std::trunc(x))); }

// The argument of the printf line of a progression's element v1.
std::string progression_element(const TypeTexts& t, int K)
{
    const double S = ConstStep[K];
    const bool real = t.type == TypeReal;
    std::string step;
    if (S != 0) {
        step = std::string(S >= 0 ? "+" : "-") + "v1";
        if (std::fabs(S - 1) > 1e-13 * std::max(1.0, std::fabs(S)))
            step += "*" + (real ? c_number_text(std::fabs(S)) : whole_text(std::fabs(S)));
    }
    if (real)
        return "(double)(" + c_number_text(ConstValue[K]) + step + ")";
    return whole_text(ConstValue[K]) + step;
}

void scalar_constant(const TypeTexts& t, int K)
{
    if (t.type == TypeChar)
        GEN("  putchar(" + HHVAL1(K) + ");");
    else if (t.type == TypeReal)
        GEN("  printf(\" %lf\",(double)" + CCVAL1(K) + ");");
    else
        GEN("  printf(\" %d\"," + whole_text(ConstValue[K]) + ");");
}

// The pointer line of a constant table, cast to the element's C type.
void constant_pointer_line(const TypeTexts& t, int K)
{
    static constexpr const char* Casts[] = {"", "(int *) ", "(double *) ", "(char *) "};
    const std::string table = t.type == TypeChar ? char_const_name(K) : num_const_name(K);
    GEN("  " + t.pointer() + " = " + Casts[t.type] + table + ";");
}

void print_constant(const TypeTexts& t, int K)
{
    const bool chars = t.type == TypeChar;
    const double N = chars ? StrLength[K] : ConstLength[K];
    if (real_to_int(N) == 0)
        return;
    if (real_to_int(N) == 1) {
        scalar_constant(t, K);
        return;
    }
    const std::string count = count_text(N);
    constant_pointer_line(t, K);
    const int shape = chars ? StrShape[K] : ConstShape[K];
    const int R = real_to_int(ShapeRank[shape]);
    // Booleans always print 32 to a line, from their table.
    const bool repeated = chars ? StrFlag[K] : ConstIsProgression[K] && t.type != TypeBool;
    if (repeated && R <= 1) {
        GEN("  for(v1 = 0; v1 < " + count + "; ++v1) { ");
        if (chars)
            GEN("   putchar(" + HHVAL1(K) + "); }");
        else
            GEN("   printf(\" %" + t.letters + "\"," + progression_element(t, K) + ");}");
    } else if (t.type == TypeBool) {
        boolean_line(count);
    } else if (R <= 1) {
        vector_form(t, count);
    } else {
        const double last = ShapeMoreLengths[shape] < 0 ? N : NCVTAIL[ShapeMoreLengths[shape] + R - 2];
        row_form(t, row_count_text(N, last), count_text(last));
    }
}

// ---- variables ---------------------------------------------------------

[[noreturn]] void unsupported() { ERROR("Variable rank variable not supported."); }

void scalar_variable(const TypeTexts& t, int V)
{
    const std::string name = OutputOfVariable != 0 ? var_name(V) : std::string("fret") + t.result_letter;
    GEN("  printf(\"%" + t.letters + " \"," + name + ");");
}

// The elements of a fixed-size value named `array`: `count` of them, rank
// R, last axis `last`; a boolean one takes its count from `bits`.
void fixed_elements(const TypeTexts& t, const std::string& array, double count, int R, double last)
{
    GEN("  " + t.pointer() + " = " + array + ";");
    if (t.type == TypeBool) {
        GEN("   p0 = (int *)" + array + ";");
        boolean_line(count_text(count));
    } else if (R <= 1) {
        vector_form(t, count_text(count));
    } else {
        row_form(t, row_count_text(count, last), count_text(last));
    }
}

// The element count of shape s from its lengths.
double shape_count(int s, int R)
{
    double n = ShapeFirstLength[s];
    for (int k = 0; k + 1 < R && ShapeMoreLengths[s] >= 0; ++k)
        n *= NCVTAIL[ShapeMoreLengths[s] + k];
    return n;
}

void fixed_variable(const TypeTexts& t, int V, int R)
{
    const int s = VarShape[V];
    const std::string array = OutputOfVariable != 0 ? var_name(V) : var_name(FirstScratchVar + t.type);
    const double count = t.type == TypeBool ? shape_count(s, R) : VarAllocSize[V];
    const double last = R >= 2 && ShapeMoreLengths[s] >= 0 ? NCVTAIL[ShapeMoreLengths[s] + R - 2] : count;
    fixed_elements(t, array, count, R, last);
}

void descriptor_variable(const TypeTexts& t, int V, int R)
{
    const bool by_name = OutputOfVariable != 0;
    const std::string v = var_name(V);
    const std::string count = by_name ? v + ".reall" : "cad[1]";
    if (by_name)
        GEN("  " + t.pointer() + " = (" + t.type_name + " *)" + v + ".valp;");
    else
        GEN("  " + t.pointer() + " = fret" + t.result_letter + "p;");
    if (t.type == TypeBool)
        boolean_line(count);
    else if (R == 1)
        vector_form(t, count);
    else
        run_time_rows(t, by_name ? "  w0 =  " + v + ".dims[" + num(R - 1) + "];" : "  w0 = cad[" + num(cad_slot::work_length(R - 1)) + "];",
                      count);
}

// A value left in scratch buffer V (4 to 7): its count as BufferLen
// records it, else from the buffer's count slot; its last length from the
// recorded lengths, else from the buffer's length slots.
void buffer_value(int V)
{
    const int b = V - FirstScratchVar;
    const TypeTexts t(b);
    const int R = real_to_int(Naming.REGRNK[b]);
    const double N = Naming.BufferLen[b];
    const bool known = real_to_int(N) >= 0;
    const std::string slot_base = num(cad_slot::buffer_count(b));
    if (R < 0)
        unsupported();
    const int more = real_to_int(Expr.Saved.BufferMoreLengths[b]);
    if (known && (R <= 1 || more >= 0)) {
        fixed_elements(t, var_name(V), N, R, R >= 2 ? NCVTAIL[more + R - 2] : N);
        return;
    }
    const std::string count = known ? count_text(N) : cad_slot::slot_text(slot_base);
    GEN("  " + t.pointer() + " = " + var_name(V) + ";");
    if (b == TypeBool) {
        GEN("   p0 = (int *)" + var_name(V) + ";");
        boolean_line(count);
    } else if (R <= 1) {
        vector_form(t, count);
    } else {
        run_time_rows(t, "  w0 = cad[" + num(cad_slot::buffer_length(b, R - 1)) + "];", count);
    }
}

void print_variable(const TypeTexts& t, int V)
{
    if (V < FirstScratchVar)
        StopLine();
    if (V < FirstScalarTempVar) {
        buffer_value(V);
        return;
    }
    const int R = real_to_int(ShapeRank[VarShape[V]]);
    switch (VSTOFMT[V]) {
    case StoreScalar: scalar_variable(t, V); break;
    case StoreFixedArray: fixed_variable(t, V, R); break;
    case StoreVectorDescriptor:
    case StoreArrayDescriptor: descriptor_variable(t, V, R); break;
    default: unsupported();
    }
}

}  // namespace

void GENOUTPT(const OperandRef& ref)
{
    GENCOM("OUTPUT");
    const int T = real_to_int(ref.ElemType);
    if (T < TypeBool || T > TypeChar)
        unsupported();
    const int K = real_to_int(ref.ConstNumber);
    // A numeric constant prints in the type of its table, which is what
    // its elements are stored as: a variable known to hold it may be of
    // another numeric type.
    const TypeTexts t(K >= 0 && T != TypeChar ? ConstType[K] : T);
    if (K >= 0)
        print_constant(t, K);
    else
        print_variable(t, real_to_int(ref.VarNumber));
    final_line();
}

}  // namespace kav
