/*
 * Reads and changes INI text while keeping the lines it does not touch. TIniText splits the bytes
 * into lines, answers lookups from them and joins them again, using a lazily built index of
 * section headers that has to be dropped whenever header lines move. TIniFile loads the file anew
 * for each call; its writers change the loaded text and replace the file through a temporary one.
 * TIniBatch sends its writes through the same Set, but into a text it holds, without saving at
 * each write.
 */
#include "support/IniFile.h"

#include "support/Errors.h"
#include "support/Support.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string Trim(const std::string &S) {
  size_t B = 0, E = S.size();
  while (B < E && IsBlank(S[B]))
    ++B;
  while (E > B && IsBlank(S[E - 1]))
    --E;
  return S.substr(B, E - B);
}

bool SameName(const std::string &A, const std::string &B) { return SameAsciiName(A, B); }

// Makes the keys of FHeaders, so its folding has to agree with SameName: Find looks sections up by
// this key, while Keys and DeleteKey compare names directly.
std::string LowerName(std::string S) {
  for (char &C : S)
    if (C >= 'A' && C <= 'Z')
      C = static_cast<char>(C - 'A' + 'a');
  return S;
}

bool HasLineBreak(const std::string &S) { return S.find_first_of("\r\n") != std::string::npos; }

// MakeLine trims names, so one with outer blanks could not be found again under the same spelling.
bool ValidName(const std::string &S) {
  return !S.empty() && !HasLineBreak(S) && !IsBlank(S.front()) && !IsBlank(S.back());
}

// Cuts Value to Max bytes without leaving half a UTF-8 character at its end.
void CutValue(std::string &Value, size_t Max) {
  if (Value.size() <= Max)
    return;
  Value.resize(Max);
  size_t Lead = Value.size();
  int Back = 0;
  // Steps back over continuation bytes to reach the byte that starts the last character; the limit
  // of four keeps a long stray run from being walked.
  while (Lead > 0 && Back < 4 && (static_cast<unsigned char>(Value[Lead - 1]) & 0xC0) == 0x80) {
    --Lead;
    ++Back;
  }
  if (Lead == 0)
    return;
  unsigned char C = static_cast<unsigned char>(Value[Lead - 1]);
  size_t Need = C >= 0xF0 ? 4 : C >= 0xE0 ? 3 : C >= 0xC0 ? 2 : 1;
  // Drops the last character only when its bytes run past the cut. For C3 A9 cut after C3, Need is
  // 2 and only one byte is left, so C3 goes; with both bytes present it stays.
  if (Need > 1 && (Lead - 1) + Need > Value.size())
    Value.resize(Lead - 1);
}

bool WriteAll(int Fd, const std::string &Bytes) {
  size_t Done = 0;
  while (Done < Bytes.size()) {
    ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    // A write may take only part of the bytes, so the next round goes on from here.
    Done += static_cast<size_t>(N);
  }
  return true;
}

// Reads a whole file; false with errno set when it can't.
bool ReadAll(const std::string &FileName, std::string &Bytes) {
  int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0)
    return false;
  Bytes.clear();
  char Buf[8192];
  for (;;) {
    ssize_t N = ::read(Fd, Buf, sizeof Buf);
    if (N < 0) {
      if (errno == EINTR)
        continue;
      // close may change errno, and LoadForUpdate needs the read's own error to tell a missing
      // file from an unreadable one.
      int Saved = errno;
      ::close(Fd);
      errno = Saved;
      return false;
    }
    if (N == 0)
      break;
    Bytes.append(Buf, static_cast<size_t>(N));
  }
  ::close(Fd);
  return true;
}

} // namespace

// ---- TIniText ----

