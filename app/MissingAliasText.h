#pragma once
// What the start-up box says when the shop's database alias cannot be found:
// the same account as the error's own message, in the user's language; only
// file paths and alias names stand as they are.

#include <QString>

namespace relata {

class MissingAliasError;

QString MissingAliasText(const MissingAliasError& error);

} // namespace relata
