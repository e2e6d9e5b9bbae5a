#pragma once

// One filling function serves a menu and a tool bar: entries marked "both" appear in menus
// and, when they have an image, on tool bars; "menu only" entries and text-only entries
// appear in menus only. Bars are filled again each time they open, so enabled states and
// check marks are always current.

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <functional>

class BAR {
public:
	explicit BAR(QMenu* menu) : menu_(menu) {}
	explicit BAR(QToolBar* tool) : tool_(tool) {}

	bool IsMenu() const { return menu_ != nullptr; }
	QMenu* Menu() const { return menu_; }

	// An entry shown in menus and, with an image, on tool bars. `image` is an IMAGECLASS
	// position, or -1 for none. Returns the action, or nullptr when this bar leaves it out.
	QAction* Both(const QString& text, int image, std::function<void()> action, bool enabled = true,
	              const QString& tip = {});
	// An entry shown in menus only.
	QAction* MenuOnly(const QString& text, int image, std::function<void()> action, bool enabled = true,
	                  const QString& tip = {});
	// A separator in menus and tool bars, or (menusOnly) in menus only.
	void Separator(bool menusOnly = false);

private:
	QAction* Make(QWidget* owner, const QString& text, int image, std::function<void()> action, bool enabled,
	              const QString& tip);
	QMenu* menu_ = nullptr;
	QToolBar* tool_ = nullptr;
};
