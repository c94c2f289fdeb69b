#pragma once

#include <QString>

// What the HTML editor makes of the addresses and the text the browser hands back.

// The address relative to the shop folder where it is a local file in it (a file of the file store, an
// anchor of the preview file, "./" for the folder itself); another local file becomes its path from the
// root of the file system ("/dir/file"), the root playing the part of a drive; every other address stays
// as it is. The shop folder (ending with "/") matches with its blanks written "%20" and in any letter
// case; the relative part keeps the letter case of the address. Escaped template tags come back whole.
QString MakeRelativeURL(const QString &address, const QString &shopFolder);

// Every escaped template tag ("%7bpath%7d", in any letter case) restored as "{PATH}"; an opening escape
// without a closing one after it stays as it is.
QString DecodeTagEscapes(const QString &text);

// An address as the engine writes it, with the escapes of non-ASCII letters turned back into the letters
// (file names in Cyrillic read as they were typed); every other escape stays.
QString DecodeLetterEscapes(const QString &address);

// The document type the editor writes before a whole page.
extern const char *const kHtmlDoctype;

// The text handed back for a document: in element mode the body's content; in page mode the body's
// content for a fragment, else the document type, "<HTML>", the document element's content and
// "</HTML>"; in page mode every occurrence of the base path then reads "{PATH}".
QString ComposeDocumentHTML(const QString &bodyInner, const QString &documentInner, bool pageMode, bool bodyOnly,
                            const QString &basePath);

// The content a META element of a saved page gets: the program's caption for a "GENERATOR", the charset tag
// for a "CONTENT-TYPE" (both in any letter case); any other keeps its own.
QString MetaContentOnSave(const QString &name, const QString &httpEquiv, const QString &content,
                          const QString &mainCaption);
