// The drop target that turns a dragged link, dragged text or a dropped link file into a feed.
// The link logic works on a plain description of the drag; Attach() connects it to GTK drag and drop.
#pragma once

#include <gtkmm/widget.h>
#include <sigc++/sigc++.h>

#include <map>
#include <string>
#include <vector>

namespace vesk {

enum TDropEffect : int { deNone = 0, deCopy = 1, deLink = 4 };

// What a drag offers: its targets in the source's order, and the bytes of each target read.
struct TDragOffer {
  std::vector<std::string> Targets;
  std::map<std::string, std::string> Data;

  bool Delivers(const std::string &Target) const { return Data.count(Target) != 0; }
};

class TDropURLTarget {
public:
  TDropURLTarget();
  ~TDropURLTarget();
  TDropURLTarget(const TDropURLTarget &) = delete;
  TDropURLTarget &operator=(const TDropURLTarget &) = delete;

  std::string LinkURL;
  std::string LinkTitle;
  // A dropped local file that holds an OPML subscription list (named *.opml, or an OPML document
  // under any name); empty when none. Read and cleared with the link.
  std::string OpmlFile;

  // Whether the drag offers a format that can carry a link.
  static bool HasLinkFormat(const std::vector<std::string> &Targets);
  // Fills LinkURL and LinkTitle; true when a link source delivered data.
  bool ReadLinkData(const TDragOffer &Offer);
  void ClearLinkData();

  // The targets worth reading from a drag, in the order they are asked for.
  static std::vector<std::string> WantedTargets(const std::vector<std::string> &Offered);

  // Makes the whole widget the drop area; Detach (or destruction) revokes it.
  void Attach(Gtk::Widget &Window);
  void Detach();

  // Raised on each move with the worked-out effect, which the handler may change.
  sigc::signal<void, int &> OnDragOver;
  // Raised on a drop with the data read when the drag entered.
  sigc::signal<void, int &> OnDrop;

private:
  struct TGtkState;
  TGtkState *FGtk = nullptr; // Owning pointer
};

} // namespace vesk
