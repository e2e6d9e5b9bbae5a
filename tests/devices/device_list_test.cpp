/*
 * Tests the device list: its stored form, its look-ups by id, name and address, group commands,
 * and removal while the list is being polled. A single responder plays the peer of the devices
 * that are started: Start or a query sends a request, Next reads it, Reply answers it, and PollAll
 * lets the devices take the answer in. The storage tests pass a list through JsonIO or the text
 * writer and compare what a second list reads back. Devices are reached by pointers from Add,
 * which the tests stop using once the device is removed or the list is loaded anew.
 */
#include "base/json_tree.h"
#include "devices/device_list.h"

#include <gtest/gtest.h>

#include "security/crypto/secret_store.h"
#include "tests/devices/device_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

struct List : ::testing::Test {
	RECORDING_SHELL shell;
	FAKE_CLOCK clock;
	DEVICE_LIST list{clock};
	RESPONDER peer;

	// Each class string also gives the control its name and node: AddDevice("Lamp", {"Hall"})
	// makes control "Lamp-Hall" at "/Hall". AimAt gives these devices the responder's address, so
	// tests that look up by address overwrite IpAdr afterwards.
	DEVICE* AddDevice(const std::string& name, const std::vector<std::string>& classes)
	{
		DEVICE* d = list.Add();
		d->Cfg.Name = name;
		AimAt(*d, peer);
		for(const auto& cls : classes) {
			DEVICE_CTRL& c = d->AddCtrl();
			c.Cfg.Class = cls;
			c.Cfg.Name = name + "-" + cls;
			c.Cfg.Node = "/" + cls;
		}
		return d;
	}
};

TEST_F(List, StoredFormAndIds)
{
	// The second record has no "Ctrls" and hardly any settings, which must load without an error.
	Json cfg =
	    Json::parse(R"([{"ID":3,"Cfg":{"Name":"A","IpAdr":"10.0.0.7"},"Ctrls":[]},{"ID":7,"Cfg":{"Name":"B"}}])");
	JsonIO in = JsonIO::Reader(cfg);
	JsonizeValue(in, list);
	ASSERT_FALSE(in.Failed()) << in.Error();
	ASSERT_EQ(list.GetCount(), 2);
	DEVICE* b = list.Get(1);
	EXPECT_EQ(b->Cfg.RetryCnt, 3) << "missing keys keep their defaults";
	EXPECT_TRUE(b->Cfg.UseIpso);
	// The highest loaded ID is 7, so the next is 8. Removing that device does not free its number,
	// and the following one gets 9.
	DEVICE* n8 = list.Add();
	EXPECT_EQ(n8->ID, 8);
	list.Remove(n8);
	EXPECT_EQ(list.Add()->ID, 9) << "an ID is never given twice in a run";

	Json out = Json::object();
	JsonIO w = JsonIO::Writer(out);
	w("Devices", list);
	const Json& first = out["Devices"][0];
	// Collected into vectors, so the comparison covers the order of the keys in the stored form as
	// well as their names.
	std::vector<std::string> keys;
	for(auto it = first.begin(); it != first.end(); ++it)
		keys.push_back(it.key());
	EXPECT_EQ(keys, (std::vector<std::string>{"ID", "Cfg", "RegPskKey", "RegPskId", "Ctrls"}));
	std::vector<std::string> cfgKeys;
	for(auto it = first["Cfg"].begin(); it != first["Cfg"].end(); ++it)
		cfgKeys.push_back(it.key());
	EXPECT_EQ(cfgKeys,
	          (std::vector<std::string>{"Name", "Description", "IpAdr", "PskKey", "PskId", "UseIpso", "Tls",
	                                    "NetIfaceNum", "LoggingLevel", "PollingPeriod", "RespTimeout", "RetryCnt"}));
}

