/*
 * Edits the database kind and the four connection texts, then builds a fresh settings value from
 * the widgets. The kind is kept as item data in the combo box, so the constructor finds the entry
 * by value and Result() reads the value back, whatever its position. The texts are passed on as
 * typed, without trimming or checks.
 */
#include "ui/settings/with_sql_settings_win.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The minimum width is that of about 40 average characters in the current font, so it scales with
// the font.
QLineEdit* Field(const char* name, const std::string& text, QWidget* parent)
{
	QLineEdit* field = new QLineEdit(QString::fromStdString(text), parent);
	field->setObjectName(name);
	field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 40);
	return field;
}

} // namespace

WithSqlSettingsWin::WithSqlSettingsWin(const SQL_CFG& cfg, bool offerOracle, QWidget* parent) : QDialog(parent)
{
	setObjectName("SqlSettingsWin");
	setWindowTitle(tr("SQL Settings"));
	setSizeGripEnabled(true);

	sqlType_ = new QComboBox(this);
	sqlType_->setObjectName("SqlType");
	sqlType_->addItem(tr("Not used"), kSqlNotUsed);
	sqlType_->addItem(tr("My SQL"), kSqlMySql);
	sqlType_->addItem(tr("SQLite"), kSqlSqlite);
	// A configured Oracle entry is listed even when it is not offered. Otherwise the search below
	// would find nothing and the stored kind would be lost on Enter.
	if(offerOracle || cfg.Type == kSqlOracle)
		sqlType_->addItem(tr("Oracle SQL"), kSqlOracle);
	// findData() gives -1 for an unknown kind, which clears the selection that the first added
	// entry received by itself.
	sqlType_->setCurrentIndex(sqlType_->findData(cfg.Type));

	dataBase_ = Field("DataBase", cfg.DataBase, this);
	host_ = Field("Host", cfg.Host, this);
	user_ = Field("User", cfg.User, this);
	pwd_ = Field("Pwd", cfg.Pwd, this);
	// Masks only the display; text() still returns the real password.
	pwd_->setEchoMode(QLineEdit::Password);

	QFormLayout* form = new QFormLayout;
	form->addRow(tr("SQL type:"), sqlType_);
	form->addRow(tr("Data base:"), dataBase_);
	form->addRow(tr("Host:"), host_);
	form->addRow(tr("User:"), user_);
	form->addRow(tr("Pwd:"), pwd_);

	QDialogButtonBox* buttons = new QDialogButtonBox(this);
	QPushButton* enter = buttons->addButton(tr("Enter"), QDialogButtonBox::AcceptRole);
	enter->setObjectName("Enter");
	enter->setDefault(true);
	buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("Cancel");
	buttons->addButton(tr("Help"), QDialogButtonBox::HelpRole)->setObjectName("Help");
	connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
	connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { emit HelpRequested("SQL"); });

	QVBoxLayout* box = new QVBoxLayout(this);
	box->addLayout(form);
	box->addStretch(1);
	box->addWidget(buttons);
}

// Starts from a new SQL_CFG, not the one given to the constructor, so a field added to that type
// must be filled here too.
SQL_CFG WithSqlSettingsWin::Result() const
{
	SQL_CFG cfg;
	const QVariant type = sqlType_->currentData();
	// Without a selection the data is invalid, and toInt() alone would give 0 instead of the -1
	// that marks no choice.
	cfg.Type = type.isValid() ? type.toInt() : -1;
	cfg.DataBase = dataBase_->text().toStdString();
	cfg.Host = host_->text().toStdString();
	cfg.User = user_->text().toStdString();
	cfg.Pwd = pwd_->text().toStdString();
	return cfg;
}
