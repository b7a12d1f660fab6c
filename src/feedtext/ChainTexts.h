// The loading chain's texts: the status line while a feed loads and the boxes that end a chain.
// The window's loader, the headless ReadFeedFile and the tools all show these.
#pragma once

namespace vesk {

// The status line.
constexpr const char *SDownloading = "downloading...";
constexpr const char *SReading = "reading...";

// The download stage.
constexpr const char *SErrorDownloading = "Error downloading file.";
constexpr const char *SErrorSaving = "Error saving file.";

// The pre-check and the XML load.
constexpr const char *SErrorFileNotFound = "Error, file not found.";
constexpr const char *SErrorNoRss = "Error, no RSS format.";
constexpr const char *SErrorLoadXml = "Error, cannot load XML data.";

// The reader's refusals (RssRefusalText).
constexpr const char *SErrorInvalidXml = "Selected file has invalid XML code.";
constexpr const char *SErrorNotRss = "Selected file is not a valid RSS file.";
constexpr const char *SErrorNoChannel = "Selected RSS file has not channel information.";

} // namespace vesk
