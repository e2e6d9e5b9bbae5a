#pragma once

// The program text between its stored form and the program window's editor. The stored
// text is kept byte for byte: an editor shows every line end as one line feed and every
// byte that is not UTF-8 as a replacement character, so a program the user did not change
// is recognised by the editor's text and not by comparing bytes.

#include <optional>
#include <string>

// BasicEditorText: the stored text with every line end (CR LF, lone CR) as a line feed.
std::string BasicEditorText(const std::string& stored);

// BasicTextFromEditor: what to store after the user confirmed the editor. `shown` is the
// editor's text when it opened, `edited` when it closed. None when they are equal (the
// stored text stays as it is); otherwise `edited` with the line ends the stored text used
// (CR LF when its first line end was one).
std::optional<std::string> BasicTextFromEditor(const std::string& stored, const std::string& shown,
                                               const std::string& edited);

// BasicErrorText: a compile error as the user reads it: the "&" that separate its heading,
// its message and the quoted source line become line breaks (the source line keeps any "&"
// of its own).
std::string BasicErrorText(const std::string& error);
