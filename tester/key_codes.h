#pragma once

// The scripts' key codes (tester/script_host.h) to Qt key events and back.

#include <QString>
#include <Qt>
#include <cstdint>

struct QT_KEY {
	int key = 0; // 0: no key Qt knows
	Qt::KeyboardModifiers modifiers;
	QString text;
	bool release = false;
};

QT_KEY QtKeyOf(uint32_t code);

// The code of a Qt key event; 0 for keys the recorder has no use for.
uint32_t KeyCodeOf(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool release);
