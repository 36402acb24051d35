/*
 * Builds the text of the generated main() line by line through GEN. emit_main_program sets the
 * order: declarations and allocations, argument reading, the timed call, then the result. PASSPARM
 * walks the sides; for each it sets ArgContext.var, has PARMTPSP fill the rest of ArgContext and
 * emit the opening and header test, and then has value_code emit the reading for the variable's
 * storage format. ArgContext is global state shared by these steps, so the variable must be set
 * before PARMTPSP runs, and PARMTPSP must run before value_code. The call's argument text grows as
 * a side result of the value code.
 */
#include "codegen/mainprog.h"

#include <string>

#include "analysis/typeshape/params.h"
#include "base/command.h"
#include "codegen/driver.h"
#include "codegen/emit.h"
#include "codegen/head.h"
#include "codegen/output.h"
#include "codegen/services/numbers.h"
#include "codegen/storage.h"
#include "frontend/parse.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr std::string_view UnsupportedRank = "VARIABLE RANK VARIABLE NOT SUPPORTED.";

std::string dq() { return "\""; }
// Two characters, a backslash and then the n added by callers, must reach the generated source; a
// real line break would split its string literal.
std::string bs() { return std::string(1, Backslash); }

// Gives -1 for a missing node or one that names no variable; check_argument refuses that value for
// a simple argument.
int param_var(int node) { return node >= 0 && names_variable(node) ? NodeLink[node] : -1; }

// The rank of variable v, or -1 when it has no shape or an open rank.
int fixed_rank(int v)
{
    const int s = VarShape[v];
    // The shape number is tested first because it indexes ShapeRank.
    if (s < 0 || ShapeRank[s] < 0)
        return -1;
    return real_to_int(ShapeRank[s]);
}

// An argument is read only into a variable of a known type and rank held
// in one of the formats 0 to 3.
void check_argument(int v)
{
    // The test for a negative v comes first, as the others index tables with it. Passing the type
    // test also keeps later lookups by type, such as CTypeNames, in range.
    if (v < 0 || VarType[v] < TypeBool || VarType[v] > TypeChar || fixed_rank(v) < 0 ||
        VSTOFMT[v] < StoreScalar || VSTOFMT[v] > StoreArrayDescriptor)
        ERROR(UnsupportedRank);
}

// With nested set and a count of 3 this is "[3]", otherwise empty, so one declaration line serves
// both an array and a plain variable.
std::string bracket_text(int nested, int count) { return nested ? "[" + num(count) + "]" : ""; }

// "d", "d", "lf" or "c" by TypeCode.
std::string scan_format(int type)
{
    // Keeps the index inside the four letters below.
    if (type < TypeBool || type > TypeChar)
        return "d";
    // Only reals get the l prefix, since fscanf needs %lf to store into a double: type 2 gives "l"
    // + "f".
    return std::string(type == TypeReal ? "l" : "") + "ddfc"[type];
}

// ---- the words of the messages ---------------------------------------
std::string tag(char side) { return side == 'l' ? "LEF" : "RIG"; }
std::string word(char side) { return side == 'l' ? "left" : "right"; }
std::string article(int nested) { return nested ? "one " : "the "; }
std::string argument_words(const ArgumentContext& c) { return article(c.nested) + word(c.side); }

// The lines that stop the program with one of the messages of its
// argument files.
void stop_lines(std::string_view what, std::string_view verb, const ArgumentContext& c)
{
    GEN(" printf(" + dq() + "The " + std::string(what) + " of " + argument_words(c) + " arguement " +
        std::string(verb) + " mismatched." + bs() + "n" + dq() + ");");
    // The brace closes the block opened by the caller's if line, so a call must directly follow an
    // emitted line that ends in an open brace.
    GEN("  exit(99);}");
}
void shape_stop(const ArgumentContext& c) { stop_lines("shape", "is", c); }
void values_stop(const ArgumentContext& c) { stop_lines("values", "are", c); }

