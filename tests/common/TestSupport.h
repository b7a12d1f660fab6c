// Small helpers shared by the tests: a temporary folder that cleans itself up,
// file reading and writing, and a byte-level comparison that shows where two texts part.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vesk::test {

// A fresh folder under the system temporary folder, removed with everything in it on destruction.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir &) = delete;
  TTempDir &operator=(const TTempDir &) = delete;

  const std::string &Path() const { return FPath; }
  // Path of a file inside the folder.
  std::string File(const std::string &name) const { return FPath + "/" + name; }

private:
  std::string FPath;
};

std::string ReadFileBytes(const std::string &path);
void WriteFileBytes(const std::string &path, const std::string &bytes);
// Path of a fixture under tests/data.
std::string DataFile(const std::string &name);

// An RSS 2.0 feed titled "T" with one item per title, each linked to http://example.com/<title>.
std::string RssWithItems(const std::vector<std::string> &Titles);

// Runs Body with the process's file size limit at Limit bytes: a disk that fills up while files
// are written, which holds for root too. SIGXFSZ is ignored meanwhile, so writes fail with EFBIG.
void WithFileSizeLimit(size_t Limit, const std::function<void()> &Body);

// Succeeds when the texts are equal; otherwise names the first differing byte and shows both sides around it.
::testing::AssertionResult BytesEqual(const std::string &expected, const std::string &actual);

} // namespace vesk::test

#define EXPECT_BYTES_EQ(expected, actual) EXPECT_TRUE(::vesk::test::BytesEqual((expected), (actual)))
