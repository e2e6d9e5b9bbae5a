#pragma once

// Access keys for the entries of one menu: an entry whose text already marks its key with
// "&" keeps it; every other entry gets the first letter or digit not yet taken, trying the
// first letters of its words before the rest of its text. Keys are told apart without
// regard to case; an entry whose letters are all taken stays without one.

#include <string>
#include <vector>

// The texts with a "&" before each chosen key ("&&", a literal ampersand, is no mark).
std::vector<std::string> AssignAccessKeys(const std::vector<std::string>& texts);

// The key a text marks with "&", in upper case; 0 when it marks none.
char AccessKeyOf(const std::string& text);
