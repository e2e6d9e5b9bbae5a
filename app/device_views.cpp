// The device tree, the device status list and the ribbon: what they show, how they follow
// device changes, and the keys of their current node and row.

#include "app/devices_controller.h"

#include <QDockWidget>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "app/column_fit.h"
#include "app/core/app_document.h"
#include "devices/forms/device_keys.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "ui/common/image_list.h"
#include "ui/common/qt_text.h"

namespace {

constexpr int kKeyRole = Qt::UserRole;

std::string KeyOf(const QTreeWidgetItem* item)
{
	return item ? item->data(0, kKeyRole).toString().toStdString() : std::string();
}

} // namespace

int GetCtrlImage(const DEVICE_CTRL& ctrl, bool active)
{
	struct PAIR {
		const char* cls;
		int off, on;
	};
	static const PAIR kPairs[] = {
	    {"light", IMAGECLASS::Light, IMAGECLASS::LightActive},
	    {"dimmer", IMAGECLASS::Light, IMAGECLASS::LightActive},
	    {"switch", IMAGECLASS::Switch, IMAGECLASS::SwitchActive},
	    {"voltage meter", IMAGECLASS::VoltMeter, IMAGECLASS::VoltMeterActive},
	    {"current meter", IMAGECLASS::AmpMeter, IMAGECLASS::AmpMeterActive},
	    {"power meter", IMAGECLASS::PwrMeter, IMAGECLASS::PwrMeterActive},
	    {"frequency meter", IMAGECLASS::FreqMeter, IMAGECLASS::FreqMeterActive},
	    {"temperature sensor", IMAGECLASS::Temperature, IMAGECLASS::TemperatureActive},
	    {"PIR detector", IMAGECLASS::Pir, IMAGECLASS::PirActive},
	};
	std::string cls = ctrl.GetClassName();
	for(const PAIR& p : kPairs)
		if(cls == p.cls)
			return active ? p.on : p.off;
	return active ? IMAGECLASS::ControlDeviceActive : IMAGECLASS::ControlDevice;
}

// The image of a control in the tree and the status list: its class image, or the offline
// image while its device does not answer.
static QIcon ControlIcon(const DEVICE& device, const DEVICE_CTRL& ctrl, bool active)
{
	return IMAGECLASS::Icon(device.Offline ? IMAGECLASS::Offline : GetCtrlImage(ctrl, active));
}

// A status row shows the active image when its state word says "Active".
static bool RowActive(const DEVICE_CTRL& ctrl)
{
	return ctrl.State != 0 && ctrl.State != -1;
}

static QTreeWidgetItem* NewDeviceNode(DEVICE& device, bool showIp);

void DEVICES_CONTROLLER::SetupDeviceTree()
{
	if(!tree)
		return;
	tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
	tree->setContextMenuPolicy(Qt::CustomContextMenu);
	connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
		QMenu menu;
		if(fillTreeMenu)
			fillTreeMenu(&menu);
		menu.exec(tree->viewport()->mapToGlobal(at));
	});
	connect(tree, &QTreeWidget::itemSelectionChanged, this, &DEVICES_CONTROLLER::TreeSelect);
	tree->clear();
	QTreeWidgetItem* root = new QTreeWidgetItem(tree);
	root->setIcon(0, IMAGECLASS::Icon(IMAGECLASS::TreeJoin));
	root->setData(0, kKeyRole, QString());
	// The nodes are built apart and join the tree in one step (one insertion for its view,
	// not one for each of thousands of nodes).
	QList<QTreeWidgetItem*> nodes;
	{
		std::lock_guard guard(DeviceList.Lock());
		nodes.reserve(DeviceList.GetCount());
		for(int i = 0; i < DeviceList.GetCount(); i++)
			nodes.append(NewDeviceNode(*DeviceList.Get(i), doc_.cfg.ShowDevIp));
	}
	root->addChildren(nodes);
	root->setExpanded(true);
}

QTreeWidgetItem* DEVICES_CONTROLLER::DeviceNodeOf(const DEVICE& device) const
{
	QTreeWidgetItem* root = tree ? tree->topLevelItem(0) : nullptr;
	const QString key = Q(DeviceCtrlKey(&device, 0));
	for(int i = 0; root && i < root->childCount(); i++)
		if(root->child(i)->data(0, kKeyRole).toString() == key)
			return root->child(i);
	return nullptr;
}

