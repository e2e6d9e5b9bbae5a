#include "eventlog/sql_log.h"
#include "devices/secret_field.h"
#include "charts/chart_rules.h"
