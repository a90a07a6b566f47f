// The kernel's memory files as the pressure readings parse them.
#include <gtest/gtest.h>

#include "platform/Pressure.h"

TEST(Pressure, ParsesTheKernelFiles) {
  // The result is the total of the "some" line, 123456, not the 99 of the "full" line; without a
  // "some" line there is no value.
  EXPECT_EQ(Pressure::parseStalled("some avg10=0.00 avg60=1.20 avg300=0.40 total=123456\n"
                                   "full avg10=0.00 avg60=0.00 avg300=0.00 total=99\n"),
            123456u);
  EXPECT_EQ(Pressure::parseStalled("full avg10=0.00 avg60=0.00 avg300=0.00 total=99\n"), std::nullopt);
  EXPECT_EQ(Pressure::parseStalled(""), std::nullopt);

  EXPECT_EQ(Pressure::parseBytes("1073741824\n"), 1073741824);
  EXPECT_EQ(Pressure::parseBytes("max\n"), std::nullopt);
  EXPECT_EQ(Pressure::parseBytes(""), std::nullopt);

  // The group comes from the line that starts with "0::", the cgroup v2 entry, even when v1 lines
  // come before it; a path with ".." in it is refused.
  EXPECT_EQ(Pressure::parseGroup("12:memory:/x\n0::/user.slice/app-1.scope\n"), QByteArray("/user.slice/app-1.scope"));
  EXPECT_EQ(Pressure::parseGroup("0::/\n"), QByteArray("/"));
  EXPECT_EQ(Pressure::parseGroup("4:memory:/only-v1\n"), std::nullopt);
  EXPECT_EQ(Pressure::parseGroup("0::/a/../../etc\n"), std::nullopt);
}

TEST(Pressure, ThisMachineHasMemory) { EXPECT_GT(Pressure::physical(), 0); }
