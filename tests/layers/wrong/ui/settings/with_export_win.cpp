#include "ui/settings/with_export_win.h"
#include "app/app.h"
#include "eventlog/log_records.h"
#include <QDialog>
