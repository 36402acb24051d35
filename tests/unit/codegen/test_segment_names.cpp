// The C names of functions: the name text of a global-name row, the
// changes for names that C or the generated file reserve, the pointer
// names of descriptor parameters, and the prototypes of the segments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "codegen/cnames.h"
#include "codegen/head.h"
#include "codegen/segment.h"
#include "codegen/storage.h"
#include "segment_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

// A function's global-name row; a name longer than 8 continues in
// NameText.
int name_row(const std::string& name)
{
    // Rows are handed out in the order of the calls, and the tests of changed names rely on that
    // order.
    const int r = iNCX('G');
    GlobalKind[r] = GlobalKindCode::Function;
    GlobalNames[r] = make_name8(name.substr(0, 8));
    // A value of -1 says that the name ends within its first eight characters; it is replaced
    // below only for a longer name.
    GlobalNameText[r] = -1;
    if (name.size() > 8) {
        const int t = iNCX('T');
        // One continuation row holds eight more characters, so 16 is the longest name this helper
        // can enter. "ABCDEFGHIJK" is split into "ABCDEFGH" and "IJK".
        NameText[t] = make_name8(name.substr(8));
        GlobalNameText[r] = t;
    }
    return r;
}

// A text is the name, padded to at least eight characters, and one blank: "FOO" gives 9 characters
// and the eleven letters of "ABCDEFGHIJK" give 12. A reserved name gets an underline in the place
// of padding. For "INCHEAPPH", nine characters, the only blank is the last one, so the underline
// takes it and the text ends without a blank.
TEST(SegmentNames, NameTexts)
{
    const struct {
        const char* what;
        std::vector<std::string> functions;  // the one named is the first
        std::string text;
    } cases[] = {
        {"a short name is padded to 8 and one blank", {"FOO"}, "FOO      "},
        {"eight characters and one blank", {"ABCDEFGH"}, "ABCDEFGH "},
        {"a longer name goes on with its continuation", {"ABCDEFGHIJK"}, "ABCDEFGHIJK "},
        {"sixteen characters", {"ABCDEFGHIJKLMNOP"}, "ABCDEFGHIJKLMNOP "},
        {"a C keyword", {"int"}, "int_     "},
        {"main", {"main"}, "main_    "},
        {"a C library function", {"exit"}, "exit_    "},
        {"a C library type", {"FILE"}, "FILE_    "},
        {"a runtime global", {"t"}, "t_       "},
        {"a runtime routine", {"takei"}, "takei_   "},
        {"a runtime macro", {"msline"}, "msline_  "},
        {"the count registers of a segment's nested lists", {"kc"}, "kc_      "},
        {"a variable name of the generated file", {"v5"}, "v5_      "},
        {"a parameter pointer name", {"pp20"}, "pp20_    "},
        {"an operand pointer name", {"ro17"}, "ro17_    "},
        {"a prefix without digits is free", {"lo"}, "lo       "},
        {"digits then a letter are free", {"v5x"}, "v5x      "},
        {"the reserved name is another function's: one more underline", {"exit", "exit_"}, "exit__   "},
        {"the other function keeps its name", {"exit_", "exit"}, "exit_    "},
        {"two changed names stay apart", {"int_", "int", "int__"}, "int_     "},
        {"a 16-character reserved name grows past its text", {"INCHEAPPH"}, "INCHEAPPH_"},
    };
    for (const auto& c : cases) {
        // The names in use are those in the table, so a name left over from the case before could
        // force a second underline.
        fresh_codegen_tables();
        std::vector<int> rows;
        for (const std::string& f : c.functions)
            rows.push_back(name_row(f));
        // The other functions are entered only to occupy their names. With "exit" first and
        // "exit_" beside it, "exit_" is taken and the result is "exit__".
        EXPECT_EQ(GNAMZ(rows[0]), c.text) << c.what;
    }
}

// A function whose own name is free keeps it even when it comes after the reserved one in the
// table. The changed name has to avoid all names present, not just those of earlier rows.
TEST(SegmentNames, ReservedNamesChangeInRowOrder)
{
    // A function named int_ keeps its name, so the function named int
    // takes int__; every caller gets the same text.
    fresh_codegen_tables();
    const int a = name_row("int");
    const int b = name_row("int_");
    const int c = name_row("v1");
    EXPECT_EQ(GNAMZ(a), "int__    ");
    EXPECT_EQ(GNAMZ(b), "int_     ");
    EXPECT_EQ(GNAMZ(c), "v1_      ");
    // Asked again after the other names, the first row must give the same text; otherwise a call
    // and the definition of the same function would not match in the generated C.
    EXPECT_EQ(GNAMZ(a), "int__    ");
}

