// The kept copy of a feed: the body of its last good download, in the cache folder under a name
// made from a hash of the feed's address. Copies are written under a temporary name in the same
// folder and renamed into place, so a copy is never seen half-written; every file is 0600.
#pragma once

#include <string>

namespace vesk {

// "<sha-256 of Address in hex>.xml"
std::string KeptCopyName(const std::string &Address);

// Copies the file From to a new file in Folder (0600, under a temporary name, flushed to disk);
// the new file's path, or empty when it could not be made whole (nothing is left behind then).
std::string CopyIntoFolder(const std::string &From, const std::string &Folder);

// Renames the finished temporary file Pending onto To; false (Pending removed) when it can't.
bool PutInPlace(const std::string &Pending, const std::string &To);

// Copies From to To, which must not exist yet: created exclusively, 0600, never following a
// link. False (nothing left at To that this made) when it could not be copied whole.
bool CopyToNewFile(const std::string &From, const std::string &To);

} // namespace vesk
