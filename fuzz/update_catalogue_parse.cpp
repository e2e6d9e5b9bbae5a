// The update catalogue comes from the network: parsing must never crash, a catalogue
// written back must parse to the same entries, and the comparison must give one of its
// answers for any catalogue.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/core/update_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	UPDATE_PRODUCTS first;
	if(!first.Parse(text))
		return 0;
	// A one-character PID that is not ASCII cannot be written back as text unchanged, so
	// the entries must be stable from the first write on.
	UPDATE_PRODUCTS second, third;
	if(!second.Parse(first.Dump()) || !third.Parse(second.Dump()) || third.Products != second.Products)
		std::abort();
	UPDATE_OFFER offer = CompareVersions(first, 'F', "LinuxOS", 1, 4);
	if(offer.Message.empty() || (offer.Error && !offer.InstallerFile.empty()))
		std::abort();
	std::string name = InstallerFileName(offer.InstallerFile);
	if(name == "." || name == ".." || name.find('/') != std::string::npos)
		std::abort();
	return 0;
}
