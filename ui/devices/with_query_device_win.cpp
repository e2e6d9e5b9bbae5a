/*
 * Collects a node and an optional filter for a query and signals when the user wants it sent.
 * Sending does not close the dialog or clear its fields, so the receiver reads Node and Filter
 * during the signal and the user can go on with another query.
 */
#include "ui/devices/with_query_device_win.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/image_list.h"
#include "ui/common/note_label.h"

WithQueryDeviceWin::WithQueryDeviceWin(const std::vector<std::string>& choices, QWidget* parent)
    : QDialog(parent), node_(new QComboBox(this)), filter_(new QLineEdit(this))
{
	setObjectName("QueryDeviceWin");
	setWindowTitle(tr("Query Device Resource"));
	setSizeGripEnabled(true);

	node_->setObjectName("Node");
	node_->setEditable(true);
	// Typed text is used for the query but not added to the choices when Enter is pressed.
	node_->setInsertPolicy(QComboBox::NoInsert);
	node_->setToolTip(tr("Enter or select  the query here. "));
	for(const std::string& choice : choices)
		node_->addItem(QString::fromStdString(choice));
	// Adding the first item to an empty combo box makes it current, so the selection and the text
	// are reset to open with an empty field.
	node_->setCurrentIndex(-1);
	node_->setEditText({});
	filter_->setObjectName("Filter");

	QLabel* nodeLabel = new QLabel(tr("Query Node:"), this);
	nodeLabel->setObjectName("NodeLabel");
	QLabel* filterLabel = new QLabel(tr("Filter:"), this);
	filterLabel->setObjectName("FilterLabel");
	QLabel* note = NoteLabel(
	    tr("Some device resources can be queried. This will show the information returned if the device supports it."),
	    this);

	QPushButton* send = new QPushButton(tr("Send"), this);
	send->setObjectName("ok");
	// As the default button, Send also answers the Enter key, for instance from the filter field.
	// The other two give up auto-default so that they don't take the key when focused.
	send->setDefault(true);
	QPushButton* close = new QPushButton(tr("Close"), this);
	close->setObjectName("cancel");
	close->setAutoDefault(false);
	QPushButton* help = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Help12), tr("Help.."), this);
	help->setObjectName("Help");
	help->setAutoDefault(false);
	connect(send, &QPushButton::clicked, this, &WithQueryDeviceWin::QueryRequested);
	connect(close, &QPushButton::clicked, this, &QDialog::reject);
	connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested("DeviceQuery"); });

	QFormLayout* form = new QFormLayout;
	form->addRow(nodeLabel, node_);
	form->addRow(filterLabel, filter_);
	QHBoxLayout* buttons = new QHBoxLayout;
	buttons->addWidget(help);
	buttons->addStretch(1);
	buttons->addWidget(send);
	buttons->addWidget(close);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addLayout(form);
	box->addWidget(note);
	box->addStretch(1);
	box->addLayout(buttons);
	resize(sizeHint().expandedTo(QSize(430, 200)));
}

std::string WithQueryDeviceWin::Node() const
{
	// Gives the text in the edit field, whether chosen or typed, untrimmed and possibly empty.
	return node_->currentText().toStdString();
}

std::string WithQueryDeviceWin::Filter() const
{
	return filter_->text().toStdString();
}

