// An enclosure clicked on an item page: opened with the desktop's program for its MIME type (its
// type as the feed gave it, else its address's extension); a web page's type, or one nothing tells,
// goes to the web browser's handler; a type no program opens is said in a sentence offering to save
// the file, which the reader's HTTP client then downloads with its progress in the status line.
#pragma once

#include "platform/Dialogs.h"
#include "platform/HttpCli.h"

#include <fstream>
#include <functional>
#include <string>

namespace vesk {

class TEnclosureOpener {
public:
  struct THost {
    std::function<void(const std::string &Text)> SetStatus;
    std::function<void(const std::string &Uri)> OpenOutside; // the desktop's handler of a web address
    std::function<void(THttpCli &Cli)> SetUpRequest;         // the proxy and agent in force
  };
  TEnclosureOpener(IDialogService &Dialogs, THost Host) : FDialogs(Dialogs), FHost(std::move(Host)) {}
  TEnclosureOpener(const TEnclosureOpener &) = delete;
  TEnclosureOpener &operator=(const TEnclosureOpener &) = delete;

  void Open(const std::string &Address, const std::string &Type);
  bool Saving() const { return FCli.Busy(); }

private:
  void Save(const std::string &Address, const std::string &Path);

  IDialogService &FDialogs;
  THost FHost;
  THttpCli FCli;
  std::ofstream FFile;
  std::string FPath;
};

} // namespace vesk
