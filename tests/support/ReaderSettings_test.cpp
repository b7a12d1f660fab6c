// The [Reader] keys: defaults for a file without them, each key read on its own, values that are
// no number or out of range falling back to the default, and a write that reads back whole.
#include "support/ReaderSettings.h"
#include "feedtext/FeedFormats.h"

#include "support/IniFile.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Turns small ini texts into reader settings and back, all in memory. Parse supplies the starting
// text, a TIniBatch collects what WriteReaderSettings changes, and Batch.Text() is read again to
// compare. The batches are not committed here, so the file name in a folder that doesn't exist
// serves only to construct the TIniFile. The remaining tests cover the choices offered for the
// refresh time and the edits made to the comma-separated format list.
TIniText Parse(const std::string &Text) {
  TIniText Ini;
  Ini.Parse(Text);
  return Ini;
}

} // namespace

// Each row sets only a few keys and still checks all five values, so a bad or missing key must not
// disturb the others. The first row shows the defaults: 60 minutes, notify on, "rss", discover
// off, 180 days.
TEST(ReaderSettings, KeysReadAndDefaults) {
  struct TCase {
    const char *Text;
    // Zero is a valid value and is kept, while -5 and "soon" both fall back to 60.
    int Minutes;
    bool Notify;
    // The text is kept as typed, so "Atom, RSS" retains its capitals and blank. An empty value
    // counts as missing and gives "rss".
    const char *Formats;
    bool Discover;
    // As with the minutes, 0 is kept as a real setting; -1 and "forever" give 180.
    int KeepDays;
  } const Cases[] = {
      {"", 60, true, "rss", false, 180},
      {"[Proxy]\nEnabled=1\n", 60, true, "rss", false, 180},
      {"[Reader]\nRefreshMinutes=0\n", 0, true, "rss", false, 180},
      {"[Reader]\nRefreshMinutes=240\nNotify=0\n", 240, false, "rss", false, 180},
      {"[Reader]\nRefreshMinutes=-5\n", 60, true, "rss", false, 180},
      {"[Reader]\nRefreshMinutes=soon\n", 60, true, "rss", false, 180},
      {"[reader]\nformats=Atom, RSS\ndiscover=1\n", 60, true, "Atom, RSS", true, 180},
      {"[Reader]\nFormats=\n", 60, true, "rss", false, 180},
      {"[Reader]\nKeepDays=0\n", 60, true, "rss", false, 0},
      {"[Reader]\nKeepDays=30\n", 60, true, "rss", false, 30},
      {"[Reader]\nKeepDays=-1\n", 60, true, "rss", false, 180},
      {"[Reader]\nKeepDays=forever\n", 60, true, "rss", false, 180},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Text);
    const TReaderSettings R = ReadReaderSettings(Parse(C.Text));
    EXPECT_EQ(C.Minutes, R.RefreshMinutes);
    EXPECT_EQ(C.Notify, R.Notify);
    EXPECT_EQ(C.Formats, R.Formats);
    EXPECT_EQ(C.KeepDays, R.KeepDays);
    EXPECT_EQ(C.Discover, R.Discover);
  }
}

TEST(ReaderSettings, WriteReadsBack) {
  // Every value set here differs from its default, so a key that the write left out would read
  // back as the default and fail below.
  TReaderSettings R;
  R.RefreshMinutes = 1440;
  R.Notify = false;
  R.Formats = "rss,atom,rdf";
  R.Discover = true;
  R.KeepDays = 0;
  R.PageStyle = TPageStyle::System;
  TIniFile File("/nonexistent-folder/never-written.ini");
  // The batch starts with a foreign section, which lets the last check show that writing the
  // reader's keys leaves other sections alone.
  TIniBatch Batch(File, Parse("[Positions]\nMainX=1\n"));
  WriteReaderSettings(Batch, R);
  const TReaderSettings Back = ReadReaderSettings(Batch.Text());
  EXPECT_EQ(1440, Back.RefreshMinutes);
  EXPECT_FALSE(Back.Notify);
  EXPECT_EQ("rss,atom,rdf", Back.Formats);
  EXPECT_TRUE(Back.Discover);
  EXPECT_EQ(0, Back.KeepDays);
  EXPECT_EQ(TPageStyle::System, Back.PageStyle);
  EXPECT_EQ("system", Batch.Text().ReadString("Reader", "PageStyle", ""));
  EXPECT_EQ(1, Batch.Text().ReadInteger("Positions", "MainX", 0));
}

