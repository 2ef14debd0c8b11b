#include "platform/updatesign/UpdateSign.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <filesystem>
#include <fstream>

#include "testing/TestFiles.h"

using namespace vix::updatesign;

namespace {

std::string unhex(std::string_view pHex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < pHex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(pHex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

std::string pemOf(EVP_PKEY* pKey, const EVP_CIPHER* pCipher = nullptr, const char* pPassword = nullptr) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, pKey, pCipher, nullptr, 0, nullptr, const_cast<char*>(pPassword));
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(size));
  BIO_free(bio);
  return pem;
}

std::string pemOfKind(const char* pKind) {
  EVP_PKEY* key = std::string(pKind) == "RSA" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048})
                                              : EVP_PKEY_Q_keygen(nullptr, nullptr, pKind);
  std::string pem = pemOf(key);
  EVP_PKEY_free(key);
  return pem;
}

// RFC 8032, section 7.1, test 2: a one-byte message.
constexpr std::string_view kRfcSeed = "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb";
constexpr std::string_view kRfcPublic = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
constexpr std::string_view kRfcMessage = "72";
constexpr std::string_view kRfcSignature =
    "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
    "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00";

PrivateKey rfcKey() {
  // PKCS#8 of an Ed25519 seed: the fixed DER prefix, then the 32 seed bytes.
  const std::string der = unhex("302e020100300506032b657004220420") + unhex(kRfcSeed);
  return PrivateKey::fromPem("-----BEGIN PRIVATE KEY-----\n" + base64Encode(der) +
                             "\n-----END PRIVATE KEY-----\n");
}

const std::string kAnswer =
    "2024-05-01 12:00:00\r\nURL = https://example.test/files/\r\nEXPIRES = 2030-01-01 00:00:00\r\n"
    "2024-05-01 11:00:00\tAPPS\\A\\A.EXE\t3\tsha256:"
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\r\n";
const int64_t kBefore = *parseUtcStamp("2029-12-31 23:59:59");

}  // namespace

TEST(UpdateSignTest, Sha256MatchesKnownDigestsWholeAndInPieces) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha256Hex(c.input), c.digest);
    Sha256 pieces;
    for (size_t at = 0; at < c.input.size(); at += 7) pieces.update(std::string_view(c.input).substr(at, 7));
    EXPECT_EQ(pieces.hexDigest(), c.digest);
    // After a digest the object starts again from nothing.
    pieces.update(c.input);
    EXPECT_EQ(pieces.hexDigest(), c.digest);
  }
}

TEST(UpdateSignTest, FileDigestCoversTheWholeFileAndRefusesAMissingOne) {
  vix::testing::ScratchFolder dir("updatesign");
  const std::string path = dir.path() + "/big.bin";
  std::string content(3 * (1 << 20) + 17, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 + 7);
  std::ofstream(path, std::ios::binary) << content;
  EXPECT_EQ(fileSha256Hex(path), sha256Hex(content));
  EXPECT_FALSE(fileSha256Hex(dir.path() + "/missing.bin"));
}

TEST(UpdateSignTest, Base64AcceptsOnlyTheCanonicalForm) {
  for (const std::string& bytes :
       {std::string("f"), std::string("fo"), std::string("foo"), std::string(32, '\xff')}) {
    EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
  }
  EXPECT_EQ(base64Encode("fo"), "Zm8=");
  for (const char* bad : {"", "Zm8", "Zm9=", "Zm==Zm8=", "Zm8*", "Zm 8", "Z===", "Zm8=\n"}) {
    EXPECT_FALSE(base64Decode(bad)) << bad;
  }
}

