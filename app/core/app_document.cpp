#include "app/core/app_document.h"

#include "app/core/config_file.h"
#include "base/format.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "devices/listeners.h"
#include "eventlog/sql_log.h"
#include "maps/map_layouts.h"
#include "security/crypto/secret_store.h"

namespace {

// The SQL log's settings under their stored name ("Sql": {"Cfg": {...}}).
struct SQL_SECTION {
	SQL_CFG& cfg;
	void Jsonize(JsonIO& io) { io("Cfg", cfg); }
};

// Every device ID named as {"Device": {"ID": n}} anywhere in `j` (rules, layouts).
void ReserveNamedDeviceIds(DEVICE_LIST& devices, const JSON_VIEW& j)
{
	if(j.IsObject()) {
		JSON_VIEW id = j.Find("Device").Find("ID");
		if(id.Kind() == JSON_KIND::kInt)
			devices.ReserveId(static_cast<int>(id.Int()));
		else if(id.Kind() == JSON_KIND::kUnsigned)
			devices.ReserveId(static_cast<int>(id.Unsigned()));
		for(JSON_CURSOR c = j.Items(); !c.Done(); c.Next()) {
			JSON_VIEW value = c.Value();
			// A key given twice counts with its last value only.
			if(value.IsObject() || value.IsArray())
				if(j.Find(c.Key()) == value)
					ReserveNamedDeviceIds(devices, value);
		}
	}
	else if(j.IsArray())
		for(JSON_CURSOR c = j.Items(); !c.Done(); c.Next())
			ReserveNamedDeviceIds(devices, c.Value());
}

} // namespace

APP_DOC::APP_DOC(int& logPeriod, SQL_CFG& sql)
    : devices(DeviceList), mapLayouts(MapLayouts), discovery(Discovery), networks(NetworkFilter), logPeriod(logPeriod),
      sql(sql)
{}

void APP_DOC::Jsonize(JsonIO& io)
{
	SQL_SECTION sqlSection{sql};
	io("Cfg", cfg)("AppUpdate", update)("Devices", devices)("MapLayouts", mapLayouts)("Discovery", discovery)(
	    "Networks", networks)("SaveLogPeriod", logPeriod)("SaveLogFolder", SaveLogFolder)(
	    "ExportLogFolder", ExportLogFolder)("ExportImportFolder", ExportImportFolder)("ImageFolder", ImageFolder)(
	    "Rules", rules)("BasicCode", basicCode)("Sql", sqlSection);
}

APP_DOC_LOAD APP_DOC::Load(const std::string& path)
{
	CFG_LOAD_RESULT r = LoadJsonFile(
	    path,
	    [this](JsonIO& io) {
		    Jsonize(io);
		    // A device removed in an earlier run may still be named by a rule or a layout:
		    // its ID is never given to a new device.
		    if(io.IsLoading())
			    ReserveNamedDeviceIds(devices, io.In());
	    },
	    true);
	APP_DOC_LOAD load;
	load.read = r.state == CFG_LOAD_RESULT::kRead;
	load.report = LoadReport("Configuration file", path, r);
	SECRET_STORE::UNREADABLE unread = TheSecretStore().TakeUnreadable();
	if(unread.count > 0)
		load.secretReport =
		    Format("%d stored secret%s could not be read (%s); kept in the configuration file as %s", unread.count,
		           unread.count == 1 ? "" : "s", unread.why, unread.count == 1 ? "it was" : "they were");
	return load;
}

bool APP_DOC::Save(const std::string& path, std::string& error)
{
	return SaveJsonFile(
	    path, [this](JsonIO& io) { Jsonize(io); }, &error);
}