TIniText::TLine TIniText::MakeLine(const std::string &Raw) {
  TLine L;
  // The raw text is kept for every line, so Text can write back comments and unrecognised lines as
  // they were. Those lines return early, without a kind being set here.
  L.Raw = Raw;
  std::string T = Trim(Raw);
  if (T.empty() || T[0] == ';')
    return L;
  if (T[0] == '[') {
    size_t Close = T.find(']');
    L.Kind = lkSection;
    // A header without "]" takes the rest of the line as its name. For "[ab]", Close is 3 and two
    // characters are taken.
    L.Name = Trim(T.substr(1, Close == std::string::npos ? std::string::npos : Close - 1));
    return L;
  }
  // The first "=" splits the line, so a value may contain further ones.
  size_t Eq = T.find('=');
  if (Eq == std::string::npos)
    return L;
  std::string Name = Trim(T.substr(0, Eq));
  if (Name.empty())
    return L;
  L.Kind = lkKey;
  L.Name = Name;
  std::string V = Trim(T.substr(Eq + 1));
  // Removes one pair of quotes, undoing EncodeValue; blanks inside the quotes survive because
  // trimming came first.
  if (V.size() >= 2 && V.front() == '"' && V.back() == '"')
    V = V.substr(1, V.size() - 2);
  L.Value = V;
  return L;
}

