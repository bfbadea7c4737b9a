// The POSIX host's error table.
#include "platform/posix_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace ruv {
namespace {

// The expected numbers are literals, not the Dos constants the table uses, so a constant with a
// changed value fails here too.
TEST(PosixErrorTableTest, MapsHostErrorsToMsDosNumbers) {
  struct Case {
    int host;
    uint16_t dos;
  };
  const Case cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {ELOOP, 3},   {EMFILE, 4}, {ENFILE, 4},  {EACCES, 5},  {EPERM, 5},
      {EISDIR, 5}, {EROFS, 5},   {EBADF, 6},   {ENOMEM, 8}, {EINVAL, 12}, {ESPIPE, 25}, {EPIPE, 29},
      {EIO, 31},   {ENXIO, 2},   {ENOLCK, 36}, {EXDEV, 31},  // anything else: general failure
  };
  for (const Case& c : cases) EXPECT_EQ(DosErrorOf(c.host), c.dos) << "errno " << c.host;
}

TEST(PosixErrorTableTest, AFullDiskIsAShortWrite) {
  for (int full : {ENOSPC, EDQUOT, EFBIG}) EXPECT_TRUE(IsRoomExhausted(full)) << full;
  // WriteAll reports success with a short count when this is true, so EIO counted as full would
  // hide a failing disk from its caller.
  for (int other : {EIO, EROFS, EPIPE, EACCES}) EXPECT_FALSE(IsRoomExhausted(other)) << other;
}

}  // namespace
}  // namespace ruv
