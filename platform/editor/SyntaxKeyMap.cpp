/*
 * Translates between an editor's key bindings and their text form. defaults() reads the bindings
 * of a fresh editor, setText() lays the text's lines over them, text() writes them all out, and
 * apply() binds them in a given editor. What text() writes can be read back by setText(), whose
 * section check passes over the leading remark.
 */
#include "platform/editor/SyntaxKeyMap.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QKeySequence>

namespace {

const QString kSection = QStringLiteral("[KeyMap]");

} // namespace

SyntaxKeyMap SyntaxKeyMap::defaults()
{
    SyntaxKeyMap map;
    // A temporary widget made just to read its commands, so a QApplication must exist by now.
    QsciScintilla editor;
    for (const QsciCommand *c : editor.standardCommands()->commands())
        map.m_bindings << SyntaxKeyBinding{int(c->command()), c->description(), c->key(), c->alternateKey()};
    return map;
}

QString SyntaxKeyMap::keyText(int key)
{
    return key ? QKeySequence(key).toString(QKeySequence::PortableText) : QString();
}

int SyntaxKeyMap::keyOf(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    const QKeySequence sequence = QKeySequence::fromString(text.trimmed(), QKeySequence::PortableText);
    // A sequence of several keys, such as "Ctrl+K, Ctrl+C", is refused, as a command holds single
    // keys.
    if (sequence.count() != 1)
        return -1;
    const int key = sequence[0].toCombined();
    return QsciCommand::validKey(key) ? key : -1;
}

// The pointer leads into m_bindings and becomes invalid when that list changes; null for an
// unknown command.
const SyntaxKeyBinding *SyntaxKeyMap::find(int command) const
{
    for (const SyntaxKeyBinding &b : m_bindings)
        if (b.command == command)
            return &b;
    return nullptr;
}

// Starts again from the defaults, so bindings set earlier are lost.
void SyntaxKeyMap::setText(const QString &text)
{
    *this = defaults();
    bool inSection = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(kSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        // The first "=" ends the number, so a key text like "Ctrl+=" stays whole.
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq <= 0)
            continue;
        bool ok = false;
        const int command = line.left(eq).trimmed().toInt(&ok);
        const QStringList keys = line.mid(eq + 1).split(QLatin1Char('|'));
        if (!ok || keys.size() != 2)
            continue;
        const int key = keyOf(keys.at(0));
        const int alternate = keyOf(keys.at(1));
        for (SyntaxKeyBinding &b : m_bindings) {
            if (b.command != command)
                continue;
            // -1 keeps the default key, while 0 removes it: "2300=|" leaves command 2300 without
            // keys.
            if (key >= 0)
                b.key = key;
            if (alternate >= 0)
                b.alternateKey = alternate;
        }
    }
}

QString SyntaxKeyMap::text() const
{
    QString out = QStringLiteral("; The syntax editors' keys: command = key|alternate key\r\n") + kSection +
                  QStringLiteral("\r\n");
    for (const SyntaxKeyBinding &b : m_bindings)
        out += QStringLiteral("%1=%2|%3\r\n").arg(b.command).arg(keyText(b.key), keyText(b.alternateKey));
    return out;
}

void SyntaxKeyMap::apply(QsciScintilla *editor) const
{
    if (!editor)
        return;
    QsciCommandSet *set = editor->standardCommands();
    // Keys first taken off every command, so a key moved from one command to another is not bound twice.
    for (const SyntaxKeyBinding &b : m_bindings) {
        // find() gives null for a command the editor does not have; both passes skip it.
        if (QsciCommand *c = set->find(QsciCommand::Command(b.command))) {
            c->setKey(0);
            c->setAlternateKey(0);
        }
    }
    for (const SyntaxKeyBinding &b : m_bindings) {
        if (QsciCommand *c = set->find(QsciCommand::Command(b.command))) {
            c->setKey(b.key);
            c->setAlternateKey(b.alternateKey);
        }
    }
}
