/*
 * Wraps a list manager, reached through the LIST_ROWS base, in a dialog with a note and a row of
 * buttons. Button presses go out as signals, and the receiver changes the display through
 * SetRows() or AppendRow(). The two buttons that need a row are switched separately by
 * EnableButtons(), which filling the list does not call.
 */
#include "ui/maps/with_maps_win.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/dialog_parts.h"
#include "ui/common/image_list.h"
#include "ui/common/note_label.h"
#include "ui/common/win_placement.h"

WithMapsWin::WithMapsWin(const QString& name, const QString& title, const QString& note, const QStringList& columns,
                         const QString& helpTopic, QWidget* parent)
    : QDialog(parent), LIST_ROWS(new LIST_MANAGER(columns, this))
{
	setObjectName(name);
	setWindowTitle(title);
	setSizeGripEnabled(true);
	setMinimumSize(356, 176);

	QPushButton* add = rows_->AddButton("New", tr("New.."), IMAGECLASS::Plus, {}, [this] { emit NewRequested(); });
	edit_ = rows_->AddEditButton(tr("Edit.."), {}, [this] { emit EditRequested(); });
	remove_ = rows_->AddRemoveButton(tr("Remove.."), {}, [this] { emit RemoveRequested(); });
	// The topic is captured by value, since the callback can run long after the constructor's
	// argument has gone.
	QPushButton* close = rows_->Finish(false, [this, helpTopic] { emit HelpRequested(helpTopic); });
	// Tab goes through the buttons in the order it always has.
	ChainTabOrder({List(), edit_, remove_, close, add, rows_->Help()});

	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(List(), 1);
	box->addWidget(NoteLabel(note, this));
	box->addWidget(rows_);
	resize(minimumSize().expandedTo(sizeHint()));
	close->setFocus();
}

// Replaces all rows. The columns are fitted once after the last row, so the widths take the whole
// content into account.
void WithMapsWin::SetRows(const std::vector<MAPS_ROW>& rows)
{
	List()->clear();
	for(const MAPS_ROW& row : rows)
		AppendRow(row);
	FitColumns(List());
}

// Column widths are left alone here, so a row appended on its own does not refit them.
void WithMapsWin::AppendRow(const MAPS_ROW& row)
{
	QTreeWidgetItem* item = new QTreeWidgetItem(List(), row.cells);
	if(!row.image.isNull()) {
		item->setIcon(0, QIcon(QPixmap::fromImage(row.image)));
		// The icon size is shared by the whole list and only grows, in each direction separately:
		// 32 x 32 followed by a 48 x 20 picture gives 48 x 32. Without this, larger pictures would
		// be shrunk.
		List()->setIconSize(List()->iconSize().expandedTo(row.image.size()));
	}
}

void WithMapsWin::EnableButtons(bool enable)
{
	edit_->setEnabled(enable);
	remove_->setEnabled(enable);
}
