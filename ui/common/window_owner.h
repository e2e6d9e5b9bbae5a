#pragma once

// WINDOW_OWNER holds one modeless window (a "Devices Found" list, a chart) while it is open,
// so the main window keeps no widget of it. The window is deleted when it closes, and the
// owner then tells whoever asked through the callback given to Adopt.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class WINDOW_OWNER : public QObject {
	Q_OBJECT
public:
	explicit WINDOW_OWNER(QObject* parent = nullptr);
	~WINDOW_OWNER() override;

	// Takes `window` and shows it; a window held before is closed first. `closed` runs once
	// the window is gone (closed by the user, by Close, or deleted); not after the owner
	// itself is destroyed.
	void Adopt(QWidget* window, std::function<void()> closed = {});

	[[nodiscard]] bool IsOpen() const { return !window_.isNull(); }
	[[nodiscard]] QWidget* Window() const { return window_.data(); }

	// Brings the open window to the front; false when none is open.
	bool Raise();
	// Closes the open window, if any.
	void Close();

private:
	QPointer<QWidget> window_;
};
