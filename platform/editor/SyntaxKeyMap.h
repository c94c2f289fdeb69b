#pragma once

#include <QList>
#include <QString>

class QsciScintilla;

// One editor command with its keys (Qt key codes with modifiers; 0 none).
struct SyntaxKeyBinding
{
    int command = 0; // QScintilla's command number
    QString description;
    int key = 0;
    int alternateKey = 0;
};

// The key map shared by the syntax editors: QScintilla's commands and their keys, kept as the text of
// "KeyMap.ini" / "CustomKeyMap.ini":
//     [KeyMap]
//     2300=Down|Ctrl+N
// one line per command, its number, then its key and its alternate key as portable key texts. Commands the
// text does not name keep the editor's own keys; lines that are not of this form are passed over.
class SyntaxKeyMap
{
public:
    // The commands with the keys a new editor has.
    static SyntaxKeyMap defaults();

    void setText(const QString &text);
    QString text() const;
    QList<SyntaxKeyBinding> &bindings() { return m_bindings; }
    const QList<SyntaxKeyBinding> &bindings() const { return m_bindings; }
    const SyntaxKeyBinding *find(int command) const;

    // Binds the map's keys in the editor (a key no editor accepts is left as it was).
    void apply(QsciScintilla *editor) const;

    static QString keyText(int key);
    // 0 for an empty text; -1 for one that names no key.
    static int keyOf(const QString &text);

private:
    QList<SyntaxKeyBinding> m_bindings;
};
