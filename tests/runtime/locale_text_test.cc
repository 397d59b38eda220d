#include "runtime/locale_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrix {
namespace {

// Reading the arguments gives them and the way back, and nothing more: the
// names the run gives the system stay byte for byte as they are until
// start-up sets the way back.
TEST(LocaleTextTest, ReadingTheArgumentsLeavesTheRunsNamesAsTheyAre) {
  std::optional<LocaleArguments> read = ArgumentsFromLocale({"TAPE", "/M"});
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->arguments, (std::vector<std::string>{"TAPE", "/M"}));
  EXPECT_EQ(read->encoding['T'], "T");
  EXPECT_EQ(InLocale("T\x82.FIL"), "T\x82.FIL");
}

}  // namespace
}  // namespace kestrix
