#pragma once

#include <QRegExp>

// Patterns of the input fields: 0 a name of at least 4 characters starting with a
// letter, 1 at least 3 name characters, 2 an IPv4 address, 3 a port from 1 to 65535
// (unanchored); any other kind the empty pattern.
QRegExp makeValidatorRegExp(int kind);
