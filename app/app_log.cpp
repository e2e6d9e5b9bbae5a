// The event log's operations: earlier logs in further views, the export, the log settings
// and the column sort of every log view; and the scrolling of the main log.

#include "app/log_controller.h"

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
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/app_document.h"
#include "app/log_win.h"
#include "app/services.h"
#include "eventlog/event_log_file.h"
#include "ui/common/file_chooser.h"
#include "ui/common/image_list.h"
#include "ui/common/win_placement.h"
#include "ui/settings/with_export_win.h"
#include "ui/settings/with_log_settings_win.h"

namespace {

// The menu texts of the column sort, in SORTED_COLUMN_TYPE order.
const char* const kSortTexts[] = {
    QT_TRANSLATE_NOOP("LOG_CONTROLLER", "No column sorting"), QT_TRANSLATE_NOOP("LOG_CONTROLLER", "Time sort up"),
    QT_TRANSLATE_NOOP("LOG_CONTROLLER", "Time sort down"),    QT_TRANSLATE_NOOP("LOG_CONTROLLER", "Source sort up"),
    QT_TRANSLATE_NOOP("LOG_CONTROLLER", "Source sort down"),  QT_TRANSLATE_NOOP("LOG_CONTROLLER", "Type sort up"),
    QT_TRANSLATE_NOOP("LOG_CONTROLLER", "Type sort down"),    QT_TRANSLATE_NOOP("LOG_CONTROLLER", "Message sort up"),
    QT_TRANSLATE_NOOP("LOG_CONTROLLER", "Message sort down"),
};

// Hands the close of an earlier-log view to its controller.
class LOG_VIEW_CLOSER : public QObject {
public:
	// The view is the parent, so Qt deletes this filter together with the view it points to.
	LOG_VIEW_CLOSER(LOG_CONTROLLER* logs, QDockWidget* view) : QObject(view), logs_(logs), view_(view) {}
	bool eventFilter(QObject* watched, QEvent* event) override
	{
		if(watched == view_ && event->type() == QEvent::Close)
			logs_->CloseLogView(view_);
		// The close event goes on to the view, which is still alive because CloseLogView only
		// schedules its deletion.
		return false;
	}

private:
	LOG_CONTROLLER* logs_;
	QDockWidget* view_;
};

// True for a widget that types the keys it gets: a line or text field, a spin box or an
// editable drop list (or a part of one).
bool TypesText(const QWidget* widget)
{
	// The focus may be on an inner part of a field, so the parents are searched too, up to but not
	// including the window. No focus widget at all gives false.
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

LOG_CONTROLLER::LOG_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, QMainWindow* window,
                               const EVENT_LOG_FILE& eventLog, SQL_LOG& sqlLog)
    : doc_(doc), services_(services), window_(window), eventLog_(eventLog), sqlLog_(sqlLog)
{}

// Cancelling the file dialog changes nothing. Otherwise the log is loaded into a new list, wrapped
// with its own tool bar in a dock widget and entered in logViews, where RemoveLogView later finds
// it.
void LOG_CONTROLLER::ViewLog(bool docked)
{
	FILE_CHOICE choice;
	choice.title = tr("Choose Folder to Open Log");
	choice.filters = {tr("Iot log files (*.log)"), tr("All files (*)")};
	choice.defaultSuffix = "log";
	choice.fileName = "Log.log";
	choice.folder = QString::fromStdString(doc_.SaveLogFolder.empty() ? eventLog_.Folder() : doc_.SaveLogFolder);
	const std::optional<QString> path = ChooseFile(window_, choice);
	if(!path)
		return;
	const QFileInfo file(*path);

	LOG_WIN* list = new LOG_WIN;
	list->setObjectName("Log");
	list->SetColumns("Ferrowick", true);
	list->LoadLog(path->toStdString());
	SetColumnWidthsOf(list, services_.Layout()[kLogColWidths]);

	QWidget* body = new QWidget;
	QVBoxLayout* box = new QVBoxLayout(body);
	box->setContentsMargins(0, 0, 0, 0);
	box->setSpacing(0);
	QToolBar* bar = new QToolBar(body);
	bar->setIconSize(QSize(16, 16));
	box->addWidget(bar);
	box->addWidget(list, 1);

	QDockWidget* view = new QDockWidget(tr("Log - %1").arg(file.completeBaseName()), window_);
	view->setObjectName(QString("LogView%1").arg(logViews.size() + 1));
	view->setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::Alert14));
	view->setWidget(body);
	logViews.push_back(view);
	if(docked) {
		// A docked view joins the side of the main log, or the bottom when there is no main dock
		// or it has no area.
		const Qt::DockWidgetArea side = mainDock ? window_->dockWidgetArea(mainDock) : Qt::BottomDockWidgetArea;
		window_->addDockWidget(side == Qt::NoDockWidgetArea ? Qt::BottomDockWidgetArea : side, view);
		// A window 1262 wide and 900 high asks for a view of 400 by 300.
		window_->resizeDocks({view}, {(window_->width() - 62) / 3}, Qt::Horizontal);
		window_->resizeDocks({view}, {window_->height() / 3}, Qt::Vertical);
	}
	else {
		window_->addDockWidget(Qt::BottomDockWidgetArea, view);
		// Floating comes before the geometry: CentredOver works from the window's frame and the
		// screen, and only a floating view takes its position in screen coordinates.
		view->setFloating(true);
		view->setGeometry(
		    CentredOver(QSize(600, 400), window_->frameGeometry(), window_->screen()->availableGeometry()));
	}
	// Needs the body already set in the view, because ListOf searches the view's children for the
	// list.
	LogViewMenu(bar, view);
	view->installEventFilter(new LOG_VIEW_CLOSER(this, view));
	view->show();
	doc_.SaveLogFolder = file.absolutePath().toStdString();
}

