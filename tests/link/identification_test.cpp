/*
 * Checks the choice of the identification text from an ini file or the environment: an override of
 * exactly 31 printable characters is used, anything else gives the default.
 */
#include "link/identification.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/platform/temp_folder.h"

namespace vrk {
namespace {

TEST(IdentificationText, OverridesMustBe31PrintableCharacters) {
  test::TempFolder dir;
  const std::string ini = dir.File("Vrkwin.ini");
  const std::string own = "MY OWN ANALYSER TEXT 1234567890";
  ASSERT_EQ(own.size(), 31u);
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"IdentificationText=" + own, own},
      {"IdentificationText=\" " + own.substr(1) + "\"", " " + own.substr(1)},  // quoted spaces
      {"IdentificationText=TOO SHORT", kDefaultIdentificationText},
      {"IdentificationText=" + own.substr(0, 30) + "\t", kDefaultIdentificationText},
  };
  for (const auto& c : cases) {
    // The temporary stream replaces the old file and closes it at the end of the statement, before
    // it is read.
    std::ofstream(ini) << "[Analyser]\n" << c.line << "\n";
    EXPECT_EQ(IdentificationTextFromIni(ini), c.expected) << c.line;
  }
  EXPECT_EQ(IdentificationTextFromIni(dir.File("missing.ini")), kDefaultIdentificationText);

  {
    // The inner block restores the variable before the bad value is set.
    test::ScopedEnv env("VRK_IDENTIFICATION_TEXT", own);
    EXPECT_EQ(IdentificationTextFromEnvironment(), own);
  }
  test::ScopedEnv bad("VRK_IDENTIFICATION_TEXT", own + "\x01");
  EXPECT_EQ(IdentificationTextFromEnvironment(), kDefaultIdentificationText);
}

}  // namespace
}  // namespace vrk