void add_argument(std::string& args, const std::string& text)
{
    // The comma goes in only between arguments: adding g3 and then g7 gives "g3,g7".
    if (!args.empty())
        args += ",";
    args += text;
}

// ---- value code by storage format ------------------------------------
struct ValueTexts {
    // A reference to the global ArgContext, not a snapshot; value_code builds new texts for each
    // item after PASSPARM has updated the context.
    const ArgumentContext& c;
    int type;
    std::string file;  // fp<s><x>
    std::string t;     // the type digit
};

// One scalar value.
void scalar_values(const ValueTexts& x)
{
    // For a boolean, the packed reader leaves the single element in the top bit of t. The emitted
    // shift is unsigned so that the variable becomes 1 for a set bit; a signed shift could give
    // -1.
    const std::string& n = x.c.name;
    if (x.type == TypeBool) {
        // Through the boolean reader, which takes only 0 or 1.
        GEN("  passparmb(" + x.file + ", 1, &t); " + n + "= (unsigned)t >> 31;");
        return;
    }
    // fscanf returns the number of items converted, so the test against 1 catches both unreadable
    // text and the end of the file.
    GEN("  if( fscanf(" + x.file + "," + dq() + "%" + x.c.scan + dq() + ",&" + n + ")!= 1)  {");
    values_stop(x.c);
}

// A character: a line end where a character is expected is skipped once.
void character_value(const ValueTexts& x, std::string_view indent)
{
    const std::string in(indent);
    // The character stays in t until it has been compared with EOF; callers cast it to char only
    // afterwards. Of two line ends in a row, the second is taken as the value.
    GEN(in + "t= getc(" + x.file + ");");
    GEN(in + "if (t == '" + bs() + "n') t= getc(" + x.file + ");");
    GEN(in + "if (t == EOF)  {");
    values_stop(x.c);
}

// The test that the header of item k (0 for a simple argument) gives
// axis a the length `length`.
void header_length_test(const ValueTexts& x, int k, size_t a, int length)
{
    // Each item owns eight words of the shape array: the first for the rank, later the count, then
    // the lengths. Item 2, axis 1 on the left is lshp[18], from 8*2+1+1.
    const std::string word = std::string(1, x.c.side) + "shp[" + num(8 * k + 1 + static_cast<long long>(a)) + "]";
    GEN("  if( " + word + "!= " + num(length) + ")  {");
    shape_stop(x.c);
}

// The lengths the compile command gives item k (0 for a simple
// argument) of the side; none when it gave no shapes.
std::vector<int> command_lengths(const ArgumentContext& c, int k)
{
    const MainShapes& m = MainParmShapesRead;
    if (!m.read)
        return {};
    const std::vector<int>& items = c.side == 'l' ? m.left_items : m.right_items;
    // An item past the end of the command's list yields no lengths, and so no tests.
    if (c.nested)
        return static_cast<size_t>(k) < items.size() ? declared_lengths(items[static_cast<size_t>(k)]) : std::vector<int>{};
    return declared_lengths(c.side == 'l' ? m.left : m.right);
}

// A length of the argument variable that the compile command left open
// was required by the program (take's counts, one per axis): the header
// must give it, or the values read are not the argument's.
void required_length_tests(const ValueTexts& x, int v, int k)
{
    const std::vector<int> lengths = declared_lengths(VarShape[v]);
    const std::vector<int> given = command_lengths(x.c, k);
    // Stops at the shorter list, so nothing is tested when the command gave no shapes. With
    // declared lengths 3 and 4 and given lengths 3 and -1, only the second axis is tested, against
    // 4.
    for (size_t a = 0; a < lengths.size() && a < given.size(); ++a)
        if (lengths[a] >= 0 && given[a] < 0)
            header_length_test(x, k, a, lengths[a]);
}

