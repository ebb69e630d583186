// TLS helpers for integration tests: a self-signed certificate made at test time, and one request
// over TLS.
#pragma once

#include <cstdint>
#include <string>

namespace zel::test {

// Writes cert.pem, key.pem and key-secret.pem (the same key, pass phrase "secret") into folder.
void WriteSelfSignedCertificate(const std::string& folder);

// One GET of target over TLS with optional protocol bounds (OpenSSL version constants); answers the
// body. Throws when the TLS handshake fails.
std::string TlsGet(uint16_t port, const std::string& target = "/", int minVersion = 0, int maxVersion = 0);

}  // namespace zel::test
