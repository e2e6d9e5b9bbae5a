/*
 * Stacks a tool bar over a map that works directly on the caller's layout. Three buttons only
 * re-emit their clicks as signals of the dialog, while the fourth switches the map itself into
 * delete mode. Nothing is copied back at the end, because the map holds the address of the layout
 * it was given.
 */
#include "ui/maps/with_map_editor.h"

#include <QToolBar>
#include <QVBoxLayout>

#include "ui/common/image_list.h"

WithMapEditor::WithMapEditor(MAP_LAYOUT& layout, QWidget* parent)
    : QDialog(parent), bar_(new QToolBar(this)), map_(new MAP(this))
{
	setObjectName("MapEditor");
	setWindowTitle(tr("Edit Layout"));
	setSizeGripEnabled(true);
	setMinimumSize(280, 136);
	// Only the address is kept, so the layout must outlive this dialog.
	map_->MapLayout = &layout;

	bar_->setObjectName("Toolbar");
	bar_->setFixedHeight(24);
	bar_->setIconSize(QSize(16, 16));
	struct ITEM {
		const char* text;
		int image;
		const char* name;
	};
	// The order is fixed by the connections below, which pick actions by index: actions[3] is the
	// Cross entry and starts delete mode. Keep both in step.
	const ITEM items[] = {
	    {QT_TR_NOOP("Layout properties"), IMAGECLASS::Write, "Properties"},
	    {QT_TR_NOOP("Add new device / control"), IMAGECLASS::DeviceNew, "AddDevice"},
	    {QT_TR_NOOP("Manage devices / control"), IMAGECLASS::Device, "ManageDevices"},
	    {QT_TR_NOOP("Delete device / control"), IMAGECLASS::Cross, "DeleteDevice"},
	};
	QAction* actions[4];
	for(int i = 0; i < 4; i++) {
		actions[i] = bar_->addAction(IMAGECLASS::Icon(items[i].image), tr(items[i].text));
		actions[i]->setObjectName(items[i].name);
		actions[i]->setToolTip(tr(items[i].text));
	}
	connect(actions[0], &QAction::triggered, this, &WithMapEditor::PropertiesRequested);
	connect(actions[1], &QAction::triggered, this, &WithMapEditor::AddRequested);
	connect(actions[2], &QAction::triggered, this, &WithMapEditor::ManageRequested);
	connect(actions[3], &QAction::triggered, map_, &MAP::StartDeleteMode);

	QVBoxLayout* box = new QVBoxLayout(this);
	box->setContentsMargins(0, 0, 0, 0);
	box->setSpacing(0);
	box->addWidget(bar_);
	box->addWidget(map_, 1);
	resize(600, 400);
}
