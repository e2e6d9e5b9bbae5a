#pragma once

// Runs a test body once on the processor's fast path (where it has one) and once forced
// onto the portable path.

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "security/crypto/cpu_features.h"

class BothPaths : public ::testing::TestWithParam<bool> {
protected:
	void SetUp() override { ForcePortableCrypto(GetParam()); }
	void TearDown() override { ForcePortableCrypto(false); }
	bool Portable() const { return GetParam(); }
};

#define INSTANTIATE_BOTH_PATHS(suite)                                     \
	INSTANTIATE_TEST_SUITE_P(Path, suite, ::testing::Values(false, true), \
	                         [](const auto& info) { return info.param ? "Portable" : "Native"; })

inline std::vector<std::uint8_t> RandomBytesFor(std::mt19937& rng, size_t n)
{
	std::vector<std::uint8_t> v(n);
	for(auto& b : v)
		b = static_cast<std::uint8_t>(rng());
	return v;
}
