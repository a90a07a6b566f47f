/*
 * Runs a table of English texts through Words::local and compares the exact results, covering both
 * the phrases that are replaced and the texts that must come back unchanged.
 */
#include <gtest/gtest.h>

#include "platform/Words.h"

// As a word, macOS turns into "The system" where a sentence starts and "the system" inside one.
TEST(Words, TurnsOnlyTheWordsThatWouldBeFalseHere) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"macOS cannot read this picture.", "The system cannot read this picture."},
      {"It is online only, and macOS does not let this app put it in the Bin.",
       "It is online only, and the system does not let this app put it in the Bin."},
      {"It failed. macOS says no.", "It failed. The system says no."},
      {"Show in Finder", "Show in Files"},
      {"Match the Mac", "Match the desktop"},
      {"Finder tags", "Finder tags"},
      {"Name, A to Z", "Name, A to Z"},
      {"macOSX.jpg", "macOSX.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(Words::local(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}
