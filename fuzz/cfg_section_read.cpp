// The configuration file is the user's to edit, and a damaged one must never take the
// application down: each section's reader (devices with their controls and averages,
// layout maps, discovery, networks, the SQL log) takes any JSON without crashing, names
// each value of the wrong type once and reads the rest, and what it read, written and read
// again, reads whole and writes the same document (protected values aside: each save draws
// a new nonce), as a tree and as the text the file holds. Read straight from the parsed text's views, as
// the application reads its file, each section comes out as read from the tree of that text.
// Input: one byte choosing the section, then the JSON text.

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_tree.h"
#include "eventlog/sql_log.h"
#include "base/json_io.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "devices/listeners.h"
#include "maps/map_layouts.h"
#include "security/crypto/secret_store.h"

namespace {

class FIXED_CLOCK final : public CLOCK {
public:
	std::int64_t UnixNow() const override { return 1'800'000'000; }
	LOCAL_TIME LocalNow() const override { return {2026, 12, 14, 23, 59, 59, 1}; }
	std::int64_t MonotonicMs() const override { return 5'000'000; }
};

struct DEVICES_SECTION {
	FIXED_CLOCK clock;
	DEVICE_LIST list{clock};
	void Jsonize(JsonIO& io) { io("Devices", list); }
};

struct DISCOVERY_SECTION {
	// The section is global: each reading starts from a fresh one.
	static void Reset()
	{
		Discovery.Discovers.clear();
		Discovery.Cfg = {};
	}
	void Jsonize(JsonIO& io) { io("Discovery", Discovery); }
};

struct MAPS_SECTION {
	MAP_LAYOUTS layouts;
	void Jsonize(JsonIO& io) { io("MapLayouts", layouts); }
};

// As the file holds it: {"Sql": {"Cfg": {...}}}, without the log's worker.
struct SQL_SECTION {
	struct SQL {
		SQL_CFG cfg;
		void Jsonize(JsonIO& io) { io("Cfg", cfg); }
	} sql;
	void Jsonize(JsonIO& io) { io("Sql", sql); }
};

struct NETWORKS_SECTION {
	NETWORKS networks;
	void Jsonize(JsonIO& io) { io("Networks", networks); }
};

// Protected values hold a fresh nonce at every save: compare them as one placeholder.
void MaskProtected(Json& j)
{
	if(j.is_string()) {
		if(j.get_ref<const std::string&>().rfind(std::string(kSecretPrefix), 0) == 0)
			j = "protected";
	}
	else if(j.is_structured())
		for(auto& [key, value] : j.items())
			MaskProtected(value);
}

// Reads `in` into `section` as LoadFromJson does; the values it could not read.
template <class SECTION, class IN>
std::vector<std::string> Read(SECTION& section, const IN& in, size_t& count)
{
	JsonIO io = JsonIO::Reader(in);
	JsonizeValue(io, section);
	count = io.FailCount();
	return io.Errors();
}

template <class SECTION>
void ReadWriteRead(const Json& in, const JSON_VIEW& view)
{
	std::string first, second;
	{
		Json fromView;
		std::vector<std::string> viewErrors;
		size_t viewCount = 0;
		{
			if constexpr(requires { SECTION::Reset(); })
				SECTION::Reset();
			SECTION v;
			viewErrors = Read(v, view, viewCount);
			fromView = StoreAsJson(v);
			MaskProtected(fromView);
		}
		if constexpr(requires { SECTION::Reset(); })
			SECTION::Reset();
		SECTION s;
		size_t count = 0;
		std::vector<std::string> errors = Read(s, in, count);
		Json fromTree = StoreAsJson(s);
		MaskProtected(fromTree);
		if(count != viewCount || errors != viewErrors || fromTree != fromView)
			std::abort();
		// Each value that could not be read is named once.
		std::set<std::string> named(errors.begin(), errors.end());
		if(named.size() != errors.size() || errors.size() != std::min(count, JsonIO::kMaxKeptErrors))
			std::abort();
		// What was read, wrong values left as they were, is written so that it reads whole.
		Json out = StoreAsJson(s);
		// The file's writer (straight to text) writes the same document as the tree.
		Json text;
		if(!ParseJson(StoreAsText(s), text))
			std::abort();
		SECTION again;
		if(!LoadFromJson(again, text))
			std::abort();
		Json out2 = StoreAsJson(again);
		MaskProtected(out);
		MaskProtected(text);
		MaskProtected(out2);
		first = DumpJson(out);
		second = DumpJson(out2);
		if(DumpJson(text) != first)
			std::abort();
	}
	if(first != second)
		std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	static const bool once = [] {
		char folder[] = "/tmp/cfg_section_read.XXXXXX";
		SetSecretStoreFolder(mkdtemp(folder) ? folder : "/tmp");
		return true;
	}();
	(void)once;
	if(size == 0)
		return 0;
	std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
	Json in;
	if(!ParseJson(text, in))
		return 0;
	JSON_DOC doc;
	if(!doc.Parse(text))
		std::abort();
	switch(data[0] % 5) {
	case 0: ReadWriteRead<DEVICES_SECTION>(in, doc.Root()); break;
	case 1: ReadWriteRead<DISCOVERY_SECTION>(in, doc.Root()); break;
	case 2: ReadWriteRead<NETWORKS_SECTION>(in, doc.Root()); break;
	case 3: ReadWriteRead<SQL_SECTION>(in, doc.Root()); break;
	default: ReadWriteRead<MAPS_SECTION>(in, doc.Root()); break;
	}
	return 0;
}
