#include <gtest/gtest.h>

#include "update/UpdaterEngine.h"

namespace {

struct VersionCase {
  const char* reference;
  const char* candidate;
  bool newer;
};

const VersionCase kVersionCases[] = {
    {"1.9", "1.10", true},
    {"1.10", "1.9", false},
    {"2.0", "2.0b1", true},
    {"2.0b1", "2.0", false},
    {"1.2", "1.2.0", true},
    {"1.2.0", "1.2", false},
    {"1.2", "1.2", false},
    {"007", "7", false},
    {"7", "007", false},
    {"", "1", true},
    {"1", "", false},
    {"", "0", true},
    {"", "", false},
    {"beta", "release", false},
    {"1.2", "1-3", true},
    {"build 1 2", "1..2", false},
    {"3.2.1", "3.3.0", true},
    {"3.3.0", "3.2.1", false},
    {"2.1", "2.1.0", true},
    {"2.1.0", "2.1", false},
    // Non-ASCII digits only separate runs: "1٢3" is 1, 3.
    {"1.2", "1\u06623", true},
    // Twelve digits and longer runs compare exactly, never wrapping around.
    {"1.999999999999", "1.1000000000000", true},
    {"1.100000000000", "1.099999999999", false},
    {"202405311200", "202405311201", true},
    {"9223372036854775807", "9223372036854775808", true},
    {"9223372036854775808", "9223372036854775807", false},
    {"1.18446744073709551616", "1.18446744073709551617", true},
    {"1.18446744073709551617", "1.18446744073709551616", false},
    {"1.00000000000000000000000042", "1.42", false},
    {"1.42", "1.000000000000000000000000043", true},
    {"99999999999999999999", "100000000000000000000", true},
    {"100000000000000000000", "99999999999999999999", false},
};

TEST(VersionIsNewerTest, FollowsTheVersionRule) {
  for (const VersionCase& c : kVersionCases) {
    EXPECT_EQ(UpdaterEngine::VersionIsNewer(QString::fromUtf8(c.reference),
                                            QString::fromUtf8(c.candidate)),
              c.newer)
        << "reference \"" << c.reference << "\" candidate \"" << c.candidate << "\"";
  }
}

}  // namespace
