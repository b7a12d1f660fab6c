/*
 * Feeds pass between memory and the settings file as numbered sections that follow the list's
 * order. Loading counts up from 1 until a section is absent, so saving erases that same run first
 * and then writes the list anew. The writes are gathered in a batch and go out with its commit. A
 * change to a list in use is made and saved on a copy before the two are swapped.
 */
#include "app/FeedList.h"

#include "support/IniFile.h"
#include "support/BuiltinTexts.h"
#include "support/Scrambler.h"

namespace vesk {

std::string FeedSectionName(size_t Position) { return "Feed" + std::to_string(Position); }

void LoadFeedList(TFeedList &Feeds, const std::string &SettingsPath) {
  LoadFeedList(Feeds, TIniFile(SettingsPath).Load());
}

void LoadFeedList(TFeedList &Feeds, const TIniText &Text) {
  for (size_t N = 1; Text.SectionExists(FeedSectionName(N)); ++N) {
    auto Feed = std::make_unique<TFeed>();
    Feed->Name = Text.ReadString(FeedSectionName(N), "Name", "");
    Feed->Address = Text.ReadString(FeedSectionName(N), "Address", "");
    Feeds.push_back(std::move(Feed));
  }
}

void WriteFeedSections(TIniBatch &Batch, const TFeedList &Feeds) {
  std::vector<std::string> Stored;
  // The stored run is counted separately from Feeds, because it may be longer. With Feed1 to Feed5
  // stored and three feeds to write, all five go; otherwise Feed4 and Feed5 would come back at the
  // next load.
  for (size_t N = 1; Batch.Text().SectionExists(FeedSectionName(N)); ++N)
    Stored.push_back(FeedSectionName(N));
  Batch.EraseSections(Stored); // in one pass, so a long list saves in linear time
  for (size_t P = 1; P <= Feeds.size(); ++P) {
    Batch.WriteString(FeedSectionName(P), "Name", Feeds[P - 1]->Name);
    Batch.WriteString(FeedSectionName(P), "Address", Feeds[P - 1]->Address);
  }
}

void SaveFeedList(const TFeedList &Feeds, const std::string &SettingsPath) {
  TIniFile File(SettingsPath);
  TIniBatch Batch(File);
  WriteFeedSections(Batch, Feeds);
  Batch.Commit();
}

TFeedList SaveFeedChange(TFeedList &Feeds, const std::string &SettingsPath,
                         const std::function<void(TFeedList &)> &Change) {
  TFeedList Changed;
  for (const auto &Feed : Feeds)
    Changed.push_back(std::make_unique<TFeed>(*Feed));
  Change(Changed);
  SaveFeedList(Changed, SettingsPath);
  // The swap moves pointers, not records, so Changed now holds the old records at their old places
  // in memory and carries them out to the caller.
  Feeds.swap(Changed);
  return Changed;
}

std::vector<TFeed> DefaultFeeds() {
  return {
      {"BBC Edition", "https://feeds.bbci.co.uk/news/rss.xml?edition=int"},
      {"CNN World", "http://rss.cnn.com/rss/edition_world.rss"},
      {"CNN Americas", "http://rss.cnn.com/rss/edition_americas.rss"},
      {"Yahoo World", "https://news.yahoo.com/rss/world"},
      {"Yahoo Technology", "https://news.yahoo.com/rss/tech"},
      {"Microsoft spanish", "https://news.microsoft.com/es-xl/feed/"},
      {"Infobae Mundo", "https://www.infobae.com/arc/outboundfeeds/rss/category/america/mundo/"},
      {UnscrambleText(SDefaultFeed8Name), UnscrambleText(SDefaultFeed8Address)},
  };
}

void AddDefaultFeeds(TFeedList &Feeds, const std::string &SettingsPath) {
  for (TFeed &Feed : DefaultFeeds())
    Feeds.push_back(std::make_unique<TFeed>(std::move(Feed)));
  SaveFeedList(Feeds, SettingsPath);
}

void FreeFeedList(TFeedList &Feeds) {
  Feeds.clear();
  // Clearing destroys the records but keeps the vector's capacity; this asks for that memory back
  // too.
  Feeds.shrink_to_fit();
}

} // namespace vesk
