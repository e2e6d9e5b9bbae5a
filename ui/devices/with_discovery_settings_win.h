#pragma once

// The discovery settings: the adapter entries of discovery, one row each (name, "Enabled"
// when background discovery uses it, description), row i being entry i, and the general
// settings. In its second form ("Networks Being Scanned") the settings that only background
// discovery uses are disabled. The buttons only ask; the caller acts on the entries and
// keeps the rows in step.

#include <QDialog>
#include <string>
#include <vector>

#include "ui/common/list_manager.h"

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QSpinBox;
class QTreeWidget;
struct DISCOVER_NET;
struct DISCOVERY_CFG;

class WithDiscoverySettingsWin : public QDialog, public LIST_ROWS {
	Q_OBJECT
public:
	WithDiscoverySettingsWin(bool settingsForm, const DISCOVERY_CFG& cfg, QWidget* parent = nullptr);

	[[nodiscard]] bool AutoAddDevices() const;
	[[nodiscard]] bool UseAllNetInterfaces() const;
	[[nodiscard]] int PollSecs() const;

	void SetRows(const std::vector<DISCOVER_NET>& entries);
	void AppendRow(const DISCOVER_NET& entry);
	void EnableButtons(bool add, bool change, bool remove);

signals:
	void UseAllToggled();
	void CursorMoved();
	void AddRequested();
	void ChangeRequested();
	void RemoveRequested();
	void PollRequested();
	void HelpRequested(const QString& topic);

private:
	QHBoxLayout* BuildSettings(const DISCOVERY_CFG& cfg);
	void BuildButtons(bool settingsForm);

	QCheckBox* autoAdd_;
	QCheckBox* useAll_;
	QSpinBox* pollSecs_;
	QPushButton* add_;
	QPushButton* change_;
	QPushButton* remove_;
};
