#include "app/dock_layout.h"

#include <QByteArray>
#include <QDockWidget>
#include <QMainWindow>
#include <QSize>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/core/dock_slot.h"

static std::string ToStd(const QByteArray& bytes)
{
	return std::string(bytes.constData(), bytes.size());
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
