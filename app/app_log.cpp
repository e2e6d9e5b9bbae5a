// The main window's handling of the event log: earlier logs in further views, the export,
// the log settings, scrolling and the column sort of every log view.

#include "app/app.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QEvent>
#include <QFileInfo>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/log_win.h"
#include "ui/common/file_chooser.h"
#include "ui/common/image_list.h"
#include "ui/common/win_placement.h"
#include "ui/settings/with_export_win.h"
#include "ui/settings/with_log_settings_win.h"

namespace {

// The menu texts of the column sort, in SORTED_COLUMN_TYPE order.
const char* const kSortTexts[] = {
    QT_TRANSLATE_NOOP("APP", "No column sorting"), QT_TRANSLATE_NOOP("APP", "Time sort up"),
    QT_TRANSLATE_NOOP("APP", "Time sort down"),    QT_TRANSLATE_NOOP("APP", "Source sort up"),
    QT_TRANSLATE_NOOP("APP", "Source sort down"),  QT_TRANSLATE_NOOP("APP", "Type sort up"),
    QT_TRANSLATE_NOOP("APP", "Type sort down"),    QT_TRANSLATE_NOOP("APP", "Message sort up"),
    QT_TRANSLATE_NOOP("APP", "Message sort down"),
};

// Hands the close of an earlier-log view to the main window.
class LOG_VIEW_CLOSER : public QObject {
public:
	LOG_VIEW_CLOSER(APP* app, QDockWidget* view) : QObject(view), app_(app), view_(view) {}
	bool eventFilter(QObject* watched, QEvent* event) override
	{
		if(watched == view_ && event->type() == QEvent::Close)
			app_->CloseLogView(view_);
		return false;
	}

private:
	APP* app_;
	QDockWidget* view_;
};

// True for a widget that types the keys it gets: a line or text field, a spin box or an
// editable drop list (or a part of one).
bool TypesText(const QWidget* widget)
{
	for(const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
		if(qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
		   qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
			return true;
		if(const QComboBox* box = qobject_cast<const QComboBox*>(w); box && box->isEditable())
			return true;
	}
	return false;
}

LOG_WIN* ListOf(QDockWidget* view)
{
	return view ? view->findChild<LOG_WIN*>() : nullptr;
}

} // namespace

void APP::ViewLog(bool docked)
{
	FILE_CHOICE choice;
	choice.title = tr("Choose Folder to Open Log");
	choice.filters = {tr("Iot log files (*.log)"), tr("All files (*)")};
	choice.defaultSuffix = "log";
	choice.fileName = "Log.log";
	choice.folder = QString::fromStdString(SaveLogFolder.empty() ? eventLog.Folder() : SaveLogFolder);
	const std::optional<QString> path = ChooseFile(this, choice);
	if(!path)
		return;
	const QFileInfo file(*path);

	LOG_WIN* list = new LOG_WIN;
	list->setObjectName("Log");
	list->SetColumns("Ferrowick", true);
	list->LoadLog(path->toStdString());
	SetColumnWidthsOf(list, layout[kLogColWidths]);

	QWidget* body = new QWidget;
	QVBoxLayout* box = new QVBoxLayout(body);
	box->setContentsMargins(0, 0, 0, 0);
	box->setSpacing(0);
	QToolBar* bar = new QToolBar(body);
	bar->setIconSize(QSize(16, 16));
	box->addWidget(bar);
	box->addWidget(list, 1);

	QDockWidget* view = new QDockWidget(tr("Log - %1").arg(file.completeBaseName()), this);
	view->setObjectName(QString("LogView%1").arg(logViews.size() + 1));
	view->setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::Alert14));
	view->setWidget(body);
	logViews.push_back(view);
	if(docked) {
		const Qt::DockWidgetArea side = logDock ? dockWidgetArea(logDock) : Qt::BottomDockWidgetArea;
		addDockWidget(side == Qt::NoDockWidgetArea ? Qt::BottomDockWidgetArea : side, view);
		resizeDocks({view}, {(width() - 62) / 3}, Qt::Horizontal);
		resizeDocks({view}, {height() / 3}, Qt::Vertical);
	}
	else {
		addDockWidget(Qt::BottomDockWidgetArea, view);
		view->setFloating(true);
		view->resize(600, 400);
	}
	LogViewMenu(bar, view);
	view->installEventFilter(new LOG_VIEW_CLOSER(this, view));
	view->show();
	SaveLogFolder = file.absolutePath().toStdString();
}

