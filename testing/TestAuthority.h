// A throw-away certificate authority and a server certificate it signed for 127.0.0.1 and
// localhost, made by openssl in a folder of the caller's: the HTTPS servers of the tests use
// them, and the clients trust the authority through VIX_CA_FILE.
#pragma once

#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "testing/LoopbackServers.h"

namespace vix::testing {

struct TestAuthority {
  std::string caFile;      // the authority's certificate (PEM)
  std::string serverCert;  // the server's certificate (PEM)
  std::string serverKey;   // its private key (PEM)
};

// Makes the files in pFolder; throws when openssl is missing or fails.
inline TestAuthority makeTestAuthority(const std::string& pFolder) {
  const std::string openssl = "/usr/bin/openssl";
  if (access(openssl.c_str(), X_OK) != 0) throw std::runtime_error("openssl is not installed");
  auto at = [&](const char* pName) { return pFolder + "/" + pName; };
  std::ofstream(at("server.ext")) << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                     "basicConstraints=CA:FALSE\n"
                                     "keyUsage=critical,digitalSignature\n"
                                     "extendedKeyUsage=serverAuth\n";
  const bool made = runQuietly({openssl,
                                "req",
                                "-x509",
                                "-newkey",
                                "ec",
                                "-pkeyopt",
                                "ec_paramgen_curve:prime256v1",
                                "-nodes",
                                "-keyout",
                                at("ca.key"),
                                "-out",
                                at("ca.pem"),
                                "-days",
                                "2",
                                "-subj",
                                "/CN=Vix Test Authority",
                                "-addext",
                                "basicConstraints=critical,CA:TRUE",
                                "-addext",
                                "keyUsage=critical,keyCertSign,cRLSign"}) &&
                    runQuietly({openssl, "req", "-new", "-newkey", "ec", "-pkeyopt",
                                "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", at("server.key"), "-out",
                                at("server.csr"), "-subj", "/CN=127.0.0.1"}) &&
                    runQuietly({openssl, "x509", "-req", "-in", at("server.csr"), "-CA", at("ca.pem"),
                                "-CAkey", at("ca.key"), "-set_serial", "1", "-days", "2", "-extfile",
                                at("server.ext"), "-out", at("server.pem")});
  if (!made) throw std::runtime_error("openssl could not make the test certificates");
  return {at("ca.pem"), at("server.pem"), at("server.key")};
}

}  // namespace vix::testing
