#pragma once

// The layout dialog ("New Layout", "Edit Layout", "Edit Layout Properties"): a layout's
// name, background picture file and its three options. It edits a copy of the settings and
// refuses Enter while the name is empty; "..." and Help only ask the caller.

#include <QDialog>

#include "maps/map_layouts.h"

class QCheckBox;
class QLineEdit;

class WithMapWin : public QDialog {
	Q_OBJECT
public:
	// `helpTopic` empty: Help has no action.
	WithMapWin(const QString& title, const MAP_LAYOUT_CFG& cfg, const QString& helpTopic, QWidget* parent = nullptr);

	// The settings as the user left them.
	[[nodiscard]] MAP_LAYOUT_CFG Cfg() const;
	QString ImageText() const;
	void SetImageText(const QString& path);

	void accept() override;

signals:
	void PickImageRequested();
	void HelpRequested(const QString& topic);

private:
	QLineEdit* name_;
	QLineEdit* image_;
	QCheckBox* resize_;
	QCheckBox* keepRatio_;
	QCheckBox* flash_;
};