static void AddControlNodesTo(QTreeWidgetItem* node, DEVICE& device)
{
	for(size_t i = 0; i < device.Ctrls.size(); i++) {
		const DEVICE_CTRL& ctrl = device.Ctrls[i];
		QTreeWidgetItem* child = new QTreeWidgetItem(node);
		child->setText(0, Q(ctrl.Cfg.Name.empty() ? ctrl.Cfg.Node : ctrl.Cfg.Name));
		child->setIcon(0, ControlIcon(device, ctrl, false));
		child->setData(0, kKeyRole, Q(DeviceCtrlKey(&device, static_cast<int>(i) + 1)));
	}
}

// A device's node with its controls' nodes, not yet in the tree.
static QTreeWidgetItem* NewDeviceNode(DEVICE& device, bool showIp)
{
	QTreeWidgetItem* node = new QTreeWidgetItem;
	node->setText(0, Q(showIp ? device.GetName() : device.Cfg.Name));
	node->setIcon(0, IMAGECLASS::Icon(device.Offline ? IMAGECLASS::DeviceOffline : IMAGECLASS::Device));
	node->setData(0, kKeyRole, Q(DeviceCtrlKey(&device, 0)));
	AddControlNodesTo(node, device);
	device.TreeNode = 1;
	return node;
}

void DEVICES_CONTROLLER::AddDeviceNode(DEVICE& device)
{
	if(QTreeWidgetItem* root = tree ? tree->topLevelItem(0) : nullptr)
		root->addChild(NewDeviceNode(device, doc_.cfg.ShowDevIp));
	// The entries that need a device follow at once (the main tool bar's included).
	if(updateActions)
		updateActions();
}

void DEVICES_CONTROLLER::RemoveDeviceNode(DEVICE& device)
{
	delete DeviceNodeOf(device);
	device.TreeNode = 0;
	RefreshDeviceStatus();
}

void DEVICES_CONTROLLER::RebuildDeviceNode(DEVICE& device)
{
	QTreeWidgetItem* node = DeviceNodeOf(device);
	if(!node)
		return;
	qDeleteAll(node->takeChildren());
	AddControlNodesTo(node, device);
}

void DEVICES_CONTROLLER::RenameDeviceNode(DEVICE& device)
{
	if(QTreeWidgetItem* node = DeviceNodeOf(device))
		node->setText(0, Q(doc_.cfg.ShowDevIp ? device.GetName() : device.Cfg.Name));
}

void DEVICES_CONTROLLER::UpdateDeviceNode(DEVICE& device)
{
	QTreeWidgetItem* node = DeviceNodeOf(device);
	if(!node)
		return;
	node->setIcon(0, IMAGECLASS::Icon(device.Offline ? IMAGECLASS::DeviceOffline : IMAGECLASS::Device));
	// The controls show whether their device answers too.
	for(int i = 0; i < static_cast<int>(device.Ctrls.size()); i++)
		UpdateControlNode(device, i);
}

void DEVICES_CONTROLLER::UpdateControlNode(DEVICE& device, int index)
{
	if(index < 0 || index >= static_cast<int>(device.Ctrls.size()) || device.TreeNode == 0)
		return;
	QTreeWidgetItem* node = DeviceNodeOf(device);
	if(node && index < node->childCount()) {
		const DEVICE_CTRL& ctrl = device.Ctrls[static_cast<size_t>(index)];
		node->child(index)->setIcon(0, ControlIcon(device, ctrl, ctrl.State != 0));
	}
}

void DEVICES_CONTROLLER::UpdateControlStatus(DEVICE& device, int index)
{
	if(index < 0 || index >= static_cast<int>(device.Ctrls.size()) || !statusList ||
	   statusList->topLevelItemCount() == 0)
		return;
	// Rows are found by their key: two controls of one name keep their own values.
	const DEVICE_CTRL& ctrl = device.Ctrls[static_cast<size_t>(index)];
	const QString key = Q(DeviceCtrlKey(&device, index + 1));
	for(int r = statusList->topLevelItemCount() - 1; r >= 0; r--) {
		QTreeWidgetItem* row = statusList->topLevelItem(r);
		if(row->data(0, kKeyRole).toString() == key) {
			row->setIcon(0, ControlIcon(device, ctrl, RowActive(ctrl)));
			row->setText(2, StateWord(device, ctrl));
			row->setText(3, Q(ctrl.ValueText));
		}
	}
	if(statusFit)
		statusFit->Fit();
}

