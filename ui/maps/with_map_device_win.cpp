/*
 * Edits one placed image: the constructor copies a MAP_DEV_IMG_EDIT into the widgets and Edit
 * builds a new one from them. The dialog opens no file chooser or help itself; it emits signals,
 * and the receiver hands a chosen path back through SetFile. The location is checked only in
 * accept, so the values from Edit are known to be in range only after the dialog was accepted.
 */
#include "ui/maps/with_map_device_win.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "maps/map_layouts.h"
#include "ui/common/dialog_parts.h"
#include "ui/common/image_list.h"
#include "ui/common/number_field.h"
#include "ui/common/prompt.h"
#include "ui/maps/map_pictures.h"

namespace {

QLabel* Label(const QString& text, const char* name, QWidget* parent)
{
	QLabel* label = new QLabel(text, parent);
	label->setObjectName(name);
	return label;
}

QPushButton* PickButton(const char* name, QWidget* parent)
{
	QPushButton* button = new QPushButton("...", parent);
	button->setObjectName(name);
	// Keeps Return from pressing this button when it has the focus.
	button->setAutoDefault(false);
	button->setFixedWidth(button->fontMetrics().horizontalAdvance("...") + 16);
	return button;
}

} // namespace

// edit_ keeps the whole input, because Edit returns the entry list from it and accept needs the
// limits maxX and maxY, which no widget holds.
WithMapDeviceWin::WithMapDeviceWin(const MAP_DEV_IMG_EDIT& edit, QWidget* parent)
    : QDialog(parent), edit_(edit), devCtrl_(new QComboBox(this)), displayType_(new QComboBox(this)),
      img_(new QLabel(this)), normal_(new QLineEdit(QString::fromStdString(edit.custImg), this)),
      active_(new QLineEdit(QString::fromStdString(edit.custImgActive), this)), x_(new NUMBER_FIELD(this)),
      y_(new NUMBER_FIELD(this))
{
	setObjectName("MapDeviceWin");
	setWindowTitle(tr("Edit Layout Device / Control"));
	setSizeGripEnabled(true);
	setMinimumSize(216, 172);

	devCtrl_->setObjectName("DevCtrl");
	for(const std::string& entry : edit.entries)
		devCtrl_->addItem(QString::fromStdString(entry));
	// An entry outside the list selects nothing: with three entries, 3 fails the test 3 < 3 and
	// becomes -1.
	devCtrl_->setCurrentIndex(edit.entry >= 0 && edit.entry < devCtrl_->count() ? edit.entry : -1);
	displayType_->setObjectName("DisplayType");
	displayType_->setToolTip(tr("Pick an image to be displayed for this device / control on the layout"));
	// The item's position is the display type itself. Edit and DisplayTypeChanged read
	// currentIndex() as the type, so sorting the list or inserting an item would change what is
	// stored.
	for(int t = 0; t < kMapImgChoices; t++)
		displayType_->addItem(MapImgTypeText(t));
	displayType_->setCurrentIndex(edit.type >= 0 && edit.type < kMapImgChoices ? edit.type : -1);
	img_->setObjectName("Img");
	img_->setFixedSize(34, 34);
	img_->setAlignment(Qt::AlignCenter);
	normal_->setObjectName("NormalImage");
	normal_->setToolTip(tr("A description of the device"));
	active_->setObjectName("ActiveImage");
	active_->setToolTip(tr("A description of the device"));
	QLabel* activeImg = Label(QString(), "ActiveImg", this);
	activeImg->setFixedSize(0, 0);
	x_->setObjectName("X");
	y_->setObjectName("Y");
	// A missing coordinate is passed on as no value rather than 0, because 0 is a valid location.
	x_->SetValue(edit.x ? std::optional<double>(*edit.x) : std::nullopt);
	y_->SetValue(edit.y ? std::optional<double>(*edit.y) : std::nullopt);
	QPushButton* pickNormal = PickButton("PickNormal", this);
	QPushButton* pickActive = PickButton("PickActive", this);
	QPushButton* help = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Help12), tr("Help.."), this);
	help->setObjectName("Help");
	help->setAutoDefault(false);

	// Connected after the first setCurrentIndex, so the constructor has to call DisplayTypeChanged
	// itself at its end.
	connect(displayType_, &QComboBox::currentIndexChanged, this, &WithMapDeviceWin::DisplayTypeChanged);
	connect(pickNormal, &QPushButton::clicked, this, [this] { emit PickFileRequested(false); });
	connect(pickActive, &QPushButton::clicked, this, [this] { emit PickFileRequested(true); });
	connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested("EditMap"); });

	QGroupBox* custom = new QGroupBox(tr("Custom image"), this);
	custom->setObjectName("CustomImageBox");
	// The widgets were created with the dialog as parent; adding them to this grid makes them
	// children of the group box.
	QGridLayout* customGrid = new QGridLayout(custom);
	customGrid->addWidget(Label(tr("Image:"), "ImageLabel", this), 0, 0);
	customGrid->addWidget(normal_, 0, 1);
	customGrid->addWidget(pickNormal, 0, 2);
	customGrid->addWidget(Label(tr("Active:"), "ActiveImageLabel", this), 1, 0);
	customGrid->addWidget(active_, 1, 1);
	customGrid->addWidget(pickActive, 1, 2);
	customGrid->addWidget(activeImg, 1, 3);
	customGrid->setColumnStretch(1, 1);

	QGridLayout* grid = new QGridLayout;
	grid->addWidget(Label(tr("Device / Control:"), "DevCtrlLabel", this), 0, 0);
	// Spans three columns, while the type list below spans two and leaves the last one for the
	// preview.
	grid->addWidget(devCtrl_, 0, 1, 1, 3);
	grid->addWidget(Label(tr("Display type:"), "DisplayTypeLabel", this), 1, 0);
	grid->addWidget(displayType_, 1, 1, 1, 2);
	grid->addWidget(img_, 1, 3);
	grid->addWidget(Label(tr("Location x,y:"), "LocationLabel", this), 2, 0);
	grid->addWidget(x_, 2, 1);
	grid->addWidget(y_, 2, 2);
	grid->setColumnStretch(1, 1);
	grid->setColumnStretch(2, 1);
	QHBoxLayout* buttons = new QHBoxLayout;
	buttons->addWidget(help);
	buttons->addStretch(1);
	buttons->addWidget(EnterCancelButtons(this));
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addLayout(grid);
	box->addWidget(custom);
	box->addStretch(1);
	box->addLayout(buttons);
	DisplayTypeChanged();
	// Opens at the size the layout asks for, but not below 216 x 172.
	resize(minimumSize().expandedTo(sizeHint()));
}

