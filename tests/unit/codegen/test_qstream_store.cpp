// A store inside a fused stream: no source is named, the target's lines
// are emitted, and the stream's last pending statement becomes the store
// of its element.
#include <gtest/gtest.h>

#include "codegen/genstore.h"
#include "genstore_fixture.h"
#include "scan_fixture.h"

namespace {

using namespace kav;
using namespace kavtest;

// Each test starts in a stream with two pending statements, so the expected text shows both the
// rewritten last one and the untouched first.
class FusedStore : public testing::Test {
protected:
    void SetUp() override
    {
        fresh_store_state();
        FuseScalars = 1;
        Stream = StreamNaming{};
        Segment.StreamLoopLenText = "v30.reall";
        // The lengths below cut this text into statements and must agree with it: 4 characters for
        // the first and 14 for the second, counting its three leading blanks, 18 in all.
        Segment.StreamBodyText = " x1;   lo10[v1]*2;";
        Segment.StreamBodyLineLengths = {4, 14};
    }
    // FuseScalars outlives the fixture, so a value left at 1 would reach tests that run later in
    // the same process.
    void TearDown() override { FuseScalars = 0; }
};

TEST_F(FusedStore, DescriptorTargetsTakeNumberedPointers)
{
    const std::vector<double> source = make_source({Place::Variable, StoreVectorDescriptor, TypeInt, -1});
    const int t = make_target({Place::Variable, StoreVectorDescriptor, TypeInt, -1});
    const int u = make_target({Place::Variable, StoreVectorDescriptor, TypeInt, -1});
    GENSTORE(kav::Naming, {t}, source);
    const std::string v = "v" + std::to_string(t);
    EXPECT_EQ(code_lines(), (std::vector<std::string>{"   r0=v30.reall;", "INCHEAPP3(" + v + ",inchp1); /* by INCHEAPP */",
                                                      "   p10 = (  int  *) " + v + ".valp;"}));
    EXPECT_EQ(Segment.StreamBodyText, " x1;   p10[v1]=lo10[v1]*2;");
    // The 8 characters of p10[v1]= take the second length from 14 to 22.
    EXPECT_EQ(Segment.StreamBodyLineLengths, (std::vector<int>{4, 22}));
    EXPECT_EQ(Naming.ResultPtrName, "   p10");
    // A second store of the type in the stream: the next pointer.
    GENSTORE(kav::Naming, {u}, source);
    EXPECT_EQ(code_lines().back(), "   p11 = (  int  *) v" + std::to_string(u) + ".valp;");
    // The new assignment goes in front of the earlier one, so a single evaluation of the element
    // feeds both targets.
    EXPECT_EQ(Segment.StreamBodyText, " x1;   p11[v1]=p10[v1]=lo10[v1]*2;");
}

TEST_F(FusedStore, BufferTargetsStoreByElement)
{
    GENSTORE(kav::Naming, {FirstScratchVar + TypeReal}, make_source({Place::Variable, StoreVectorDescriptor, TypeReal, -1}));
    EXPECT_EQ(code_lines(), (std::vector<std::string>{"  if (v30.reall > evbfcap) a_sgrow(2, v30.reall);", "cad[31]= v30.reall;"}));
    EXPECT_EQ(Segment.StreamBodyText, " x1;v6[v1] = lo10[v1]*2;");
    // The three leading blanks go and the 9 characters of "v6[v1] = " come in: 14 - 3 + 9 = 20.
    EXPECT_EQ(Segment.StreamBodyLineLengths, (std::vector<int>{4, 20}));
}

TEST_F(FusedStore, AnEmptyStreamBodyStops)
{
    // The body text stays set; the emptied length list alone brings on the stop.
    Segment.StreamBodyLineLengths.clear();
    const std::vector<double> source = make_source({Place::Variable, StoreVectorDescriptor, TypeInt, -1});
    const int t = make_target({Place::Variable, StoreVectorDescriptor, TypeInt, -1});
    const auto [status, out] = run_captured([&] { GENSTORE(kav::Naming, {t}, source); });
    EXPECT_EQ(status, 99);
    EXPECT_NE(out.find("one KAV line is missing."), std::string::npos) << out;
}

}  // namespace