// The declared count of values into a fixed-size array.
void fixed_values(const ValueTexts& x, int v)
{
    const std::string& n = x.c.name;
    const std::string count = num(real_to_int(VarAllocSize[v]));
    if (x.type == TypeBool) {
        // Booleans are stored packed in int words, so the array is passed through an int pointer.
        GEN("  p0= (int *)" + n + ";");
        GEN("passparmb(" + x.file + ", " + count + ", p0);");
        return;
    }
    GEN("  for(i = 0; i < " + count + "; ++i)");
    if (x.type == TypeChar) {
        // Reading a character takes several statements, so the loop needs braces here; the numeric
        // form below is a single if statement and needs none.
        GEN("  {");
        character_value(x, "  ");
        GEN("  " + n + "[i]= (char) t;}");
        return;
    }
    GEN("  if( fscanf(" + x.file + "," + dq() + "%" + x.c.scan + dq() + ",&" + n + "[i])!= 1)  {");
    values_stop(x.c);
}

// Before a descriptor argument's values: a shape the specification fixes
// wholly is taken as declared; lengths it fixes partly are checked.
void declared_shape_lines(const ValueTexts& x, int v, int k)
{
    const std::vector<int> lengths = declared_lengths(VarShape[v]);
    // An empty list counts as not known, so a variable without declared lengths gets no lines
    // here.
    bool all_known = !lengths.empty();
    long long count = 1;
    for (int len : lengths) {
        all_known = all_known && len >= 0;
        // An open length counts as 1, which does no harm because the product is used only when
        // every length is known.
        count *= len < 0 ? 1 : len;
    }
    const std::string words = std::string(1, x.c.side) + "shp[";
    const int base = 8 * k;
    if (all_known) {
        // These tests must come before the assignments below, which overwrite the header's
        // lengths; afterwards a test would compare the declared length with itself.
        required_length_tests(x, v, k);
        // The count goes where the length line will read it: a nested item takes it from its own
        // first shape word, a simple argument from lleng. Lengths 2 and 3 give 6.
        if (x.c.nested)
            GEN("  " + words + num(base) + "]= " + num(count) + ";");
        else
            GEN("  lleng= " + num(count) + ";");
    }
    for (size_t a = 0; a < lengths.size(); ++a) {
        // With lengths 2 and -1, only the first is tested against the header, and the open one is
        // taken as read.
        if (lengths[a] < 0)
            continue;
        if (all_known)
            GEN("  " + words + num(base + 1 + static_cast<long long>(a)) + "]= " + num(lengths[a]) + ";");
        else
            header_length_test(x, k, a, lengths[a]);
    }
}

// The values into a new heap block bound to a descriptor (or, on the first
// call, handed to the main function through lop or rop).
void descriptor_values(const ValueTexts& x, int v, int k, std::string& args)
{
    ArgumentContext& c = ArgContext;
    const std::string s(1, c.side);
    const std::string& n = c.name;
    std::string pointer, length;
    if (!MainArgNested) {
        pointer = s + "op";
        // The element count replaces the rank in this word, which is possible because PARMTPSP's
        // rank test has already run.
        length = s + "shp[0]";
        add_argument(args, s + "o" + x.t);
    } else {
        pointer = n + ".valp";
        length = n + ".maxl= " + n + ".reall";
        // Makes the length line fetch the item's own count, since lleng still holds that of the
        // last header read.
        if (c.nested)
            c.length_tail = "= " + s + "shp[" + num(8 * k) + "]";
    }
    // Must precede the length line, which picks up the count these lines may set.
    declared_shape_lines(x, v, k);
    // The chained assignment loads r0 before inchp reserves the block. Item 1 with integer
    // variable 7 gives "v7.maxl= v7.reall= r0 = lleng= lshp[8];inchp1;".
    GEN("  " + length + "= r0 = lleng" + c.length_tail + ";inchp" + x.t + ";");
    if (VSTOFMT[v] == StoreArrayDescriptor && MainArgNested) {
        GENF(0, num(fixed_rank(v)));
        GEN("   " + n + ".dims[u0]= " + s + "shp[8*" + num(k) + "+1+u0];");
    }
    // Two pointers to the block: the first keeps its start, while p<t> is the one the reading loop
    // advances.
    GEN("  " + pointer + "= &heap[r15]; p" + x.t + " = (" + std::string(CTypeNames[static_cast<size_t>(x.type)]) +
        " *) " + pointer + ";");
    if (x.type == TypeBool) {
        GEN("passparmb(" + x.file + ", lleng, p0);");
        return;
    }
    GEN("  for(i = 0; i < lleng; ++i)  { ");
    if (x.type == TypeChar) {
        character_value(x, "    ");
        GEN("    *p3= (char) t;");
    } else {
        GEN("    if( fscanf(" + x.file + "," + dq() + "%" + c.scan + dq() + ",p" + x.t + ")!= 1)  {");
        values_stop(c);
    }
    GEN("    ++p" + x.t + ";}");
}

