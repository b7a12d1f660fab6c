// Base64 (groups of three bytes into four characters, "=" padding) over an alphabet of our own.
#include "support/Scrambler.h"

#include <cstring>

namespace vesk {

namespace {

// The standard Base64 characters, each once, in our own order. Never "=" (padding only).
constexpr char ScrambleAlphabet[65] = "YdmU+qAvn8KrTDZNsLXb92Mzu1p7WB0y/4cJkeal6GxPCS3FQjEOwI5iVohgRfHt";

// Index of each byte in an alphabet, -1 for bytes not in it.
struct TDecodeTable {
  signed char Value[256];
  explicit TDecodeTable(const char *Alphabet) : Value() {
    for (int i = 0; i < 256; ++i)
      Value[i] = -1;
    for (int i = 0; i < 64; ++i)
      Value[static_cast<unsigned char>(Alphabet[i])] = static_cast<signed char>(i);
  }
};

// Texts end at their first zero character.
size_t TextLength(const std::string &Text) {
  const size_t Zero = Text.find('\0');
  return Zero == std::string::npos ? Text.size() : Zero;
}

} // namespace

namespace scrambler_detail {

const char *Alphabet() { return ScrambleAlphabet; }

std::string Encode(const std::string &Text, const char *Alphabet) {
  const size_t n = TextLength(Text);
  std::string Result;
  Result.reserve(4 * ((n + 2) / 3));
  auto Byte = [&Text](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(Text[i])); };
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const unsigned b1 = Byte(i), b2 = Byte(i + 1), b3 = Byte(i + 2);
    Result += Alphabet[b1 / 4];
    Result += Alphabet[(b1 % 4) * 16 + b2 / 16];
    Result += Alphabet[(b2 % 16) * 4 + b3 / 64];
    Result += Alphabet[b3 % 64];
  }
  if (n - i == 2) {
    const unsigned b1 = Byte(i), b2 = Byte(i + 1);
    Result += Alphabet[b1 / 4];
    Result += Alphabet[(b1 % 4) * 16 + b2 / 16];
    Result += Alphabet[(b2 % 16) * 4];
    Result += '=';
  } else if (n - i == 1) {
    const unsigned b1 = Byte(i);
    Result += Alphabet[b1 / 4];
    Result += Alphabet[(b1 % 4) * 16];
    Result += "==";
  }
  return Result;
}

std::string Decode(const std::string &Text, const char *Alphabet) {
  const TDecodeTable DecodeTable(Alphabet);
  const size_t m = TextLength(Text);
  std::string Result;
  Result.reserve(m / 4 * 3);
  // Signed arithmetic truncating toward zero: foreign characters count as -1 and still yield
  // a defined byte (the low 8 bits), so malformed input decodes without complaint.
  auto Value = [&Text, &DecodeTable](size_t i) {
    return static_cast<int>(DecodeTable.Value[static_cast<unsigned char>(Text[i])]);
  };
  auto Append = [&Result](int v) { Result += static_cast<char>(static_cast<unsigned char>(v & 0xFF)); };
  for (size_t i = 0; i + 4 <= m; i += 4) {
    const bool ThirdPad = Text[i + 2] == '=';
    const bool FourthPad = Text[i + 3] == '=';
    const int A = Value(i), B = Value(i + 1);
    const int C = ThirdPad ? 0 : Value(i + 2);
    const int D = FourthPad ? 0 : Value(i + 3);
    Append(A * 4 + B / 16);
    if (!ThirdPad)
      Append((B % 16) * 16 + C / 4);
    if (!FourthPad)
      Append((C % 4) * 64 + D);
  }
  return Result;
}

} // namespace scrambler_detail

std::string ScrambleText(const std::string &Text) { return scrambler_detail::Encode(Text, ScrambleAlphabet); }

std::string UnscrambleText(const std::string &Text) { return scrambler_detail::Decode(Text, ScrambleAlphabet); }

} // namespace vesk
