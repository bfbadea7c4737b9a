// The POSIX host's scan of the current directory for a name's case variant.
#include "platform/posix_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace ruv {
namespace {

class CaseVariantTest : public ::testing::Test {
 protected:
  CaseVariantTest() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ruv-names-XXXXXX";
    dir_ = ::mkdtemp(pattern.data());
    old_ = ::open(".", O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(::chdir(dir_.c_str()), 0);
  }
  ~CaseVariantTest() override {
    EXPECT_EQ(::fchdir(old_), 0);
    ::close(old_);
    std::system(("chmod -R u+rwx " + dir_ + "; rm -rf " + dir_).c_str());
  }
  static void Put(const char* name) { ::close(::open(name, O_WRONLY | O_CREAT, 0644)); }
  std::string Find(const char* name, uint16_t expected) {
    char found[256] = "";
    EXPECT_EQ(FindCaseVariant(name, found), expected) << name;
    return expected == 0 ? found : "";
  }

 private:
  std::string dir_;
  int old_ = -1;
};

TEST_F(CaseVariantTest, FindsTheFirstVariantInByteOrderOrNone) {
  Put("Punctaj.txt");
  Put("punctaj.TXT");
  Put("PUNCTAJ.txt");
  Put("ruv.out");
  EXPECT_EQ(Find("PUNCTAJ.TXT", 0), "PUNCTAJ.txt");
  EXPECT_EQ(Find("RUV.OUT", 0), "ruv.out");
  Find("3.OUT", 2);
  // Only letters are compared regardless of case.
  Find("ruv_out", 2);
  // A name with a directory part is not looked for.
  Find("./RUV.OUT", 2);
}

}  // namespace
}  // namespace ruv