// The value is compared as a whole word, without regard to case or outer blanks: " System " is
// accepted, "systemic" is not. Whatever isn't recognised means Design.
TEST(ReaderSettings, PageStyleReadsDesignUnlessSystemIsAskedFor) {
  struct {
    const char *Text;
    TPageStyle Style;
  } const Cases[] = {
      {"", TPageStyle::Design},
      {"[Reader]\nPageStyle=design\n", TPageStyle::Design},
      {"[Reader]\nPageStyle=system\n", TPageStyle::System},
      {"[reader]\npagestyle= System \n", TPageStyle::System},
      {"[Reader]\nPageStyle=dark\n", TPageStyle::Design},
      {"[Reader]\nPageStyle=systemic\n", TPageStyle::Design},
      {"[Reader]\nPageStyle=\n", TPageStyle::Design},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(C.Style, ReadReaderSettings(Parse(C.Text)).PageStyle);
  }
  // A default written and read back stays the default.
  TIniFile File("/nonexistent-folder/never-written.ini");
  TIniBatch Batch(File, Parse(""));
  WriteReaderSettings(Batch, TReaderSettings());
  // The default style is written out as a key, unlike Dates and FormatsOffered, which a default
  // write doesn't add.
  EXPECT_EQ("design", Batch.Text().ReadString("Reader", "PageStyle", ""));
  EXPECT_EQ(TPageStyle::Design, ReadReaderSettings(Batch.Text()).PageStyle);
}

TEST(ReaderSettings, PreferencesChoicesKeepTheListsMeaning) {
  std::vector<std::string> Texts;
  for (int M : RefreshChoices())
    Texts.push_back(RefreshChoiceText(M));
  // Whole hours are shown as hours, so 60 becomes "1 hour" and 1440 "24 hours", and 0 reads "Off".
  // The order matters too, because the vectors are compared element by element.
  EXPECT_EQ(Texts, (std::vector<std::string>{"Off", "30 minutes", "1 hour", "2 hours", "4 hours", "8 hours", "24 hours"}));
  EXPECT_EQ(RefreshChoiceText(45), "45 minutes"); // a value typed into the file is shown as it is

  struct {
    const char *Formats;
    // True when atom or rdf is an entry of its own, with case and blanks ignored. "rss,atomic"
    // doesn't count, because entries are compared whole.
    bool ReadsMore;
    // A list that already reads more comes back exactly as typed, blanks included (" rdf ").
    // Otherwise it is replaced by "rss,atom,rdf", and an unknown entry such as "atomic" is lost.
    const char *On;
  } Cases[] = {
      {"rss", false, "rss,atom,rdf"},      {"RSS", false, "rss,atom,rdf"},
      {"rss,atom", true, "rss,atom"},      {"Atom, RSS", true, "Atom, RSS"},
      {" rdf ", true, " rdf "},            {"rss,atomic", false, "rss,atom,rdf"},
      {"", false, "rss,atom,rdf"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Formats);
    EXPECT_EQ(ReadsMoreFormats(C.Formats), C.ReadsMore);
    EXPECT_EQ(FormatsWithMore(C.Formats, true), C.On);
    // Switching off gives plain "rss" for each of these rows, even for " rdf ", which didn't list
    // rss before.
    EXPECT_EQ(FormatsWithMore(C.Formats, false), "rss");
  }
}

