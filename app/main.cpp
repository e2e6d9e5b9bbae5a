// Program entry: reads the command line, refuses a second copy, builds the main window
// and runs the event loop.

#include <QApplication>
#include <QDir>

#include <cstdio>

#include "app/app.h"
#include "app/app_signals.h"
#include "app/core/command_line.h"
#include "manual/manual_export.h"
#include "app/single_instance.h"
#include "base/format.h"
#include "net/fd_limit.h"
#include "security/tls/dtls_peer.h"
#include "security/tls/tls_tcp_adapter.h"
#include "tester/tester.h"
#include "ui/common/prompt.h"
#include "ui/settings/manual_source.h"

int main(int argc, char** argv)
{
	QApplication qapp(argc, argv);
	QApplication::setApplicationName("ferrowick");
	QApplication::setQuitOnLastWindowClosed(false);

	std::vector<std::string> args;
	QStringList qargs = QApplication::arguments();
	for(qsizetype i = 1; i < qargs.size(); i++)
		args.push_back(qargs[i].toStdString());
	COMMAND_LINE cl = ParseCommandLine(args);

	std::string cfgFolder;
	if(!cl.testScript.empty()) {
		theTester = new TESTER;
		theTester->Open(cl.testScript, "TestLog");
		cfgFolder = QDir::currentPath().toStdString() + "/Test";
	}
	auto dropTester = [] {
		delete theTester;
		theTester = nullptr;
	};
	const QString title = GetAppTitle();
	if(cl.manualFolder) {
		const bool written =
		    ExportHtmlManual(TheManual(), *cl.manualFolder, kManualPrefix, "Overview_en-us", title.toStdString());
		dropTester();
		if(!written)
			std::fprintf(stderr, "The manual could not be written into %s\n", cl.manualFolder->c_str());
		return written ? 0 : 1;
	}

	SINGLE_INSTANCE instance(title, QString::fromStdString(cfgFolder));
	if(!instance.TryLock()) {
		Prompt(
		    nullptr, kPromptWarning, title,
		    QString::fromStdString(Format(QObject::tr("%s is already running.").toStdString(), title.toStdString())));
		dropTester();
		return 0;
	}

	// A socket per device: a thousand devices need more descriptors than a session's usual 1,024.
	(void)RaiseDescriptorLimit();
	InstallTlsForTcp();    // https for the update checker, checked against the system's roots
	InstallDtlsSessions(); // CoAP over DTLS for the devices and the DTLS listeners
	int code;
	{
		APP app(cfgFolder, cl.noLoad);
		InstallMainWindow(&app);
		ExitOnSignals(app);
		app.show();
		code = qapp.exec();
		if(theTester)
			code = theTester->ExitCode(code);
		dropTester();
	}
	return code;
}