// Runs inside the view's own close event, so deleting the view here would destroy it while Qt is
// still handling that event. The zero timer puts the deletion off until control is back in the
// event loop.
void LOG_CONTROLLER::CloseLogView(QDockWidget* view)
{
	// The property marks a view whose removal is scheduled, so a second close does not schedule
	// another.
	if(!view || view->property("removing").toBool())
		return;
	view->setProperty("removing", true);
	window_->removeDockWidget(view);
	QTimer::singleShot(0, this, [this, view] { RemoveLogView(view); });
}

void LOG_CONTROLLER::RemoveLogView(QDockWidget* view)
{
	// The pointer is only compared until it is found in the list; one that is not listed is left
	// alone.
	for(auto it = logViews.rbegin(); it != logViews.rend(); ++it) {
		if(*it == view) {
			// The base of a reverse iterator lies one element further on, hence the step. For the
			// last view, it.base() is end(), while next(it).base() is the view itself.
			logViews.erase(std::next(it).base());
			delete view;
			return;
		}
	}
}

void LOG_CONTROLLER::ExportLog()
{
	WithExportWin dialog(LOG_EXPORT(), window_);
	if(dialog.exec() != QDialog::Accepted)
		return;
	const LOG_EXPORT choice = dialog.Result();
	// The home folder is put into the document, so it stays the export folder for later exports
	// too.
	if(doc_.ExportLogFolder.empty())
		doc_.ExportLogFolder = QDir::homePath().toStdString();
	mainList->ExportText(choice.ColumnSeparator, choice.LineSeparator, doc_.ExportLogFolder);
}