// The letter put in for the control character is not fixed by the test, only the set it comes
// from. Such a name also gets an underline, so "A", the letter and "B" become four characters,
// padded to eight with one blank after them.
TEST(SegmentNames, CharactersOutsidePrintableAsciiBecomeLetters)
{
    fresh_codegen_tables();
    const int r = name_row(std::string("A") + '\x01' + "B");
    const std::string text = GNAMZ(r);
    ASSERT_EQ(text.size(), 9u);
    EXPECT_EQ(text[0], 'A');
    EXPECT_NE(std::string("abcdefghijklmnopqrstuvwxyzDE").find(text[1]), std::string::npos);
    EXPECT_EQ(text.substr(2), "B_     ");
}

// Every identifier that the runtime headers declare is reserved: their
// macros, routines, globals and types.
TEST(SegmentNames, RuntimeHeaderIdentifiersAreReserved)
{
    // The path starts from this source file and not from the working directory, so the test finds
    // the headers wherever it is started.
    const std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "src" / "runtime";
    // The four patterns work on single lines. A routine must start in the first column, a type is
    // the name after a closing brace, and of an extern line only the first name is taken.
    const std::regex define(R"(^\s*#\s*define\s+([A-Za-z_]\w*))");
    const std::regex routine(R"(^[A-Za-z_][\w\s\*]*?\b([A-Za-z_]\w*)\s*\()");
    const std::regex type(R"(^\}\s*([A-Za-z_]\w*)\s*;)");
    const std::regex external(R"(^extern\s+[\w\s\*]*?([A-Za-z_]\w*)\s*(\[\w*\])?\s*[;,])");
    int found = 0;
    for (const char* header : {"kav3lib.h", "kavmacros.h"}) {
        std::ifstream in(dir / header);
        ASSERT_TRUE(in) << header;
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            for (const std::regex* r : {&define, &routine, &type, &external})
                if (std::regex_search(line, m, *r) && m[1] != "extern" && m[1] != "if") {
                    ++found;
                    EXPECT_TRUE(reserved_c_name(m[1].str())) << header << ": " << m[1];
                }
        }
    }
    // Guards against an empty success: if the headers changed their layout and the patterns
    // matched nothing, the checks in the loop would never run.
    EXPECT_GT(found, 100);
}

// The doubled p applies to exactly 20, 21 and 22. Both neighbours, 19 and 23, are listed, and 120
// shows that the whole number counts and not its last digits.
TEST(SegmentNames, ParameterPointers)
{
    const struct {
        int var;
        const char* name;
    } cases[] = {{19, "p19"}, {20, "pp20"}, {21, "pp21"}, {22, "pp22"}, {23, "p23"}, {120, "p120"}};
    for (const auto& c : cases)
        EXPECT_EQ(parameter_pointer_name(c.var), c.name) << c.var;
}

// Arrays and descriptors are passed as pointers to their element type, with int for booleans.
// Character and boolean scalars are passed as int, the type C promotes them to. A file-level
// scalar drops out of the list because the segment can reach it by name, while a file-level
// descriptor is still passed.
TEST(SegmentNames, Prototypes)
{
    struct Param {
        int type, format;
        bool declared;  // a file-level variable
    };
    const struct {
        const char* what;
        std::vector<Param> params;  // left first; one is the right one
        int nested;
        std::string prototype;
    } cases[] = {
        {"niladic", {}, 0, "void FOO      (void);"},
        {"a monadic real descriptor", {{TypeReal, StoreVectorDescriptor, false}}, 0, "void FOO      (double *);"},
        {"a character scalar is promoted", {{TypeChar, StoreScalar, false}}, 0, "void FOO      (int);"},
        {"a boolean scalar and a boolean array",
         {{TypeBool, StoreScalar, false}, {TypeBool, StoreFixedArray, false}},
         0,
         "void FOO      (int, int *);"},
        {"a declared left scalar is not passed",
         {{TypeInt, StoreScalar, true}, {TypeReal, StoreScalar, false}},
         0,
         "void FOO      (double);"},
        {"a declared descriptor is passed",
         {{TypeChar, StoreArrayDescriptor, true}, {TypeInt, StoreArrayDescriptor, false}},
         0,
         "void FOO      (char *, int *);"},
        {"a nested main takes nothing", {{TypeInt, StoreVectorDescriptor, false}}, 1, "void FOO      (void);"},
    };
    for (const auto& c : cases) {
        fresh_codegen_tables();
        FunctionNameIndex = {name_row("FOO")};
        MainArgNested = c.nested;
        DeclaredVars.clear();
        // Function 0 starts without parameters; a node left from the case before would add an
        // argument to the prototype.
        FnLeftParam[0] = FnRightParam[0] = -1;
        for (size_t k = 0; k < c.params.size(); ++k) {
            const int v = make_variable(c.params[k].type, c.params[k].format, 3);
            if (c.params[k].declared)
                DeclaredVars.push_back(v);
            const int node = make_var_node(v, 3);
            (k + 1 == c.params.size() ? FnRightParam : FnLeftParam)[0] = node;
        }
        EXPECT_EQ(segment_prototype(0), c.prototype) << c.what;
    }
    // The last case has set this global to 1, which would empty the parameter lists of later
    // tests.
    MainArgNested = 0;
}

}  // namespace
