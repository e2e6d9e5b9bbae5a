# Certificates, keys and DER.
add_fuzz_target(certificate_load LIBS security)
add_fuzz_target(der_read LIBS security)
add_fuzz_target(rsa_key_load LIBS security)