// The value code of the argument variable of the context; item k of a
// nested side (0 for a simple argument).
void value_code(int k, std::string& args)
{
    const int v = ArgContext.var;
    // PASSPARM checks a simple argument before its header code, but nested items are checked only
    // here.
    check_argument(v);
    const ValueTexts x{ArgContext, VarType[v], "fp" + std::string(1, ArgContext.side) + ArgContext.index,
                       num(VarType[v])};
    switch (VSTOFMT[v]) {
    case StoreScalar:
    case StoreFixedArray:
        // Variables not in DeclaredVars are declared inside main(), so they have to be passed in
        // the call.
        if (!contains(DeclaredVars, v))
            add_argument(args, ArgContext.name);
        required_length_tests(x, v, k);
        if (VSTOFMT[v] == StoreScalar)
            scalar_values(x);
        else
            fixed_values(x, v);
        break;
    default:
        descriptor_values(x, v, k, args);
        break;
    }
}

// ---- the printing of the result ----------------------------------------
void print_result()
{
    // Each path leaves OutputOfVariable at 1; it is 0 only while the result node is being printed.
    // A result node of -1 prints nothing.
    OutputNode = 0;
    const int r = FnResultNode[0];
    if (r == -1) {
        OutputOfVariable = 1;
        return;
    }
    if (NestedResultCount == 1) {
        OutputOfVariable = 1;
        for (int v : NestedResultSpec)
            GENOUTPT({static_cast<double>(VarValue[v]), static_cast<double>(v), static_cast<double>(VarType[v])});
        return;
    }
    OutputOfVariable = 0;
    GENOUTPT({static_cast<double>(NodeValue[r]), static_cast<double>(NodeLink[r]), static_cast<double>(NodeType[r])});
    OutputOfVariable = 1;
}

void build_main_parm_vars()
{
    MainParmVars.clear();
    const int valence = FnValence[0];
    if (valence == 0)
        return;
    if (valence != 1)
        MainParmVars.push_back(param_var(FnLeftParam[0]));
    MainParmVars.push_back(param_var(FnRightParam[0]));
}

}  // namespace

void DECLRANKS()
{
    auto table = [](std::string_view name, int count, const std::vector<int>& items) {
        std::string ranks;
        for (int v : items) {
            const int rank = v >= 0 ? fixed_rank(v) : -1;
            if (rank < 0)
                ERROR(UnsupportedRank);
            // Items of rank 1 and 2 on the left give "int lrnk[2]= {1,2};", which PARMTPSP's rank
            // test indexes by j.
            ranks += (ranks.empty() ? "" : ",") + num(rank);
        }
        GEN("int " + std::string(name) + "[" + num(count) + "]= {" + ranks + "};");
    };
    if (LeftParmNested)
        table("lrnk", LeftParmCount, MainInputNames);
    if (RightParmNested)
        table("rrnk", RightParmCount, MainInputVars);
}

