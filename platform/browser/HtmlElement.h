#pragma once

#include <QString>

// An element of the document shown in a browser, as the document bridge names it: a number that is good
// for one loaded document only. Once the browser loads another document every handle of the old one is
// dead, and the bridge answers it with nothing.
struct HtmlElement
{
    QString document;
    int number = 0;

    bool isNull() const { return number <= 0; }
    bool operator==(const HtmlElement &other) const = default;
};