TEST(UpdateSignTest, KeyLinesAreReadStrictly) {
  const std::string key = base64Encode(std::string(32, 'k'));
  const struct {
    std::string line;
    const char* id;  // nullptr: refused
  } cases[] = {
      {"main-2024_a " + key, "main-2024_a"},
      {"  K1\t \t" + key + "  ", "K1"},
      {"K1 " + base64Encode(std::string(31, 'k')), nullptr},
      {"K1 " + base64Encode(std::string(33, 'k')), nullptr},
      {"K.1 " + key, nullptr},
      {"K\xe4 " + key, nullptr},
      {key, nullptr},
      {"K1 " + key + " extra", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    std::string why;
    const std::optional<TrustedKey> parsed = parseKeyLine(c.line, &why);
    if (c.id) {
      ASSERT_TRUE(parsed) << c.line << ": " << why;
      EXPECT_EQ(parsed->id, c.id);
      EXPECT_EQ(parsed->publicKey, std::string(32, 'k'));
      EXPECT_EQ(keyLine(*parsed), std::string(c.id) + " " + key);
    } else {
      EXPECT_FALSE(parsed) << c.line;
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(UpdateSignTest, SignatureValuesAreReadStrictly) {
  const std::string sig = base64Encode(std::string(64, 's'));
  const struct {
    std::string value;
    bool ok;
  } cases[] = {
      {"ed25519:K-1:" + sig, true},
      {"ED25519:K-1:" + sig, false},
      {"rsa:K-1:" + sig, false},
      {"ed25519:" + sig, false},
      {"ed25519::" + sig, false},
      {"ed25519:K 1:" + sig, false},
      {"ed25519:K-1:" + base64Encode(std::string(63, 's')), false},
      {"ed25519:K-1:" + sig + "x", false},
  };
  for (const auto& c : cases) {
    std::string why;
    const std::optional<Signature> parsed = parseSignatureValue(c.value, &why);
    EXPECT_EQ(parsed.has_value(), c.ok) << c.value;
    if (parsed) {
      EXPECT_EQ(parsed->keyId, "K-1");
      EXPECT_EQ(parsed->bytes, std::string(64, 's'));
    } else {
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(UpdateSignTest, UtcStampsAreExactlyTheFixedForm) {
  const struct {
    const char* text;
    std::optional<int64_t> seconds;
  } cases[] = {
      {"1970-01-01 00:00:00", 0},
      {"2000-03-01 00:00:00", 951868800},
      {"2024-02-29 23:59:59", 1709251199},
      {"2023-02-29 00:00:00", std::nullopt},
      {"2024-13-01 00:00:00", std::nullopt},
      {"2024-01-01 24:00:00", std::nullopt},
      {"2024-01-01 00:60:00", std::nullopt},
      {"2024-01-01T00:00:00", std::nullopt},
      {"2024-1-01 00:00:00", std::nullopt},
      {"2024-01-01 00:00:00 ", std::nullopt},
      {"2024-01-01 0a:00:00", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseUtcStamp(c.text), c.seconds) << c.text;
    if (c.seconds) {
      EXPECT_EQ(formatUtcStamp(*c.seconds), c.text);
    }
  }
}

TEST(UpdateSignTest, SignedBytesAreTheAnswerWithoutItsSignatureLine) {
  const struct {
    std::string answer;
    std::string signedBytes;
    std::string value;
  } cases[] = {
      {"A\r\nSIGNATURE = x\r\nB\r\n", "A\r\nB\r\n", "x"},
      {"SIGNATURE=x\r\nA", "A", "x"},
      {"A\r\nB\r\n  signature  =  x y \r\n", "A\r\nB\r\n", "x y"},
      {"A\r\nB\r\nSignature = x", "A\r\nB\r\n", "x"},
      // Only CR LF ends a line: a lone LF keeps the next text on the signature line.
      {"A\r\nSIGNATURE = x\nB\r\nC", "A\r\nC", "x\nB"},
      // A comment that holds "=" is a key line, but not the signature line.
      {"#SIGNATURE = x\r\nSIGNATURE = y\r\n", "#SIGNATURE = x\r\n", "y"},
  };
  for (const auto& c : cases) {
    std::string why;
    const std::optional<SignedAnswer> split = splitSignature(c.answer, &why);
    ASSERT_TRUE(split) << why;
    EXPECT_EQ(split->signedBytes, c.signedBytes);
    EXPECT_EQ(split->signatureValue, c.value);
  }
  std::string why;
  EXPECT_FALSE(splitSignature("A\r\nB\r\n", &why));
  EXPECT_EQ(why, "the answer has no SIGNATURE line");
  EXPECT_FALSE(splitSignature("SIGNATURE = x\r\nA\r\nSIGNATURE = x\r\n", &why));
  EXPECT_EQ(why, "the answer has more than one SIGNATURE line");
}

TEST(UpdateSignTest, SigningMatchesTheRfcVector) {
  const PrivateKey key = rfcKey();
  EXPECT_EQ(key.publicKey(), unhex(kRfcPublic));
  EXPECT_EQ(key.sign(unhex(kRfcMessage)), unhex(kRfcSignature));
  const std::vector<TrustedKey> trusted{{"rfc", unhex(kRfcPublic)}};
  const std::string answer = unhex(kRfcMessage) + "\r\nEXPIRES = 2030-01-01 00:00:00\r\n";
  EXPECT_TRUE(verify(signAnswer(answer, key, "rfc"), trusted, kBefore).accepted);
}

TEST(UpdateSignTest, GeneratedKeysRoundTripThroughPemAndKeyLine) {
  const PrivateKey key = PrivateKey::generate();
  const std::string pem = key.pem();
  EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  const PrivateKey again = PrivateKey::fromPem(pem);
  EXPECT_EQ(again.publicKey(), key.publicKey());
  const std::optional<TrustedKey> line = parseKeyLine(keyLine({"new", key.publicKey()}));
  ASSERT_TRUE(line);
  EXPECT_TRUE(verify(signAnswer(kAnswer, again, "new"), {*line}, kBefore).accepted);
  EXPECT_NE(PrivateKey::generate().publicKey(), key.publicKey());
}

TEST(UpdateSignTest, KeysOfOtherKindsAndBrokenKeyFilesAreRefused) {
  EVP_PKEY* ed = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  const std::string encrypted = pemOf(ed, EVP_aes_256_cbc(), "secret");
  EVP_PKEY_free(ed);
  const std::string rfcPem = rfcKey().pem();
  const struct {
    std::string pem;
    const char* name;
  } cases[] = {
      {pemOfKind("X25519"), "X25519"},
      {pemOfKind("ED448"), "ED448"},
      {pemOfKind("RSA"), "RSA"},
      {encrypted, "encrypted"},
      {"not a key", "text"},
      {"", "empty"},
      {rfcPem.substr(0, rfcPem.size() / 2), "cut"},
  };
  for (const auto& c : cases) {
    try {
      PrivateKey::fromPem(c.pem);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const SignError& error) {
      EXPECT_STRNE(error.what(), "") << c.name;
    }
  }
}

TEST(UpdateSignTest, SignAnswerAddsOneLineAndRefusesWhatItCannotSign) {
  const PrivateKey key = PrivateKey::generate();
  const std::string withEnd = signAnswer("A\r\nB\r\n", key, "k");
  EXPECT_EQ(withEnd.rfind("A\r\nB\r\nSIGNATURE = ed25519:k:", 0), 0u);
  EXPECT_EQ(splitSignature(withEnd)->signedBytes, "A\r\nB\r\n");
  const std::string withoutEnd = signAnswer("A\r\nB", key, "k");
  EXPECT_EQ(splitSignature(withoutEnd)->signedBytes, "A\r\nB\r\n");
  EXPECT_THROW(signAnswer(withEnd, key, "k"), SignError);
  EXPECT_THROW(signAnswer("A\r\n", key, "bad id"), SignError);
}

TEST(UpdateSignTest, VerifyAcceptsOnlyAFreshAnswerSignedByATrustedKey) {
  const PrivateKey oldKey = PrivateKey::generate();
  const PrivateKey newKey = PrivateKey::generate();
  const TrustedKey oldTrust{"old", oldKey.publicKey()};
  const TrustedKey newTrust{"new", newKey.publicKey()};
  const std::string signedByOld = signAnswer(kAnswer, oldKey, "old");
  const std::string signedByNew = signAnswer(kAnswer, newKey, "new");

  auto flipped = [](std::string pText, size_t pAt) {
    pText[pAt] ^= 1;
    return pText;
  };
  auto replaced = [](std::string pText, const std::string& pFrom, const std::string& pTo) {
    pText.replace(pText.find(pFrom), pFrom.size(), pTo);
    return pText;
  };
  const size_t signatureAt = signedByOld.find("SIGNATURE");
  // The same answer with one bit of the signature itself changed, still in canonical base64.
  std::string badBytes = parseSignatureValue(splitSignature(signedByOld)->signatureValue)->bytes;
  badBytes[10] ^= 1;
  const std::string otherSignature =
      signedByOld.substr(0, signatureAt) + "SIGNATURE = ed25519:old:" + base64Encode(badBytes) + "\r\n";
  const struct {
    const char* name;
    std::string answer;
    std::vector<TrustedKey> keys;
    int64_t now;
    const char* reason;  // nullptr: accepted
  } cases[] = {
      {"old key", signedByOld, {oldTrust}, kBefore, nullptr},
      {"rotation, old", signedByOld, {oldTrust, newTrust}, kBefore, nullptr},
      {"rotation, new", signedByNew, {oldTrust, newTrust}, kBefore, nullptr},
      {"id used twice", signedByNew, {{"new", oldKey.publicKey()}, newTrust}, kBefore, nullptr},
      {"unsigned", kAnswer, {oldTrust}, kBefore, "the answer has no SIGNATURE line"},
      {"untrusted",
       signedByNew,
       {oldTrust},
       kBefore,
       "the answer is signed by key \"new\", which is not trusted"},
      {"other key under the id",
       signedByOld,
       {{"old", newKey.publicKey()}},
       kBefore,
       "the signature by key \"old\" does not match the answer"},
      {"changed stamp",
       flipped(signedByOld, 3),
       {oldTrust},
       kBefore,
       "the signature by key \"old\" does not match the answer"},
      {"changed digest",
       replaced(signedByOld, "sha256:ba78", "sha256:ba79"),
       {oldTrust},
       kBefore,
       "the signature by key \"old\" does not match the answer"},
      {"line added",
       replaced(signedByOld, "SIGNATURE", "USERNAME = x\r\nSIGNATURE"),
       {oldTrust},
       kBefore,
       "the signature by key \"old\" does not match the answer"},
      {"changed signature",
       otherSignature,
       {oldTrust},
       kBefore,
       "the signature by key \"old\" does not match the answer"},
      {"two signatures",
       signedByOld + signedByOld.substr(signatureAt),
       {oldTrust},
       kBefore,
       "the answer has more than one SIGNATURE line"},
      {"expired",
       signedByOld,
       {oldTrust},
       *parseUtcStamp("2030-01-01 00:00:00"),
       "the answer expired at 2030-01-01 00:00:00 UTC"},
      {"no keys", signedByOld, {}, kBefore, "the answer is signed by key \"old\", which is not trusted"},
  };
  for (const auto& c : cases) {
    const Verdict verdict = verify(c.answer, c.keys, c.now);
    if (c.reason) {
      EXPECT_FALSE(verdict.accepted) << c.name;
      EXPECT_EQ(verdict.reason, c.reason) << c.name;
    } else {
      EXPECT_TRUE(verdict.accepted) << c.name << ": " << verdict.reason;
      EXPECT_EQ(verdict.expires, *parseUtcStamp("2030-01-01 00:00:00"));
    }
  }
}

TEST(UpdateSignTest, VerifyNeedsExactlyOneValidExpiresLine) {
  const PrivateKey key = PrivateKey::generate();
  const std::vector<TrustedKey> trusted{{"k", key.publicKey()}};
  const struct {
    std::string expiresLines;
    const char* reason;
  } cases[] = {
      {"", "the answer has no EXPIRES line"},
      {"EXPIRES = 2030-01-01 00:00:00\r\nexpires=2031-01-01 00:00:00\r\n",
       "the answer has more than one EXPIRES line"},
      {"EXPIRES = 2030-01-01\r\n", "EXPIRES \"2030-01-01\" is not a time of the form yyyy-mm-dd HH:MM:SS"},
      {"Expires=2030-01-01 00:00:00\r\n", nullptr},
  };
  for (const auto& c : cases) {
    const Verdict verdict =
        verify(signAnswer("2024-05-01 12:00:00\r\n" + c.expiresLines, key, "k"), trusted, kBefore);
    if (c.reason) {
      EXPECT_EQ(verdict.reason, c.reason);
      EXPECT_FALSE(verdict.accepted);
    } else {
      EXPECT_TRUE(verdict.accepted) << verdict.reason;
    }
  }
}
