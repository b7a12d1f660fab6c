/*
 * Keeps a feed's ETag and Last-Modified between requests; both the merge of an answer and the
 * building of request headers test each value, so an unfit one kept earlier is still not sent.
 */
#include "net/Validators.h"

namespace vesk {

bool AcceptableValidator(const std::string &Value) {
  if (Value.empty() || Value.size() > MaxValidatorSize)
    return false;
  // Read as unsigned, bytes from 0x80 up can't turn negative and fall below 0x20.
  for (unsigned char C : Value)
    if (C < 0x20 || C == 0x7F)
      return false;
  return true;
}

TValidators ValidatorsAfter(int StatusCode, const THttpHeaders &Response, const TValidators &Old) {
  if (StatusCode != 200 && StatusCode != 304)
    return Old;
  const std::string ETag = Response.Value("ETag"), LastModified = Response.Value("Last-Modified");
  // After a 304 that carries only a new Last-Modified, the old ETag stays.
  TValidators New = StatusCode == 200 ? TValidators{} : Old;
  if (AcceptableValidator(ETag))
    New.ETag = ETag;
  if (AcceptableValidator(LastModified))
    New.LastModified = LastModified;
  return New;
}

THttpHeaders ConditionalHeaders(const TValidators &Kept) {
  THttpHeaders H;
  if (AcceptableValidator(Kept.ETag))
    H.Add("If-None-Match", Kept.ETag);
  if (AcceptableValidator(Kept.LastModified))
    H.Add("If-Modified-Since", Kept.LastModified);
  return H;
}

} // namespace vesk
