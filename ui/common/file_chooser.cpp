/*
 * Answers a request from a queue of scripted replies while one is waiting, otherwise from a modal
 * QFileDialog. The queue and the history are shared by the whole process, and a request is
 * recorded before either path is taken, so cancelled ones are in the history too.
 */
#include "ui/common/file_chooser.h"

#include <deque>

#include <QDir>
#include <QFileDialog>

namespace {
std::deque<std::optional<QString>> scripted;
std::vector<FILE_CHOICE> history;
} // namespace

std::optional<QString> ChooseFile(QWidget* parent, const FILE_CHOICE& choice)
{
	history.push_back(choice);
	if(!scripted.empty()) {
		// Moved out as a plain text and a flag: copying the optional made GCC's release
		// build warn that its string may be used uninitialised.
		const bool chosen = scripted.front().has_value();
		QString path = chosen ? std::move(*scripted.front()) : QString();
		scripted.pop_front();
		if(!chosen)
			return std::nullopt;
		return path;
	}
	QFileDialog dialog(parent, choice.title, choice.folder);
	dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
	dialog.setFileMode(choice.chooseFolder ? QFileDialog::Directory
	                   : choice.save       ? QFileDialog::AnyFile
	                                       : QFileDialog::ExistingFile);
	if(choice.chooseFolder)
		dialog.setOption(QFileDialog::ShowDirsOnly);
	dialog.setNameFilters(choice.filters);
	dialog.setDefaultSuffix(choice.defaultSuffix);
	// Joined with the folder, the offered name stays in the folder where the dialog starts.
	if(!choice.fileName.isEmpty())
		dialog.selectFile(QDir(choice.folder).filePath(choice.fileName));
	if(dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
		return std::nullopt;
	return dialog.selectedFiles().front();
}

void ScriptFileChoices(std::initializer_list<std::optional<QString>> answers)
{
	// New replies go behind those still waiting, so several calls add up.
	scripted.insert(scripted.end(), answers.begin(), answers.end());
}

const std::vector<FILE_CHOICE>& FileChoiceHistory()
{
	return history;
}

void ClearFileChoiceHistory()
{
	// Unused replies go as well, so that none is left to answer a later dialog.
	history.clear();
	scripted.clear();
}