TEST_F(List, RecordNamesIdsAndMessageIds)
{
	DEVICE d(clock);
	d.Cfg.IpAdr = "10.0.0.7";
	EXPECT_EQ(d.GetName(), "[10.0.0.7]");
	shell.ShowIp = false;
	EXPECT_EQ(d.GetName(), "[10.0.0.7]") << "an empty name always shows the address";
	d.Cfg.Name = "Lamp";
	// The blank after the name stays even when the address is hidden.
	EXPECT_EQ(d.GetName(), "Lamp ");
	shell.ShowIp = true;
	EXPECT_EQ(d.GetName(), "Lamp [10.0.0.7]");

	EXPECT_EQ(d.AddCtrl().ID, 1);
	// IDs go on from the highest one in use, not from the number of controls: with 1 and 5 taken
	// the next is 6.
	d.AddCtrl().ID = 5;
	EXPECT_EQ(d.NextCtrlId(), 6);
	EXPECT_TRUE(shell.Has("Created new device control entry <> for Lamp [10.0.0.7]"));

	// Message ids are 16 bits wide on the wire, so 65535 is followed by 0.
	d.NextMsgId = 65535;
	EXPECT_EQ(d.NewMsg(kCoapGet, "").Id, 65535);
	EXPECT_EQ(d.NewMsg(kCoapGet, "").Id, 0);
}

TEST_F(List, LookUpsRefreshStalePositions)
{
	// Placed before "Lamp" so that removing it moves "Lamp" from position 1 to 0 while id still
	// says 1. The look-up must go by ID and write the new position back into id.
	AddDevice("gone", {"x"});
	DEVICE* d = AddDevice("Lamp", {"Hall", "Porch"});
	DEV_CTRL_ID id{d->ID, 1, d->Ctrls[1].ID, 1};
	list.Remove(list.Get(0));
	ASSERT_EQ(list.FindDeviceCtrl(id), d);
	EXPECT_EQ(id.DevicePos, 0);
	EXPECT_EQ(id.CtrlPos, 1);
	std::string ctrlName;
	EXPECT_EQ(list.GetNames(id, &ctrlName), "Lamp [127.0.0.1]");
	EXPECT_EQ(ctrlName, "Lamp-Porch </Porch>");
	// Names are matched without regard to case: the control is called "Lamp-Hall".
	DEV_CTRL_ID byName;
	EXPECT_EQ(list.FindCtrlByName("lamp-hall", &byName), &d->Ctrls[0]);
	EXPECT_EQ(byName.CtrlId, d->Ctrls[0].ID);
	EXPECT_EQ(list.FindByName("LAMP", nullptr), d);
	DEV_CTRL_ID none{d->ID, 0, 0, 0};
	EXPECT_EQ(list.FindDeviceCtrl(none), nullptr) << "control id 0 is the device itself";
}

TEST_F(List, GroupCommandsAndStates)
{
	AddDevice("A", {"Hall", "Porch"});
	AddDevice("B", {"Hall"});
	// Starting first leaves a request in flight at each device, so the commands that follow have
	// to wait in the queues.
	for(int i = 0; i < 2; i++)
		list.Get(i)->Start();
	// Two controls have the class "Hall", one at each device. No control has "Attic", and a group
	// that reaches nobody returns false.
	EXPECT_TRUE(list.CommandGroup("on", "Hall", kCmdRule, 0));
	EXPECT_FALSE(list.CommandGroup("on", "Attic", kCmdRule, 0));
	int puts = 0;
	COAP_MSG m;
	while(peer.Next(m))
		puts += m.Code == kCoapPut && m.UriPath == "/Hall";
	EXPECT_EQ(puts, 0) << "queued behind the resource requests";
	// One waiting command per device; the "Porch" control got none.
	EXPECT_EQ(list.Get(0)->Queue.size() + list.Get(1)->Queue.size(), 2u);

	DEV_CTRL_ID id{list.Get(1)->ID, 0, list.Get(1)->Ctrls[0].ID, 0};
	// The outputs start with values that differ from the expected ones, so the checks fail if the
	// call leaves them untouched.
	int state = 9;
	std::int64_t value = 0;
	bool offline = true;
	EXPECT_FALSE(list.GetCtrlState(id, state, value, offline)) << "the command is newer than any value";
	EXPECT_FALSE(offline);
	list.Get(0)->Offline = list.Get(1)->Offline = true;
	// Starting at 5 shows that the counts are set afresh, not added to.
	int off = 0, alerted = 5;
	list.CountOffline(off, alerted);
	EXPECT_EQ(off, 2);
	EXPECT_EQ(alerted, 0);
}