void APP::CloseLogView(QDockWidget* view)
{
	if(!view || view->property("removing").toBool())
		return;
	view->setProperty("removing", true);
	removeDockWidget(view);
	QTimer::singleShot(0, this, [this, view] { RemoveLogView(view); });
}

void APP::RemoveLogView(QDockWidget* view)
{
	for(auto it = logViews.rbegin(); it != logViews.rend(); ++it) {
		if(*it == view) {
			logViews.erase(std::next(it).base());
			delete view;
			return;
		}
	}
}

void APP::ExportLog()
{
	WithExportWin dialog(LOG_EXPORT(), this);
	if(dialog.exec() != QDialog::Accepted)
		return;
	const LOG_EXPORT choice = dialog.Result();
	if(ExportLogFolder.empty())
		ExportLogFolder = QDir::homePath().toStdString();
	logList->ExportText(choice.ColumnSeparator, choice.LineSeparator, ExportLogFolder);
}

void APP::LogSettings()
{
	LOG_SETTINGS settings;
	settings.Period = eventLog.Period;
	WithLogSettingsWin dialog(settings, this);
	connect(&dialog, &WithLogSettingsWin::HelpRequested, this,
	        [this](const QString& topic) { ShowManual(topic.toStdString()); });
	LoadWinPlacement(layout[kLogSettingsWin], &dialog);
	if(dialog.exec() == QDialog::Accepted) {
		const LOG_SETTINGS chosen = dialog.Result();
		if(chosen.Period >= 0 && chosen.Period != eventLog.Period) {
			eventLog.Period = chosen.Period;
			SaveCfg();
		}
	}
	if(StoreWinPlacement(layout[kLogSettingsWin], &dialog))
		SaveLayout();
}

void APP::ScrollLog()
{
	logList->ToggleScroll();
	ShowScrollState();
	UpdateActions();
}

void APP::SetupScrollKey()
{
	QShortcut* key = new QShortcut(QKeySequence(Qt::Key_Space), this);
	key->setObjectName("ScrollKey");
	key->setContext(Qt::WindowShortcut);
	connect(key, &QShortcut::activated, this, &APP::ScrollKey);
}

void APP::ScrollKey()
{
	// Text fields normally claim the space bar before any shortcut; one that let it through
	// still gets its blank.
	QWidget* focus = QApplication::focusWidget();
	if(TypesText(focus)) {
		QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
		QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
		QApplication::sendEvent(focus, &press);
		QApplication::sendEvent(focus, &release);
		return;
	}
	ScrollLog();
}

void APP::LogViewMenu(QToolBar* bar, QDockWidget* view)
{
	LOG_WIN* list = view == logDock ? logList : ListOf(view);
	bar->clear();
	if(view == logDock) {
		QAction* earlier =
		    bar->addAction(QApplication::style()->standardIcon(QStyle::SP_DialogOpenButton), tr("View eariler log"));
		earlier->setObjectName("ViewEarlierLog");
		connect(earlier, &QAction::triggered, this, [this] { ViewLog(true); });
	}
	QMenu* sortMenu = new QMenu(bar);
	connect(sortMenu, &QMenu::aboutToShow, this, [this, sortMenu, list] { SortLogMenu(sortMenu, list); });
	QAction* sort = bar->addAction(IMAGECLASS::Icon(IMAGECLASS::Sort), tr("Column sort"));
	sort->setObjectName("ColumnSort");
	sort->setToolTip(tr("Sort log by column"));
	sort->setStatusTip(tr("Sort log by column"));
	sort->setMenu(sortMenu);
	if(QToolButton* button = qobject_cast<QToolButton*>(bar->widgetForAction(sort)))
		button->setPopupMode(QToolButton::InstantPopup);
}

void APP::SortLogMenu(QMenu* menu, LOG_WIN* list)
{
	menu->clear();
	const int state = SortLogState(list);
	for(int order = 0; order < 9; ++order) {
		QAction* item = menu->addAction(tr(kSortTexts[order]), this, [this, list, order] { SortLog(list, order); });
		item->setCheckable(true);
		item->setChecked(order == state);
	}
}

void APP::SortLog(LOG_WIN* list, int order)
{
	if(order <= 0)
		list->SortBy(-1, false);
	else
		list->SortBy((order - 1) / 2, order % 2 == 1);
}

int APP::SortLogState(const LOG_WIN* list) const
{
	const int column = list->SortColumn();
	if(column == -1)
		return 0;
	if(column < 0 || column > 3)
		return -1;
	return list->SortDescending() ? 2 * column + 1 : 2 * column + 2;
}
