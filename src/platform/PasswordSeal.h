// The proxy password on disk: sealed with a random per-user key (libsodium crypto_secretbox) and
// written as the Base64 text of nonce + ciphertext. The key lives in the Secret Service when one
// answers, else in a 0600 key file in the user's data folder. Nothing here logs or shows a password.
#pragma once

#include <memory>
#include <string>

namespace vesk {

// Where the sealing key is kept. Keys are raw bytes (crypto_secretbox_KEYBYTES of them).
class IKeyStore {
public:
  virtual ~IKeyStore() = default;
  // The stored key; false when none is stored or the store can't be reached.
  virtual bool Lookup(std::string &Key) = 0;
  // Keeps Key; false when the store can't take it.
  virtual bool Store(const std::string &Key) = 0;
};

// The key as Base64 text in a file of its own, created 0600 (its folder 0700 when missing).
class TKeyFileStore : public IKeyStore {
public:
  explicit TKeyFileStore(std::string FileName) : FFileName(std::move(FileName)) {}
  bool Lookup(std::string &Key) override;
  bool Store(const std::string &Key) override;
  bool Remove();
  const std::string &FileName() const { return FFileName; }

private:
  std::string FFileName;
};

// The key as a secret of the Secret Service (libsecret), in the default collection.
class TSecretServiceStore : public IKeyStore {
public:
  bool Lookup(std::string &Key) override;
  bool Store(const std::string &Key) override;
  // Asks the service for the key: true when the service answered (whether or not it holds one).
  bool Query(std::string &Key, bool &Found);
};

// The per-user store: the Secret Service when it answers, else the key file. A key file left from
// a run without the service moves into the service once the service answers.
class TUserKeyStore : public IKeyStore {
public:
  TUserKeyStore(std::unique_ptr<TSecretServiceStore> Service, std::unique_ptr<TKeyFileStore> File);
  bool Lookup(std::string &Key) override;
  bool Store(const std::string &Key) override;

private:
  std::unique_ptr<TSecretServiceStore> FService; // may be null: key file only
  std::unique_ptr<TKeyFileStore> FFile;
  int FServiceAnswers = -1; // -1 not asked yet, 0 no, 1 yes
};

class IPasswordSeal {
public:
  virtual ~IPasswordSeal() = default;
  // The text to store for Clear; empty for empty. False when no key could be had or kept.
  virtual bool Seal(const std::string &Clear, std::string &Sealed) = 0;
  // The password a stored value stands for: the opened value when it opens; empty for a value of
  // the sealed form that doesn't (no key store answers, or it holds another key): that value is no
  // password and must be kept as stored; any other value is the stored text itself (a password
  // typed into the file in clear).
  virtual std::string Unseal(const std::string &Stored) = 0;
};

class TPasswordSeal : public IPasswordSeal {
public:
  explicit TPasswordSeal(std::unique_ptr<IKeyStore> Store);
  ~TPasswordSeal() override;
  bool Seal(const std::string &Clear, std::string &Sealed) override;
  std::string Unseal(const std::string &Stored) override;

  // True when Stored decodes and opens with the key; Clear then holds the password.
  bool Open(const std::string &Stored, std::string &Clear);

private:
  std::unique_ptr<IKeyStore> FStore;
  std::string FKey; // cached once looked up or made
  bool GetKey(bool Create);
};

// True when Text has the form of a sealed value: strict Base64 of a nonce, a tag and at least one
// byte. A password typed in clear practically never has it.
bool HasSealedForm(const std::string &Text);

// The key file's path: "seal.key" in the data folder under the user's data folder
// (XDG_DATA_HOME, normally ~/.local/share).
std::string SealKeyFileName();

// True when a session bus is known to run. The Secret Service is asked only then: GDBus would
// otherwise autolaunch a bus daemon of its own under X11, which outlives the program.
bool SessionBusKnown();

// The seal the program uses: Secret Service, else the key file at SealKeyFileName().
std::unique_ptr<IPasswordSeal> NewUserPasswordSeal();

} // namespace vesk
