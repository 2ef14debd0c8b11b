/*
 * Writes and reads the publisher's signing key file. makeKeyFile checks the id before generating a
 * key. It then makes the missing folders with mode 0700 and creates the file exclusively with mode
 * 0600. It writes the id line followed by the PEM and flushes the file and its folder entries
 * before returning the key line. If writing or flushing fails, the half-written file is removed.
 * readKeyFile takes the id from the lines before the PEM block, or derives one from the public
 * key, and refuses a key file that its group or others may read.
 */
#include "vixpublish/SigningKey.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/os/CopyFile.h"
#include "platform/os/FileRead.h"
#include "platform/os/FileStatus.h"
#include "platform/os/FileSync.h"
#include "platform/os/FileTools.h"
#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"
#include "vixpublish/PublishError.h"
#include "vixpublish/ShownName.h"

namespace vix::publish {

namespace {

// Matched only at the very start of a line.
constexpr std::string_view kIdPrefix = "vixpublish key id: ";
// A key file is a few hundred bytes; anything much larger is no key file.
constexpr size_t kMostKeyFileBytes = 64 * 1024;

std::string systemError() {
  return std::strerror(errno);
}

// The folders of pFile that do not exist yet, made for the owner alone: a key's folder is as
// private as the key. The folders made, outermost first.
std::vector<std::string> makeKeyFolders(const std::string& pFile) {
  std::vector<std::string> missing;
  std::error_code error;
  // symlink_status counts a symlink as present, even one that leads nowhere, so the walk stops
  // there instead of making a folder through it.
  for (std::filesystem::path at = std::filesystem::path(pFile).parent_path();
       !at.empty() && !std::filesystem::exists(std::filesystem::symlink_status(at, error));
       at = at.parent_path()) {
    // Inserting at the front keeps the outermost first: for "a/b/key" with neither folder present,
    // missing is {"a", "a/b"}.
    missing.insert(missing.begin(), at.string());
    // At a root, parent_path returns the same path, so without this break the loop would never
    // end.
    if (at == at.parent_path()) break;
  }
  for (const std::string& folder : missing) {
    if (!os::makeFolders(folder, 0700)) {
      throw PublishError(shownName(folder) + ": the key's folder cannot be made (" + systemError() + ")");
    }
  }
  return missing;
}

std::string folderOf(const std::string& pPath) {
  const std::string folder = std::filesystem::path(pPath).parent_path().string();
  // For a bare name such as "key.pem", parent_path is empty, so the current folder is synced
  // instead.
  return folder.empty() ? "." : folder;
}

// The key and its names in the folders are on the disk before its line is printed: a line
// handed out for a key that a power cut took would lock every installation out.
void flushKeyFile(int pFd, const std::string& pFile, const std::vector<std::string>& pMadeFolders) {
  if (const int error = os::syncFile(pFd); error != 0) {
    throw PublishError(shownName(pFile) + ": the key file cannot be flushed (" + std::strerror(error) + ")");
  }
  std::vector<std::string> folders{folderOf(pFile)};
  // Each made folder's own entry lives in its parent, so the parents are synced too: for "a/b/key"
  // with {"a", "a/b"} made, the folders synced are "a/b", "." and "a".
  for (const std::string& made : pMadeFolders) folders.push_back(folderOf(made));
  for (const std::string& folder : folders) {
    if (const int error = os::syncFolder(folder); error != 0) {
      throw PublishError(shownName(folder) + ": the key's folder cannot be flushed (" + std::strerror(error) +
                         ")");
    }
  }
}

}  // namespace

std::string defaultKeyId(const std::string& pPublicKey) {
  // Eight hex digits are the first four bytes of the digest.
  return "key-" + updatesign::sha256Hex(pPublicKey).substr(0, 8);
}

std::string makeKeyFile(const std::string& pFile, const std::optional<std::string>& pId) {
  // Checked before anything is generated or made, so a bad id leaves no folders behind.
  if (pId && !updatesign::validKeyId(*pId)) {
    throw PublishError("the key id \"" + shownName(*pId) +
                       "\" may hold only letters, digits, \"-\" and \"_\"");
  }
  updatesign::PrivateKey key = updatesign::PrivateKey::generate();
  const std::string id = pId ? *pId : defaultKeyId(key.publicKey());
  const std::string text = std::string(kIdPrefix) + id + "\n" + key.pem();
  const std::string shown = shownName(pFile);
  const std::vector<std::string> made = makeKeyFolders(pFile);
  os::UniqueFd fd;
  try {
    fd = os::createExclusive(pFile, 0600);
  } catch (const VixError& e) {
    throw PublishError(shown + ": the key file cannot be made: " + e.description());
  }
  // An empty descriptor here is taken to mean that the file already exists, and it is left
  // untouched.
  if (!fd) throw PublishError(shown + " exists already; a key file is never overwritten");
  try {
    os::writeAll(fd.get(), text, pFile);
    flushKeyFile(fd.get(), pFile, made);
  } catch (const VixError& e) {
    // The descriptor is closed before the partial file is removed.
    fd.reset();
    os::removeFile(pFile);
    throw PublishError(shown + ": the key file cannot be written: " + e.description());
  } catch (const PublishError&) {
    fd.reset();
    os::removeFile(pFile);
    throw;
  }
  return updatesign::keyLine({id, key.publicKey()});
}

SigningKey readKeyFile(const std::string& pFile) {
  const std::string name = shownName(pFile);
  const os::WholeFile file = os::readRegularFile(pFile, kMostKeyFileBytes);
  switch (file.outcome) {
    case os::WholeFile::Outcome::read:
      break;
    case os::WholeFile::Outcome::notRegular:
      throw PublishError(name + ": no key file, not a plain file");
    case os::WholeFile::Outcome::tooLarge:
      throw PublishError(name + ": no key file, far too large for one");
    default:
      throw PublishError(name + ": the key file cannot be read: " + std::strerror(file.error));
  }
  const std::string& text = file.bytes;
  std::optional<std::string> id;
  // Only lines before the PEM block are scanned, and a later id line replaces an earlier one. A
  // trailing CR is dropped so that files with CRLF line ends match too.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.rfind("-----BEGIN", 0) == 0) break;
    if (line.rfind(kIdPrefix, 0) == 0) id = std::string(line.substr(kIdPrefix.size()));
    // Without a final newline, end + 1 passes the size and the loop ends.
    start = end + 1;
  }
  try {
    updatesign::PrivateKey key = updatesign::PrivateKey::fromPem(text);
    if (id && !updatesign::validKeyId(*id)) {
      throw PublishError(name + ": the key id \"" + shownName(*id) +
                         "\" may hold only letters, digits, \"-\" and \"_\"");
    }
    // As ssh does with its own keys: a private key that others may read is no longer private.
    const std::optional<mode_t> mode = os::plainFileMode(pFile);
    if (!mode) throw PublishError(name + ": the key file cannot be read: " + systemError());
    // 044 holds the group and others read bits. Mode 0640 gives 040 and is refused, while 0600 and
    // 0620 pass.
    if ((*mode & 044) != 0) {
      throw PublishError(name + ": the key file's mode " + os::modeText(*mode) +
                         " lets its group or others read it; a signing key must be private to its "
                         "owner (chmod 600)");
    }
    std::string keyId = id ? *id : defaultKeyId(key.publicKey());
    return SigningKey{std::move(keyId), std::move(key)};
  } catch (const updatesign::SignError& e) {
    // A key that cannot be parsed as PEM, or is of another kind, becomes a PublishError that names
    // the file.
    throw PublishError(name + ": no signing key: " + e.what());
  }
}

}  // namespace vix::publish
