#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

SINGLE_INSTANCE::SINGLE_INSTANCE(const QString& title, const QString& cfgFolder)
{
	QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
	if(folder.isEmpty() || !QDir(folder).exists())
		folder = QDir::tempPath();
	QString name = title;
	if(!cfgFolder.isEmpty())
		name += "-" + QString::fromLatin1(
		                  QCryptographicHash::hash(cfgFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
	lock_ = std::make_unique<QLockFile>(folder + "/" + name + ".lock");
	// Only a dead owner makes a lock stale, never its age: a copy may run for months.
	lock_->setStaleLockTime(0);
}

SINGLE_INSTANCE::~SINGLE_INSTANCE() = default;

bool SINGLE_INSTANCE::TryLock()
{
	return lock_->tryLock(0);
}
