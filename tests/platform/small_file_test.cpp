/*
 * Reads files below, at and past a size limit and checks the error, the reported size and the
 * bytes handed back. Sparse files stand for huge ones, and the process's own count of bytes read
 * shows that a refusal by size comes before the reading. A device and a pipe cover inputs whose
 * length is not known beforehand.
 */
#include "platform/small_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "tests/platform/sparse_file.h"
#include "tests/platform/temp_folder.h"

namespace vrk {
namespace {

TEST(SmallFileTest, ReadWholeUpToTheLimitAndRefusedPastIt) {
  test::TempFolder dir;
  struct Case {
    const char* name;
    std::string bytes;
    size_t limit;
    int error;
  };
  const Case cases[] = {
      {"empty", "", 4, 0},
      {"below the limit", "abc", 4, 0},
      {"at the limit", "abcd", 4, 0},
      {"one byte past it", "abcde", 4, EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("f");
    // The size equals the content's length, so these files have no hole.
    ASSERT_TRUE(test::MakeSparseFile(path, c.bytes, static_cast<off_t>(c.bytes.size())));
    // Old content must not survive: a refused read leaves the string empty.
    std::string bytes = "left over";
    long long size = -1;
    EXPECT_EQ(ReadSmallFile(path, c.limit, bytes, &size), c.error);
    EXPECT_EQ(size, static_cast<long long>(c.bytes.size()));
    EXPECT_EQ(bytes, c.error ? "" : c.bytes);
  }
  std::string bytes;
  EXPECT_EQ(ReadSmallFile(dir.File("missing"), 4, bytes), ENOENT);
}

TEST(SmallFileTest, AHugeFileIsRefusedByItsSizeWithoutBeingRead) {
  test::TempFolder dir;
  const std::string path = dir.File("huge");
  ASSERT_TRUE(test::MakeSparseFile(path, "the start of it"));
  const long long before = test::BytesReadSoFar();
  std::string bytes;
  long long size = 0;
  EXPECT_EQ(ReadSmallFile(path, 1 << 20, bytes, &size), EFBIG);
  // The count covers the whole process, so the bound leaves room for other small reads.
  EXPECT_LT(test::BytesReadSoFar() - before, test::kReadNothingMuch);
  EXPECT_EQ(size, test::kHugeFileSize);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(TooLargeFileText(size, 1 << 20), "файл слишком велик (1024 МБ при допустимых 1 МБ)");
  // Sizes are rounded up: 1500 bytes are about 1.46 KB and are shown as 2.
  EXPECT_EQ(TooLargeFileText(1500, 1024), "файл слишком велик (2 КБ при допустимых 1 КБ)");
}

// What has no length of its own is read up to the limit and no further, never waiting.
TEST(SmallFileTest, DevicesAndPipesNeitherRunOnNorBlock) {
  test::TempFolder dir;
  std::string bytes;
  EXPECT_EQ(ReadSmallFile("/dev/zero", 1000, bytes), EFBIG);
  EXPECT_TRUE(bytes.empty());
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // An ordinary open for reading would wait here for a writer, so returning at all is part of the
  // check.
  EXPECT_EQ(ReadSmallFile(fifo, 1000, bytes), 0);  // no writer: nothing to read
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace vrk