TEST_F(List, FindByPeerComparesAddresses)
{
	DEVICE* plain = AddDevice("P", {});
	plain->Cfg.IpAdr = "::1";
	DEVICE* tls = AddDevice("T", {});
	tls->Cfg.IpAdr = "10.0.0.9";
	tls->Cfg.Tls = true;
	// The long and the short spelling of the same IPv6 address must match, so text comparison
	// would not do. The port has to fit as well: 5683 for plain CoAP, 5684 for DTLS.
	EXPECT_EQ(list.FindByPeer("0:0:0:0:0:0:0:1", 5683), plain);
	EXPECT_EQ(list.FindByPeer("::1", 5684), nullptr) << "no DTLS device there";
	EXPECT_EQ(list.FindByPeer("10.0.0.9", 5684), tls);
	EXPECT_EQ(list.FindByPeer("10.0.0.9", 5000), nullptr);
}

// The index by address follows what happens to the list: a device added after the last
// look-up, one that leaves (the one before it at that address is found again, no stale
// pointer is handed out), an address changed after indexing, and a load.
TEST_F(List, FindByAddressFollowsTheList)
{
	auto at = [&](const std::string& address) {
		DEVICE* d = list.Add();
		d->Cfg.IpAdr = address;
		return d;
	};
	DEVICE* a = at("10.0.0.1");
	DEVICE* b = at("10.0.0.2");
	DEVICE* c = at("10.0.0.1");
	EXPECT_EQ(list.FindByAddress("10.0.0.1"), c) << "the last one at the address";
	EXPECT_EQ(list.FindByAddress("10.0.0.2"), b);
	EXPECT_EQ(list.FindByAddress("10.0.0.9"), nullptr);
	EXPECT_EQ(list.FindByAddress("10.0.0.10"), nullptr) << "addresses compare exactly";

	// The look-up above found nothing at this address; that miss must not hide a device added
	// later.
	DEVICE* d = at("10.0.0.9");
	EXPECT_EQ(list.FindByAddress("10.0.0.9"), d) << "added after the last look-up";
	ASSERT_TRUE(list.Remove(c));
	EXPECT_EQ(list.FindByAddress("10.0.0.1"), a);
	// The address is written straight into the record without a call to the list, so the look-up
	// itself has to notice the change.
	b->Cfg.IpAdr = "10.0.0.5";
	EXPECT_EQ(list.FindByAddress("10.0.0.2"), nullptr) << "no device under an address it left";
	EXPECT_EQ(list.FindByAddress("10.0.0.5"), b);

	// Loading replaces the devices, so the pointers taken above are not used from here on.
	Json cfg = Json::parse(R"([{"ID":3,"Cfg":{"Name":"A","IpAdr":"10.0.0.7"}}])");
	JsonIO in = JsonIO::Reader(cfg);
	JsonizeValue(in, list);
	ASSERT_EQ(list.GetCount(), 1);
	EXPECT_EQ(list.FindByAddress("10.0.0.7"), list.Get(0));
	EXPECT_EQ(list.FindByAddress("10.0.0.1"), nullptr);
}