void LOG_CONTROLLER::LogSettings()
{
	WINDOW_LAYOUT& layout = services_.Layout();
	LOG_SETTINGS settings;
	settings.Period = doc_.logPeriod;
	WithLogSettingsWin dialog(settings, window_);
	connect(&dialog, &WithLogSettingsWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	LoadWinPlacement(layout[kLogSettingsWin], &dialog);
	if(dialog.exec() == QDialog::Accepted) {
		const LOG_SETTINGS chosen = dialog.Result();
		// A negative period is not taken over, and an unchanged one causes no save.
		if(chosen.Period >= 0 && chosen.Period != doc_.logPeriod) {
			doc_.logPeriod = chosen.Period;
			services_.SaveCfg();
		}
	}
	if(StoreWinPlacement(layout[kLogSettingsWin], &dialog))
		services_.SaveLayout();
}

void LOG_CONTROLLER::ScrollLog()
{
	mainList->ToggleScroll();
	ShowScrollState();
	// Called after the toggle, so that the callback sees the new scroll state. It may be unset.
	if(updateActions)
		updateActions();
}

void LOG_CONTROLLER::ShowScrollState()
{
	if(scrollState)
		scrollState->setText(mainList->AutoScroll ? tr("Scrolling") : tr("Scroll halted"));
}

void LOG_CONTROLLER::SetupScrollKey()
{
	QShortcut* key = new QShortcut(QKeySequence(Qt::Key_Space), window_);
	key->setObjectName("ScrollKey");
	key->setContext(Qt::WindowShortcut);
	connect(key, &QShortcut::activated, this, &LOG_CONTROLLER::ScrollKey);
}

void LOG_CONTROLLER::ScrollKey()
{
	// Text fields normally claim the space bar before any shortcut; one that let it through
	// still gets its blank.
	QWidget* focus = QApplication::focusWidget();
	if(TypesText(focus)) {
		// sendEvent delivers before it returns, so both events can live on the stack. The release
		// follows so that the field gets a complete key stroke.
		QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
		QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
		QApplication::sendEvent(focus, &press);
		QApplication::sendEvent(focus, &release);
		return;
	}
	ScrollLog();
}

// Fills the tool bar of the main log or of an earlier-log view; only the main one gets the button
// that opens earlier logs. The bar is cleared first, so a repeated call does not double the
// buttons.
void LOG_CONTROLLER::LogViewMenu(QToolBar* bar, QDockWidget* view)
{
	LOG_WIN* list = view == mainDock ? mainList : ListOf(view);
	bar->clear();
	if(view == mainDock) {
		QAction* earlier =
		    bar->addAction(QApplication::style()->standardIcon(QStyle::SP_DialogOpenButton), tr("View eariler log"));
		earlier->setObjectName("ViewEarlierLog");
		connect(earlier, &QAction::triggered, this, [this] { ViewLog(true); });
	}
	QMenu* sortMenu = new QMenu(bar);
	// Filled at each opening, so the tick shows the sort in force at that moment, however it was
	// set.
	connect(sortMenu, &QMenu::aboutToShow, this, [this, sortMenu, list] { SortLogMenu(sortMenu, list); });
	QAction* sort = bar->addAction(IMAGECLASS::Icon(IMAGECLASS::Sort), tr("Column sort"));
	sort->setObjectName("ColumnSort");
	sort->setToolTip(tr("Sort log by column"));
	sort->setStatusTip(tr("Sort log by column"));
	sort->setMenu(sortMenu);
	// Without this mode a plain click would trigger the action, which has no handler, instead of
	// opening the menu.
	if(QToolButton* button = qobject_cast<QToolButton*>(bar->widgetForAction(sort)))
		button->setPopupMode(QToolButton::InstantPopup);
}

void LOG_CONTROLLER::SortLogMenu(QMenu* menu, LOG_WIN* list)
{
	menu->clear();
	const int state = SortLogState(list);
	for(int order = 0; order < 9; ++order) {
		QAction* item = menu->addAction(tr(kSortTexts[order]), this, [this, list, order] { SortLog(list, order); });
		item->setCheckable(true);
		// A state of -1 matches no entry, so nothing is ticked.
		item->setChecked(order == state);
	}
}

// Orders from 1 up come in pairs for each column, the odd one descending. Order 5 gives column (5
// - 1) / 2 = 2 descending, and order 6 gives 5 / 2 = 2 ascending. SortLogState is the inverse, so
// the two must change together with kSortTexts.
void LOG_CONTROLLER::SortLog(LOG_WIN* list, int order)
{
	if(order <= 0)
		list->SortBy(-1, false);
	else
		list->SortBy((order - 1) / 2, order % 2 == 1);
}

int LOG_CONTROLLER::SortLogState(const LOG_WIN* list) const
{
	const int column = list->SortColumn();
	if(column == -1)
		return 0;
	// The menu has entries for columns 0 to 3 only.
	if(column < 0 || column > 3)
		return -1;
	// Column 2 gives 5 when descending and 6 when ascending.
	return list->SortDescending() ? 2 * column + 1 : 2 * column + 2;
}
