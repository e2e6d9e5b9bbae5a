#pragma once

class APP;

// SIGTERM, SIGINT and the end of the desktop session end `app` as its "Exit" does. The
// signals are caught through a pipe and acted on in the event loop.
void ExitOnSignals(APP& app);
