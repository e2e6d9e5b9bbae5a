/*
 * Shows the query text and a read-only field that first holds a waiting message and later the
 * device's response. The dialog sends nothing itself: whoever receives the response passes it to
 * ShowResponse.
 */
#include "ui/devices/with_show_query_device_win.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

WithShowQueryDeviceWin::WithShowQueryDeviceWin(const std::string& node, const std::string& deviceName, QWidget* parent)
    : QDialog(parent), response_(new QPlainTextEdit(this))
{
	setObjectName("ShowQueryDeviceWin");
	setWindowTitle(tr("Query Device Resource Response"));
	setSizeGripEnabled(true);

	QLabel* queryLabel = new QLabel(tr("Query:"), this);
	queryLabel->setObjectName("QueryLabel");
	QLabel* query = new QLabel(QString::fromStdString(node), this);
	query->setObjectName("Query");
	// A label otherwise guesses the format, and text that looks like HTML would be rendered
	// instead of shown as it is.
	query->setTextFormat(Qt::PlainText);
	query->setTextInteractionFlags(Qt::TextSelectableByMouse);

	response_->setObjectName("QueryResp");
	response_->setReadOnly(true);
	response_->setPlainText(tr("Waiting for response from %1.").arg(QString::fromStdString(deviceName)));
	response_->setStyleSheet("color: grey");

	QPushButton* done = new QPushButton(tr("Done"), this);
	done->setObjectName("cancel");
	done->setDefault(true);
	connect(done, &QPushButton::clicked, this, &QDialog::reject);

	QHBoxLayout* top = new QHBoxLayout;
	top->addWidget(queryLabel);
	top->addWidget(query, 1);
	QHBoxLayout* buttons = new QHBoxLayout;
	buttons->addStretch(1);
	buttons->addWidget(done);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addLayout(top);
	box->addWidget(response_, 1);
	box->addLayout(buttons);
	resize(sizeHint().expandedTo(QSize(430, 230)));
}

void WithShowQueryDeviceWin::ShowResponse(const std::string& text)
{
	answered_ = true;
	// Removes the grey of the waiting message, so that the response appears in the normal colour
	// and in bold.
	response_->setStyleSheet({});
	QFont bold = response_->font();
	bold.setBold(true);
	response_->setFont(bold);
	// Replaces the whole text, so a second call overwrites the first response.
	response_->setPlainText(QString::fromStdString(text));
}

QString WithShowQueryDeviceWin::ResponseText() const
{
	// Until ShowResponse has been called, this is the waiting message.
	return response_->toPlainText();
}
