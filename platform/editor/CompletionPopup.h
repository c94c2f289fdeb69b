#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QListWidget;
class SyntaxEditor;

// A display line of a completion list: "\S2\" selects style 2 for what follows, "\I3\" shows image 3,
// "\T\" goes on at the next column; everything else is text.
struct DisplayPiece
{
    QString text;
    int style = 0;
    int image = -1;
    int column = 0;
};
QList<DisplayPiece> ParseDisplayLine(const QString &line);

// A completion pop-up of a syntax memo: the items it inserts and the lines it shows for them. It opens at
// the caret over the word typed so far, narrows as typing goes on (by the items' beginnings, without regard to
// case), and Enter, Tab or a double click put the chosen item in place of that word; Escape, leaving the memo or
// typing past a word closes it. The memo keeps the focus all the while.
class CompletionPopup : public QObject
{
    Q_OBJECT
public:
    CompletionPopup(SyntaxEditor *memo, const QString &objectName);
    ~CompletionPopup() override;

    // What is inserted and what shows; a line missing shows its item. Keys, when given, are what the typed
    // word is matched against (else the items).
    void setLists(const QStringList &items, const QStringList &displayLines, const QStringList &keys = {});
    QStringList items() const { return m_items; }
    QStringList displayLines() const { return m_lines; }
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // The pictures of "\In\".
    void setImages(std::function<QIcon(int)> images) { m_images = std::move(images); }

    // Opens over the word that begins that many characters before the caret; false (nothing shows) while
    // disabled or when no item fits the word.
    bool execute(int typedLength);
    bool isShowing() const;
    void close();
    // The rows shown, as indexes of items.
    QList<int> shownRows() const { return m_shown; }
    // Puts the shown row's item in; false when there is no such row.
    bool choose(int shownRow);
    QListWidget *view() const { return m_view; }

signals:
    // An item was put in; the caret stands after it.
    void chosen(int index, const QString &item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refilter();
    void place();
    QString typedWord() const;

    QPointer<SyntaxEditor> m_memo;
    QListWidget *m_view;
    QStringList m_items;
    QStringList m_lines;
    QStringList m_keys;
    QList<int> m_shown;
    std::function<QIcon(int)> m_images;
    bool m_enabled = true;
    // The byte position of the word's start in the memo.
    long m_start = -1;
};