TEST_F(List, PskKeyOfAnIdentityForTheDtlsListener)
{
	// Overwrites the address set by AddDevice, because a key is chosen by identity and sender
	// address together.
	auto add = [&](const char* ip, bool tls, const char* id, const char* key) {
		DEVICE* d = AddDevice(ip, {});
		d->Cfg.IpAdr = ip;
		d->Cfg.Tls = tls;
		d->Cfg.PskId = id;
		d->Cfg.PskKey = key;
		return d;
	};
	// Two devices share the identity "lamp" with different keys, so the identity alone cannot
	// decide which key is right.
	add("10.0.0.1", true, "lamp", "k1");
	add("10.0.0.2", true, "lamp", "k2");
	add("10.0.0.3", false, "plain", "k3");
	add("10.0.0.4", true, "nokey", "");
	DEVICE* gw = add("10.0.0.5", true, "user", "configured");
	// An issued identity and key take the place of the configured pair as long as they are set;
	// clearing them below brings "configured" back.
	gw->RegPskId = "Device#0001";
	gw->RegPskKey = "issued";
	struct CASE {
		const char* identity;
		const char* sender;
		const char* key;
	} cases[] = {
	    {"lamp", "10.0.0.1", "k1"}, // the device at the sender's address
	    {"lamp", "10.0.0.2", "k2"},
	    {"lamp", "10.0.0.9", ""},  // no device there: a key would speak for nobody
	    {"lamp", "10.0.0.5", ""},  // another device's identity from the gateway
	    {"plain", "10.0.0.3", ""}, // not a DTLS device
	    {"nokey", "10.0.0.4", ""}, // no key, no session
	    {"Device#0001", "10.0.0.5", "issued"},
	    {"user", "10.0.0.5", ""}, // the issued identity replaced the configured one
	    {"LAMP", "10.0.0.1", ""}, // identities are compared exactly
	    {"", "10.0.0.1", ""},
	};
	for(const CASE& c : cases)
		EXPECT_EQ(list.PskKeyOf(c.identity, c.sender), c.key) << c.identity << " from " << c.sender;
	gw->RegPskKey.clear(); // the issued key expired
	gw->RegPskId.clear();
	EXPECT_EQ(list.PskKeyOf("user", "10.0.0.5"), "configured");
}

TEST_F(List, RemovalDuringPollWaitsForThePass)
{
	// Stands before b in the list, so its removal shifts b's position while b is being handled.
	DEVICE* a = AddDevice("A", {"v"});
	DEVICE* b = AddDevice("B", {"v"});
	b->Ctrls[0].Cfg.Type = 16;
	b->Start();
	COAP_MSG req;
	ASSERT_TRUE(peer.Next(req));
	b->QueryStatus(0); // queued
	// Completes the resource request, so the next PollAll can send the queued status query, which
	// peer.Next then reads.
	peer.Reply(AnswerTo(req, 205, "", 40));
	list.PollAll();
	ASSERT_TRUE(peer.Next(req));
	// A shell that removes a device from inside the poll, as a dialog's nested loop may.
	RECORDING_SHELL remover;
	DEVICE* victim = a;
	remover.OnUpdate = [&](DEVICE&, int) {
		// The pointer is cleared before Remove runs, so a further update cannot remove the same
		// device twice.
		if(victim)
			list.Remove(std::exchange(victim, nullptr));
	};
	peer.Reply(AnswerTo(req, 205, "21"));
	list.PollAll(); // b's value change calls DeviceUpdated, which removes a while b... is polled
	// remover is local to this test, so the fixture's shell is made current again before remover
	// goes out of scope.
	SetShell(&shell);
	EXPECT_TRUE(list.IsChanged());
	// By the time PollAll has returned the removal is complete and b is the one left.
	EXPECT_EQ(list.GetCount(), 1);
	EXPECT_EQ(list.Get(0), b);
}

