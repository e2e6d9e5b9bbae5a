#pragma once

// The style that reports every text drawn through it (labels, buttons, menus, headers,
// list cells) to the test runner, as shown: mnemonic ampersands removed.

#include <QProxyStyle>

class TEXT_STYLE : public QProxyStyle {
public:
	using REPORT = void (*)(const QString& text);
	TEXT_STYLE(QStyle* base, REPORT report);

	void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
	                  const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
	void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
	                 const QWidget* widget = nullptr) const override;

	// `text` without its mnemonic marks ("&&" stays one "&") and without a menu entry's
	// shortcut part after a tab.
	static QString Shown(const QString& text);

private:
	REPORT report_;
	mutable int quiet_ = 0; // inside a control already reported
};
