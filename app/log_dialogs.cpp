#include "app/log_dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

WithExportWin::WithExportWin(QWidget* parent) : QDialog(parent)
{
	setObjectName("ExportWin");
	setWindowTitle(tr("Export Log"));
	setSizeGripEnabled(true);
	ColSeparator = new QComboBox(this);
	ColSeparator->setObjectName("ColSeparator");
	LineSeparator = new QComboBox(this);
	LineSeparator->setObjectName("LineSeparator");
	QFormLayout* form = new QFormLayout;
	form->addRow(tr("Column Separator:"), ColSeparator);
	form->addRow(tr("Line separator:"), LineSeparator);
	QDialogButtonBox* buttons = new QDialogButtonBox(this);
	QPushButton* exportButton = buttons->addButton(tr("Export"), QDialogButtonBox::AcceptRole);
	exportButton->setObjectName("Export");
	exportButton->setDefault(true);
	buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("Cancel");
	connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addLayout(form);
	box->addWidget(buttons);
}

WithLogSettingsWin::WithLogSettingsWin(QWidget* parent) : QDialog(parent)
{
	setObjectName("LogSettingsWin");
	setWindowTitle(tr("Log Settings"));
	setSizeGripEnabled(true);
	QGroupBox* group = new QGroupBox(tr("Time to Save Log"), this);
	QVBoxLayout* choices = new QVBoxLayout(group);
	SaveTime = new QButtonGroup(this);
	SaveTime->setObjectName("SaveTime");
	const char* const names[] = {QT_TR_NOOP("Daily"), QT_TR_NOOP("Weekly"), QT_TR_NOOP("Monthly"), QT_TR_NOOP("Yearly")};
	for (int i = 0; i < 4; ++i) {
		QRadioButton* option = new QRadioButton(tr(names[i]), group);
		option->setObjectName(names[i]);
		SaveTime->addButton(option, i);
		choices->addWidget(option);
	}
	QDialogButtonBox* buttons = new QDialogButtonBox(this);
	QPushButton* enter = buttons->addButton(tr("Enter"), QDialogButtonBox::AcceptRole);
	enter->setObjectName("Enter");
	enter->setDefault(true);
	buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("Cancel");
	HelpButton = buttons->addButton(tr("Help"), QDialogButtonBox::HelpRole);
	HelpButton->setObjectName("Help");
	connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(group);
	box->addWidget(buttons);
}

int WithLogSettingsWin::Period() const { return SaveTime->checkedId(); }

void WithLogSettingsWin::SetPeriod(int period)
{
	if (QAbstractButton* option = SaveTime->button(period))
		option->setChecked(true);
}

char FillSeparators(QComboBox* list, int index, bool fill)
{
	if (!fill) {
		const QVariant code = list->currentData();
		return code.isValid() ? static_cast<char>(code.toInt()) : '\0';
	}
	list->clear();
	for (char c : kLogSeparators) {
		QString label;
		switch (c) {
		case '\t': label = QObject::tr("Tab"); break;
		case '\n': label = QObject::tr("Line Feed"); break;
		case '\r': label = QObject::tr("Carriage Return"); break;
		default: label = QString(QLatin1Char(c));
		}
		list->addItem(label, static_cast<int>(c));
	}
	list->setCurrentIndex(index);
	return '\0';
}
