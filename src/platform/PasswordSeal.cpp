/*
 * Encrypts a short text into Base64 and back with one random key, found or made on first need. The
 * seal asks its store for the key once and then keeps it in memory; the per-user store behind it
 * tries the Secret Service and falls back to the key file, so sealing does not depend on where the
 * key lives. Sealing may create a key, which has to be stored before it is used; opening only
 * looks for one.
 */
#include "platform/PasswordSeal.h"

#include "support/DataFolder.h"

#include <glib.h>
#include <libsecret/secret.h>
#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vesk {

namespace {

std::string ToBase64(const std::string &Bytes) {
  // The encoded length includes the closing NUL, which ends the string built below: a 32-byte key
  // needs 45 chars of room and gives 44 characters.
  std::vector<char> Out(sodium_base64_encoded_len(Bytes.size(), sodium_base64_VARIANT_ORIGINAL));
  sodium_bin2base64(Out.data(), Out.size(), reinterpret_cast<const unsigned char *>(Bytes.data()), Bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  return std::string(Out.data());
}

// Strict Base64: the whole text must decode, nothing ignored.
bool FromBase64(const std::string &Text, std::string &Bytes) {
  // Three bytes for each four characters, plus three for an incomplete last group: 44 characters
  // give room for 36 bytes.
  std::vector<unsigned char> Out(Text.size() / 4 * 3 + 3);
  size_t Len = 0;
  const char *End = nullptr;
  // Because End is passed, libsodium reports success even when it stops early at a foreign
  // character; only the comparison of End with the end of the text turns that into a failure.
  if (sodium_base642bin(Out.data(), Out.size(), Text.data(), Text.size(), nullptr, &Len, &End,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      End != Text.data() + Text.size())
    return false;
  Bytes.assign(reinterpret_cast<const char *>(Out.data()), Len);
  sodium_memzero(Out.data(), Out.size());
  return true;
}

// Zeroes the bytes before clearing, since clear() alone would leave them in the buffer. Only this
// string is wiped, not copies made from it.
void Wipe(std::string &S) {
  if (!S.empty())
    sodium_memzero(&S[0], S.size());
  S.clear();
}

// Built once and shared by lookup and store. Zeroing the whole struct leaves an empty entry after
// the one attribute, which is how libsecret finds the end of the list. With SECRET_SCHEMA_NONE the
// schema name is part of the match, so changing it would hide keys already stored.
const SecretSchema *KeySchema() {
  static SecretSchema Schema = [] {
    SecretSchema S;
    std::memset(&S, 0, sizeof S);
    S.name = "org.vesk.RssReader.SealKey";
    S.flags = SECRET_SCHEMA_NONE;
    S.attributes[0].name = "application";
    S.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return S;
  }();
  return &Schema;
}

using THashTable = std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)>;

// The table gets no free functions because its key and value are literals. Lookup and store must
// use the same pair, or a stored key is not found again.
THashTable KeyAttributes() {
  THashTable A(g_hash_table_new(g_str_hash, g_str_equal), g_hash_table_unref);
  g_hash_table_insert(A.get(), const_cast<char *>("application"), const_cast<char *>("vesk-rss"));
  return A;
}

} // namespace

// ---- TKeyFileStore ----

bool TKeyFileStore::Lookup(std::string &Key) {
  // Key is assigned only after the text has decoded to exactly 32 bytes, so a failed lookup leaves
  // it as it was. A valid file is 44 characters and a line end, well within the buffer.
  if (FFileName.empty())
    return false;
  int Fd = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (Fd < 0)
    return false;
  char Buf[256];
  ssize_t N;
  do
    N = ::read(Fd, Buf, sizeof Buf);
  while (N < 0 && errno == EINTR);
  ::close(Fd);
  if (N <= 0)
    return false;
  std::string Text(Buf, static_cast<size_t>(N));
  sodium_memzero(Buf, sizeof Buf);
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
    Text.pop_back();
  std::string Bytes;
  bool Ok = FromBase64(Text, Bytes) && Bytes.size() == crypto_secretbox_KEYBYTES;
  Wipe(Text);
  if (Ok)
    Key = Bytes;
  Wipe(Bytes);
  return Ok;
}

bool TKeyFileStore::Store(const std::string &Key) {
  if (FFileName.empty())
    return false;
  size_t Slash = FFileName.rfind('/');
  if (Slash != std::string::npos && Slash > 0 && g_mkdir_with_parents(FFileName.substr(0, Slash).c_str(), 0700) != 0)
    return false;
  // The temporary file sits in the same folder because rename replaces the target atomically only
  // within one file system. Written and synced before the rename, it leaves a reader with either
  // the old key or the whole new one.
  std::string Temp = FFileName + ".tmp-XXXXXX";
  int Fd = ::mkstemp(Temp.data()); // 0600
  if (Fd < 0)
    return false;
  std::string Text = ToBase64(Key) + "\n";
  bool Ok = ::write(Fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size()) && ::fsync(Fd) == 0;
  Wipe(Text);
  // close comes first in the condition so that the descriptor is closed even when the write
  // failed.
  Ok = ::close(Fd) == 0 && Ok;
  if (!Ok || ::rename(Temp.c_str(), FFileName.c_str()) != 0) {
    ::unlink(Temp.c_str());
    return false;
  }
  return true;
}

bool TKeyFileStore::Remove() { return !FFileName.empty() && ::unlink(FFileName.c_str()) == 0; }

// ---- TSecretServiceStore ----

bool SessionBusKnown() {
  // Only looks for signs of a bus and does not connect: the address variable, else a socket such
  // as /run/user/1000/bus. A stale sign is harmless, as the call that follows then reports an
  // error.
  const char *Address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (Address && *Address)
    return true;
  const char *Runtime = g_getenv("XDG_RUNTIME_DIR");
  if (!Runtime || !*Runtime)
    return false;
  std::string Socket = std::string(Runtime) + "/bus";
  return g_file_test(Socket.c_str(), G_FILE_TEST_EXISTS);
}

// The result and Found answer different questions. No stored key, or one that doesn't decode to 32
// bytes, still returns true with Found false, which lets TUserKeyStore tell an empty service from
// an absent one.
bool TSecretServiceStore::Query(std::string &Key, bool &Found) {
  Found = false;
  if (!SessionBusKnown())
    return false;
  GError *Error = nullptr;
  THashTable Attributes = KeyAttributes();
  gchar *Secret = secret_password_lookupv_sync(KeySchema(), Attributes.get(), nullptr, &Error);
  if (Error) {
    // The service did not answer (no session bus, no service, locked and no prompt): the caller
    // falls back to the key file, so the error itself is not kept.
    g_error_free(Error);
    return false;
  }
  if (Secret) {
    std::string Bytes;
    if (FromBase64(Secret, Bytes) && Bytes.size() == crypto_secretbox_KEYBYTES) {
      Key = Bytes;
      Found = true;
    }
    Wipe(Bytes);
    secret_password_free(Secret);
  }
  return true;
}

bool TSecretServiceStore::Lookup(std::string &Key) {
  bool Found = false;
  return Query(Key, Found) && Found;
}

bool TSecretServiceStore::Store(const std::string &Key) {
  if (!SessionBusKnown())
    return false;
  GError *Error = nullptr;
  THashTable Attributes = KeyAttributes();
  std::string Text = ToBase64(Key);
  gboolean Ok = secret_password_storev_sync(KeySchema(), Attributes.get(), SECRET_COLLECTION_DEFAULT,
                                            "Vesk RSS News Reader settings key", Text.c_str(), nullptr, &Error);
  Wipe(Text);
  if (Error) {
    // Mapped to "could not keep the key"; the caller then uses the key file.
    g_error_free(Error);
    return false;
  }
  return Ok;
}

// ---- TUserKeyStore ----

TUserKeyStore::TUserKeyStore(std::unique_ptr<TSecretServiceStore> Service, std::unique_ptr<TKeyFileStore> File)
    : FService(std::move(Service)), FFile(std::move(File)) {}

// After one failed answer the service is not asked again by this object, so later calls go
// straight to the file.
bool TUserKeyStore::Lookup(std::string &Key) {
  if (FService && FServiceAnswers != 0) {
    bool Found = false;
    bool Answers = FService->Query(Key, Found);
    FServiceAnswers = Answers ? 1 : 0;
    if (Found)
      return true;
    if (Answers) {
      // A key kept in the file while the service was away moves into the service.
      if (FFile && FFile->Lookup(Key)) {
        // The file is removed only once the service has taken the key. If it refuses, the file
        // stays the only copy and its key is still returned.
        if (FService->Store(Key))
          FFile->Remove();
        return true;
      }
      return false;
    }
  }
  return FFile && FFile->Lookup(Key);
}

bool TUserKeyStore::Store(const std::string &Key) {
  if (FService && FServiceAnswers != 0) {
    if (FService->Store(Key)) {
      FServiceAnswers = 1;
      return true;
    }
    // A refusal also steers later lookups to the file, where this key now goes.
    FServiceAnswers = 0;
  }
  return FFile && FFile->Store(Key);
}

// ---- TPasswordSeal ----

TPasswordSeal::TPasswordSeal(std::unique_ptr<IKeyStore> Store) : FStore(std::move(Store)) {
  // A repeated sodium_init returns 1, so several seals can exist; only a negative result is a
  // failure.
  if (sodium_init() < 0)
    FStore.reset(); // no usable random source: nothing can be sealed or opened
}

TPasswordSeal::~TPasswordSeal() { Wipe(FKey); }

// With Create false a missing key is simply a failure, since a new key could not open anything
// sealed earlier.
bool TPasswordSeal::GetKey(bool Create) {
  if (!FKey.empty())
    return true;
  if (!FStore)
    return false;
  std::string Key;
  if (FStore->Lookup(Key) && Key.size() == crypto_secretbox_KEYBYTES) {
    FKey = Key;
    Wipe(Key);
    return true;
  }
  Wipe(Key);
  if (!Create)
    return false;
  Key.resize(crypto_secretbox_KEYBYTES);
  crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(&Key[0]));
  // The key is cached only after the store has kept it; otherwise values would be sealed with a
  // key that is lost when the program ends.
  if (!FStore->Store(Key)) {
    Wipe(Key);
    return false;
  }
  FKey = Key;
  Wipe(Key);
  return true;
}

