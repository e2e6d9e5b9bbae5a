#include "ui/settings/with_export_win.h"
#include "app/app.h"
#include "app/core/log_records.h"
#include <QDialog>