void TIniText::Parse(const std::string &Bytes) {
  FLines.clear();
  FIndexed = false;
  size_t Pos = 0;
  if (Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
    Pos = 3;
  while (Pos < Bytes.size()) {
    size_t End = Bytes.find('\n', Pos);
    size_t Next = End == std::string::npos ? Bytes.size() : End + 1;
    if (End == std::string::npos)
      End = Bytes.size();
    // Carriage returns are dropped from the raw text too, so a file with CRLF line ends is saved
    // with plain LF.
    while (End > Pos && Bytes[End - 1] == '\r')
      --End;
    FLines.push_back(MakeLine(Bytes.substr(Pos, End - Pos)));
    Pos = Next;
  }
}

std::string TIniText::Text() const {
  std::string Out;
  // Reading skips one leading byte-order mark; a first line that itself starts with one gets one
  // put before it, so the rewritten file reads the same as the old one.
  if (!FLines.empty() && FLines.front().Raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
    Out = "\xEF\xBB\xBF";
  for (const TLine &L : FLines) {
    Out += L.Raw;
    Out += '\n';
  }
  return Out;
}

const std::vector<size_t> *TIniText::HeaderLines(const std::string &Section) const {
  // The index holds line numbers, so whatever moves a header must clear FIndexed. The returned
  // pointer leads into FHeaders and must not be used after the index is rebuilt.
  if (!FIndexed) {
    FHeaders.clear();
    for (size_t I = 0; I < FLines.size(); ++I)
      if (FLines[I].Kind == lkSection)
        FHeaders[LowerName(FLines[I].Name)].push_back(I);
    FIndexed = true;
  }
  auto It = FHeaders.find(LowerName(Section));
  return It == FHeaders.end() ? nullptr : &It->second;
}

bool TIniText::Find(const std::string &Section, const std::string &Key, std::string &Value) const {
  // Every section of that name, in file order: the first key found in any of them counts.
  if (const std::vector<size_t> *Headers = HeaderLines(Section))
    for (size_t H : *Headers)
      for (size_t I = H + 1; I < FLines.size() && FLines[I].Kind != lkSection; ++I)
        if (FLines[I].Kind == lkKey && SameName(FLines[I].Name, Key)) {
          Value = FLines[I].Value;
          // Only the returned copy is cut; the stored line keeps its full length and is saved
          // whole.
          CutValue(Value, IniMaxValueLength);
          return true;
        }
  return false;
}

// A section counts only if some header of that name has a key below it; a bare header gives false.
bool TIniText::SectionExists(const std::string &Section) const {
  if (const std::vector<size_t> *Headers = HeaderLines(Section))
    for (size_t H : *Headers)
      for (size_t I = H + 1; I < FLines.size() && FLines[I].Kind != lkSection; ++I)
        if (FLines[I].Kind == lkKey)
          return true;
  return false;
}

std::vector<std::string> TIniText::Sections() const {
  std::vector<std::string> Out;
  const std::string *Current = nullptr;
  for (const TLine &L : FLines) {
    if (L.Kind == lkSection)
      Current = &L.Name;
    else if (Current && L.Kind == lkKey) {
      bool Seen = false;
      for (const std::string &S : Out)
        Seen = Seen || SameName(S, *Current);
      if (!Seen)
        Out.push_back(*Current);
      // Once a header's first key has been seen, its further keys need no check. Sections without
      // keys are therefore left out.
      Current = nullptr;
    }
  }
  return Out;
}

std::vector<std::string> TIniText::Keys(const std::string &Section) const {
  std::vector<std::string> Out;
  bool In = false;
  // Sections of the same name are joined in file order, and a repeated key is listed as often as
  // it occurs.
  for (const TLine &L : FLines) {
    if (L.Kind == lkSection)
      In = SameName(L.Name, Section);
    else if (In && L.Kind == lkKey)
      Out.push_back(L.Name);
  }
  return Out;
}

std::string TIniText::EncodeValue(const std::string &Value) {
  // Quotes protect what MakeLine would strip: outer blanks, or a pair of quotes belonging to the
  // value. The value "a" with its quotes is stored as ""a"" and loses just the outer pair on
  // reading.
  bool Quote = !Value.empty() && (IsBlank(Value.front()) || IsBlank(Value.back()) ||
                                  (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"'));
  return Quote ? "\"" + Value + "\"" : Value;
}

size_t TIniText::SectionEnd(size_t SectionLine) const {
  size_t Last = SectionLine;
  for (size_t I = SectionLine + 1; I < FLines.size() && FLines[I].Kind != lkSection; ++I)
    if (FLines[I].Kind == lkKey || (!Trim(FLines[I].Raw).empty() && Trim(FLines[I].Raw)[0] != ';'))
      Last = I; // trailing comments and blank lines lead into the next section
  return Last + 1;
}

bool TIniText::Set(const std::string &Section, const std::string &Key, const std::string &Value) {
  // A "]" would end the name early when the header is parsed again.
  if (!ValidName(Section) || Section.find(']') != std::string::npos)
    return false;
  // Such a key would be split at the wrong place, or read back as a header or a comment. ValidName
  // runs first, so Key[0] exists.
  if (!ValidName(Key) || Key.find('=') != std::string::npos || Key[0] == '[' || Key[0] == ';')
    return false;
  if (HasLineBreak(Value))
    return false;
  std::string Encoded = EncodeValue(Value);

  if (const std::vector<size_t> *Headers = HeaderLines(Section)) {
    for (size_t H : *Headers)
      for (size_t I = H + 1; I < FLines.size() && FLines[I].Kind != lkSection; ++I)
        if (FLines[I].Kind == lkKey && SameName(FLines[I].Name, Key)) {
          // Changes the first match, the same one Find returns, and keeps the file's spelling of
          // the key. No line moves, so the index stays valid.
          FLines[I] = MakeLine(FLines[I].Name + "=" + Encoded);
          return true;
        }
    // No section of this name has the key, so it goes into the first of them.
    size_t At = SectionEnd(Headers->front());
    if (At < FLines.size())
      FIndexed = false; // the lines after it move
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(At), MakeLine(Key + "=" + Encoded));
    return true;
  }
  FLines.push_back(MakeLine("[" + Section + "]"));
  FLines.push_back(MakeLine(Key + "=" + Encoded));
  // The new header is the second last line: five old lines plus two make seven, and 7 - 2 is index
  // 5.
  if (FIndexed)
    FHeaders[LowerName(Section)].push_back(FLines.size() - 2);
  return true;
}

bool TIniText::EraseSection(const std::string &Section) { return EraseSections({Section}); }

// One pass handles any number of names. Everything from a matching header to the next header goes,
// comments included; lines ahead of the first header are kept.
bool TIniText::EraseSections(const std::vector<std::string> &Sections) {
  std::unordered_set<std::string> Names;
  for (const std::string &S : Sections)
    Names.insert(LowerName(S));
  bool Removed = false, In = false;
  std::vector<TLine> Kept;
  Kept.reserve(FLines.size());
  for (TLine &L : FLines) {
    if (L.Kind == lkSection)
      In = Names.count(LowerName(L.Name)) != 0;
    if (In)
      Removed = true;
    else
      Kept.push_back(std::move(L));
  }
  FLines = std::move(Kept);
  FIndexed = false;
  return Removed;
}

// Removes just the first match; a later duplicate then becomes the one Find returns.
bool TIniText::DeleteKey(const std::string &Section, const std::string &Key) {
  bool In = false;
  for (size_t I = 0; I < FLines.size(); ++I) {
    const TLine &L = FLines[I];
    if (L.Kind == lkSection)
      In = SameName(L.Name, Section);
    else if (In && L.Kind == lkKey && SameName(L.Name, Key)) {
      FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(I));
      FIndexed = false;
      return true;
    }
  }
  return false;
}

// ---- TIniFile ----

void TIniFile::WriteError() const { throw EFileError("Unable to write to " + FFileName); }

// A file that can't be read counts as empty, so readers fall back to their defaults.
TIniText TIniFile::Load() const {
  std::string Bytes;
  if (!ReadAll(FFileName, Bytes))
    return TIniText();
  return TIniText(Bytes);
}

TIniText TIniFile::LoadForUpdate() const {
  std::string Bytes;
  if (!ReadAll(FFileName, Bytes)) {
    // Rewriting a file we could not read would throw its contents away.
    if (errno != ENOENT)
      WriteError();
    return TIniText();
  }
  return TIniText(Bytes);
}

void TIniFile::Save(const TIniText &Text) const {
  std::string Folder = ".";
  size_t Slash = FFileName.rfind('/');
  if (Slash != std::string::npos)
    Folder = Slash == 0 ? "/" : FFileName.substr(0, Slash);

  // The temporary file sits in the same folder because rename can replace a file only within one
  // file system. mkstemp fills in the X characters in place.
  std::string Temp = FFileName + ".tmp-XXXXXX";
  int Fd = ::mkstemp(Temp.data()); // created 0600
  if (Fd < 0)
    WriteError();
  // The data is flushed before the rename, so the final name does not come to stand for content
  // still unwritten.
  bool Ok = ::fchmod(Fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(Fd, Text.Text()) && ::fsync(Fd) == 0;
  // close comes first in the expression so that it runs even after an earlier failure.
  Ok = (::close(Fd) == 0) && Ok;
  // On failure the rename is skipped or has not taken effect, so the old file stays and only the
  // temporary one is removed.
  if (!Ok || ::rename(Temp.c_str(), FFileName.c_str()) != 0) {
    ::unlink(Temp.c_str());
    WriteError();
  }
  // Make the rename itself durable; the new file is already complete, so a failure here is not one.
  int Dir = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Dir >= 0) {
    ::fsync(Dir);
    ::close(Dir);
  }
}

std::string TIniText::ReadString(const std::string &Section, const std::string &Key, const std::string &Default) const {
  std::string Value;
  // A key that is present but empty gives the empty text, not Default.
  return Find(Section, Key, Value) ? Value : Default;
}

int TIniText::ReadInteger(const std::string &Section, const std::string &Key, int Default) const {
  std::string Text;
  int Value;
  // Text that is not a valid number gives Default, just like a missing key.
  if (Find(Section, Key, Text) && TIniFile::ParseInteger(Text, Value))
    return Value;
  return Default;
}

bool TIniText::ReadBool(const std::string &Section, const std::string &Key, bool Default) const {
  return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

std::string TIniFile::ReadString(const std::string &Section, const std::string &Key, const std::string &Default) const {
  return Load().ReadString(Section, Key, Default);
}

bool TIniFile::ParseInteger(const std::string &Text, int &Value) {
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
    // Eight digits fill 32 bits, so V can't overflow.
    if (Text.size() > 2 + 8)
      return false;
    uint32_t V = 0;
    for (size_t I = 2; I < Text.size(); ++I) {
      char C = Text[I];
      int D = C >= '0' && C <= '9'   ? C - '0'
              : C >= 'a' && C <= 'f' ? C - 'a' + 10
              : C >= 'A' && C <= 'F' ? C - 'A' + 10
                                     : -1;
      if (D < 0)
        return false;
      V = V * 16 + static_cast<uint32_t>(D);
    }
    Value = static_cast<int>(static_cast<int32_t>(V)); // 32-bit hexadecimal wraps, 0xFFFFFFFF is -1
    return true;
  }
  size_t I = 0;
  bool Negative = false;
  if (I < Text.size() && (Text[I] == '+' || Text[I] == '-'))
    Negative = Text[I++] == '-';
  if (I == Text.size())
    return false;
  int64_t V = 0;
  for (; I < Text.size(); ++I) {
    if (Text[I] < '0' || Text[I] > '9')
      return false;
    V = V * 10 + (Text[I] - '0');
    // Lets 2147483648 through because "-2147483648" needs it; without a minus sign the range check
    // below refuses it. Stopping here also keeps V from overflowing on long digit strings.
    if (V > static_cast<int64_t>(INT_MAX) + 1)
      return false;
  }
  if (Negative)
    V = -V;
  if (V > INT_MAX || V < INT_MIN)
    return false;
  Value = static_cast<int>(V);
  return true;
}

int TIniFile::ReadInteger(const std::string &Section, const std::string &Key, int Default) const {
  return Load().ReadInteger(Section, Key, Default);
}

bool TIniFile::ReadBool(const std::string &Section, const std::string &Key, bool Default) const {
  return Load().ReadBool(Section, Key, Default);
}

void TIniFile::WriteString(const std::string &Section, const std::string &Key, const std::string &Value) {
  // Loading afresh keeps changes saved to other keys since the last call. A name or value that Set
  // refuses raises the write error before the file is touched.
  TIniText Text = LoadForUpdate();
  if (!Text.Set(Section, Key, Value))
    WriteError();
  Save(Text);
}

void TIniFile::WriteInteger(const std::string &Section, const std::string &Key, int Value) {
  WriteString(Section, Key, std::to_string(Value));
}

void TIniFile::WriteBool(const std::string &Section, const std::string &Key, bool Value) {
  WriteString(Section, Key, Value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string &Section) const { return Load().SectionExists(Section); }

bool TIniFile::ValueExists(const std::string &Section, const std::string &Key) const {
  std::string Value;
  return Load().Find(Section, Key, Value);
}

std::vector<std::string> TIniFile::Sections() const { return Load().Sections(); }

std::vector<std::string> TIniFile::Keys(const std::string &Section) const { return Load().Keys(Section); }

void TIniFile::EraseSection(const std::string &Section) {
  TIniText Text = LoadForUpdate();
  // Saves only when something was removed, so erasing an absent section neither rewrites nor
  // creates the file.
  if (Text.EraseSection(Section))
    Save(Text);
}

void TIniFile::DeleteKey(const std::string &Section, const std::string &Key) {
  TIniText Text = LoadForUpdate();
  if (Text.DeleteKey(Section, Key))
    Save(Text);
}

// ---- TIniBatch ----

void TIniBatch::WriteString(const std::string &Section, const std::string &Key, const std::string &Value) {
  // Set checks its arguments before changing anything, so a refused write leaves the held text as
  // it was, with earlier writes still in it.
  if (!FText.Set(Section, Key, Value))
    FFile.WriteError();
}

void TIniBatch::WriteInteger(const std::string &Section, const std::string &Key, int Value) {
  WriteString(Section, Key, std::to_string(Value));
}

void TIniBatch::WriteBool(const std::string &Section, const std::string &Key, bool Value) {
  WriteString(Section, Key, Value ? "1" : "0");
}

} // namespace vesk
