// The printing of one value: (where the value lives, its type, rank and
// count, printed by name or from the result registers) to the exact lines,
// and the two stops.  Expected lines are the display rules written out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codegen/output.h"
#include "genstore_fixture.h"
#include "scan_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

// GENOUTPT writes this line before it looks at the value, so it heads the expected lines even
// where the value is refused; the Stops test relies on finding it there alone. Lines are compared
// as exact text, blanks included.
const std::string Comment = "/*   OUTPUT generates the following code */";
// The doubled backslash keeps the escape in the generated C source: the expected line holds a
// backslash and an n, not a line break. For an empty constant this line and the heading comment
// are all that is generated.
const std::string Final = " putchar('\\n');";

// The element lines of a row of {L} elements, by type.
const Lines IntRow = {"if({L}<21) for(v1=0;v1<{L};v1++){printf(\"%d \",*p1);++p1;}",
                      "  else for (v1=0;v1<{L};v1++)",
                      "    {printf(\"%d \",*p1); ++p1; if ((v1%20)==19) printf(\"\\n\");}"};
// Ten reals fit on a display line, hence the test against 11. A longer row breaks whenever v1%10
// is 9: with 25 reals, after v1=9 and v1=19, and the last five are closed by whatever follows the
// row. The pointer p2 moves with each element, so the next row goes on where this one stopped.
const Lines RealRow = {"if({L}<11) for(v1=0;v1<{L};v1++){a_prtD0(*p2);++p2;}", "  else for (v1=0;v1<{L};v1++)",
                       "    {a_prtD0(*p2); ++p2; if ((v1%10)==9) printf(\"\\n\");}"};
// The same scheme with 80 characters to a line: a row of 80 takes the first branch, a row of 81
// the second and breaks after v1=79. The blanks differ from the numeric forms ("if (" against
// "if("), and the comparison is exact, so the three forms can't be folded into one.
const Lines CharRow = {"if ({L}<81) for (v1=0;v1<{L};v1++){putchar(*p3);++p3;}", "  else for (v1=0;v1<{L};v1++)",
                       "    {putchar(*p3); ++p3; if ((v1%80)==79) putchar('\\n');}"};
// The brace closes the u0 loop that rows() opens, so this may only follow such a loop. Integer and
// character rows share this ending.
const std::string IntRowEnd = " putchar('\\n');}";
// Differs from the other row end only by a second leading blank, which the exact comparison sees.
const std::string RealRowEnd = "  putchar('\\n');}";

// Fills every place of key in a line. The line is taken by value, so the shared row forms keep
// their placeholders for the next use.
std::string replaced(std::string line, const std::string& key, const std::string& value)
{
    // Each search starts again from the front of the line, so the value must not contain the key
    // itself, or the loop would never end. A value may hold a different placeholder: putting
    // "v{V}.reall" in for {L} leaves {V} to be filled in later by check().
    for (size_t at; (at = line.find(key)) != std::string::npos;)
        line.replace(at, key.size(), value);
    return line;
}

// The element lines with the row length L.
Lines row(const Lines& form, const std::string& L)
{
    // L is text, not a number, because the length may be known only when the generated program
    // runs: "25", "w0", "cad[1]" and "v{V}.reall" are all passed here. Only {L} is replaced; a {V}
    // brought in by L stays in the lines returned.
    Lines out;
    for (const std::string& line : form)
        out.push_back(replaced(line, "{L}", L));
    return out;
}

