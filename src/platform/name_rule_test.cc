#include "platform/name_rule.h"

#include <gtest/gtest.h>

namespace ruv {
namespace {

TEST(NameRuleTest, OnlyAsciiLettersFoldTheirCase) {
  struct Row {
    const char* a;
    const char* b;
    bool same;
  } rows[] = {
      {"ruv.out", "RUV.OUT", true},
      {"Ruv.Out", "rUV.oUT", true},
      {"punctaj.txt", "PUNCTAJ.TXT", true},
      {"az.out", "AZ.OUT", true},
      {"ruv.out", "ruv.out", true},
      {"", "", true},
      {"ruv.out", "ruv.ou", false},
      {"ruv.ou", "ruv.out", false},
      // '@' and '`' sit next to the letters; only A-Z and a-z fold.
      {"@", "`", false},
      {"[", "{", false},
      // Bytes above 127 are compared as they are.
      {"\xc3\xa9", "\xc3\x89", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SameNameIgnoringCase(row.a, row.b), row.same) << row.a << " / " << row.b;
  }
}

TEST(NameRuleTest, TheFirstInByteOrderIsMeant) {
  EXPECT_TRUE(PrefersName("RUV.OUT", "ruv.out"));
  EXPECT_TRUE(PrefersName("RUV.OUT", "Ruv.out"));
  EXPECT_FALSE(PrefersName("ruv.out", "RUV.OUT"));
  EXPECT_FALSE(PrefersName("RUV.OUT", "RUV.OUT"));
  // Bytes count unsigned: a name with a byte above 127 comes after.
  EXPECT_FALSE(PrefersName("\xc3", "A"));
}

}  // namespace
}  // namespace ruv
