// The undo offer over a timer the test runs by hand: Undo within the time gives the deletion back
// once, the time's end or a newer deletion makes it final once, and the offer is shown only while
// it stands.
#include "chain/UndoOffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

// A hand-run timer and a record of what the offer did.
struct TFake {
  std::vector<std::string> Log;
  std::function<void()> Pending; // the running timer's end
  int64_t Asked = 0;
  int Stopped = 0;
  TUndoOffer::THost Host() {
    TUndoOffer::THost H;
    H.StartTimer = [this](int64_t Milliseconds, std::function<void()> Then) {
      Asked = Milliseconds;
      Pending = std::move(Then);
      return std::function<void()>([this] {
        ++Stopped;
        Pending = nullptr;
      });
    };
    H.Show = [this](bool Shown) { Log.push_back(Shown ? "shown" : "hidden"); };
    return H;
  }
  void RunOut() {
    auto Then = std::move(Pending);
    Pending = nullptr;
    Then();
  }
  std::function<void()> Note(const std::string &What) {
    return [this, What] { Log.push_back(What); };
  }
};

TEST(UndoOffer, UndoWithinTheTimeGivesTheDeletionBackOnce) {
  TFake Fake;
  TUndoOffer Offer(Fake.Host());
  EXPECT_FALSE(Offer.Undo());
  Offer.Offer(Fake.Note("undone"), Fake.Note("final"));
  EXPECT_EQ(Fake.Asked, 30000);
  EXPECT_TRUE(Offer.Standing());
  EXPECT_TRUE(Offer.Undo());
  EXPECT_FALSE(Offer.Undo());
  EXPECT_FALSE(Offer.Standing());
  EXPECT_EQ(Fake.Stopped, 1) << "the timer stops";
  Offer.Finish();
  EXPECT_EQ(Fake.Log, (std::vector<std::string>{"shown", "hidden", "undone"}));
}

TEST(UndoOffer, TheTimesEndANewerDeletionOrTheEndMakeItFinal) {
  TFake Fake;
  {
    TUndoOffer Offer(Fake.Host());
    Offer.Offer(Fake.Note("undone 1"), Fake.Note("final 1"));
    Fake.RunOut();
    EXPECT_FALSE(Offer.Standing());
    EXPECT_FALSE(Offer.Undo());
    EXPECT_EQ(Fake.Stopped, 0) << "a timer that ran is not stopped";
    Offer.Offer(Fake.Note("undone 2"), Fake.Note("final 2"));
    Offer.Offer(Fake.Note("undone 3"), Fake.Note("final 3"));
    EXPECT_EQ(Fake.Stopped, 1);
    EXPECT_TRUE(Offer.Undo()); // the newest only
    Offer.Offer(Fake.Note("undone 4"), Fake.Note("final 4"));
  } // the offer's end
  EXPECT_EQ(Fake.Log, (std::vector<std::string>{"shown", "hidden", "final 1", "shown", "hidden", "final 2", "shown",
                                                "hidden", "undone 3", "shown", "hidden", "final 4"}));
}

// A key or click while the offer stands gives it its whole time again; without an offer it starts
// nothing.
TEST(UndoOffer, TheUsersActivityStartsTheTimeAgain) {
  TFake Fake;
  TUndoOffer Offer(Fake.Host());
  Offer.Touch();
  EXPECT_FALSE(Fake.Pending);
  Offer.Offer(Fake.Note("undone"), Fake.Note("final"));
  Fake.Asked = 0;
  Offer.Touch();
  EXPECT_EQ(Fake.Stopped, 1) << "the running time stops";
  EXPECT_EQ(Fake.Asked, 30000) << "and starts whole again";
  EXPECT_TRUE(Offer.Standing());
  Fake.RunOut();
  EXPECT_FALSE(Offer.Standing());
  Fake.Asked = 0;
  Offer.Touch();
  EXPECT_EQ(Fake.Asked, 0);
  EXPECT_EQ(Fake.Log, (std::vector<std::string>{"shown", "hidden", "final"}));
}

} // namespace
} // namespace vesk
