// The public nets read and written back give the same bytes.

#include <gtest/gtest.h>

#include <filesystem>

#include "NetFileSupport.h"

namespace tirm::test {
namespace {

class PublicNets : public ::testing::TestWithParam<std::string> {};

TEST_P(PublicNets, ReadAndWriteGiveTheSameBytes) {
  const std::string original = ReadWholeFile(std::filesystem::path(TIRM_NETS) / GetParam());
  // A file that cannot be opened reads as an empty text, so this stops the test with a clear
  // cause.
  ASSERT_FALSE(original.empty());
  NetFileBench bench;
  ASSERT_TRUE(bench.Read(original));
  EXPECT_EQ(bench.Write(), original);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PublicNets,
                         ::testing::Values("cryptominer-d03n000.pnt", "dekker-010.pnt",
                                           "fms-00002.pnt", "kanban-00005.pnt", "peterson-2.pnt",
                                           "philosophers-000005.pnt", "tokenring-005.pnt"),
                         [](const auto& info) {
                           // Takes the part before the first '-', so "fms-00002.pnt" gives "fms".
                           // Test names must be unique: a second net with the same beginning would
                           // need a longer name here.
                           std::string name = info.param.substr(0, info.param.find('-'));
                           return name;
                         });

}  // namespace
}  // namespace tirm::test
