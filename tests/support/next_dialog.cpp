#include "tests/support/next_dialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace {

void Poll(std::function<void(QWidget*)> answer, QDeadlineTimer deadline)
{
	if(QWidget* modal = QApplication::activeModalWidget()) {
		answer(modal);
		return;
	}
	if(deadline.hasExpired()) {
		ADD_FAILURE() << "no modal dialog came up";
		return;
	}
	QTimer::singleShot(10, [answer = std::move(answer), deadline]() mutable { Poll(std::move(answer), deadline); });
}

} // namespace

void AnswerNextModal(std::function<void(QWidget*)> answer)
{
	const QDeadlineTimer deadline(5000);
	QTimer::singleShot(0, [answer = std::move(answer), deadline]() mutable { Poll(std::move(answer), deadline); });
}
