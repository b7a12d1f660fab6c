// Exceptions that carry a user-facing message. Handlers let them reach the error box,
// which shows the message with a full stop added when it lacks one.
#pragma once

#include <stdexcept>
#include <string>

namespace vesk {

// A text could not be converted (a refused numeric character reference, a number out of range).
class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A file could not be read or written.
class EFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace vesk
