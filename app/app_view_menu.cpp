// The View menu: show or hide each docked view, and keep named arrangements of them.

#include "app/app.h"

#include <QDockWidget>
#include <QMenu>

#include "app/actions.h"
#include "app/core/dock_slot.h"
#include "ui/common/prompt.h"

// The size is passed explicitly because the saved state is binary and may contain zero bytes.
static std::string ToStd(const QByteArray& b)
{
	return std::string(b.constData(), static_cast<size_t>(b.size()));
}

void APP::ViewMenu(QMenu* menu, QAction* save)
{
	// Each dock supplies its own checkable action, which Qt keeps in step with the dock being
	// shown or hidden.
	for(QDockWidget* dock : findChildren<QDockWidget*>())
		menu->addAction(dock->toggleViewAction());
	menu->addSeparator();
	menu->addAction(save);
	std::vector<std::string> names = ArrangementNames();
	QMenu* apply = menu->addMenu(tr("Apply arrangement"));
	QMenu* remove = menu->addMenu(tr("Delete arrangement"));
	apply->setEnabled(!names.empty());
	remove->setEnabled(!names.empty());
	for(const std::string& name : names) {
		// A name is shown as it was typed: an ampersand in it marks no key.
		QString text = QString::fromStdString(name).replace('&', "&&");
		// The name is captured by value, since the loop's list is gone when the entry is chosen.
		apply->addAction(text, this, [this, name] { ApplyArrangement(name); });
		remove->addAction(text, this, [this, name] {
			if(Prompt(this, kPromptYesNo, tr("Delete arrangement"),
			          tr("Delete the arrangement \"%1\"?").arg(QString::fromStdString(name))) == QMessageBox::Yes)
				DeleteArrangement(name);
		});
	}
	// Comes after the loop, when both submenus have all their entries.
	SetAccessKeys(apply);
	SetAccessKeys(remove);
}

std::vector<std::string> APP::ArrangementNames() const
{
	std::vector<std::string> names;
	for(const auto& [name, bytes] : DecodeDockSlot(layout[kDockingWin]).named)
		names.push_back(name);
	return names;
}

void APP::SaveArrangement(const std::string& name)
{
	// The slot holds every named arrangement together, so it is decoded, changed and encoded
	// whole; the others survive the change.
	DOCK_SLOT dock = DecodeDockSlot(layout[kDockingWin]);
	dock.Put(name, ToStd(saveState()));
	layout[kDockingWin] = EncodeDockSlot(dock);
	SaveLayout();
}

bool APP::ApplyArrangement(const std::string& name)
{
	const DOCK_SLOT dock = DecodeDockSlot(layout[kDockingWin]);
	const std::string* bytes = dock.Find(name);
	// An unknown name gives a null pointer and ends in false before restoreState is tried;
	// restoreState itself returns false for a state it cannot use.
	return bytes && restoreState(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
}

bool APP::DeleteArrangement(const std::string& name)
{
	DOCK_SLOT dock = DecodeDockSlot(layout[kDockingWin]);
	// With no such name, neither the slot nor the stored layout is written.
	if(!dock.Remove(name))
		return false;
	layout[kDockingWin] = EncodeDockSlot(dock);
	SaveLayout();
	return true;
}