void PARMTPSP(int side, int type)
{
    ArgumentContext& c = ArgContext;
    const int v = c.var;
    c.side = side == 0 ? 'l' : 'r';
    c.nested = side == 0 ? LeftParmNested : RightParmNested;
    c.items = side == 0 ? LeftParmCount : RightParmCount;
    c.index = c.nested ? "[j]" : "";
    c.scan = scan_format(type);
    // On a nested side this name, like the scan text and index, is replaced for each item by
    // PASSPARM.
    c.name = (!MainArgNested && !contains(DeclaredVars, v) ? "g" : "v") + num(v);
    // Drops the tail a nested left side may have left behind.
    c.length_tail.clear();

    const std::string s(1, c.side);
    const std::string sub = c.index;
    const std::string slot = c.nested ? "8*j" : "0";
    const std::string dim = c.nested ? "8*j+i" : "i";
    const std::string loop = "  for (j= 0; j<" + num(c.items) + "; j++)";
    const std::string file = "fp" + s + sub;
    const std::string shape_word = s + "shp[" + dim + "]";
    std::string type_literal, rank;
    if (c.nested) {
        // Indexes a string literal at run time: with the specification "IE", item 1 is compared
        // with 'E'.
        type_literal = dq() + (side == 0 ? LeftParmSpec : RightParmSpec) + dq() + "[j]";
        rank = s + "rnk[j]";
    } else {
        type_literal = "'" + std::string(1, TypeLetters[static_cast<size_t>(type)]) + "'";
        rank = num(fixed_rank(v));
    }

    // The left side's lengths may already have been multiplied into lleng.
    if (side == 1)
        GEN("  lleng = 1;");
    // The file(s): named after the main function, or after argv[1].
    GEN("  if( argv[1] == NULL ) ");
    if (c.nested) {
        GEN(loop);
        GEN("     {snprintf(cvbf, CVBFLE, " + dq() + c.file_base + "." + tag(c.side) + "%d" + dq() + ", j);");
    }
    GEN("    " + file + "= a_fopen(" + (c.nested ? "cvbf" : dq() + c.file_base + "." + tag(c.side) + dq()) + "," +
        dq() + "r" + dq() + ");" + (c.nested ? "}" : ""));
    // What was emitted since the if line is one statement, so this else pairs with it.
    GEN("  else");
    if (c.nested)
        GEN(loop);
    GEN("   {snprintf(cvbf, CVBFLE, " + dq() + "%s." + tag(c.side) + (c.nested ? "%1d" : "") + dq() + ", argv[1]" +
        (c.nested ? ",j" : "") + ");");
    GEN("    " + file + "= a_fopen(cvbf, " + dq() + "r" + dq() + "); }");
    // The header line: type letter, rank and lengths.
    if (c.nested)
        GEN(loop + " {lleng=1;");
    // A failed scan sets the type to 0, which matches no type letter, so the type test stops the
    // program before the unread rank is used.
    GEN("  if( fscanf(" + file + "," + dq() + "%c %d" + dq() + ",&" + s + "type" + sub + ",&" + s + "shp[" + slot +
        "])!= 2) " + s + "type" + sub + "= 0;");
    GEN("  if( " + s + "type" + sub + "!= " + type_literal + ")  {");
    GEN(" printf(" + dq() + "The type of " + argument_words(c) + " arguement is mismatched." + bs() + "n" + dq() +
        "); exit(99);}");
    GEN("  if( " + s + "shp[" + slot + "]" + "!= " + rank + ")  {");
    GEN(" printf(" + dq() + "The rank of " + argument_words(c) + " arguement is mismatched." + bs() + "n" + dq() +
        "); exit(99);}");
    GEN("  for( i = 1; i < 1 + " + s + "shp[" + slot + "]; ++i)  { ");
    GEN("  if( fscanf(" + file + "," + dq() + " %d" + dq() + ",&" + shape_word + ")!= 1 || " + shape_word + " < 0 ||");
    // Dividing before multiplying detects an overflow without causing one: for lleng 65536 and
    // length 32768 the quotient is 65535, so the program stops. The test for a positive length
    // avoids division by zero.
    GEN("      (" + shape_word + " > 0 && lleng > 2147483647 / " + shape_word + "))  {");
    shape_stop(c);
    GEN("  lleng *= " + shape_word + ";}");
    // Must follow the loop over the lengths, whose bound is the rank held in this same word.
    if (c.nested)
        GEN("  " + s + "shp[8*j]= lleng;");
    // Skips the rest of the header line so that character values start on the next one; the EOF
    // test ends the loop for a file without a line end.
    GEN("  while ((i= fgetc(" + file + ")) != '" + bs() + "n' && i != EOF);" + (c.nested ? "}" : ""));
}

