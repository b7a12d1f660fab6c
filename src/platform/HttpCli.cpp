#include "platform/HttpCli.h"

namespace vesk {

struct THttpCli::TImpl {};

THttpCli::THttpCli() = default;
THttpCli::~THttpCli() = default;
bool THttpCli::GetASync() { return false; }
void THttpCli::Abort() {}
bool THttpCli::Busy() const { return false; }

} // namespace vesk
