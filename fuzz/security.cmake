# Authenticated decryption against OpenSSL (the oracle, linked only here), and the reading
# of stored secret values.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
set(SECURITY_ORACLE ${PROJECT_SOURCE_DIR}/tests/security/crypto/openssl_oracle.cpp)
add_fuzz_target(gcm_open SOURCES gcm_open.cpp ${SECURITY_ORACLE} LIBS security_crypto OpenSSL::Crypto)
add_fuzz_target(ccm_open SOURCES ccm_open.cpp ${SECURITY_ORACLE} LIBS security_crypto OpenSSL::Crypto)
add_fuzz_target(secret_value LIBS security_crypto)

# Certificates, keys and DER.
add_fuzz_target(certificate_load LIBS security_pki)
add_fuzz_target(der_read LIBS security_pki)
add_fuzz_target(rsa_key_load LIBS security_pki)

# The TLS engine: handshake parsers of both roles and the record layer, TLS and DTLS.
add_fuzz_target(tls_handshake LIBS security_tls)
add_fuzz_target(tls_record LIBS security_tls)

# The DTLS listener's stateless cookie exchange.
add_fuzz_target(dtls_admit LIBS security_tls)
add_fuzz_target(encrypted_key_load LIBS security_pki)
