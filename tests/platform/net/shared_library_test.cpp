/*
 * Loads a library at run time, calls a function found in it, and checks the error text when
 * opening or lookup fails. The failure table drives one test body through open, then lookup, then
 * error().
 */
#include "platform/net/shared_library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace pitlane {
namespace {

// The C library is in every process, so opening it again tests the loader, not the machine.
constexpr const char* kLibc = "libc.so.6";

TEST(SharedLibrary, OpensALibraryAndFindsItsFunctions) {
  SharedLibrary lib;
  ASSERT_TRUE(lib.open(kLibc)) << lib.error();
  EXPECT_TRUE(lib.is_open());
  using Strlen = std::size_t (*)(const char*);
  const auto strlen_fn = lib.function<Strlen>("strlen");
  // This must be an ASSERT: the next line calls through the pointer.
  ASSERT_NE(strlen_fn, nullptr) << lib.error();
  EXPECT_EQ(strlen_fn("pitlane"), 7u);
  EXPECT_TRUE(lib.open(kLibc)) << "opening again keeps the library open";
}

// A null file or symbol skips that step, but said must not be null, as it is passed to
// string::find.
struct FailureCase {
  const char* name;
  const char* file;    // opened first, when not null
  const char* symbol;  // then looked up
  const char* said;    // what error() must hold
};

class SharedLibraryFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SharedLibraryFailure, SaysWhy) {
  const FailureCase& c = GetParam();
  SharedLibrary lib;
  if (c.file != nullptr) {
    const bool opened = lib.open(c.file);
    EXPECT_EQ(opened, lib.is_open());
  }
  if (c.symbol != nullptr) {
    EXPECT_EQ(lib.function<void (*)()>(c.symbol), nullptr);
  }
  // Read after the last step, so in LookupAfterAFailedOpen the text must come from the lookup and
  // say "not open".
  EXPECT_NE(lib.error().find(c.said), std::string::npos) << lib.error();
}

INSTANTIATE_TEST_SUITE_P(
    SharedLibrary, SharedLibraryFailure,
    ::testing::Values(FailureCase{"MissingFile", "libpitlane-none.so.9", nullptr, "libpitlane-none.so.9"},
                      FailureCase{"MissingFunction", kLibc, "pitlane_no_such_function", "pitlane_no_such_function"},
                      FailureCase{"LookupBeforeOpening", nullptr, "strlen", "not open"},
                      FailureCase{"LookupAfterAFailedOpen", "libpitlane-none.so.9", "strlen", "not open"}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace pitlane