bool TPasswordSeal::Seal(const std::string &Clear, std::string &Sealed) {
  if (Clear.empty()) {
    Sealed.clear();
    return true;
  }
  if (!GetKey(true))
    return false;
  // The box is a 24-byte nonce, a 16-byte tag and the ciphertext, as long as the text: "abc" makes
  // 43 bytes, or 60 Base64 characters. The fresh nonce makes the same password seal differently
  // each time, and it must travel along because opening needs it.
  std::string Box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + Clear.size(), '\0');
  auto *Out = reinterpret_cast<unsigned char *>(&Box[0]);
  randombytes_buf(Out, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(Out + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(Clear.data()),
                        Clear.size(), Out, reinterpret_cast<const unsigned char *>(FKey.data()));
  Sealed = ToBase64(Box);
  return true;
}

bool TPasswordSeal::Open(const std::string &Stored, std::string &Clear) {
  std::string Box;
  // The key is asked for last, so text that can't be a sealed value does not reach the key store.
  if (Stored.empty() || !FromBase64(Stored, Box) ||
      Box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES || !GetKey(false))
    return false;
  const auto *In = reinterpret_cast<const unsigned char *>(Box.data());
  std::string Out(Box.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(&Out[0]), In + crypto_secretbox_NONCEBYTES,
                                 Box.size() - crypto_secretbox_NONCEBYTES, In,
                                 reinterpret_cast<const unsigned char *>(FKey.data())) != 0)
    return false;
  Clear = Out;
  Wipe(Out);
  return true;
}

