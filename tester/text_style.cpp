/*
 * Wraps a base style and hands texts to a callback before the base paints them. Where the style
 * option carries the text, drawControl reports it itself; other text is reported on reaching
 * drawItemText. A counter shared by the two keeps the same text from being reported twice.
 */
#include "tester/text_style.h"

#include <QStyleOption>

TEXT_STYLE::TEXT_STYLE(QStyle* base, REPORT report) : QProxyStyle(base), report_(report) {}

QString TEXT_STYLE::Shown(const QString& text)
{
	QString out;
	for(qsizetype i = 0; i < text.size(); i++) {
		if(text[i] == '\t')
			break;
		// The mark is dropped and the character after it taken as it is: "&Save\tCtrl+S" gives
		// "Save" and "A && B" gives "A & B". An "&" at the very end marks nothing and stays.
		if(text[i] == '&' && i + 1 < text.size())
			i++;
		out += text[i];
	}
	return out;
}

void TEXT_STYLE::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                              const QString& text, QPalette::ColorRole textRole) const
{
	if(!quiet_ && report_)
		report_(Shown(text));
	QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
}

void TEXT_STYLE::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
	// The elements whose text some styles paint without drawItemText: reported here once.
	QString text;
	bool own = true;
	if(auto* o = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
	   o && (element == CE_MenuItem || element == CE_MenuBarItem))
		text = o->text;
	else if(auto* o = qstyleoption_cast<const QStyleOptionHeader*>(option); o && element == CE_HeaderLabel)
		text = o->text;
	else if(auto* o = qstyleoption_cast<const QStyleOptionViewItem*>(option); o && element == CE_ItemViewItem)
		text = o->text;
	else if(auto* o = qstyleoption_cast<const QStyleOptionTab*>(option); o && element == CE_TabBarTabLabel)
		text = o->text;
	else
		own = false;
	if(!own) {
		QProxyStyle::drawControl(element, option, painter, widget);
		return;
	}
	if(!quiet_ && report_ && !text.isEmpty())
		report_(Shown(text));
	quiet_++;
	QProxyStyle::drawControl(element, option, painter, widget);
	quiet_--;
}
