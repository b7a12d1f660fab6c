// The feed list in the main window: filling the Sites list (the library's views first, then the
// feeds); adding, editing and deleting feeds; links dropped or handed over; OPML import and export;
// what a reading or a permanent move changes. Every accepted change is saved at once, then the
// list is rebuilt.
#include "app/MainForm.h"

#include "app/FeedListOpml.h"
#include "app/FeedLogins.h"
#include "app/FeedNaming.h"
#include "chain/PipelineRules.h"
#include "controls/DropURLTarget.h"
#include "feedtext/FeedLinks.h"
#include "platform/FeedKeyring.h"
#include "feedtext/AtomRdfReader.h"
#include "feedtext/FeedFormats.h"
#include "support/IniFile.h"

namespace vesk {

namespace {


// A feed's memory that went (its address edited or the feed deleted) took its pause with it: the
// refresher's mark of the address follows the store's, so the address added again is not paused.
void FollowStoredPause(TRefresher &Refresher, TReaderMemory &Memory, const std::string &Address,
                       const std::string &Key) {
  if (Memory.Store() && Refresher.Paused(Address) != Memory.Store()->Paused(Key))
    Refresher.SetPaused(Address, !Refresher.Paused(Address));
}

const TFileFilter &OpmlFileFilter() {
  static const TFileFilter Filter{"OPML files", {"*.opml", "*.OPML", "*.xml", "*.XML"}};
  return Filter;
}

} // namespace

void TMainForm::FillSiteList() {
  FSites.Fill(*FFeeds);
  // The search finds items by their feed's name.
  std::map<std::string, std::string> Names;
  for (const auto &Feed : *FFeeds)
    Names.emplace(TReaderMemory::FeedKey(Feed->Address), Feed->Name);
  if (FLibrary && !FLibrary->SetFeedNames(Names))
    FMemory->WriteFailed();
}

void TMainForm::AddBtClick() {
  std::string Name;
  if (!FDialogs.InputQuery(SCaptionNewFeed, SPromptName, Name) || Name.empty())
    return;
  if (FindFeedName(SiteNames(), Name) >= 0) {
    FDialogs.ShowInformation(NameTakenText(Name));
    return;
  }
  std::string Address = SDefaultAddress;
  if (!FDialogs.InputQuery(SCaptionNewFeed, SPromptAddress, Address) || Address.empty())
    return;
  ChangeFeeds([&](TFeedList &Feeds) { Feeds.push_back(std::make_unique<TFeed>(TFeed{Name, Address})); });
  FSites.Focus(FSites.Count() - 1);
}

void TMainForm::EditBtClick() {
  const int Selected = FSites.Selected();
  if (Selected < 0) {
    FDialogs.ShowInformation(SSelectFeed);
    return;
  }
  TFeed *Feed = FSites.FeedAt(Selected);
  const int Position = FeedPosition(Selected);
  if (!Feed || Position < 0)
    return; // a view: nothing to edit
  std::string Name = Feed->Name;
  if (!FDialogs.InputQuery(SCaptionEditFeed, SPromptName, Name) || Name.empty())
    return;
  const int First = FindFeedName(SiteNames(), Name);
  if (First >= 0 && First != Position) {
    FDialogs.ShowInformation(NameTakenText(Name));
    return;
  }
  std::string Address = Feed->Address;
  if (!FDialogs.InputQuery(SCaptionEditFeed, SPromptAddress, Address) || Address.empty())
    return;
  const std::string OldAddress = Feed->Address, OldKey = TReaderMemory::FeedKey(OldAddress);
  EditFeedLogin(OldAddress, Address);
  ChangeFeeds([&](TFeedList &Feeds) { *Feeds[static_cast<size_t>(Position)] = TFeed{Name, Address}; });
  // A renamed feed keeps its memory; a new address starts afresh.
  ForgetUnusedFeed(OldKey);
  FollowStoredPause(*FRefresher, *FMemory, OldAddress, OldKey);
  FSites.Focus(Selected);
}

void TMainForm::DeleteBtClick() {
  const int Selected = FSites.Selected();
  if (Selected < 0) {
    FDialogs.ShowInformation(SSelectFeed);
    return;
  }
  const int Position = FeedPosition(Selected);
  if (Position < 0)
    return; // a view: nothing to delete
  const std::string Name = FSites.Cell(Selected, 0);
  if (FDialogs.Confirm(DeleteQuestionText(Name))) {
    // The feeds' rows follow the views: a feed is never followed by a view.
    const int Next = RowAfterDelete(Position, static_cast<int>(FFeeds->size()));
    const std::string Address = (*FFeeds)[static_cast<size_t>(Position)]->Address;
    const std::string Key = TReaderMemory::FeedKey(Address);
    ChangeFeeds([&](TFeedList &Feeds) { Feeds.erase(Feeds.begin() + Position); });
    FPasswords->Forget(Address);
    ForgetUnusedFeed(Key);
    FollowStoredPause(*FRefresher, *FMemory, Address, Key);
    if (Next >= 0)
      FSites.Focus(FirstFeedRow + Next);
  }
  const bool NoneSelected = FSites.Selected() < 0;
  FSites.List.grab_focus();
  // Taking the keyboard selects the first row of a list without a cursor: a view, here.
  if (NoneSelected)
    FSites.List.get_selection()->unselect_all();
}

void TMainForm::ChangeFeeds(const std::function<void(TFeedList &)> &Change) {
  const auto Before = FeedKeys();
  // The replaced records live until the rows that point at them are rebuilt.
  bool LoginsKept = true; // a "user:password@" typed or handed over never reaches the file
  TFeedList Replaced = SaveFeedChange(*FFeeds, FSettingsPath, [&](TFeedList &Feeds) {
    Change(Feeds);
    LoginsKept = MoveFeedLogins(Feeds);
  });
  FEvents.FeedsChanged.emit();
  TellSyncFeedChanges(Before);
  if (!LoginsKept)
    FDialogs.ShowInformation(SLoginNotKept);
}

int TMainForm::FeedPosition(int Row) const {
  const TFeed *Feed = FSites.FeedAt(Row);
  if (!Feed)
    return -1;
  for (size_t P = 0; P < FFeeds->size(); ++P)
    if ((*FFeeds)[P].get() == Feed)
      return static_cast<int>(P);
  return -1;
}

void TMainForm::SiteListSelectItem() {
  // A row that loses its selection keeps no focus mark of its own here: the tree view moves its
  // cursor with the selection, so there is nothing to clear. A view can't be edited or deleted.
  const bool OnView = FSites.SelectedView().has_value();
  EditBt.set_sensitive(!OnView);
  DeleteBt.set_sensitive(!OnView);
}

std::vector<std::string> TMainForm::SiteNames() const {
  // The feeds' names, in the list's order; the views are no feeds and take no name.
  std::vector<std::string> Names;
  for (const auto &Feed : *FFeeds)
    Names.push_back(Feed->Name);
  return Names;
}

// Links dragged onto the window or handed over from outside.

void TMainForm::DropURLTargetDragOver(int &Effect) {
  if (FDropURLTarget->LinkURL.empty() && FDropURLTarget->OpmlFile.empty())
    Effect = deNone;
}

void TMainForm::DropURLTargetDrop(int &) {
  if (!FDropURLTarget->OpmlFile.empty()) {
    // A subscription list, not a link. Imported on the next turn of the loop, so the drop is
    // finished before the summary box waits for the user.
    Glib::signal_idle().connect_once(
        sigc::bind(sigc::mem_fun(*this, &TMainForm::ImportOpmlFile), FDropURLTarget->OpmlFile));
    return;
  }
  const std::string Url = FDropURLTarget->LinkURL;
  if (Url.empty())
    return;
  present();
  AddLinkFeed(Url, FDropURLTarget->LinkTitle);
}

void TMainForm::AddLinks(const std::vector<std::string> &Links) {
  present();
  PageControl.set_current_page(PageControl.page_num(SitesTab));
  for (const std::string &Link : Links)
    Guarded([&] {
      const TFeedLink Feed = ResolveFeedLink(Link, ParseFeedFormats(FReader.Formats));
      if (!Feed.Accepted)
        FDialogs.ShowInformation(Feed.Refusal);
      else
        AddLinkFeed(Feed.Url, Feed.Title);
    });
}

void TMainForm::AddLinkFeed(const std::string &Url, const std::string &Title) {
  // A link titled with itself keeps no password in its name.
  const TAddressLogin Titled = SplitAddressLogin(Title);
  const std::string Name = Title.empty() ? std::string("no name") : Titled.HasPassword ? Titled.Address : Title;
  if (FindFeedName(SiteNames(), Name) >= 0) {
    FDialogs.ShowInformation(NameTakenText(Name));
    return;
  }
  PageControl.set_current_page(PageControl.page_num(SitesTab));
  // Dragged text may hold line breaks, which the settings file refuses: such a feed is not kept.
  ChangeFeeds([&](TFeedList &Feeds) { Feeds.push_back(std::make_unique<TFeed>(TFeed{Name, Url})); });
}


void TMainForm::ImportOpmlFile(const std::string &File) {
  Guarded([&] {
    present();
    // Refusals (unreadable, too large, no OPML, no feed) reach the error box with nothing changed.
    const TOpmlMerge Merge = PlanOpmlImport(File, *FFeeds);
    if (!Merge.Added.empty()) {
      // A failed save leaves the list, the rows and the file as they were.
      if (!ApplyOpmlImport(*FFeeds, Merge, FSettingsPath, *FPasswords))
        FDialogs.ShowInformation(SLoginNotKept);
      FEvents.FeedsChanged.emit();
    }
    PageControl.set_current_page(PageControl.page_num(SitesTab));
    FDialogs.ShowInformation(OpmlSummaryText(Merge));
  });
}

void TMainForm::ImportSubscriptionsClick() {
  std::string File;
  if (FDialogs.ChooseFile(TFileChoice::Open, SImportSubscriptions, OpmlFileFilter(), File))
    ImportOpmlFile(File);
}

void TMainForm::ExportSubscriptionsClick() {
  std::string File = SExportFileName;
  // A file that can't be written reaches the error box; nothing else changes.
  if (FDialogs.ChooseFile(TFileChoice::Save, SExportSubscriptions, OpmlFileFilter(), File))
    ExportOpmlFile(*FFeeds, File);
}

// What a reading or a permanent move changes in the list: the feed a web page names replaces the
// page's address, a feed named by its address takes its channel's title.
void TMainForm::UsePageFeed(const std::string &OldAddress, const std::string &NewAddress) {
  const int Position = FeedAtAddress(*FFeeds, OldAddress);
  if (Position < 0)
    return;
  const int Selected = FSites.Selected();
  ChangeFeeds([&](TFeedList &Feeds) { vesk::MoveFeedAddress(*Feeds[static_cast<size_t>(Position)], NewAddress); });
  if (Selected >= 0)
    FSites.Select(Selected);
}

void TMainForm::NameAfterChannel(const std::string &Address, const TRssHead &Head) {
  std::string Name;
  const int Position = ChannelNameFor(*FFeeds, Address, Head.Title, Name);
  if (Position < 0)
    return;
  const int Selected = FSites.Selected();
  // A refused save keeps the old name and says so; the reading goes on.
  Guarded([&] { ChangeFeeds([&](TFeedList &Feeds) { Feeds[static_cast<size_t>(Position)]->Name = Name; }); });
  if (Selected >= 0)
    FSites.Select(Selected);
}

bool TMainForm::MoveFeedAddress(const std::string &Address, const std::string &NewAddress) {
  const int Selected = FSites.Selected(); // a move in the background keeps the user's selection
  try {
    ChangeFeeds([&](TFeedList &Feeds) {
      for (auto &Feed : Feeds)
        if (Feed->Address == Address)
          Feed->Address = NewAddress;
    });
  } catch (const std::exception &) {
    // The list stays as it was; the move is tried again after the next three moves.
    return false;
  }
  FSites.Select(Selected);
  return true;
}

// Feeds behind a password: the logins of the run over the desktop's keyring, the dialog a 401
// brings up, a login typed into an address moved out of it, and Edit's step for a feed's password.
void TMainForm::SetUpPasswords(TFeedLoader::THost &Loader) {
  FFeedKeyring = std::make_unique<TSecretFeedKeyring>();
  FPasswords = std::make_unique<TFeedPasswords>(FFeedKeyring.get());
  FPasswordDialog = std::make_unique<TFeedPasswordDialog>(this);
  Loader.AskLogin = [this](TLoginQuestion &Question) { return FPasswordDialog->Ask(Question); };
}

void TMainForm::SetFeedKeyring(std::unique_ptr<IFeedKeyring> Keyring) {
  FFeedKeyring = std::move(Keyring);
  *FPasswords = TFeedPasswords(FFeedKeyring.get()); // the same object: the chain and the refresh hold it
}

bool TMainForm::MoveFeedLogins(TFeedList &Feeds) { return MoveAddressLogins(Feeds, *FPasswords); }

void TMainForm::EditFeedLogin(const std::string &OldAddress, const std::string &NewAddress) {
  FPasswords->Move(OldAddress, NewAddress);
  TFeedLogin Login;
  // A login typed into the new address is the change itself.
  if (SplitAddressLogin(NewAddress).HasPassword || !FPasswords->Find(NewAddress, Login))
    return;
  bool Remember = FPasswords->Kept(NewAddress);
  switch (FPasswordDialog->Edit(LoginHost(NewAddress), Login, Remember)) {
  case TFeedPasswordDialog::TEdit::Forgotten: FPasswords->Forget(NewAddress); break;
  case TFeedPasswordDialog::TEdit::Changed:
    if (!FPasswords->Keep(NewAddress, Login, Remember))
      FDialogs.ShowInformation(SLoginNotKept);
    break;
  case TFeedPasswordDialog::TEdit::Kept: break;
  }
}

// A feed refused only because the reading settings leave its format off: after the error box, the
// user is asked once per format whether to read that format too; Yes turns it on in [Reader]
// Formats, saves, and fetches the feeds that failed for it again (this one in the window).
namespace {

const char *FormatWord(TOtherFeedKind Kind) { return Kind == okAtom ? "atom" : "rdf"; }

bool Offered(const std::string &List, TOtherFeedKind Kind) {
  const TFeedFormats Formats = ParseFeedFormats(List);
  return Kind == okAtom ? Formats.Atom : Formats.Rdf;
}

} // namespace

bool TMainForm::OfferFormat(TOtherFeedKind Kind) {
  if (Kind == okNone || Offered(FReader.FormatsOffered, Kind))
    return false;
  TReaderSettings Settings = FReader;
  Settings.FormatsOffered += std::string(Settings.FormatsOffered.empty() ? "" : ",") + FormatWord(Kind);
  const bool Yes = FDialogs.Confirm(FormatOfferText(Kind));
  if (Yes)
    Settings.Formats = FormatsWith(Settings.Formats, Kind);
  // One atomic write; a refusal reaches the error box and nothing changes.
  TIniFile Ini(FSettingsPath);
  TIniBatch Batch(Ini);
  WriteReaderSettings(Batch, Settings);
  Batch.Commit();
  FReader = Settings;
  if (!Yes)
    return false;
  // The background's feeds marked failed for this format are fetched again.
  const std::string Mark = FormatOffText(Kind);
  for (int Row = 0; Row < FSites.Count(); ++Row) {
    const TFeed *Feed = FSites.FeedAt(Row);
    if (Feed && FSites.Hint(Row).find(Mark) != std::string::npos)
      FRefresher->RefreshFeed(Feed->Address);
  }
  return true;
}

void TMainForm::FeedFormatOff(const std::string &Address, TOtherFeedKind Kind) {
  if (OfferFormat(Kind) && !Address.empty())
    FLoader->Download(Address);
}

} // namespace vesk
