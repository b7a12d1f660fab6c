// The records the feed reader fills and the item list and page builder read.
// All texts are UTF-8; an empty text means the feed gave no value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

struct TRssImage {
  std::string Url;
  std::string Title;
  std::string Link;
  std::string Description;
};

struct TRssHead {
  std::string Encoding;
  std::string Version;
  std::string Title;
  std::string Link;
  std::string Description;
  std::string Language;
  std::string LastBuildDate;
  std::string Copyright;
  int32_t TTL = -1;
  TRssImage Image;
};

// A file the item carries (a podcast's episode): where it is, its media type and its size in
// bytes as the feed announces them (-1 when not given).
struct TRssEnclosure {
  std::string Url;
  std::string Type;
  int64_t Length = -1;
};

struct TRssItem {
  std::string Title;
  std::string Description;
  std::string Link;
  std::string PubDate;
  std::string Category;
  std::string Guid; // the item's own identity in its feed, when it gives one; never shown
  std::vector<TRssEnclosure> Enclosures;
  std::string Author{}; // who wrote it, when a JSON feed names it; neither shown nor kept yet
};

// Owns its records; list rows only point at them.
using TRssItemList = std::vector<std::unique_ptr<TRssItem>>;

} // namespace vesk
