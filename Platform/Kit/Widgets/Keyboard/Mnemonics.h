#pragma once
// Alt mnemonics chosen so that no two items of one menu share a letter, in any language.

#include <QList>
#include <QStringList>

class QAction;
class QMenuBar;

namespace platform::kit {

// A plain text as a menu item's text without a mnemonic: its own '&' doubled.
QString escapedForMenu(const QString& text);

// Each plain text with one letter marked as its mnemonic ('&' before it; a text's own '&'
// doubled), no letter twice: the first free initial of a word, else the first free letter
// or digit; a text whose letters are all taken gets none. Letters compare without case.
QStringList withUniqueMnemonics(const QStringList& texts);

// Marks the actions' texts so (separators skipped); a mark the texts had is replaced.
void setUniqueMnemonics(const QList<QAction*>& actions);

// The menu titles of the bar, and the items of each of its menus, each group apart.
void setUniqueMnemonics(QMenuBar* bar);

}  // namespace platform::kit
