#pragma once

#include <QString>

// The text of a style sheet by its address, for reading its selectors ourselves (the browser keeps the
// rules of a sheet from another origin to itself): a local file of at most 4 MB, or an http or https
// address fetched with the shop's proxy within 5 seconds and 2 MB. Empty when it cannot be read.
QString ReadStyleSheetText(const QString &url);
