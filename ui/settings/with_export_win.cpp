/*
 * Lets the user pick two separator characters from identical lists. FillSeparators() stores each
 * character as item data behind a readable label, and SelectedSeparator() reads it back, so the
 * translated text never matters to the result. Characters become list positions through
 * LogSeparatorIndex(), which has to follow the order of kLogSeparators.
 */
#include "ui/settings/with_export_win.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

WithExportWin::WithExportWin(const LOG_EXPORT& choice, QWidget* parent) : QDialog(parent)
{
	setObjectName("ExportWin");
	setWindowTitle(tr("Export Log"));
	setSizeGripEnabled(true);
	colSeparator_ = new QComboBox(this);
	colSeparator_->setObjectName("ColSeparator");
	lineSeparator_ = new QComboBox(this);
	lineSeparator_->setObjectName("LineSeparator");
	FillSeparators(colSeparator_, LogSeparatorIndex(choice.ColumnSeparator));
	FillSeparators(lineSeparator_, LogSeparatorIndex(choice.LineSeparator));
	QFormLayout* form = new QFormLayout;
	form->addRow(tr("Column Separator:"), colSeparator_);
	form->addRow(tr("Line separator:"), lineSeparator_);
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

// Both separators are read afresh from the lists at each call.
LOG_EXPORT WithExportWin::Result() const
{
	LOG_EXPORT result;
	result.ColumnSeparator = SelectedSeparator(colSeparator_);
	result.LineSeparator = SelectedSeparator(lineSeparator_);
	return result;
}

void WithExportWin::SetColumnSeparator(char c)
{
	colSeparator_->setCurrentIndex(LogSeparatorIndex(c));
}

void WithExportWin::SetLineSeparator(char c)
{
	lineSeparator_->setCurrentIndex(LogSeparatorIndex(c));
}

// The list is cleared first, so it can be filled again without doubling its entries.
void FillSeparators(QComboBox* list, int index)
{
	list->clear();
	for(char c : kLogSeparators) {
		QString label;
		// Tab and the line ends have no visible shape and get a name; other characters stand for
		// themselves.
		switch(c) {
		case '\t': label = QObject::tr("Tab"); break;
		case '\n': label = QObject::tr("Line Feed"); break;
		case '\r': label = QObject::tr("Carriage Return"); break;
		default: label = QString(QLatin1Char(c));
		}
		// The character travels as an int in the item data: a tab is stored as 9 and cast back to
		// a tab on reading.
		list->addItem(label, static_cast<int>(c));
	}
	// Has to follow the filling, since an empty combo box selects its first added entry by itself.
	// An index of -1 removes that selection.
	list->setCurrentIndex(index);
}

char SelectedSeparator(const QComboBox* list)
{
	// With no current entry the data is an invalid QVariant, which is told apart here from a
	// stored character.
	const QVariant code = list->currentData();
	return code.isValid() ? static_cast<char>(code.toInt()) : '\0';
}
