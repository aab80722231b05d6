/*
 * Both methods move one shared index forward through the text, so calls can be mixed.
 */
#include "GUI/CDDB/StringParser.h"

namespace gui {

QString StringParser::nextToken() {
    if (nextIndex >= theString.size())
        return {};
    const qsizetype end = theString.indexOf(delimiter, nextIndex);
    const qsizetype stop = end < 0 ? theString.size() : end;
    QString token = theString.mid(nextIndex, stop - nextIndex);
    // Steps over the delimiter: the first token of "a,b" leaves the index at 2.
    nextIndex = end < 0 ? theString.size() : end + 1;
    return token;
}

QString StringParser::remainder() {
    if (nextIndex >= theString.size())
        return {};
    QString rest = theString.mid(nextIndex);
    nextIndex = theString.size();
    return rest;
}

}  // namespace gui
