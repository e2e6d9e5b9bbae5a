#include "app/log_win.h"

#include <QStandardItemModel>

#include <sys/stat.h>

#include "base/clock.h"
#include "base/format.h"

LOG_WIN::LOG_WIN(QWidget* parent) : QTreeView(parent), model_(new QStandardItemModel(this))
{
	setModel(model_);
	setRootIsDecorated(false);
	setUniformRowHeights(true);
	setAlternatingRowColors(true);
	setSortingEnabled(true);
}

LOG_WIN::~LOG_WIN() { CloseLogFile(); }

void LOG_WIN::SetFolder(const std::string& cfgFolder) { folder_ = cfgFolder + "/logs"; }

void LOG_WIN::SetColumns(const std::string& appName, bool showSource)
{
	appName_ = appName;
	showSource_ = showSource;
	QStringList headers{tr("Time")};
	if(showSource)
		headers << tr("Source");
	headers << tr("Type") << tr("Message");
	model_->setHorizontalHeaderLabels(headers);
}

bool LOG_WIN::OpenLogFile()
{
	CloseLogFile();
	mkdir(folder_.c_str(), 0700);
	LOCAL_TIME t = SystemClock().LocalNow();
	std::string name = folder_ + "/" + Format("%d-%d-%d", t.year, t.month, t.day) + ".Log";
	file_ = std::fopen(name.c_str(), "a");
	return file_ != nullptr;
}

void LOG_WIN::CloseLogFile()
{
	if(file_) {
		std::fclose(file_);
		file_ = nullptr;
	}
}

void LOG_WIN::Add(const std::string& source, const std::string& type, const std::string& message)
{
	LOCAL_TIME t = SystemClock().LocalNow();
	std::string time = Format("%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
	QList<QStandardItem*> row{new QStandardItem(QString::fromStdString(time))};
	if(showSource_)
		row << new QStandardItem(QString::fromStdString(source));
	row << new QStandardItem(QString::fromStdString(type)) << new QStandardItem(QString::fromStdString(message));
	model_->appendRow(row);
	if(file_) {
		std::string line = time + "\t" + source + "\t" + type + "\t" + message + "\n";
		std::fputs(line.c_str(), file_);
		std::fflush(file_);
	}
	if(AutoScroll)
		scrollToBottom();
}

int LOG_WIN::RowCount() const { return model_->rowCount(); }

QString LOG_WIN::Cell(int row, int column) const
{
	QStandardItem* item = model_->item(row, column);
	return item ? item->text() : QString();
}