std::string PASSPARM(int mode)
{
    ArgContext.file_base = OutputName;
    std::string args;
    const int valence = FnValence[mode];
    if (valence == 0)
        return args;
    // Starts at the left side only for two arguments; a single one is the right.
    for (int side = valence == 2 ? 0 : 1; side <= 1; ++side) {
        const int v = param_var(side == 0 ? FnLeftParam[mode] : FnRightParam[mode]);
        const int nested = side == 0 ? LeftParmNested : RightParmNested;
        if (!nested)
            check_argument(v);
        ArgContext.var = v;
        // On a nested side the type reaches only the scan text, which is replaced below, so the
        // fallback has no effect on the emitted code.
        PARMTPSP(side, v >= 0 ? VarType[v] : TypeInt);
        if (!nested) {
            value_code(0, args);
            continue;
        }
        const std::vector<int>& items = side == 0 ? MainInputNames : MainInputVars;
        // Headers are checked by a run-time loop over j, but values are unrolled here with a
        // constant index, because each item may have its own type and storage format.
        for (int k = 0; k < static_cast<int>(items.size()); ++k) {
            const int item = items[static_cast<size_t>(k)];
            ArgContext.var = item;
            ArgContext.name = "v" + num(item);
            ArgContext.scan = scan_format(VarType[item]);
            ArgContext.index = "[" + num(k) + "]";
            value_code(k, args);
        }
    }
    return args;
}

void emit_main_program() { emit_main_program(HeadSegmentTexts.c_name(FunctionNameIndex[0])); }

void emit_main_program(std::string_view call_name)
{
    build_main_parm_vars();
    const std::string left = bracket_text(LeftParmNested, LeftParmCount);
    const std::string right = bracket_text(RightParmNested, RightParmCount);
    GEN("");
    GEN("int main(int argc, char * argv[])");
    GEN(" {char * lparm, * rparm;");
    GEN("  char  ltype" + left + ", rtype" + right + ";");
    DECLRANKS();
    std::vector<int> own;
    // Collects the parameters that still need a declaration inside main().
    for (int v : MainParmVars)
        if (!contains(DeclaredVars, v))
            own.push_back(v);
    DATASEG0A(own);
    GEN("  int lleng= 1;");
    GEN("  FILE *fpl" + left + ", *fpr" + right + ", *fopen();");
    GEN("  extern int apl_sec();");
    GEN("  initf= 1;");
    GEN("  heap=(char*)amalloc(HEAPSIZE);");
    // The long long factors keep the byte counts from being computed in int.
    GEN("  v5=(int*)amalloc(" + num(ScratchLength * 4LL) + "); v6=(double*)amalloc(" + num(ScratchLength * 8LL) +
        ");");
    GEN(" {while (--argc > 0)");
    GEN("  if (argc>0) {lparm = *argv;}");
    GEN("  else rparm = *argv;}");
    // Emits the reading code as well as returning the text, so it must run before the first clock
    // line; otherwise file reading would be timed.
    const std::string args = PASSPARM(0);
    GEN("  time1 = apl_sec();");
    // With nested arguments the values already sit in the v variables, so the call passes none.
    GEN("  " + std::string(call_name) + "(" + (MainArgNested ? "" : args) + ");");
    GEN("  time2 = apl_sec();");
    GEN("  printf(" + dq() + bs() + "n execution time in ms %d" + bs() + "n" + dq() + ",time2-time1);");
    print_result();
    GEN("   free(heap); free(v5); free(v6); exit(0);}");
}

}  // namespace kav
