#pragma once

// AUTOMATION_CONTROLLER: the rules and the BASIC program: the rules list and the rule
// editor, the BASIC window, the export and import of both, and their start and steps in
// the main loop. It works on the configuration document and reaches the rest of the
// application through the services only. Implemented in automation_controller.cpp.

#include <QObject>
#include <QString>

class APP_DOC;
class APP_SERVICES;
class QWidget;
class WithRulesWin;
struct LOCAL_TIME;

class AUTOMATION_CONTROLLER : public QObject {
	Q_OBJECT
public:
	// `window` the parent of the dialogs (null in tests: dialogs of their own).
	AUTOMATION_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, QWidget* window);

	void EditRules();
	// The rule editor over the rule at `index` (a new rule when out of range); the list's
	// rows follow the change when a list is given.
	void EditRule(WithRulesWin* listWin, int index);
	// Removes the rules of the list's selected rows, each once the user confirmed it.
	void DeleteRule(WithRulesWin& listWin);
	void EditBasic();
	void ExportRules();
	void ImportRules();
	void ExportBasic();
	void ImportBasic();

	// At start-up: the stored rules apply and the stored program runs (each said in the log).
	void Start(const LOCAL_TIME& now);
	// The program's step of the main loop (every tenth of a second); a step the program
	// itself caused while running is left out.
	void BasicTick();
	// The rules' and the program's steps of each new second.
	void SecondTick(const LOCAL_TIME& now);

private:
	// A message with the single button "Close".
	void Inform(const QString& title, const QString& text);
	// Loads the program's text into the interpreter; a syntax error is logged and shown
	// under `title`.
	void LoadBasic(const QString& title);

	APP_DOC& doc_;
	APP_SERVICES& services_;
	QWidget* window_;
	bool inBasic_ = false;
};
