// The INI settings store: sections in square brackets with Key=Value lines, read and written key
// by key. Section and key names compare without regard to (ASCII) case. A new section goes at the
// end of the file, a new key at the end of its section. Each write replaces the whole file
// atomically (temporary file in the same folder, fsync, rename), so the file on disk is always
// either the one before the write or the one after it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace vesk {

// Longest text a read gives back, in bytes; longer values are cut there.
constexpr size_t IniMaxValueLength = 2047;

// The parsed text of an INI file, kept line by line so a rewrite leaves comments, blank lines and
// lines it does not understand as they were. Works on any bytes: nothing here can fail on input.
class TIniText {
public:
  TIniText() = default;
  explicit TIniText(const std::string &Bytes) { Parse(Bytes); }

  void Parse(const std::string &Bytes);
  // The file's bytes: the lines joined with "\n", the last one ended too (empty for no lines).
  std::string Text() const;

  // The value of Key in Section: surrounding blanks removed, then one pair of enclosing double
  // quotes, then cut to IniMaxValueLength bytes (never inside a UTF-8 character). False when absent.
  bool Find(const std::string &Section, const std::string &Key, std::string &Value) const;
  // Reads as TIniFile does (see there); Default when absent.
  std::string ReadString(const std::string &Section, const std::string &Key, const std::string &Default) const;
  int ReadInteger(const std::string &Section, const std::string &Key, int Default) const;
  bool ReadBool(const std::string &Section, const std::string &Key, bool Default) const;
  // A section is present only when it holds at least one key.
  bool SectionExists(const std::string &Section) const;
  // Names of the present sections, in file order, each once.
  std::vector<std::string> Sections() const;
  // Key names of a section, in file order.
  std::vector<std::string> Keys(const std::string &Section) const;

  // Sets Key in Section; false (nothing changed) when the names or the value can't be stored
  // without breaking the line structure (a line break anywhere, "=" in a key, "]" in a section,
  // blanks around a name, an empty name).
  bool Set(const std::string &Section, const std::string &Key, const std::string &Value);
  // Removes every section of that name with all its lines; true when something was removed.
  bool EraseSection(const std::string &Section);
  // The same for several names in one pass over the text.
  bool EraseSections(const std::vector<std::string> &Sections);
  // Removes the key from the section; true when something was removed.
  bool DeleteKey(const std::string &Section, const std::string &Key);

  // The text written after "Key=" for a value: quoted when it would otherwise not read back whole.
  static std::string EncodeValue(const std::string &Value);

private:
  enum TLineKind { lkOther, lkSection, lkKey };
  struct TLine {
    TLineKind Kind = lkOther;
    std::string Raw;   // the line as in the file, without its line end
    std::string Name;  // section or key name (trimmed)
    std::string Value; // key lines: the value as read (trimmed, quotes removed, not yet cut)
  };
  std::vector<TLine> FLines;
  // The header lines of each section, by lower-cased name, in file order: built when first needed,
  // so reading or writing many keys stays linear; dropped by any change that moves lines (an
  // append at the end keeps it).
  mutable std::unordered_map<std::string, std::vector<size_t>> FHeaders;
  mutable bool FIndexed = false;
  // The header lines of the section, or null when it has none.
  const std::vector<size_t> *HeaderLines(const std::string &Section) const;

  static TLine MakeLine(const std::string &Raw);
  // Where a new key of the section that starts at line SectionLine goes: after its last line that
  // is neither blank nor a comment.
  size_t SectionEnd(size_t SectionLine) const;
};

// The store over one file. Opens the file for each call and holds nothing open between calls.
// Reads of a missing or unreadable file give the defaults. A failed write raises EFileError
// "Unable to write to <path>" and leaves the previous file untouched. The file is created 0600.
class TIniFile {
public:
  explicit TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

  const std::string &FileName() const { return FFileName; }

  std::string ReadString(const std::string &Section, const std::string &Key, const std::string &Default) const;
  // Decimal, or hexadecimal after "0x"; anything else (overflow included) gives Default.
  int ReadInteger(const std::string &Section, const std::string &Key, int Default) const;
  // Read as an integer, non-zero meaning true; a value that is no integer gives Default.
  bool ReadBool(const std::string &Section, const std::string &Key, bool Default) const;

  // A value holding a line break is refused with the store's error, as are names that would
  // break the line structure.
  void WriteString(const std::string &Section, const std::string &Key, const std::string &Value);
  void WriteInteger(const std::string &Section, const std::string &Key, int Value);
  void WriteBool(const std::string &Section, const std::string &Key, bool Value); // "1" or "0"

  bool SectionExists(const std::string &Section) const;
  bool ValueExists(const std::string &Section, const std::string &Key) const;
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(const std::string &Section) const;

  // Removes the section and all its keys; the file is left alone when there is no such section.
  void EraseSection(const std::string &Section);
  void DeleteKey(const std::string &Section, const std::string &Key);

  // Parses an integer the way ReadInteger does; false when Text is no integer.
  static bool ParseInteger(const std::string &Text, int &Value);

  // The file's text for reading; a missing or unreadable file gives an empty text.
  TIniText Load() const;
  // The file's text for changing: a missing file gives an empty text, one that exists but can't be
  // read raises the store's error (rewriting it would throw its contents away).
  TIniText LoadForUpdate() const;
  // Replaces the file with Text atomically, or raises the store's error leaving the file as it was.
  void Save(const TIniText &Text) const;
  [[noreturn]] void WriteError() const;

private:
  std::string FFileName;
};

// Several changes written as one: the file is read once, changed in memory, and replaced once by
// Commit, so either all of them reach the file or none does. A change the store refuses raises its
// error at once.
class TIniBatch {
public:
  explicit TIniBatch(const TIniFile &File) : FFile(File), FText(File.LoadForUpdate()) {}
  // Starts from the given text instead of the file's (TIniText() writes the file anew).
  TIniBatch(const TIniFile &File, TIniText Start) : FFile(File), FText(std::move(Start)) {}

  void WriteString(const std::string &Section, const std::string &Key, const std::string &Value);
  void WriteInteger(const std::string &Section, const std::string &Key, int Value);
  void WriteBool(const std::string &Section, const std::string &Key, bool Value);
  void EraseSection(const std::string &Section) { FText.EraseSection(Section); }
  void EraseSections(const std::vector<std::string> &Sections) { FText.EraseSections(Sections); }
  const TIniText &Text() const { return FText; }
  void Commit() const { FFile.Save(FText); }

private:
  const TIniFile &FFile;
  TIniText FText;
};

} // namespace vesk
