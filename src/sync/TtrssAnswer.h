// Reading a Tiny Tiny RSS API answer: the size and nesting limits checked before any parse, the
// envelope ({"seq", "status", "content"}), and the records the client uses (feeds, headlines).
// Every function returns a fault value instead of throwing; wrong types, missing fields and
// non-numeric ids are faults, fields the reader does not need are ignored.
#pragma once

#include "support/JsonDepth.h"
#include "sync/TtrssTypes.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace vesk::ttrss {

// Answers longer than this are refused unread (a page of 200 headlines with content stays far
// below it).
constexpr std::size_t MaxAnswerSize = 32u << 20;
// Arrays and objects nested deeper than this are refused before parsing (the API's deepest
// answer nests five levels).
constexpr int MaxAnswerDepth = 32;

using vesk::JsonDepth; // the check before every parse

// The envelope of an answer. On success Content is the "content" member and ApiError the
// "error" text of a status 1 answer (empty for status 0).
struct TEnvelope {
  TSyncError Error;
  nlohmann::json Content;
  std::string ApiError;
};
TEnvelope ReadEnvelope(const std::string &Body);

// An id: a whole number (or a string of digits) in 0..2^53; false otherwise.
bool ReadId(const nlohmann::json &Value, long long &Id);

TSyncError ReadFeeds(const nlohmann::json &Content, std::vector<TSyncFeed> &Feeds);
TSyncError ReadHeadlines(const nlohmann::json &Content, std::vector<TSyncHeadline> &Headlines);

} // namespace vesk::ttrss
