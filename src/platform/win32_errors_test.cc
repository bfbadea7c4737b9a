// The Windows host's error table: MS-DOS's numbers pass, and no Windows
// code reaches the program as one of its own end codes.
#include "platform/win32_errors.h"

#include <gtest/gtest.h>

namespace ruv {
namespace {

TEST(Win32ErrorTableTest, MapsWin32CodesToMsDosNumbers) {
  struct Case {
    uint32_t win32;
    uint16_t dos;
  };
  const Case cases[] = {
      {2, 2},    {3, 3},    {4, 4},    {5, 5},     {6, 6},    {8, 8},    {12, 12},  {32, 32},
      {33, 33},  {80, 80},  {87, 87},  {14, 8},    {19, 150}, {21, 152}, {23, 154}, {29, 160},
      {31, 162}, {109, 29}, {232, 29}, {123, 2},   {206, 3},  {267, 3},  {161, 3},  {303, 5},
      {1314, 5}, {433, 2},  {0, 31},   {101, 31},  {106, 31}, {170, 31}, {200, 31}, {202, 31},
      {255, 31}, {995, 31}, {112, 31}, {1117, 31}, {1, 1},    {88, 88},  {89, 31},  {1921, 3},
      {1920, 5}, {740, 5},  {1450, 8}, {131, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorOfWin32(c.win32), c.dos) << "Win32 code " << c.win32;
  }
}

TEST(Win32ErrorTableTest, AFullDiskIsAShortWrite) {
  for (uint32_t full : {112u, 39u, 1295u, 223u}) EXPECT_TRUE(IsRoomExhaustedWin32(full)) << full;
  for (uint32_t other : {5u, 29u, 109u, 232u}) EXPECT_FALSE(IsRoomExhaustedWin32(other)) << other;
}

}  // namespace
}  // namespace ruv
