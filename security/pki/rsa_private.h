#pragma once

// The exponentiation of the RSA private operation in constant time: the private exponent,
// the primes and the CRT values decide no branch and no memory address. Internal to
// rsa.cpp.

#include "security/pki/big_int.h"
#include "security/pki/montgomery.h"

class RSA_PRIVATE_KEY;

// RsaPrivateExp: blinded^d mod n times rInverse mod n. With crt, by the Chinese remainder
// theorem on p and q (Garner's formula), else with d directly. modN is built on the key's
// modulus; blinded is below it. The result is the operation's public output; it is invalid
// when the key's primes are unusable.
[[nodiscard]] BIG_INT RsaPrivateExp(const BIG_INT& blinded, const RSA_PRIVATE_KEY& key, const MONTGOMERY& modN,
                                    const BIG_INT& rInverse, bool crt);