// Lines joined into one list.
Lines operator+(Lines a, const Lines& b)
{
    // The left operand is a copy, so a chain such as Lines{...} + row(...) + end builds up a new
    // list from left to right and leaves the shared forms alone.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The overload for a single closing line; it lets rows() append its row end without wrapping it in
// a list.
Lines operator+(Lines a, const std::string& b)
{
    a.push_back(b);
    return a;
}

// The rows of a value: the row loop over `rows`, the element lines of
// length L and the row end.
Lines rows(const std::string& count, const Lines& form, const std::string& L, const std::string& end)
{
    // The u0 loop counts rows and the element lines inside count with v1. rows("2", IntRow, "3",
    // IntRowEnd) gives five lines: the loop head, three element lines for length 3 and the row end
    // with the closing brace. Nothing sets the pointer back between rows, since the element lines
    // leave it at the start of the next one.
    return Lines{"for (u0=0; u0<" + count + "; u0++)  {"} + row(form, L) + end;
}

// The arguments of make_shape are the rank, the first length and the lengths after it: 2, 2, {3}
// is two rows of three. It is a function so that the shape is made when a row's value is built,
// after the state has been reset.
int matrix_2x3() { return make_shape(2, 2, {3}); }

// A fixed-size variable of `count` elements.
int fixed(int type, int shape, double count)
{
    const int v = make_variable(type, StoreFixedArray, shape);
    // The allocation size is not the element count for booleans: the 4 by 16 row passes 2 and the
    // vector of 32 passes 1, yet 64 and 32 are the counts printed. Those counts must therefore
    // come from the shape.
    VarAllocSize[v] = count;
    return v;
}

// A reference carries a constant number, a variable number and a type, with -1 for whichever of
// the first two does not apply. The type given here may differ from the type of the constant's
// table, and some rows below make use of that.
OperandRef constant(int k, int type) { return {static_cast<double>(k), -1, static_cast<double>(type)}; }
OperandRef variable(int v, int type) { return {-1, static_cast<double>(v), static_cast<double>(type)}; }

// A value in scratch buffer b: its rank and count as the buffer state
// records them, its further lengths when known.
OperandRef buffer(int b, double rank, double count, const std::vector<double>& more = {})
{
    // The buffer number doubles as the type number: the callers pass TypeInt for v5 or TypeReal
    // for v6, and the same b goes into the reference as its type. A rank or count of -1 means that
    // it is open.
    Naming.REGRNK[b] = rank;
    Naming.BufferLen[b] = count;
    // With -1 the further lengths are unknown, and the generated code must read the last one from
    // cad. With {3} and a count of 6 the two rows of three are worked out beforehand, so no w0 or
    // w1 line is expected.
    Expr.Saved.BufferMoreLengths[b] = more.empty() ? -1 : put_reals(more);
    return variable(FirstScratchVar + b, b);
}

// The value is a function, not a finished reference, because the tables of rows are built before
// the tests run, while check() resets the store state ahead of each row. A constant or variable
// made earlier would not belong to the state in which it is printed.
struct Row {
    const char* name;
    std::function<OperandRef()> value;
    Lines lines;  // between the comment and the final line; {V} the variable, {K} the constant
};

// Compares the complete generated text for one value at a time. OutputOfVariable is a global that
// GENOUTPT reads: 1 prints a variable by its name, 0 prints it as the main function's result.
class Output : public testing::Test {
protected:
    void SetUp() override
    {
        fresh_store_state();
        OutputOfVariable = 1;
    }
    // Runs also when a test ends early, so a flag left at 0 can't leak into later tests.
    void TearDown() override { OutputOfVariable = 1; }

    // The rows of the table, each printed afresh with the given flag.
    static void check(const std::vector<Row>& table, int by_name)
    {
        // The order inside the loop matters: reset the state, build the value in it, then set the
        // flag just for the one call. The reset also keeps lines of an earlier row out of
        // code_lines().
        for (const Row& r : table) {
            SCOPED_TRACE(r.name);
            fresh_store_state();
            const OperandRef ref = r.value();
            OutputOfVariable = by_name;
            GENOUTPT(ref);
            OutputOfVariable = 1;
            Lines want{Comment};
            // The numbers of variables and constants are known only once the value has been made,
            // so the placeholders are filled from the reference. If the constant got number 12,
            // "c{K}" is expected as "c12". A {V} in a constant's row would turn into -1 and fail
            // the comparison.
            for (const std::string& line : r.lines)
                want.push_back(replaced(replaced(line, "{V}", std::to_string(static_cast<int>(ref.VarNumber))),
                                        "{K}", std::to_string(static_cast<int>(ref.ConstNumber))));
            want.push_back(Final);
            // The whole list is compared, so a surplus or missing line fails as well as a wrong
            // one. As an EXPECT it lets the remaining rows run.
            EXPECT_EQ(code_lines(), want);
        }
    }
};

// Constants print the same with either flag.
const std::vector<Row> Constants = {
    {"an empty numeric constant: only the newline", [] { return constant(make_number(0, TypeInt, 0, make_shape(1, 0)), TypeInt); },
     {}},
    {"an empty string", [] { return constant(make_character(' ', 0, make_shape(1, 0)), TypeChar); }, {}},
    {"the integer 7: blank before it", [] { return constant(make_number(7, TypeInt), TypeInt); },
     {"  printf(\" %d\",7);"}},
    {"a one-element vector -3", [] { return constant(make_number(-3, TypeInt, 1, make_shape(1, 1)), TypeInt); },
     {"  printf(\" %d\",-3);"}},
    {"a boolean 1", [] { return constant(TrueConst, TypeBool); }, {"  printf(\" %d\",1);"}},
    {"the real 2.5 as a real", [] { return constant(make_number(2.5, TypeReal), TypeReal); },
     {"  printf(\" %lf\",(double)2.5);"}},
    {"a whole real stays a real", [] { return constant(make_number(3, TypeReal), TypeReal); },
     {"  printf(\" %lf\",(double)3);"}},
    {"a negative real in its parentheses", [] { return constant(make_number(-0.25, TypeReal), TypeReal); },
     {"  printf(\" %lf\",(double)(-0.25));"}},
    {"a tiny real keeps its exponent", [] { return constant(make_number(1e-7, TypeReal), TypeReal); },
     {"  printf(\" %lf\",(double)(1.0e-7));"}},
    {"the character a", [] { return constant(make_character('a'), TypeChar); }, {"  putchar('a');"}},
    {"a question mark is escaped", [] { return constant(make_character('?'), TypeChar); }, {"  putchar('\\?');"}},
    {"a quote is escaped", [] { return constant(make_character('\''), TypeChar); }, {"  putchar('\\'');"}},
    {"a control character: three octal digits", [] { return constant(make_character('\t'), TypeChar); },
     {"  putchar('\\011');"}},
    // A constant prints in its table's type, whatever type the value has.
    {"an integer table given as a real value",
     [] { return constant(make_progression(5, 3, TypeInt, 4), TypeReal); },
     {"  p1 = (int *) c{K};", "  for(v1 = 0; v1 < 4; ++v1) {", "   printf(\" %d\",5+v1*3);}"}},
    {"an integer given as a real value", [] { return constant(make_number(7, TypeInt), TypeReal); },
     {"  printf(\" %d\",7);"}},
    // Progressions and repeated characters of rank 1 loop over their count.
    {"a progression of step 3",
     [] { return constant(make_progression(5, 3, TypeInt, 4), TypeInt); },
     {"  p1 = (int *) c{K};", "  for(v1 = 0; v1 < 4; ++v1) {", "   printf(\" %d\",5+v1*3);}"}},
    {"step 1: v1 alone", [] { return constant(make_progression(1, 1, TypeInt, 5), TypeInt); },
     {"  p1 = (int *) c{K};", "  for(v1 = 0; v1 < 5; ++v1) {", "   printf(\" %d\",1+v1);}"}},
    {"step -2", [] { return constant(make_progression(10, -2, TypeInt, 4), TypeInt); },
     {"  p1 = (int *) c{K};", "  for(v1 = 0; v1 < 4; ++v1) {", "   printf(\" %d\",10-v1*2);}"}},
    {"step -1 keeps its factor", [] { return constant(make_progression(3, -1, TypeInt, 3), TypeInt); },
     {"  p1 = (int *) c{K};", "  for(v1 = 0; v1 < 3; ++v1) {", "   printf(\" %d\",3-v1*1);}"}},
    {"step 0: the start alone", [] { return constant(make_progression(5, 0, TypeInt, 4), TypeInt); },
     {"  p1 = (int *) c{K};", "  for(v1 = 0; v1 < 4; ++v1) {", "   printf(\" %d\",5);}"}},
    {"a negative start", [] { return constant(make_progression(-3, 1, TypeInt, 4), TypeInt); },
     {"  p1 = (int *) c{K};", "  for(v1 = 0; v1 < 4; ++v1) {", "   printf(\" %d\",-3+v1);}"}},
    {"a real progression: exact start and step",
     [] { return constant(make_progression(0.5, 0.25, TypeReal, 3), TypeReal); },
     {"  p2 = (double *) c{K};", "  for(v1 = 0; v1 < 3; ++v1) {",
      "   printf(\" %lf\",(double)(0.5+v1*0.25));}"}},
    {"a real progression from a negative start",
     [] { return constant(make_progression(-1.5, 1, TypeReal, 3), TypeReal); },
     {"  p2 = (double *) c{K};", "  for(v1 = 0; v1 < 3; ++v1) {", "   printf(\" %lf\",(double)((-1.5)+v1));}"}},
    {"a repeated character",
     [] {
         // make_character alone gives an ordinary string, which would print from its table as the
         // 81 characters below do. The flag marks it as one character repeated, and the loop then
         // prints the literal without reading p3.
         const int h = make_character('x', 5, make_shape(1, 5));
         StrFlag.set(h);
         return constant(h, TypeChar);
     },
     {"  p3 = (char *) h{K};", "  for(v1 = 0; v1 < 5; ++v1) {", "   putchar('x'); }"}},
    {"a repeated question mark",
     [] {
         // The repeated form has to escape its literal just as the single character does.
         const int h = make_character('?', 3, make_shape(1, 3));
         StrFlag.set(h);
         return constant(h, TypeChar);
     },
     {"  p3 = (char *) h{K};", "  for(v1 = 0; v1 < 3; ++v1) {", "   putchar('\\?'); }"}},
    // Booleans: 32 to a line, from the table, without a cast.
    {"40 booleans", [] { return constant(make_number(1, TypeBool, 40, make_shape(1, 40)), TypeBool); },
     {"  p0 = c{K};", "  prntbool(p0, 40);"}},
    {"a boolean progression prints as booleans",
     [] { return constant(make_progression(1, 0, TypeBool, 40), TypeBool); }, {"  p0 = c{K};", "  prntbool(p0, 40);"}},
    {"a boolean matrix prints as one run", [] { return constant(make_number(1, TypeBool, 6, matrix_2x3()), TypeBool); },
     {"  p0 = c{K};", "  prntbool(p0, 6);"}},
    // Vectors.
    {"20 integers", [] { return constant(make_number(1, TypeInt, 20, make_shape(1, 20)), TypeInt); },
     Lines{"  p1 = (int *) c{K};"} + row(IntRow, "20")},
    {"10 reals", [] { return constant(make_number(0.5, TypeReal, 10, make_shape(1, 10)), TypeReal); },
     Lines{"  p2 = (double *) c{K};"} + row(RealRow, "10")},
    {"81 characters", [] { return constant(make_character('a', 81, make_shape(1, 81)), TypeChar); },
     Lines{"  p3 = (char *) h{K};"} + row(CharRow, "81")},
    // Rank 2 or more: row by row along the last axis.
    {"an integer matrix 2x3", [] { return constant(make_number(1, TypeInt, 6, matrix_2x3()), TypeInt); },
     Lines{"  p1 = (int *) c{K};"} + rows("2", IntRow, "3", IntRowEnd)},
    {"a real matrix 2x3: its own row end", [] { return constant(make_number(0.5, TypeReal, 6, matrix_2x3()), TypeReal); },
     Lines{"  p2 = (double *) c{K};"} + rows("2", RealRow, "3", RealRowEnd)},
    {"a character matrix 2x3", [] { return constant(make_character('a', 6, matrix_2x3()), TypeChar); },
     Lines{"  p3 = (char *) h{K};"} + rows("2", CharRow, "3", IntRowEnd)},
    {"a 2x3x4 array: 6 rows of 4",
     [] { return constant(make_number(1, TypeInt, 24, make_shape(3, 2, {3, 4})), TypeInt); },
     Lines{"  p1 = (int *) c{K};"} + rows("6", IntRow, "4", IntRowEnd)},
    {"a progression matrix prints row by row",
     [] {
         // make_progression takes a count but no shape, so the matrix shape is put in afterwards.
         // With rank 2 the start and step formula is not used: the elements are read from the
         // table through p1, row by row.
         const int k = make_progression(1, 1, TypeInt, 6);
         ConstShape[k] = matrix_2x3();
         return constant(k, TypeInt);
     },
     Lines{"  p1 = (int *) c{K};"} + rows("2", IntRow, "3", IntRowEnd)},
    {"a repeated-character matrix prints row by row",
     [] {
         // The flag is set here too, but the rank decides first: a repeated character of rank 2 is
         // read from its table like any other matrix.
         const int h = make_character('q', 6, matrix_2x3());
         StrFlag.set(h);
         return constant(h, TypeChar);
     },
     Lines{"  p3 = (char *) h{K};"} + rows("2", CharRow, "3", IntRowEnd)},
};

// A constant has its own table or literal and is not held in the result registers, which is why
// one table of rows serves both settings of the flag.
TEST_F(Output, ConstantsByName) { check(Constants, 1); }
TEST_F(Output, ConstantsAsAResult) { check(Constants, 0); }

// A table printed from a pointer line is one the file head declares.
TEST_F(Output, PrintedTablesAreDeclared)
{
    const int k = make_number(1, TypeInt, 20, make_shape(1, 20));
    const int h = make_character('a', 3, make_shape(1, 3));
    const int scalar = make_number(7, TypeInt);
    // Cleared after the constants are made, so that what the lists hold at the end comes from the
    // three GENOUTPT calls alone.
    NamedNumConsts.clear();
    NamedCharConsts.clear();
    for (const OperandRef& r : {constant(k, TypeInt), constant(h, TypeChar), constant(scalar, TypeInt)})
        GENOUTPT(r);
    // The scalar 7 is missing from the list because it prints as a literal and needs no table.
    // Numeric and character tables are kept in separate lists, matching their names c and h in the
    // generated code.
    EXPECT_EQ(NamedNumConsts.rows(), std::vector<int>{k});
    EXPECT_EQ(NamedCharConsts.rows(), std::vector<int>{h});
}

TEST_F(Output, VariablesByName)
{
    // A descriptor keeps its count in reall and the last axis in dims[rank-1]: dims[1] for a
    // matrix, dims[2] for rank 3. The generated w1 line divides the count by the last length and
    // takes 1 when that length is zero, which avoids a division by zero. The fixed-size rows
    // follow the same rule beforehand: 2 by 0 gives one empty row, while 0 by 3 gives 0/3, no row.
    check(
        {
            {"an integer scalar: blank after it", [] { return variable(make_variable(TypeInt, StoreScalar, 0), TypeInt); },
             {"  printf(\"%d \",v{V});"}},
            {"a boolean scalar", [] { return variable(make_variable(TypeBool, StoreScalar, 0), TypeBool); },
             {"  printf(\"%d \",v{V});"}},
            {"a real scalar", [] { return variable(make_variable(TypeReal, StoreScalar, 0), TypeReal); },
             {"  printf(\"%lf \",v{V});"}},
            {"a character scalar", [] { return variable(make_variable(TypeChar, StoreScalar, 0), TypeChar); },
             {"  printf(\"%c \",v{V});"}},
            {"a typed temporary", [] { return variable(12, TypeInt); }, {"  printf(\"%d \",v12);"}},
            {"a fixed-size vector of 25", [] { return variable(fixed(TypeInt, make_shape(1, 25), 25), TypeInt); },
             Lines{"  p1 = v{V};"} + row(IntRow, "25")},
            {"a fixed-size real matrix 2x3", [] { return variable(fixed(TypeReal, matrix_2x3(), 6), TypeReal); },
             Lines{"  p2 = v{V};"} + rows("2", RealRow, "3", RealRowEnd)},
            {"a fixed-size matrix 2x0: one empty row",
             [] { return variable(fixed(TypeInt, make_shape(2, 2, {0}), 0), TypeInt); },
             Lines{"  p1 = v{V};"} + rows("1", IntRow, "0", IntRowEnd)},
            {"a fixed-size matrix 0x3: no row", [] { return variable(fixed(TypeInt, make_shape(2, 0, {3}), 0), TypeInt); },
             Lines{"  p1 = v{V};"} + rows("0", IntRow, "3", IntRowEnd)},
            {"fixed-size booleans: the count from the shape",
             [] { return variable(fixed(TypeBool, make_shape(2, 4, {16}), 2), TypeBool); },
             {"  p0 = v{V};", "   p0 = (int *)v{V};", "  prntbool(p0, 64);"}},
            {"an integer vector descriptor",
             [] { return variable(make_variable(TypeInt, StoreVectorDescriptor, OpenVectorShape), TypeInt); },
             Lines{"  p1 = (  int  *)v{V}.valp;"} + row(IntRow, "v{V}.reall")},
            {"a real matrix descriptor",
             [] { return variable(make_variable(TypeReal, StoreArrayDescriptor, OpenMatrixShape), TypeReal); },
             Lines{"  p2 = (double *)v{V}.valp;", "  w0 =  v{V}.dims[1];", "w1= w0 ? v{V}.reall/w0 : 1;"} +
                 rows("w1", RealRow, "w0", RealRowEnd)},
            {"a character array of rank 3",
             [] { return variable(make_variable(TypeChar, StoreArrayDescriptor, make_shape(3, -1, {-1, -1})), TypeChar); },
             Lines{"  p3 = (char   *)v{V}.valp;", "  w0 =  v{V}.dims[2];", "w1= w0 ? v{V}.reall/w0 : 1;"} +
                 rows("w1", CharRow, "w0", IntRowEnd)},
            {"a boolean descriptor",
             [] { return variable(make_variable(TypeBool, StoreVectorDescriptor, OpenVectorShape), TypeBool); },
             {"  p0 = (  int  *)v{V}.valp;", "  prntbool(p0, v{V}.reall);"}},
        },
        1);
}

// The main function's result: scalars in freti, fretf, fretc; fixed-size
// values in the scratch buffer of their type; descriptors through the
// result pointers with the count and lengths in cad.
TEST_F(Output, VariablesAsAResult)
{
    // In cad the count stands at 1 and the last axis at rank+1, so cad[3] for a matrix and cad[4]
    // for rank 3, unlike the dims index used by name. Fixed-size values need neither, as their
    // lengths are known from the shape; only the source of the pointer changes, for instance v5
    // for integers.
    check(
        {
            {"an integer scalar", [] { return variable(make_variable(TypeInt, StoreScalar, 0), TypeInt); },
             {"  printf(\"%d \",freti);"}},
            {"a boolean scalar", [] { return variable(make_variable(TypeBool, StoreScalar, 0), TypeBool); },
             {"  printf(\"%d \",freti);"}},
            {"a real scalar", [] { return variable(make_variable(TypeReal, StoreScalar, 0), TypeReal); },
             {"  printf(\"%lf \",fretf);"}},
            {"a character scalar", [] { return variable(make_variable(TypeChar, StoreScalar, 0), TypeChar); },
             {"  printf(\"%c \",fretc);"}},
            {"a fixed-size integer vector", [] { return variable(fixed(TypeInt, make_shape(1, 25), 25), TypeInt); },
             Lines{"  p1 = v5;"} + row(IntRow, "25")},
            {"a fixed-size real matrix", [] { return variable(fixed(TypeReal, matrix_2x3(), 6), TypeReal); },
             Lines{"  p2 = v6;"} + rows("2", RealRow, "3", RealRowEnd)},
            {"fixed-size booleans", [] { return variable(fixed(TypeBool, make_shape(1, 32), 1), TypeBool); },
             {"  p0 = v4;", "   p0 = (int *)v4;", "  prntbool(p0, 32);"}},
            {"fixed-size characters", [] { return variable(fixed(TypeChar, make_shape(1, 4), 4), TypeChar); },
             Lines{"  p3 = v7;"} + row(CharRow, "4")},
            {"an integer vector descriptor",
             [] { return variable(make_variable(TypeInt, StoreVectorDescriptor, OpenVectorShape), TypeInt); },
             Lines{"  p1 = fretip;"} + row(IntRow, "cad[1]")},
            {"a real matrix descriptor: the last axis in cad[3]",
             [] { return variable(make_variable(TypeReal, StoreArrayDescriptor, OpenMatrixShape), TypeReal); },
             Lines{"  p2 = fretfp;", "  w0 = cad[3];", "w1= w0 ? cad[1]/w0 : 1;"} + rows("w1", RealRow, "w0", RealRowEnd)},
            {"a character array of rank 3: cad[4]",
             [] { return variable(make_variable(TypeChar, StoreArrayDescriptor, make_shape(3, -1, {-1, -1})), TypeChar); },
             Lines{"  p3 = fretcp;", "  w0 = cad[4];", "w1= w0 ? cad[1]/w0 : 1;"} + rows("w1", CharRow, "w0", IntRowEnd)},
            {"a boolean descriptor",
             [] { return variable(make_variable(TypeBool, StoreVectorDescriptor, OpenVectorShape), TypeBool); },
             {"  p0 = fretip;", "  prntbool(p0, cad[1]);"}},
        },
        0);
}

// A value left in a scratch buffer prints from the buffer, with the count
// and lengths its state records, or from the buffer's cad slots.
const std::vector<Row> Buffers = {
    {"7 integers in v5", [] { return buffer(TypeInt, 1, 7); }, Lines{"  p1 = v5;"} + row(IntRow, "7")},
    {"integers of open count: cad[21]", [] { return buffer(TypeInt, 1, -1); }, Lines{"  p1 = v5;"} + row(IntRow, "cad[21]")},
    {"a scalar in v5", [] { return buffer(TypeInt, 0, 1); }, Lines{"  p1 = v5;"} + row(IntRow, "1")},
    {"a real matrix of known lengths", [] { return buffer(TypeReal, 2, 6, {3}); },
     Lines{"  p2 = v6;"} + rows("2", RealRow, "3", RealRowEnd)},
    {"a real matrix of open lengths: cad[31] and cad[33]", [] { return buffer(TypeReal, 2, -1); },
     Lines{"  p2 = v6;", "  w0 = cad[33];", "w1= w0 ? cad[31]/w0 : 1;"} + rows("w1", RealRow, "w0", RealRowEnd)},
    {"a known count, the last length in cad", [] { return buffer(TypeChar, 2, 12); },
     Lines{"  p3 = v7;", "  w0 = cad[43];", "w1= w0 ? 12/w0 : 1;"} + rows("w1", CharRow, "w0", IntRowEnd)},
    {"characters of rank 3, open: cad[44]", [] { return buffer(TypeChar, 3, -1); },
     Lines{"  p3 = v7;", "  w0 = cad[44];", "w1= w0 ? cad[41]/w0 : 1;"} + rows("w1", CharRow, "w0", IntRowEnd)},
    {"40 booleans in v4", [] { return buffer(TypeBool, 1, 40); }, {"  p0 = v4;", "   p0 = (int *)v4;", "  prntbool(p0, 40);"}},
    {"booleans of open count: cad[11]", [] { return buffer(TypeBool, 1, -1); },
     {"  p0 = v4;", "   p0 = (int *)v4;", "  prntbool(p0, cad[11]);"}},
};

// Each buffer has its own group of cad slots, the count at 11, 21, 31 or 41 and the last axis rank
// places after it: characters of rank 3 use 41 and 44. The flag makes no difference, since the
// buffer's recorded state says where to read. A scalar in a buffer prints as a row of one element,
// not by the scalar printf.
TEST_F(Output, BuffersByName) { check(Buffers, 1); }
TEST_F(Output, BuffersAsAResult) { check(Buffers, 0); }

// Variables 0 to 3 stop after the comment line; a variable without a C
// format, or a buffer of open rank, is not supported.
TEST_F(Output, Stops)
{
    const struct {
        const char* name;
        std::function<OperandRef()> value;
        // Matched as a part of the output, so a message may be cut short: the text after "(stop at
        // " is left open.
        const char* message;
    } cases[] = {
        {"the quad", [] { return variable(QuadOutputVar, TypeInt); }, "one KAV line is missing. (stop at "},
        {"variable 0", [] { return variable(0, TypeInt); }, "one KAV line is missing. (stop at "},
        {"a variable of format 4", [] { return variable(make_variable(TypeInt, StoreUnsupported, OpenVectorShape), TypeInt); },
         "Variable rank variable not supported.\n"},
        {"a buffer of open rank", [] { return buffer(TypeInt, -1, -1); }, "Variable rank variable not supported.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_store_state();
        const OperandRef ref = c.value();
        // The value is made outside the captured call, so only the stop of GENOUTPT itself is
        // recorded. run_captured turns that stop into a status and the text written, which lets
        // the loop go on to the next case.
        const auto [status, out] = run_captured([&] { GENOUTPT(ref); });
        EXPECT_EQ(status, 99);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // The stop must come before any pointer, loop or closing line is generated; not even the
        // final newline line may follow the comment.
        EXPECT_EQ(code_lines(), Lines{Comment});
    }
}

}  // namespace
