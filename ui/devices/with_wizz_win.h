#pragma once

// "Assisted setup": one window whose pages follow one another. Each page sets the text,
// shows the controls it needs and runs the window until a button ends it; the button's code
// tells the caller what the user chose. The text is rich text built by the caller, with
// every device or user text in it escaped.

#include <QDialog>
#include <QPoint>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// What ended a page.
enum WIZZ_RESULT : int { kWizzContinue = 1, kWizzCancel = 2, kWizzRetry = 4, kWizzSkip = 5, kWizzYes = 6 };

// The controls a page shows besides the text and Cancel (or Done).
enum WIZZ_CONTROL : unsigned {
	kWizzProgress = 1u << 0,
	kWizzAnswer = 1u << 1,
	kWizzPickNode = 1u << 2,
	kWizzChoose = 1u << 3,
	kWizzContinueButton = 1u << 4,
	kWizzYesButton = 1u << 5,
	kWizzSkipButton = 1u << 6,
	kWizzRetryButton = 1u << 7,
	kWizzHelpButton = 1u << 8,
};

class WithWizzWin : public QDialog {
	Q_OBJECT
public:
	explicit WithWizzWin(QWidget* parent = nullptr);

	// Shows a page and runs the window until it ends; the page's WIZZ_RESULT.
	int RunPage(const QString& note, unsigned controls);
	// Ends the page running now with `result`.
	void EndPage(int result);

	[[nodiscard]] QString Note() const;
	[[nodiscard]] unsigned Shown() const;

	[[nodiscard]] QString Answer() const;
	void SetAnswer(const QString& text);

	// The resource field: a text with a list of choices to pick from.
	[[nodiscard]] QString PickText() const;
	void SetPickChoices(const QStringList& choices);
	void SetPickText(const QString& text);

	// The control type list: the chosen position, -1 when none is chosen.
	[[nodiscard]] int ChosenType() const;
	void SetTypes(const QStringList& types);

	[[nodiscard]] int Progress() const;
	void SetProgress(int value);

	// Cancel becomes "Done" once a device was created or skipped.
	void SetDone();

	// Esc and the close box end the page as Cancel does.
	void reject() override;

signals:
	void HelpRequested();

private:
	// Every control a page may show, with its flag.
	std::vector<std::pair<QWidget*, unsigned>> Controls() const;

	QLabel* note_;
	QProgressBar* progress_;
	QLineEdit* answer_;
	QComboBox* pickNode_;
	QComboBox* choose_;
	QPushButton* continue_;
	QPushButton* yes_;
	QPushButton* skip_;
	QPushButton* retry_;
	QPushButton* help_;
	QPushButton* cancel_;
	std::optional<QPoint> pageAt_; // where the last page was, once one has run
};
