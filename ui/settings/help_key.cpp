/*
 * Watches the application's events and turns a plain F1 into a click on the dialog's button named
 * "Help".
 */
#include "ui/settings/help_key.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

namespace {

class HELP_KEY : public QObject {
public:
	using QObject::QObject;

protected:
	// Returning false lets the event go on as usual. Returning true consumes it, so the same key
	// press does not travel on to parent widgets and click again.
	bool eventFilter(QObject* watched, QEvent* event) override
	{
		if(event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1 ||
		   static_cast<QKeyEvent*>(event)->modifiers() != Qt::NoModifier)
			return false;
		// An application-wide filter also sees objects that are not widgets; the cast gives null
		// for those.
		QWidget* widget = qobject_cast<QWidget*>(watched);
		QDialog* dialog = widget ? qobject_cast<QDialog*>(widget->window()) : nullptr;
		if(!dialog)
			return false;
		QAbstractButton* help = dialog->findChild<QAbstractButton*>("Help");
		if(!help || !help->isEnabled() || !help->isVisible())
			return false;
		help->click();
		return true;
	}
};

} // namespace

void InstallHelpKey()
{
	static HELP_KEY* key = nullptr;
	// Without an application nothing is recorded, so a later call can still install the filter.
	if(key || !qApp)
		return;
	key = new HELP_KEY(qApp);
	qApp->installEventFilter(key);
}
