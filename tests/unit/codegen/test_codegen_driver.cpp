// The back end's driver: the preset tables, the closing banner, the
// C file of the code-line matrix, COMPILE's code-generation step; and the
// tables the segment leaves for the expression builder (the fusable
// streams, the start node of every statement's expression list).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/flow/function_store.h"
#include "analysis_fixture.h"
#include "base/workspace.h"
#include "codegen/driver.h"
#include "codegen/segment.h"
#include "codegen/temps.h"
#include "codegen/writer.h"
#include "segment_fixture.h"

namespace fs = std::filesystem;
using namespace kav;
using namespace kavtest;

namespace {

TEST(Preset, TypesThePredefinedScalarsAndTheTemporaries)
{
    fresh_codegen_tables();
    for (int v = 0; v < FirstProgramVar; ++v)
        VarType[v] = TypeGeneral;
    VarShape[QuadOutputVar] = 6;
    Backslash = ' ';
    PRESET();
    // v2 integer scalar; v8 boolean; v9 v12 v13 v17 integer; v10 v14 v15
    // v16 real; v11 character: as every segment declares them.
    const int types[] = {TypeGeneral, TypeGeneral, TypeInt,  TypeGeneral, TypeGeneral, TypeGeneral,
                         TypeGeneral, TypeGeneral, TypeBool, TypeInt,     TypeReal,    TypeChar,
                         TypeInt,     TypeInt,     TypeReal, TypeReal,    TypeReal,    TypeInt};
    for (int v = 0; v < FirstProgramVar; ++v)
        EXPECT_EQ(VarType[v], types[v]) << v;
    EXPECT_EQ(VarShape[QuadOutputVar], 0);
    EXPECT_EQ(Backslash, '\\');
    // Row t: the temporaries that may not hold type t, v8 first.
    const char* rows[] = {"0111111111", "1011001110", "1101110001", "1110111111"};
    for (int t = 0; t < 4; ++t)
        for (int j = 0; j < 10; ++j)
            EXPECT_EQ(TempTypeExclusion.get(t, j), rows[t][j] == '1') << t << " " << j;
}

TEST(CodegenDriver, BackEndTimeLine)
{
    EXPECT_EQ(back_end_time_line(0.0), "   BACK-END COMPILATION TIME WAS 0.000 SECONDS.");
    EXPECT_EQ(back_end_time_line(1.25), "   BACK-END COMPILATION TIME WAS 1.250 SECONDS.");
}

// In a directory of its own.
class CodeFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("kavc-codefile-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        fresh_codegen_tables();
    }
    void TearDown() override
    {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path old_, dir_;
};

// More rows than the matrix starts with: it grows, every row is written,
// the blank one is counted but leaves nothing in the file.
TEST_F(CodeFileTest, EveryRowOfAGrownMatrixIsWritten)
{
    for (int k = 0; k < 10245; ++k)
        GEN("x" + std::to_string(k) + ";");
    GEN("");
    GEN("last;");
    const auto [status, out] = run_captured([] { WRITEFILE("BIG"); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, "successfully write BIG.c with 10247 lines\n");
    std::ifstream in("BIG.c");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 10246u);
    EXPECT_EQ(lines[10240], "x10240;");
    EXPECT_EQ(lines.back(), "last;");
}

TEST_F(CodeFileTest, ADirectoryOfTheFilesNameStopsWith90)
{
    fs::create_directory("FOO.c");
    GEN("int x;");
    const auto [status, out] = run_captured([] { WRITEFILE("FOO"); });
    EXPECT_EQ(status, 90);
    EXPECT_EQ(out, "write file error at writefile, line 3\n");
}

// Step 26 runs the back end after the front end's banner: the preset
// tables and the empty code-line matrix are there whatever it reaches.
TEST(CodegenDriver, CompileEndsWithTheBackEnd)
{
    reset_workspace();
    add_workspace_function("MAIN", {"MAIN", "->0"});
    reset_requirement_values();
    Backslash = ' ';
    CodeLineCapacity = 0;
    const auto [status, out] = run_captured([] { compile_steps("MAIN", {1}, CompileStep::GenerateCode); });
    (void)status;
    EXPECT_NE(out.find("FRONT END PHASE COMPLETED"), std::string::npos);
    EXPECT_EQ(OutputName, "MAIN");
    EXPECT_EQ(Backslash, '\\');
    EXPECT_EQ(CodeLineCapacity, CodeLineStep);
    EXPECT_EQ(static_cast<int>(CompileStep::Last), 26);
}

// Streams of nodes 100 .. 111 (their own node rows): two-node assignment
// streams and scalar-headed streams are taken out; a stream that ends in
// an assignment ends before it.
TEST(StreamTables, TwoNodeAssignmentsAndScalarHeadsAreTakenOut)
{
    fresh_codegen_tables();
    auto node = [](int shape, bool assignment) {
        const int n = compile_node(TypeInt, shape);
        OpCode[NodeLink[n]] = assignment ? 0 : 45;
        return n;
    };
    const int a = node(3, false), a_asg = node(3, true);            // 2 nodes, an assignment
    const int b = node(0, false), c = node(3, false);               // scalar head
    const int d = node(3, false), e = node(3, false), f_asg = node(3, true);  // ends in an assignment
    const int g = node(4, false), h = node(4, false);               // kept whole
    const int k = node(1, false), m = node(3, true);                // one-element head, not taken first
    StreamBlock& s = Loaded.Streams;
    s.StreamNodeList = {a, a_asg, b, c, d, e, f_asg, g, h, k, m};
    s.StreamStarts = {0, 2, 4, 7, 9};
    s.StreamLengths = {2, 2, 3, 2, 2};
    FnStreamNodeCount[0] = 11;
    FnStreamCount[0] = 5;
    build_stream_tables(0);
    EXPECT_EQ(Segment.StreamStartNodes, (std::vector<int>{a, k}));
    EXPECT_EQ(Segment.StreamAssignNodes, (std::vector<int>{a_asg, m}));
    EXPECT_EQ(StreamHeadNodes, (std::vector<int>{d, g}));
    EXPECT_EQ(StreamTailNodes, (std::vector<int>{e, h}));
    EXPECT_EQ(s.StreamStarts, (std::vector<int>{4, 7}));
    EXPECT_EQ(s.StreamLengths, (std::vector<int>{2, 2}));
    EXPECT_EQ(Segment.GenStreamCount, 2);
    EXPECT_EQ(Segment.StreamHeadCount, 2);
    EXPECT_EQ(FnStreamCount[0], 2);
}

TEST(StreamTables, NoStreamsLeaveTheCountAlone)
{
    fresh_codegen_tables();
    FnStreamNodeCount[0] = 0;
    FnStreamCount[0] = 3;
    StreamHeadNodes = {7};
    build_stream_tables(0);
    EXPECT_TRUE(StreamHeadNodes.empty());
    EXPECT_TRUE(Segment.StreamAssignNodes.empty());
    EXPECT_EQ(Segment.GenStreamCount, 0);
    EXPECT_EQ(FnStreamCount[0], 3);
}

// The workspaces of the end-to-end cases that the front end takes: on
// every line with an expression the parser's last node is the bottom of
// the right spine of the line's top node, where the expression list
// starts.
TEST(ExpressionStart, IsTheParsersLastNodeOnTheEndToEndWorkspaces)
{
    const fs::path cases = fs::path(__FILE__).parent_path() / ".." / ".." / "e2e" / "cases";
    const fs::path work = fs::temp_directory_path() / ("kavc-spine-" + std::to_string(getpid()) + ".vuk");
    int workspaces = 0, lines = 0;
    for (const auto& entry : fs::directory_iterator(cases)) {
        if (entry.path().extension() != ".cases")
            continue;
        std::ifstream in(entry.path());
        std::vector<std::vector<std::string>> blocks;
        bool inside = false;
        for (std::string l; std::getline(in, l);) {
            if (l.rfind("--- ", 0) == 0 || l.rfind("=== ", 0) == 0) {
                inside = l.rfind("--- file ", 0) == 0 && l.size() > 4 && l.substr(l.size() - 4) == ".vuk";
                if (inside)
                    blocks.emplace_back();
                continue;
            }
            if (inside)
                blocks.back().push_back(l);
        }
        for (const auto& block : blocks) {
            {
                std::ofstream out(work);
                for (const std::string& l : block)
                    out << l << "\n";
            }
            reset_workspace();
            efun1(work.string());
            if (!varlef.held() || !varrig.held() || varlef.chars.empty())
                continue;
            reset_requirement_values();
            const std::vector<int> rparm = varrig.ints;
            const std::string lparm = varlef.chars;
            const auto [status, out] =
                run_captured([&] { compile_steps(lparm, rparm, CompileStep::FixFunctionOrder); });
            if (status != -1)
                continue;
            ++workspaces;
            for (int f = 0; f <= LSTFX; ++f) {
                const TreeBlock t = stored_tree(f);
                for (int L = 1; L < t.rows(); ++L) {
                    if (t.LineRootNode[L] < 0)
                        continue;
                    ++lines;
                    EXPECT_EQ(t.LineLastNode[L], first_node_of(t.LineRootNode[L]))
                        << entry.path().filename() << " function " << f << " line " << L;
                }
            }
        }
    }
    fs::remove(work);
    EXPECT_GT(workspaces, 20);
    EXPECT_GT(lines, 50);
}

}  // namespace
