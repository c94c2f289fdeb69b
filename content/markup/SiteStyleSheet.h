#pragma once

#include <QString>

// The local copy of the site's style sheet that texts are shown with: the file of the first key of the key
// set "FILES_CSS" in the shop's local database; empty when there is none (or no such tables yet).
QString SiteStyleSheetFile(const QString &shopFolder);
