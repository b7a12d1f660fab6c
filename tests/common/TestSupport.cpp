/*
 * Backs the shared test helpers with POSIX calls and standard streams: temporary folders,
 * whole-file reads and writes, a file size limit for the length of one call, and a comparison of
 * byte texts. What can't be set up or opened throws std::runtime_error, so a test stops there
 * instead of going on without its data. A mismatch in the comparison comes back as a gtest result,
 * with unprintable bytes escaped for the message.
 */
#include "common/TestSupport.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/resource.h>

namespace vesk::test {

TTempDir::TTempDir() {
  // mkdtemp writes the real name over the six X's, so the pattern must be a writable string, and
  // it holds the folder's path afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "vesk-test-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot create a temporary folder");
  FPath = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal in ec instead of throwing out of a
  // destructor.
  std::filesystem::remove_all(FPath, ec);
}

void WithFileSizeLimit(size_t Limit, const std::function<void()> &Body) {
  struct rlimit Old;
  if (getrlimit(RLIMIT_FSIZE, &Old) != 0)
    throw std::runtime_error("cannot read the file size limit");
  // Ignored before the limit drops: the signal's default action would end the process at the first
  // write past it.
  auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit Small = Old;
  // Only the soft limit changes; with the hard one untouched, the old value can be set again
  // without privileges.
  Small.rlim_cur = Limit;
  if (setrlimit(RLIMIT_FSIZE, &Small) != 0) {
    std::signal(SIGXFSZ, OldHandler);
    throw std::runtime_error("cannot set the file size limit");
  }
  // A destructor puts both back even when Body throws, the limit first, so no write meets the
  // small limit with the signal's default action in force.
  struct TRestore {
    struct rlimit Limit;
    void (*Handler)(int);
    ~TRestore() {
      setrlimit(RLIMIT_FSIZE, &Limit);
      std::signal(SIGXFSZ, Handler);
    }
  } Restore{Old, OldHandler};
  Body();
}

std::string ReadFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFileBytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    throw std::runtime_error("cannot write " + path);
  out << bytes;
}

std::string DataFile(const std::string &name) { return std::string(VESK_TEST_DATA_DIR) + "/" + name; }

static std::string Visible(const std::string &s, size_t from, size_t len) {
  std::string out;
  for (size_t i = from; i < s.size() && i < from + len; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c < 32 || c >= 127) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else
      out += static_cast<char>(c);
  }
  return out;
}

std::string RssWithItems(const std::vector<std::string> &Titles) {
  std::string Xml = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>T</title>";
  for (const std::string &T : Titles)
    Xml += "<item><title>" + T + "</title><link>http://example.com/" + T + "</link></item>";
  return Xml + "</channel></rss>";
}

::testing::AssertionResult BytesEqual(const std::string &expected, const std::string &actual) {
  if (expected == actual)
    return ::testing::AssertionSuccess();
  size_t i = 0;
  // When one text is the start of the other, this stops at the shorter one's end: "abc" and "abcd"
  // differ at byte 3.
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i])
    ++i;
  // Shows up to 30 bytes before the difference: 100 starts at 70, 12 starts at 0.
  size_t from = i > 30 ? i - 30 : 0;
  return ::testing::AssertionFailure() << "texts differ at byte " << i << " (expected " << expected.size()
                                       << " bytes, got " << actual.size() << ")\n  expected: ..."
                                       << Visible(expected, from, 80) << "\n  actual:   ..."
                                       << Visible(actual, from, 80);
}

} // namespace vesk::test
