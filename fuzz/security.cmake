# Authenticated decryption against OpenSSL (the oracle, linked only here), and the reading
# of stored secret values.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
set(SECURITY_ORACLE ${PROJECT_SOURCE_DIR}/tests/security/openssl_oracle.cpp)
add_fuzz_target(gcm_open SOURCES gcm_open.cpp ${SECURITY_ORACLE} LIBS security OpenSSL::Crypto)
add_fuzz_target(ccm_open SOURCES ccm_open.cpp ${SECURITY_ORACLE} LIBS security OpenSSL::Crypto)
add_fuzz_target(secret_value LIBS secrets)
