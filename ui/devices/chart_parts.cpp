/*
 * Makes ready-styled buttons that belong to the window given, leaving all connections but that of
 * Close to the caller.
 */
#include "ui/devices/chart_parts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>
#include <QToolButton>

#include "ui/common/image_list.h"

QToolButton* ChartButton(QWidget* parent, const char* name, const QString& tip, int image, const QKeySequence& key)
{
	QToolButton* button = new QToolButton(parent);
	button->setObjectName(name);
	button->setToolTip(tip);
	button->setIcon(IMAGECLASS::Icon(image));
	button->setIconSize(QSize(12, 12));
	button->setAutoRaise(false);
	if(!key.isEmpty())
		button->setShortcut(key);
	return button;
}

QPushButton* AddCloseHelp(QDialog* dialog, QBoxLayout* row)
{
	QPushButton* close = new QPushButton(QDialog::tr("Close"), dialog);
	close->setObjectName("cancel");
	close->setDefault(true);
	QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
	QPushButton* help = new QPushButton(QDialog::tr("Help.."), dialog);
	help->setObjectName("Help");
	// A push button in a dialog is auto-default and would take the Enter key while focused;
	// without that, Enter stays with Close.
	help->setAutoDefault(false);
	row->addWidget(close);
	row->addWidget(help);
	return help;
}
