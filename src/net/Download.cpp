#include "net/Download.h"

namespace vesk {

const char *const SCertificateError = "Error, the server's certificate is not trusted.";

std::string NewTempFileName(const std::function<void()> &) { return {}; }
TTempFile::~TTempFile() = default;
bool TTempFile::Create(const std::string &) { return false; }
bool TTempFile::Write(const char *, size_t) { return false; }
bool TTempFile::Close() { return true; }
TDownloadOutcome DownloadOutcome(int, uint16_t, int64_t) { return {}; }

} // namespace vesk
