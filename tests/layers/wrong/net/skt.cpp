#include "net/skt.h"
#include "security/crypto/sha256.h"
