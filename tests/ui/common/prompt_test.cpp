#include "ui/common/prompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include "tests/support/next_dialog.h"

// A notice shows its text as plain text, the exclamation icon and the single button Close,
// and pressing it answers Close.
TEST(Prompt, NoticeHasOnlyCloseAndShowsMarkupAsText)
{
	ClearPromptHistory();
	const QString text = "<b>Lamp</b> & co";
	AnswerNextDialog<QMessageBox>([&](QMessageBox& box) {
		EXPECT_EQ(box.icon(), QMessageBox::Warning);
		EXPECT_EQ(box.textFormat(), Qt::PlainText);
		EXPECT_EQ(box.text(), text);
		ASSERT_EQ(box.buttons().size(), 1);
		EXPECT_EQ(box.standardButton(box.buttons()[0]), QMessageBox::Close);
		box.buttons()[0]->click();
	});
	EXPECT_EQ(Prompt(nullptr, kPromptClose, "No Ctrls", text), QMessageBox::Close);
	ASSERT_EQ(PromptHistory().size(), 1u);
	EXPECT_EQ(PromptHistory()[0].kind, kPromptClose);
	EXPECT_EQ(PromptHistory()[0].title, "No Ctrls");
}