// A stored "hunter2" is no valid Base64 and comes back unchanged, while a well-formed box sealed
// with another key gives an empty string.
std::string TPasswordSeal::Unseal(const std::string &Stored) {
  std::string Clear;
  if (Open(Stored, Clear))
    return Clear;
  return HasSealedForm(Stored) ? std::string() : Stored;
}

// Judges by form alone and needs no key. The smallest match is 41 bytes, written as 56 characters.
bool HasSealedForm(const std::string &Text) {
  std::string Box;
  const bool Sealed =
      !Text.empty() && FromBase64(Text, Box) && Box.size() > crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  Wipe(Box);
  return Sealed;
}

// An empty result, when there is no data folder, makes TKeyFileStore refuse each operation.
std::string SealKeyFileName() {
  std::string Folder = GetDataFolderIn(g_get_user_data_dir());
  return Folder.empty() ? std::string() : Folder + "seal.key";
}

// Building the chain does not contact the Secret Service or read the key file; the first Seal or
// Open that needs the key does.
std::unique_ptr<IPasswordSeal> NewUserPasswordSeal() {
  return std::make_unique<TPasswordSeal>(std::make_unique<TUserKeyStore>(
      std::make_unique<TSecretServiceStore>(), std::make_unique<TKeyFileStore>(SealKeyFileName())));
}

} // namespace vesk
