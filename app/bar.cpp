#include "app/bar.h"

#include "ui/common/image_list.h"

QAction* BAR::Make(QWidget* owner, const QString& text, int image, std::function<void()> action, bool enabled,
                   const QString& tip)
{
	QAction* a = new QAction(text, owner);
	if(image >= 0)
		a->setIcon(IMAGECLASS::Icon(image));
	a->setEnabled(enabled);
	if(!tip.isEmpty()) {
		a->setToolTip(tip);
		a->setStatusTip(tip);
	}
	QObject::connect(a, &QAction::triggered, owner, [action = std::move(action)] { action(); });
	if(menu_)
		menu_->addAction(a);
	else
		tool_->addAction(a);
	return a;
}

QAction* BAR::Both(const QString& text, int image, std::function<void()> action, bool enabled, const QString& tip)
{
	if(menu_)
		return Make(menu_, text, image, std::move(action), enabled, tip);
	if(image < 0)
		return nullptr;
	return Make(tool_, text, image, std::move(action), enabled, tip);
}

QAction* BAR::MenuOnly(const QString& text, int image, std::function<void()> action, bool enabled, const QString& tip)
{
	return menu_ ? Make(menu_, text, image, std::move(action), enabled, tip) : nullptr;
}

void BAR::Separator(bool menusOnly)
{
	if(menu_)
		menu_->addSeparator();
	else if(!menusOnly)
		tool_->addSeparator();
}
