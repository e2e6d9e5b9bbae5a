/*
 * Translates in both directions between the scripts' packed key codes and the parts of a Qt key
 * event. QtKeyOf peels off the modifier and release bits, then reads the rest as a virtual key or
 * as a character. KeyCodeOf goes back: plain typing becomes a bare character, other keys a
 * virtual-key code with bits added. Both search one table, so an ordinary key added there works
 * both ways.
 */
#include "tester/key_codes.h"

#include <cctype>

#include "tester/script_host.h"

namespace {

struct VK {
	uint32_t vk;
	int key;
};

// Windows virtual-key codes of the keys the scripts name.
const VK kVirtualKeys[] = {
    {0xffe3, Qt::Key_Control}, {0xffe9, Qt::Key_Alt},  {0, Qt::Key_Shift},     {0x08, Qt::Key_Backspace},
    {0x09, Qt::Key_Tab},       {0x0d, Qt::Key_Return}, {0x1b, Qt::Key_Escape}, {0x20, Qt::Key_Space},
    {0x25, Qt::Key_Left},      {0x26, Qt::Key_Up},     {0x27, Qt::Key_Right},  {0x28, Qt::Key_Down},
    {0x2e, Qt::Key_Delete},
};

} // namespace

QT_KEY QtKeyOf(uint32_t code)
{
	QT_KEY k;
	k.release = (code & kKeyUp) != 0;
	if(code & kKeyCtrl)
		k.modifiers |= Qt::ControlModifier;
	if(code & kKeyShift)
		k.modifiers |= Qt::ShiftModifier;
	if(code & kKeyAlt)
		k.modifiers |= Qt::AltModifier;
	if(code & kKeyVirtual) {
		// Shift alone is kKeyVirtual + kKeyShift, which leaves 0 here and matches the table's 0
		// entry; kKeyCtrlItself leaves 0xffe3.
		const uint32_t vk = code & 0xffff;
		for(const VK& v : kVirtualKeys)
			if(v.vk == vk)
				k.key = v.key;
		const bool typed = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
		if(vk >= 'A' && vk <= 'Z')
			k.key = Qt::Key_A + static_cast<int>(vk - 'A');
		else if(vk >= '0' && vk <= '9')
			k.key = Qt::Key_0 + static_cast<int>(vk - '0');
		// Alt with a letter types it as a keyboard does: an open menu picks its entry by it.
		if(typed && (k.modifiers & Qt::AltModifier) && !(k.modifiers & Qt::ControlModifier)) {
			const char c = static_cast<char>(vk);
			k.text = QString(QChar(k.modifiers & Qt::ShiftModifier ? c : static_cast<char>(std::tolower(c))));
		}
		else if(vk >= 0x70 && vk <= 0x7b)
			k.key = Qt::Key_F1 + static_cast<int>(vk - 0x70);
		return k;
	}
	const uint32_t c = code & 0x1fffff;
	if(c == 13)
		k.key = Qt::Key_Return;
	else if(c == 9)
		k.key = k.modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab;
	else if(c == 8)
		k.key = Qt::Key_Backspace;
	else if(c >= 32) {
		const char32_t ch = c;
		k.text = QString::fromUcs4(&ch, 1);
		k.key = k.text.toUpper().at(0).unicode();
		return k;
	}
	// Other control characters match nothing above, so they keep key 0 and get no text.
	if(k.key)
		k.text = QString(QChar(static_cast<char16_t>(c)));
	return k;
}

uint32_t KeyCodeOf(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool release)
{
	const bool ctrl = modifiers & Qt::ControlModifier, alt = modifiers & Qt::AltModifier;
	// Shift is not tested because the text already carries it: Shift with A arrives as "A" and
	// gives 65.
	if(!release && !ctrl && !alt) {
		if(key == Qt::Key_Return || key == Qt::Key_Enter)
			return 13;
		if(text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() <= 125)
			return text[0].unicode();
	}
	uint32_t vk = 0;
	bool known = false;
	// Shift, Control and Alt by themselves are passed over and end up as 0.
	for(const VK& v : kVirtualKeys)
		if(v.key == key && v.vk != 0 && v.vk < 0xff00) {
			vk = v.vk;
			known = true;
		}
	if(key >= Qt::Key_A && key <= Qt::Key_Z)
		vk = 'A' + static_cast<uint32_t>(key - Qt::Key_A), known = true;
	else if(key >= Qt::Key_0 && key <= Qt::Key_9)
		vk = '0' + static_cast<uint32_t>(key - Qt::Key_0), known = true;
	else if(key >= Qt::Key_F1 && key <= Qt::Key_F12)
		vk = 0x70 + static_cast<uint32_t>(key - Qt::Key_F1), known = true;
	if(!known)
		return 0;
	// The bits lie apart, so adding works like OR: Ctrl+C is 0x200000 + 0x43 + 0x400000 =
	// 0x600043.
	uint32_t code = kKeyVirtual + vk;
	if(ctrl)
		code += kKeyCtrl;
	if(alt)
		code += kKeyAlt;
	if(modifiers & Qt::ShiftModifier)
		code += kKeyShift;
	if(release)
		code += kKeyUp;
	return code;
}
