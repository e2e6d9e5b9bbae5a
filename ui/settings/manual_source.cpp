/*
 * Reads the topic list, pages, pictures and style sheet from the embedded resources into one
 * object, on the first request for it.
 */
#include "ui/settings/manual_source.h"

#include <QFile>
#include <QStringList>

namespace {

// A file that can't be opened gives an empty string, so a listed topic without a page is still
// added, with empty text.
std::string Resource(const QString& name)
{
	QFile file(":/manual/" + name);
	if(!file.open(QIODevice::ReadOnly))
		return {};
	return file.readAll().toStdString();
}

} // namespace

static MANUAL Load()
{
	// This macro declares a global function and can't be used inside a namespace, which is why
	// Load() stands outside the unnamed one.
	Q_INIT_RESOURCE(manual);
	MANUAL manual;
	manual.style = Resource("format.css");
	// One line a topic: its name, a tab and its title.
	const QStringList lines = QString::fromStdString(Resource("topics.txt")).split('\n', Qt::SkipEmptyParts);
	for(const QString& line : lines) {
		const QStringList parts = line.split('\t');
		// Lines without exactly one tab are skipped.
		if(parts.size() != 2)
			continue;
		MANUAL_TOPIC topic;
		topic.name = parts[0].toStdString();
		topic.title = parts[1].toStdString();
		topic.text = Resource(parts[0] + ".html");
		// Pictures are stored under the exact text of the src attribute; one used by several
		// topics keeps a single entry.
		for(const std::string& picture : AttributeValues(topic.text, "src"))
			manual.pictures[picture] = Resource(QString::fromStdString(picture));
		manual.topics.push_back(std::move(topic));
	}
	return manual;
}

const MANUAL& TheManual()
{
	static const MANUAL manual = Load();
	return manual;
}
