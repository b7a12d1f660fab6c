// An item's date as feeds write it, to seconds since 1970: RSS's RFC 822 form ("Tue, 03 Jun 2008
// 11:05:30 GMT", with or without the day name or seconds, a two- or four-digit year, a named or
// numeric zone) and Atom's RFC 3339 / ISO 8601 form ("2008-06-03T11:05:30+02:00", or a date alone).
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

// False (Time untouched) when the text is in neither form or names no real moment.
bool ParseItemDate(const std::string &Text, int64_t &Time);

} // namespace vesk
