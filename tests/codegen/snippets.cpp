// Writes SNIPPETS.c: the texts of the emitters and of operand naming,
// wrapped in a program that declares what a generated file's head
// declares.  The test compiles it with -std=c11 -Wall -Werror, runs it, and
// the program checks that every text means the value it was made from:
// exit status 0 and "snippets: 0 failed".
//
// The cases: a descriptor operand and a descriptor target, a typed
// temporary, a fused stream with numbered pointers and embedded
// assignments, a character descriptor, constants of every kind,
// progression and operand-element texts, split lines (inside a number and
// inside a string literal), jumps and labels, loop heads, and a variable
// made when no temporary is free, declared by row insertion.
#include <cstdio>
#include <string>
#include <vector>

#include "codegen/consttext.h"
#include "codegen/emit.h"
#include "codegen/naming.h"
#include "codegen/temps.h"
#include "codegen/writer.h"
#include "codegen_fixture.h"
#include "file_head.h"
#include "program_check.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

using namespace kav;
using namespace kavtest;

namespace {

int vector_shape(int length) { return make_shape(1, length); }

std::string hex(double x)
{
    char area[64];
    std::snprintf(area, sizeof area, "%a", x);
    return area;
}

// ---- the snippet cases -------------------------------------------------

struct Program {
    int a = 0, x = 0, s = 0, z = 0, y1 = 0, y2 = 0, y3 = 0, b = 0, table = 0;
};

void declare_variables(const Program& p)
{
    GEN("   STOFM2 " + var_name(p.a) + ", " + var_name(p.s) + ", " + var_name(p.z) + ", " + var_name(p.y1) + ", " +
        var_name(p.y2) + ", " + var_name(p.y3) + ", " + var_name(p.b) + ";");
    GEN("   STOFM3 " + var_name(p.x) + ";");
    GEN("   int " + num_const_name(p.table) + "[3] = {4, 5, 6};");
}

// z <- a + 2, then z <- z + c (a constant table): descriptor operands and
// target, pointer lines, a loop over r0 behind its label.
void descriptor_case(const Program& p)
{
    GENCOM("DESCRIPTOR");
    compile_node(TypeInt, vector_shape(5), vector_shape(5), 0);
    Naming.TARG = p.z;
    left_operand(-1, p.a, TypeInt);
    right_operand(make_number(2, TypeInt), 0, TypeInt);
    SETNAMES(Naming, 0, 0);
    GEN("  r0 = " + Naming.LeftLenText + ";");
    int label = NEXTLB();
    GENF0(label);
    GEN(Naming.ResultStoreText + Naming.LeftElemText + "+" + Naming.RightElemText + ";");
    GENNOP(label);
    check(var_name(p.z) + ".reall == 5", "length text");

    Naming.TARG = p.z;
    left_operand(-1, p.z, TypeInt);
    right_operand(p.table, 0, TypeInt);
    SETNAMES(Naming, 0, 0);
    GENV(1, "3");
    GEN(Naming.ResultStoreText + Naming.LeftElemText + "+" + Naming.RightElemText + ";");
}

// A scalar node without a target: a typed temporary holds its value.
void temporary_case()
{
    GENCOM("TEMPORARY");
    compile_node(TypeInt, 0, 0, 0);
    Naming.TARG = 0;
    right_operand(make_number(-7, TypeInt), 0, TypeInt);
    SETNAMES(Naming, 0, 4);
    GEN(Naming.ResultStoreText + Naming.RightElemText + ";");
    check(Naming.ResultName + " == -7", "temporary");
}

// One fused loop: y1 <- a+1, y2 <- b*2, y3 <- a*0.5 are stored on the way
// (numbered result pointers p10, p11, p20), the next node reads y3 back
// through p20, and the tail stores z <- y3 + x + y1 + y2.  The right
// operands take ro1, ro10, ro11 and ro2.
void fused_case(const Program& p)
{
    GENCOM("FUSED STREAM");
    FuseScalars = 1;
    start_stream_naming();
    Naming.StreamBreak = 1;
    const int vec = vector_shape(5);
    struct Stored {
        int target, operand, type;
        std::string result, element;
    } stored[] = {{p.y1, p.a, TypeInt, "", ""}, {p.y2, p.b, TypeInt, "", ""}, {p.y3, p.a, TypeReal, "", ""}};
    for (Stored& st : stored) {
        const int n = compile_node(st.type, vec, vec, vec);
        Stream.StoredStreamNodes.push_back(n);
        Naming.TARG = st.target;
        right_operand(-1, st.operand, TypeInt);
        SETNAMES(Naming, 0, 4);
        st.result = Naming.ResultStoreText;
        st.element = Naming.RightElemText;
    }
    const int reader = compile_node(TypeReal, vec, vec, vec);
    Stream.StoredOperandNodes.push_back(reader);
    Naming.TARG = p.y3;
    right_operand(-1, p.y3, TypeReal);
    SETNAMES(Naming, 0, 4);
    const std::string read_back = Naming.RightElemText;
    const int tail = compile_node(TypeInt, vec, vec, vec);
    StreamTailNodes.push_back(tail);
    Naming.TARG = p.z;
    right_operand(-1, p.x, TypeReal);
    SETNAMES(Naming, 0, 4);
    GEN("  r0 = 5;");
    GENF0(-1);
    GEN("  { " + stored[0].result + stored[0].element + "+1; " + stored[1].result + stored[1].element + "*2; " +
        stored[2].result + stored[2].element + "*0.5; " + Naming.ResultStoreText + "(int)(" + read_back + "+" +
        Naming.RightElemText + ") + p10[v1] + p11[v1]; }");
    FuseScalars = 0;
}

// A character descriptor compared with a character constant.
void character_case(const Program& p)
{
    GENCOM("CHARACTERS");
    compile_node(TypeBool, vector_shape(4), 0, vector_shape(4));
    Naming.TARG = 9;
    Naming.KeepResultNames = 1;
    left_operand(make_character('c'), 0, TypeChar);
    right_operand(-1, p.s, TypeChar);
    SETNAMES(Naming, 0, 0);
    Naming.KeepResultNames = 0;
    GEN("  r1 = 0;");
    GENV(1, Naming.RightLenText);
    GEN("  r1 += " + Naming.LeftElemText + " == " + Naming.RightElemText + ";");
    check("r1 == 1", "character compare");
}

// Every numeric constant reads as the double it was folded to.
void constants_case()
{
    GENCOM("NUMBERS");
    const double values[] = {5, -2, 0.5, 0, 1.0 / 3, 0.1 + 0.2, 3e9, -3e9, 2147483648.0, 2147483649.0, 1e20,
                             1e-7, 2.5e-6, -1.2345678901234567e-7, 1e300, -1e-300, 123.456, 4.9e-324};
    for (double v : values) {
        const std::string text = CCVAL1(make_number(v, TypeReal));
        GEN("  d = " + text + ";");
        check("d == " + hex(v), "number " + text);
    }
    GENCOM("CHARACTERS LITERALS");
    for (int code = 0; code < 256; ++code) {
        const std::string literal = HHVAL1(make_character(static_cast<char>(code)));
        GEN("  fretc = " + literal + ";");
        check("(unsigned char)fretc == " + std::to_string(code), "character " + std::to_string(code));
    }
    // An octal escape followed by a digit stays one character.
    const std::string newline = HHVAL1(make_character('\n'));
    GEN("  lop = \"" + newline.substr(1, newline.size() - 2) + "2\";");
    check("strlen(lop) == 2", "octal escape before a digit");
}

// Progression elements at v1, and operand elements at other indexes.
void progressions_case()
{
    GENCOM("PROGRESSIONS");
    const struct {
        double start, step;
        int type;
    } cases[] = {{1, 1, TypeInt}, {10, -2, TypeInt}, {-3, 2, TypeInt}, {-4, 0, TypeInt},
                 {7, 0, TypeInt}, {0, 0.5, TypeReal}, {1.5, -0.25, TypeReal}, {-0.1, 0.3, TypeReal}};
    for (const auto& c : cases) {
        const int k = make_progression(c.start, c.step, c.type, 4);
        GENV(1, "4");
        GEN("  { d = " + LCS1Q(k) + "; if (d != " + hex(c.start) + " + v1 * " + hex(c.step) + ") fails++; }");
        // c8 at u1 + v1 with the right operand's texts.
        Naming.RightElemText = LCS1Q(k);
        Naming.RightArrayText = "unused";
        const std::string element = c8(kav::Naming, operand(k, 0, c.type), "Ru1+v1");
        GEN("  u1 = 2;");
        GENV(1, "2");
        GEN("  { d = " + element + "; if (d != " + hex(c.start) + " + (u1+v1) * " + hex(c.step) + ") fails++; }");
    }
}

// Long lines split inside a number, a name and a string literal.
void split_case()
{
    GENCOM("SPLIT LINES");
    std::string sum = "  r1 = 0";
    for (int k = 1; k <= 60; ++k)
        sum += "+" + std::to_string(k);
    GEN(sum + ";");
    check("r1 == 1830", "split sum");
    GEN("  lop = \"" + std::string(150, 'k') + "\";");
    check("strlen(lop) == 150", "split string");
    GEN("  r2 = " + std::string(69, ' ') + "4" + std::string(200, ' ') + ";");
    check("r2 == 4", "split blanks");
}

// Jumps over code that must not run, labels, else and break.
void jumps_case()
{
    GENCOM("JUMPS");
    GEN("  r2 = 0;");
    const int over = NEXTLB();
    GENJUMP("r2", over);
    GEN("  fails++;");
    GENNOP(over);
    const int past = NEXTLB();
    GENGOTO(past);
    GEN("  fails++;");
    GENNOP(past);
    GEN("  r0 = 0;");
    const int empty = NEXTLB();
    GENF0(empty);
    GEN("  fails++;");
    GENNOP(empty);
    Naming.ExprNodes = {12};
    GenLine = 3;
    GEN("  if (r0 != 0)");
    GENLE();
    GEN("  r1 = -1;");
    GENV(2, "10");
    GEN("  { if (v2 == 3)");
    GENBR();
    GENE();
    GEN("  r1 = v2; }");
    check("r1 == 2", "break");
    GEN("  r1 = 0;");
    GENV1(2, "4");
    GENF(3, "2");
    GEN("  r1 += v2;");
    GENF1(3, "3");
    GEN("  r1 += u3;");
    GENV2(2, "4");
    GENF2(3, "3");
    GEN("  r1 += 100;");
    check("r1 == 12 + 3 + 600", "loop heads");
}

// No typed temporary left: the new variable is declared where the
// function's locals end.
void extra_variable_case(int locals_end)
{
    GENCOM("EXTRA VARIABLE");
    for (int k = 0; k < 4; ++k)
        GETTARG(0, TypeInt);
    const int v = GETTARG(0, TypeInt);
    GEN("  " + var_name(v) + " = 41;");
    check(var_name(v) + " + 1 == 42", "extra variable");
    std::vector<std::string> declarations;
    for (const ExtraTemp& e : Temps.ExtraTemps)
        declarations.push_back("   " + std::string(CTypeNames[e.type]) + " " + var_name(e.var) + ";");
    insert_code_lines(locals_end, declarations);
}

// Every declared element pointer, with its C type.
void pointer_table_check()
{
    GEN("static void pointers(void)");
    GEN("{");
    for (const ElementPointer& p : ElementPointers)
        GEN("  { " + std::string(CTypeNames[p.type]) + " *x = " + std::string(p.name) + "; (void)x; }");
    GEN("}");
}

void main_program(const Program& p)
{
    auto bind = [](int v, const std::string& array, int n) {
        GEN("  " + var_name(v) + ".valp = (char *) " + array + "; " + var_name(v) + ".maxl = " + std::to_string(n) +
            "; " + var_name(v) + ".reall = " + std::to_string(n) + ";");
    };
    GEN("int main(void)");
    GEN("{");
    GEN("  static int a[5] = {1, 2, 3, 4, 5}, b[5] = {10, 20, 30, 40, 50};");
    GEN("  static int z[5], y1[5], y2[5];");
    GEN("  static double x[6] = {0.5, 1.5, 2.5, 3.5, 4.5, 5.5}, y3[5];");
    GEN("  static char s[4] = {'a', 'b', 'c', 'd'};");
    GEN("  int fails;");
    bind(p.a, "a", 5);
    bind(p.b, "b", 5);
    bind(p.z, "z", 5);
    bind(p.y1, "y1", 5);
    bind(p.y2, "y2", 5);
    bind(p.y3, "y3", 5);
    bind(p.s, "s", 4);
    bind(p.x, "x", 6);
    GEN("  " + var_name(p.x) + ".dims[0] = 2; " + var_name(p.x) + ".dims[1] = 3;");
    GEN("  pointers();");
    GEN("  fails = descriptor(); ");
    GEN("  for (i = 0; i < 5; i++)");
    GEN("    if (z[i] != a[i] + 2 + (i < 3 ? 4 + i : 0)) { fails++; printf(\"z %d\\n\", i); }");
    GEN("  fails += fused();");
    GEN("  for (i = 0; i < 5; i++) {");
    GEN("    if (y1[i] != a[i] + 1 || y2[i] != b[i] * 2 || y3[i] != a[i] * 0.5) fails++;");
    GEN("    if (z[i] != (int)(a[i] * 0.5 + x[i]) + y1[i] + y2[i]) { fails++; printf(\"fused %d\\n\", i); }");
    GEN("  }");
    GEN("  fails += texts();");
    GEN("  printf(\"snippets: %d failed\\n\", fails);");
    GEN("  return fails != 0;");
    GEN("}");
}

// A function of the generated program: its typed temporaries, then the
// emitted lines.
void function(const std::string& name, const std::vector<void (*)()>& cases, bool extra = false)
{
    GEN("static int " + name + "(void)");
    GEN("  { char v8, v11;");
    GEN("   int oldr15, v9, v12, v13, v17;");
    GEN("   double v10, v14, v15, v16;");
    const int locals_end = CodeLineCount;
    GEN("   int fails = 0;");
    GEN("  (void)v8; (void)v11; (void)oldr15; (void)v9; (void)v12; (void)v13; (void)v17;");
    GEN("  (void)v10; (void)v14; (void)v15; (void)v16;");
    for (auto c : cases) {
        start_source_line_temps();
        Naming = NamingState{};
        c();
    }
    if (extra)
        extra_variable_case(locals_end);
    GEN("  return fails;");
    GEN("  }");
}

Program P;

}  // namespace