QString DEVICES_CONTROLLER::StateWord(const DEVICE& device, const DEVICE_CTRL& ctrl)
{
	if(device.Offline)
		return tr("Disconnected");
	return ctrl.State == 0 ? tr("Inactive") : ctrl.State == -1 ? tr("Unknown") : tr("Active");
}

// The status row of a control, not yet in the list.
static QTreeWidgetItem* NewStatusRow(DEVICE& device, int index)
{
	const DEVICE_CTRL& ctrl = device.Ctrls[static_cast<size_t>(index)];
	QTreeWidgetItem* row = new QTreeWidgetItem;
	row->setIcon(0, ControlIcon(device, ctrl, RowActive(ctrl)));
	row->setText(0, Q(device.GetName()));
	row->setText(1, Q(ctrl.GetName(device.Cfg.UseIpso)));
	row->setText(2, DEVICES_CONTROLLER::StateWord(device, ctrl));
	row->setText(3, Q(ctrl.ValueText));
	row->setData(0, kKeyRole, Q(DeviceCtrlKey(&device, index + 1)));
	return row;
}

void DEVICES_CONTROLLER::RefreshDeviceStatus()
{
	if(!statusList || !tree)
		return;
	QTreeWidgetItem* cursor = statusList->currentItem();
	const int position = cursor ? statusList->indexOfTopLevelItem(cursor) : -1;
	statusList->clear();
	// Rows are built apart and join the list in one step.
	QList<QTreeWidgetItem*> rows;
	auto addDevice = [&](DEVICE& d) {
		for(size_t i = 0; i < d.Ctrls.size(); i++)
			rows.append(NewStatusRow(d, static_cast<int>(i)));
	};
	auto addAll = [&] {
		std::lock_guard guard(DeviceList.Lock());
		for(int i = 0; i < DeviceList.GetCount(); i++)
			addDevice(*DeviceList.Get(i));
	};
	QList<QTreeWidgetItem*> selected = tree->selectedItems();
	if(selected.isEmpty())
		addAll();
	for(auto it = selected.rbegin(); it != selected.rend(); ++it) {
		int number = 0;
		DEVICE* device = DeviceCtrlFromKey(KeyOf(*it), &number);
		if(!device)
			addAll();
		else if(number == 0)
			addDevice(*device);
		else if(number <= static_cast<int>(device->Ctrls.size()))
			rows.append(NewStatusRow(*device, number - 1));
	}
	statusList->addTopLevelItems(rows);
	const int count = statusList->topLevelItemCount();
	if(position >= 0 && count > 0)
		statusList->setCurrentItem(statusList->topLevelItem(std::min(position, count - 1)));
	if(statusFit)
		statusFit->Fit();
	// The status list follows every pass that changed a device; so do the open charts.
	emit DevicesChanged();
}

void DEVICES_CONTROLLER::EnableRibbonButtons()
{
	int number = 0;
	DEVICE* device = DeviceCtrlFromKey(TreeKey(), &number);
	bool enable = true;
	if(device) {
		if(number == 0) {
			enable = false;
			for(const DEVICE_CTRL& c : device->Ctrls)
				enable = enable || c.IsOutput();
		}
		else if(number <= static_cast<int>(device->Ctrls.size()))
			enable = device->Ctrls[static_cast<size_t>(number - 1)].IsOutput();
	}
	if(QToolButton* b = window_ ? window_->findChild<QToolButton*>("DoButton") : nullptr)
		b->setEnabled(enable);
}

void DEVICES_CONTROLLER::TreeSelect()
{
	EnableRibbonButtons();
	RefreshDeviceStatus();
	if(updateActions)
		updateActions();
}

std::string DEVICES_CONTROLLER::TreeKey() const
{
	return tree ? KeyOf(tree->currentItem()) : std::string();
}

std::string DEVICES_CONTROLLER::StatusKey() const
{
	return statusList ? KeyOf(statusList->currentItem()) : std::string();
}