// Keeps the preview and the file field in step with the type. A custom image has no built-in
// picture, so its preview is empty, and only that type enables the normal file field.
void WithMapDeviceWin::DisplayTypeChanged()
{
	const int type = displayType_->currentIndex();
	const QImage& picture = MAP_PICTURES::NormalOfType(type);
	img_->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
	normal_->setEnabled(type == kMapImgCustom);
}

// Starts from the stored input and overwrites what the user can change. With nothing selected,
// `entry` and `type` come back as -1, which the caller must expect.
MAP_DEV_IMG_EDIT WithMapDeviceWin::Edit() const
{
	MAP_DEV_IMG_EDIT e = edit_;
	e.entry = devCtrl_->currentIndex();
	e.type = displayType_->currentIndex();
	e.custImg = normal_->text().toStdString();
	e.custImgActive = active_->text().toStdString();
	// The cast drops a fraction, 12.7 becoming 12. After accept there is none left to drop; this
	// matters only when the values are read earlier. An empty field stays without a value.
	auto whole = [](std::optional<double> v) { return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt; };
	e.x = whole(x_->Value());
	e.y = whole(y_->Value());
	return e;
}

void WithMapDeviceWin::SetFile(bool active, const QString& path)
{
	(active ? active_ : normal_)->setText(path);
}

QString WithMapDeviceWin::File(bool active) const
{
	return (active ? active_ : normal_)->text();
}

// An empty field passes, which leaves the location open. With `max` 640, 0 and 640 pass, while
// 641, -1 and 3.5 are refused, as is text that yields no number. `!v` must be tested first, since
// the later tests read the value. With `max` 0, only 0 or an empty field passes.
bool WithMapDeviceWin::CheckLocation(NUMBER_FIELD* field, int max, const QString& axis)
{
	const std::optional<double> v = field->Value();
	if(!field->text().trimmed().isEmpty() && (!v || *v != std::floor(*v) || *v < 0 || *v > max)) {
		Prompt(this, kPromptClose, windowTitle(),
		       tr("The location %1 must be a whole number from 0 to %2, or empty.").arg(axis).arg(max));
		// Takes the user back to the field that was refused.
		field->setFocus();
		return false;
	}
	return true;
}

void WithMapDeviceWin::accept()
{
	// The && stops at the first bad field, so only one message appears at a time, and the dialog
	// stays open because the base accept is not reached.
	if(CheckLocation(x_, edit_.maxX, "x") && CheckLocation(y_, edit_.maxY, "y"))
		QDialog::accept();
}
