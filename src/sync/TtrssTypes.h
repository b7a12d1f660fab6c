// What the Tiny Tiny RSS client hands back: the server's feeds and headlines as the reader needs
// them, and the fault value every call returns (one English sentence, never the password).
#pragma once

#include <string>
#include <vector>

namespace vesk {

enum class TSyncFault {
  None,
  LoginRefused,  // LOGIN_ERROR: wrong user or password
  ApiDisabled,   // API_DISABLED: the user's API access is off
  NotLoggedIn,   // NOT_LOGGED_IN again after one new login
  ServerRefused, // any other error the API names (FEED_NOT_FOUND, INCORRECT_USAGE...)
  HttpStatus,    // an HTTP status other than 200
  TimedOut,
  Unreachable,
  Certificate,
  Relocated,
  Malformed, // not the JSON expected
  NoAccount, // no server address or user set
  Store,     // the reader's store could not be read or written (nothing was changed)
};

struct TSyncError {
  TSyncFault Fault = TSyncFault::None;
  std::string Text; // one sentence for the status line and Preferences; empty when Fault is None
  explicit operator bool() const { return Fault != TSyncFault::None; }
};

struct TSyncFeed {
  long long Id = 0;
  std::string Url;
  std::string Title;
  long long CategoryId = 0;
  long long Unread = 0;
};

struct TSyncHeadline {
  long long Id = 0;
  long long FeedId = 0;
  std::string Guid;
  std::string Title;
  std::string Link;
  std::string Author;
  std::string Content; // only when asked for
  long long Updated = 0; // Unix time
  bool Unread = false;
  bool Starred = false; // "marked" in the API
};

} // namespace vesk
