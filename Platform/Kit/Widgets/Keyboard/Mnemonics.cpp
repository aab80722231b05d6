/*
 * Menu texts are stripped to plain form, given one marked letter each in list order, and written
 * back to their actions. Earlier items choose first, so the order decides who gets a contested
 * letter. Taken letters are remembered for one list only, so an item may reuse its menu title's
 * letter.
 */
#include "Platform/Kit/Widgets/Keyboard/Mnemonics.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <set>

namespace platform::kit {
namespace {

bool CanMark(QChar c) {
    return c.isLetterOrNumber();
}

bool StartsWord(const QString& text, qsizetype i) {
    return i == 0 || !CanMark(text[i - 1]);
}

// The position of the letter to mark, or -1: word initials first, then any letter.
qsizetype ChooseLetter(const QString& text, const std::set<char32_t>& taken) {
    // With 'o' taken, "Options" finds no free initial, so the second pass marks its 'p'.
    for (const bool initialsOnly : {true, false}) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!CanMark(text[i]) || (initialsOnly && !StartsWord(text, i)))
                continue;
            if (!taken.contains(text[i].toLower().unicode()))
                return i;
        }
    }
    return -1;
}

// The text as shown: a lone '&' marks a mnemonic, "&&" is an ampersand.
QString Plain(const QString& marked) {
    QString plain;
    for (qsizetype i = 0; i < marked.size(); ++i) {
        // Skipping to the next character turns "R&&D" into "R&D"; an '&' at the very end has
        // nothing to mark and stays.
        if (marked[i] == u'&' && i + 1 < marked.size())
            ++i;
        plain += marked[i];
    }
    return plain;
}

}  // namespace

QString escapedForMenu(const QString& text) {
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&&"));
    return escaped;
}

QStringList withUniqueMnemonics(const QStringList& texts) {
    std::set<char32_t> taken;
    QStringList marked;
    for (const QString& text : texts) {
        const qsizetype at = ChooseLetter(text, taken);
        if (at < 0) {
            marked << escapedForMenu(text);
            continue;
        }
        taken.insert(text[at].toLower().unicode());
        // The halves are escaped before the mark goes in, or the mark itself would be doubled:
        // "R&D" marked at 'D' becomes "R&&&D".
        marked << escapedForMenu(text.left(at)) + u'&' + escapedForMenu(text.mid(at));
    }
    return marked;
}

void setUniqueMnemonics(const QList<QAction*>& actions) {
    QList<QAction*> items;
    QStringList texts;
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        items << action;
        texts << Plain(action->text());
    }
    const QStringList marked = withUniqueMnemonics(texts);
    // Separators are in neither list, so the indexes match.
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setText(marked[i]);
}

void setUniqueMnemonics(QMenuBar* bar) {
    setUniqueMnemonics(bar->actions());
    // Submenus inside these menus are not entered; their items keep their texts.
    for (QAction* title : bar->actions()) {
        if (QMenu* menu = title->menu())
            setUniqueMnemonics(menu->actions());
    }
}

}  // namespace platform::kit
