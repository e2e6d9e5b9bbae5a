// The menu bar and the main tool bar.

#include "app/app.h"

#include <QHBoxLayout>
#include <QMenuBar>
#include <QToolBar>

#include "app/actions.h"

void APP::SetupBars()
{
	actions = std::make_unique<ACTIONS>(*this);
	// The menu bar and the tool bar share one row: the menus take what they need, the
	// tool bar the rest (its overflow entries go behind its extension button).
	QWidget* row = new QWidget(this);
	row->setObjectName("Bars");
	QHBoxLayout* box = new QHBoxLayout(row);
	box->setContentsMargins(0, 0, 0, 0);
	box->setSpacing(0);
	QMenuBar* bar = new QMenuBar(row);
	bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
	box->addWidget(bar);
	actions->FillMenuBar(bar);

	// The tool bar shares the menu bar's row, to the right of the menus.
	views.toolBar = new QToolBar(tr("Tool bar"), row);
	views.toolBar->setObjectName("MainToolBar");
	views.toolBar->setIconSize(QSize(16, 16));
	box->addWidget(views.toolBar, 1);
	setMenuWidget(row);
	actions->FillMainToolBar(views.toolBar);
	UpdateActions();
}

void APP::UpdateActions()
{
	if(actions)
		actions->Update();
}
