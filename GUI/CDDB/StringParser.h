#pragma once
// Splits a text at one delimiter character, token by token, then hands out the rest.

#include <QString>

namespace gui {

class StringParser {
  public:
    // Borrows `text`: the caller keeps it alive.
    StringParser(const QString& text, QChar delimiter) : theString(text), delimiter(delimiter) {}

    // Up to the next delimiter (or the end); empty once nothing is left.
    QString nextToken();
    // From the current place to the end; empty once nothing is left.
    QString remainder();

  private:
    const QString& theString;
    qsizetype nextIndex = 0;
    const QChar delimiter;
};

}  // namespace gui
