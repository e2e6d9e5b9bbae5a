#pragma once

// Marks for the constant-time check build (FERROWICK_CT_CHECK): secret bytes are made
// "undefined" for Valgrind's memcheck, which then reports every branch and every memory
// address that depends on them. Values that are public by nature (a key's length, a
// result that leaves the function anyway) are declared defined again where they are
// known. In every other build both calls do nothing.

#include <cstddef>

#ifdef FERROWICK_CT_CHECK
#include <valgrind/memcheck.h>
#endif

inline void CtMarkSecret(const void* p, std::size_t len)
{
#ifdef FERROWICK_CT_CHECK
	VALGRIND_MAKE_MEM_UNDEFINED(p, len);
#else
	(void)p;
	(void)len;
#endif
}

inline void CtDeclassify(const void* p, std::size_t len)
{
#ifdef FERROWICK_CT_CHECK
	VALGRIND_MAKE_MEM_DEFINED(p, len);
#else
	(void)p;
	(void)len;
#endif
}