// Dates=local and the formats once offered: off and empty by default, and left out of a file that
// never had them; once written they go back and forth.
TEST(ReaderSettings, LocalDatesAndFormatsOffered) {
  EXPECT_FALSE(ReadReaderSettings(Parse("")).LocalDates);
  EXPECT_TRUE(ReadReaderSettings(Parse("[Reader]\nDates=Local\n")).LocalDates);
  EXPECT_FALSE(ReadReaderSettings(Parse("[Reader]\nDates=raw\n")).LocalDates);
  EXPECT_FALSE(ReadReaderSettings(Parse("")).TitleLinks);
  EXPECT_TRUE(ReadReaderSettings(Parse("[Reader]\nTitleLinks=1\n")).TitleLinks);
  TIniFile File("/nonexistent-folder/never-written.ini");
  TIniBatch Batch(File, Parse(""));
  WriteReaderSettings(Batch, TReaderSettings());
  // The fallback "?" tells a missing key from one that is present but empty.
  EXPECT_EQ("?", Batch.Text().ReadString("Reader", "Dates", "?"));
  EXPECT_EQ("?", Batch.Text().ReadString("Reader", "FormatsOffered", "?"));
  TReaderSettings On;
  On.LocalDates = true;
  On.FormatsOffered = "atom";
  // The same batch is used for all three writes, so the last one meets keys that already exist and
  // has to reset them instead of leaving them out.
  WriteReaderSettings(Batch, On);
  EXPECT_TRUE(ReadReaderSettings(Batch.Text()).LocalDates);
  EXPECT_EQ("atom", ReadReaderSettings(Batch.Text()).FormatsOffered);
  WriteReaderSettings(Batch, TReaderSettings());
  EXPECT_EQ("design", Batch.Text().ReadString("Reader", "Dates", ""));
  EXPECT_FALSE(ReadReaderSettings(Batch.Text()).LocalDates);
  EXPECT_EQ("", ReadReaderSettings(Batch.Text()).FormatsOffered);
}

TEST(ReaderSettings, TheJsonChoiceKeepsTheOtherFormats) {
  struct {
    const char *Formats;
    bool ReadsJson;
    // The first pair of results comes from switching json, the second from switching the further
    // formats. Taking json out of "rss, Atom , json" leaves "rss, Atom " with its blanks, and
    // taking it out of "JSON" leaves nothing, so "rss" stands in. In the other direction json
    // survives: "json,rdf" without the further formats becomes "rss,json". "jsonfeed" isn't json,
    // so switching json on still appends an entry.
    const char *JsonOn, *JsonOff, *MoreOn, *MoreOff;
  } Cases[] = {
      {"rss", false, "rss,json", "rss", "rss,atom,rdf", "rss"},
      {"", false, "rss,json", "rss", "rss,atom,rdf", "rss"},
      {"rss,json", true, "rss,json", "rss", "rss,atom,rdf,json", "rss,json"},
      {"JSON", true, "JSON", "rss", "rss,atom,rdf,json", "rss,json"},
      {"rss, Atom , json", true, "rss, Atom , json", "rss, Atom ", "rss, Atom , json", "rss,json"},
      {"json,rdf", true, "json,rdf", "rdf", "json,rdf", "rss,json"},
      {"rss,jsonfeed", false, "rss,jsonfeed,json", "rss,jsonfeed", "rss,atom,rdf", "rss"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Formats);
    EXPECT_EQ(ReadsJsonFormat(C.Formats), C.ReadsJson);
    EXPECT_EQ(FormatsWithJson(C.Formats, true), C.JsonOn);
    EXPECT_EQ(FormatsWithJson(C.Formats, false), C.JsonOff);
    EXPECT_EQ(FormatsWithMore(C.Formats, true), C.MoreOn);
    EXPECT_EQ(FormatsWithMore(C.Formats, false), C.MoreOff);
    // The edited text also goes through the feed parser's own reading of the list, so the two
    // can't disagree on whether json is on.
    EXPECT_EQ(ParseFeedFormats(FormatsWithJson(C.Formats, true)).Json, true);
    EXPECT_EQ(ParseFeedFormats(FormatsWithJson(C.Formats, false)).Json, false);
  }
}