int main()
{
    try {
        initables();
        create_code_lines();
        reset_labels();
        build_temp_type_exclusion();
        start_function_temps(iNCX('F'));
        P.a = make_variable(TypeInt, StoreVectorDescriptor, vector_shape(5));
        P.b = make_variable(TypeInt, StoreVectorDescriptor, vector_shape(5));
        P.z = make_variable(TypeInt, StoreVectorDescriptor, vector_shape(5));
        P.y1 = make_variable(TypeInt, StoreVectorDescriptor, vector_shape(5));
        P.y2 = make_variable(TypeInt, StoreVectorDescriptor, vector_shape(5));
        P.y3 = make_variable(TypeReal, StoreVectorDescriptor, vector_shape(5));
        P.x = make_variable(TypeReal, StoreArrayDescriptor, make_shape(2, 2, {3}));
        P.s = make_variable(TypeChar, StoreVectorDescriptor, vector_shape(4));
        P.table = make_number(4, TypeInt, 3, vector_shape(3));

        emit_file_head();
        declare_variables(P);
        pointer_table_check();
        function("descriptor", {[] { descriptor_case(P); }, temporary_case});
        function("fused", {[] { fused_case(P); }});
        function("texts",
                 {[] { character_case(P); }, constants_case, progressions_case, split_case, jumps_case}, true);
        main_program(P);
        WRITEFILE("SNIPPETS");
    } catch (const RunStop& stop) {
        return stop.status;
    }
    return 0;
}
