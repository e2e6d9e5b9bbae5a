#pragma once

// "Edit Layout Device / Control": which device or control a placed image shows (by entry
// position: each device, then each of its controls), its display type, the picture files
// of a custom image and its location, which may be left empty to place it with a click.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class NUMBER_FIELD;

struct MAP_DEV_IMG_EDIT {
	std::vector<std::string> entries; // the device and control entries, in list order
	int entry = -1;                   // the chosen entry, -1 none
	int type = -1;                    // the display type, -1 none
	std::string custImg, custImgActive;
	std::optional<int> x, y;
	int maxX = 0, maxY = 0; // the location's range: the background picture's size
};

class WithMapDeviceWin : public QDialog {
	Q_OBJECT
public:
	explicit WithMapDeviceWin(const MAP_DEV_IMG_EDIT& edit, QWidget* parent = nullptr);

	// The values as the user left them.
	[[nodiscard]] MAP_DEV_IMG_EDIT Edit() const;
	void SetFile(bool active, const QString& path);
	QString File(bool active) const;

	void accept() override;

signals:
	// "..." beside the normal (false) or active (true) picture file.
	void PickFileRequested(bool active);
	void HelpRequested(const QString& topic);

private:
	void DisplayTypeChanged();
	bool CheckLocation(NUMBER_FIELD* field, int max, const QString& axis);

	MAP_DEV_IMG_EDIT edit_;
	QComboBox* devCtrl_;
	QComboBox* displayType_;
	QLabel* img_;
	QLineEdit* normal_;
	QLineEdit* active_;
	NUMBER_FIELD* x_;
	NUMBER_FIELD* y_;
};