TEST_F(List, KeysAreStoredProtectedAndOldPlainKeysStillRead)
{
	TEMP_DIR dir;
	// Keeps what the secret store writes inside the temporary folder. The setting outlives this
	// test, so it is reset at the end while the folder still exists.
	SetSecretStoreFolder(dir.Path());
	// Both keys are in plain text, without the "prot1:" mark that written keys carry, and are
	// taken as they are.
	Json cfg = Json::parse(R"([{"ID":1,"Cfg":{"PskKey":"printed-code","Tls":true},"RegPskKey":"issued"}])");
	JsonIO in = JsonIO::Reader(cfg);
	JsonizeValue(in, list);
	ASSERT_FALSE(in.Failed()) << in.Error();
	EXPECT_EQ(list.Get(0)->Cfg.PskKey, "printed-code");
	Json out = Json::object();
	JsonIO w = JsonIO::Writer(out);
	w("Devices", list);
	std::string text = DumpJson(out);
	// Searches the whole text, so a key leaking into another field would be found too.
	EXPECT_EQ(text.find("printed-code"), std::string::npos);
	EXPECT_EQ(text.find("issued"), std::string::npos);
	EXPECT_EQ(out["Devices"][0]["Cfg"]["PskKey"].get<std::string>().rfind("prot1:", 0), 0u);
	// A fresh list, so the keys must come from the protected text and not from memory.
	DEVICE_LIST again(clock);
	JsonIO back = JsonIO::Reader(out["Devices"]);
	JsonizeValue(back, again);
	EXPECT_EQ(again.Get(0)->Cfg.PskKey, "printed-code");
	EXPECT_EQ(again.Get(0)->RegPskKey, "issued");
	SetSecretStoreFolder({});
}

// The list as the configuration file holds it, written as text: the same document as the
// tree writer's, and read back into a fresh list it writes the same text again.
TEST_F(List, TextFormReadsBackTheSameList)
{
	// Puts the list under the key "Devices" for the store and load functions. It holds a
	// reference, so loading through a SECTION fills the list it was made with.
	struct SECTION {
		DEVICE_LIST& list;
		void Jsonize(JsonIO& io) { io("Devices", list); }
	};
	struct CASE {
		const char* name;
		int devices;
		int controls;
		bool samples;
	};
	const CASE cases[] = {
	    {"no devices", 0, 0, false},
	    {"devices without controls", 2, 0, false},
	    {"controls with fresh statistics", 2, 3, false},
	    {"controls with statistics", 3, 2, true},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		DEVICE_LIST source(clock);
		for(int i = 0; i < c.devices; i++) {
			DEVICE* d = source.Add();
			// Quotes and a tab force the text writer to escape the name.
			d->Cfg.Name = "Dev \"" + std::to_string(i) + "\"\t";
			d->Cfg.PollingPeriod = 100 + i;
			for(int k = 0; k < c.controls; k++) {
				DEVICE_CTRL& ctrl = d->AddCtrl();
				ctrl.Cfg.Name = "C" + std::to_string(k);
				// Awkward numbers for a text form: close to the largest double, a negative zero,
				// and below a multiple of 0.1, which has no exact binary value.
				ctrl.Cfg.UpperLevel = 1e308;
				ctrl.Cfg.LowerLevel = -0.0;
				ctrl.LastCmdLevel = 0.1 * k;
				ctrl.Averages.Roll(clock.LocalNow()); // as reading does
				if(c.samples)
					for(int n = 0; n < 50; n++)
						ctrl.Averages.AddSample(n * 1.1 - k, clock.LocalNow());
			}
		}
		SECTION out{source};
		const std::string text = StoreAsText(out);
		Json parsed;
		ASSERT_TRUE(ParseJson(text, parsed));
		EXPECT_TRUE(DumpJson(parsed) == DumpJson(StoreAsJson(out))) << "the tree writer's document";

		DEVICE_LIST back(clock);
		SECTION in{back};
		std::string error;
		ASSERT_TRUE(LoadFromJson(in, parsed, &error)) << error;
		// Checked first, and fatally, because the loop below indexes both lists by the same
		// positions.
		ASSERT_EQ(back.GetCount(), c.devices);
		for(int i = 0; i < c.devices; i++) {
			EXPECT_EQ(back.Get(i)->Cfg.Name, source.Get(i)->Cfg.Name);
			ASSERT_EQ(back.Get(i)->Ctrls.size(), source.Get(i)->Ctrls.size());
			for(size_t k = 0; k < source.Get(i)->Ctrls.size(); k++)
				EXPECT_TRUE(back.Get(i)->Ctrls[k].Averages == source.Get(i)->Ctrls[k].Averages) << i << " " << k;
		}
		EXPECT_TRUE(StoreAsText(in) == text) << "written again: the same text";
	}
}

} // namespace
