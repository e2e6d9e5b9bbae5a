/*
 * Fills a form from a layout's settings and gives back a new settings value read from the widgets.
 * The widgets hold the only edited state, so nothing reaches the caller's settings until it calls
 * Cfg(). The image path can also change from outside: a click on "..." emits a signal, and the
 * receiver may put its choice back with SetImageText(). Closing with success passes through
 * accept(), which can refuse.
 */
#include "ui/maps/with_map_win.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/dialog_parts.h"
#include "ui/common/image_list.h"
#include "ui/common/prompt.h"

WithMapWin::WithMapWin(const QString& title, const MAP_LAYOUT_CFG& cfg, const QString& helpTopic, QWidget* parent)
    : QDialog(parent), name_(new QLineEdit(QString::fromStdString(cfg.Name), this)),
      image_(new QLineEdit(QString::fromStdString(cfg.Layout), this)),
      resize_(new QCheckBox(tr("Resize image to fit"), this)), keepRatio_(new QCheckBox(tr("Keep image ratio"), this)),
      flash_(new QCheckBox(tr("Flash active controls"), this))
{
	setObjectName("MapWin");
	setWindowTitle(title);
	setSizeGripEnabled(true);
	setMinimumSize(216, 156);

	QLabel* nameLabel = new QLabel(tr("Name:"), this);
	nameLabel->setObjectName("NameLabel");
	name_->setObjectName("Name");
	name_->setToolTip(tr("Enter a meaningful name to identify this particular device"));
	QLabel* imageLabel = new QLabel(tr("Floor plan image:"), this);
	imageLabel->setObjectName("ImageLabel");
	image_->setObjectName("Image");
	image_->setToolTip(tr("This is an image file to use as the back ground of the layout."));
	QPushButton* open = new QPushButton(tr("..."), this);
	open->setObjectName("OpenFile");
	// Push buttons in a QDialog are auto-default unless told otherwise, and the Enter key could
	// then press this one instead of confirming the dialog.
	open->setAutoDefault(false);
	// The width follows the text in the current font plus 16 pixels, so the button stays narrow
	// beside the path field.
	open->setFixedWidth(open->fontMetrics().horizontalAdvance("...") + 16);
	resize_->setObjectName("Resize");
	resize_->setChecked(cfg.Resize);
	keepRatio_->setObjectName("KeepRatio");
	keepRatio_->setChecked(cfg.KeepRatio);
	flash_->setObjectName("FlashActiveCtrl");
	flash_->setChecked(cfg.FlashActiveCtrl);
	flash_->setToolTip(tr("When a control on a map is active it will flash between a normal image and an active "
	                      "image. Note it does not stop alarms from flashing."));
	QPushButton* help = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Help12), tr("Help.."), this);
	help->setObjectName("Help");
	help->setAutoDefault(false);

	connect(open, &QPushButton::clicked, this, &WithMapWin::PickImageRequested);
	// The topic is captured by value because the constructor's reference parameter may be gone by
	// the time of a click.
	connect(help, &QPushButton::clicked, this, [this, helpTopic] {
		if(!helpTopic.isEmpty())
			emit HelpRequested(helpTopic);
	});

	// The name field spans columns 1 and 2, so its right edge lines up with the "..." button below
	// it. Column 1 takes the extra width.
	QGridLayout* grid = new QGridLayout;
	grid->addWidget(nameLabel, 0, 0);
	grid->addWidget(name_, 0, 1, 1, 2);
	grid->addWidget(imageLabel, 1, 0);
	grid->addWidget(image_, 1, 1);
	grid->addWidget(open, 1, 2);
	grid->setColumnStretch(1, 1);
	QHBoxLayout* buttons = new QHBoxLayout;
	buttons->addWidget(help);
	buttons->addStretch(1);
	buttons->addWidget(EnterCancelButtons(this));
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addLayout(grid);
	box->addWidget(resize_);
	box->addWidget(keepRatio_);
	box->addWidget(flash_);
	box->addStretch(1);
	box->addLayout(buttons);
	// Takes the larger value in each direction: a size hint of 300 x 140 against the minimum of
	// 216 x 156 opens at 300 x 156.
	resize(minimumSize().expandedTo(sizeHint()));
}

// The values are matched to the fields by position. The last three are all booleans, so a swapped
// pair would still compile.
MAP_LAYOUT_CFG WithMapWin::Cfg() const
{
	return {name_->text().toStdString(), image_->text().toStdString(), resize_->isChecked(), keepRatio_->isChecked(),
	        flash_->isChecked()};
}

QString WithMapWin::ImageText() const
{
	return image_->text();
}

void WithMapWin::SetImageText(const QString& path)
{
	image_->setText(path);
}

// Returning before QDialog::accept() keeps the dialog open with everything typed still in place.
// Only emptiness is tested here, not whether the name is unique.
void WithMapWin::accept()
{
	if(name_->text().isEmpty()) {
		Prompt(this, kPromptClose, tr("Empty Name"), tr("You must enter a unique layout name."));
		name_->setFocus();
		return;
	}
	QDialog::accept();
}
