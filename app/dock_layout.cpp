#include "app/dock_layout.h"

#include <QByteArray>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QSize>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/actions.h"
#include "app/core/dock_slot.h"
#include "app/services.h"
#include "ui/common/prompt.h"

static std::string ToStd(const QByteArray& bytes)
{
	return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
static QByteArray ToBytes(const std::string& s)
{
	return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

void LoadDockLayout(const std::string& slot, QMainWindow* window)
{
	DOCK_SLOT dock = DecodeDockSlot(slot);
	if(!dock.state.empty())
		window->restoreState(ToBytes(dock.state));
}

bool StoreDockLayout(std::string& slot, const QMainWindow* window)
{
	DOCK_SLOT dock = DecodeDockSlot(slot);
	dock.state = ToStd(window->saveState());
	std::string now = EncodeDockSlot(dock);
	if(now == slot)
		return false;
	slot = std::move(now);
	return true;
}

void ScaleDocks(QMainWindow* window, const QSize& from, const QSize& to, const QDockWidget* fixed)
{
	if(from.isEmpty() || to.isEmpty() || from == to)
		return;
	// The unrounded size set here last; while the view still has it, the next step goes on
	// from it, so that the many small steps of a drag add up without rounding drift.
	static const char* const kExact = "scaledSize";
	QList<QDockWidget*> wide, tall;
	QList<int> widths, heights;
	for(QDockWidget* dock : window->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
		if(dock == fixed || dock->isHidden() || dock->isFloating())
			continue;
		const Qt::DockWidgetArea area = window->dockWidgetArea(dock);
		const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
		if(!side && area != Qt::TopDockWidgetArea && area != Qt::BottomDockWidgetArea)
			continue;
		const int before = side ? from.width() : from.height();
		const int after = side ? to.width() : to.height();
		if(before == after)
			continue;
		const int now = side ? dock->width() : dock->height();
		const QVariant exact = dock->property(kExact);
		const double base = exact.isValid() && qRound(exact.toDouble()) == now ? exact.toDouble() : now;
		const double scaled = base * after / before;
		dock->setProperty(kExact, scaled);
		(side ? wide : tall).append(dock);
		(side ? widths : heights).append(qRound(scaled));
	}
	if(!wide.isEmpty())
		window->resizeDocks(wide, widths, Qt::Horizontal);
	if(!tall.isEmpty())
		window->resizeDocks(tall, heights, Qt::Vertical);
}

QWidget* ViewWithToolBar(QWidget* body, QToolBar** toolBar)
{
	QWidget* view = new QWidget;
	QVBoxLayout* box = new QVBoxLayout(view);
	box->setContentsMargins(0, 0, 0, 0);
	box->setSpacing(0);
	QToolBar* bar = new QToolBar(view);
	bar->setIconSize(QSize(16, 16));
	box->addWidget(bar);
	box->addWidget(body, 1);
	if(toolBar)
		*toolBar = bar;
	return view;
}

QDockWidget* MakeDock(QMainWindow* window, const QString& objectName, const QString& title, QWidget* body)
{
	QDockWidget* dock = new QDockWidget(title, window);
	dock->setObjectName(objectName);
	dock->setWidget(body);
	return dock;
}

DOCK_ARRANGEMENTS::DOCK_ARRANGEMENTS(QMainWindow& window, APP_SERVICES& services) : window_(window), services_(services)
{}

void DOCK_ARRANGEMENTS::ViewMenu(QMenu* menu, QAction* save)
{
	for(QDockWidget* dock : window_.findChildren<QDockWidget*>())
		menu->addAction(dock->toggleViewAction());
	menu->addSeparator();
	menu->addAction(save);
	std::vector<std::string> names = Names();
	QMenu* apply = menu->addMenu(QObject::tr("Apply arrangement"));
	QMenu* remove = menu->addMenu(QObject::tr("Delete arrangement"));
	apply->setEnabled(!names.empty());
	remove->setEnabled(!names.empty());
	for(const std::string& name : names) {
		// A name is shown as it was typed: an ampersand in it marks no key.
		QString text = QString::fromStdString(name).replace('&', "&&");
		apply->addAction(text, &window_, [this, name] { Apply(name); });
		remove->addAction(text, &window_, [this, name] {
			const QString question = QObject::tr("Delete the arrangement \"%1\"?").arg(QString::fromStdString(name));
			if(services_.ShowPrompt(kPromptYesNo, QObject::tr("Delete arrangement").toStdString(),
			                        question.toStdString()) == QMessageBox::Yes)
				Delete(name);
		});
	}
	SetAccessKeys(apply);
	SetAccessKeys(remove);
}

std::vector<std::string> DOCK_ARRANGEMENTS::Names() const
{
	std::vector<std::string> names;
	for(const auto& [name, bytes] : DecodeDockSlot(services_.Layout()[kDockingWin]).named)
		names.push_back(name);
	return names;
}

void DOCK_ARRANGEMENTS::Save(const std::string& name)
{
	std::string& slot = services_.Layout()[kDockingWin];
	DOCK_SLOT dock = DecodeDockSlot(slot);
	dock.Put(name, ToStd(window_.saveState()));
	slot = EncodeDockSlot(dock);
	services_.SaveLayout();
}

bool DOCK_ARRANGEMENTS::Apply(const std::string& name)
{
	const DOCK_SLOT dock = DecodeDockSlot(services_.Layout()[kDockingWin]);
	const std::string* bytes = dock.Find(name);
	return bytes && window_.restoreState(ToBytes(*bytes));
}

bool DOCK_ARRANGEMENTS::Delete(const std::string& name)
{
	std::string& slot = services_.Layout()[kDockingWin];
	DOCK_SLOT dock = DecodeDockSlot(slot);
	if(!dock.Remove(name))
		return false;
	slot = EncodeDockSlot(dock);
	services_.SaveLayout();
	return true;
}
