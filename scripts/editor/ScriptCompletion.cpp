/*
 * Decides which completion list fits the text before the caret and builds the lists' contents.
 * Scanning back to the nearest character outside a word gives the trigger and the number of
 * characters typed since. The list builders return two parallel string lists, where the same index
 * holds the text to insert and the line to show, so both must grow together. The variable list is
 * read from the PHP tokens of the whole text; the last two functions prepare language texts and
 * templates.
 */
#include "scripts/editor/ScriptCompletion.h"

#include "scripts/ScriptKinds.h"
#include "scripts/editor/PhpTokens.h"

#include <QHash>

#include <algorithm>

namespace ScriptCompletion {

namespace {

bool wordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The position is that of the trigger character itself; the prefix must end right before it.
bool endsWithBefore(const QString &text, int at, QLatin1StringView prefix)
{
    return at >= int(prefix.size()) && QStringView(text).mid(at - prefix.size(), prefix.size()) == prefix;
}

} // namespace

// In a PHP file "$gParser->ab" passes "b" and "a", stops at ">" with typed 2, finds "$gParser-"
// before it and gives the parser list. The first character outside a word settles the answer, so
// the loop does not look further back.
Request scan(const QString &before, int kind)
{
    const bool html = kind == ScriptKinds::HtmlPage;
    const bool php = ScriptKinds::isPhp(kind);
    if (kind == ScriptKinds::StyleSheet || kind == ScriptKinds::JavaScript) {
        // These kinds have the help list alone, and unlike below a word that reaches the start of
        // the text still opens it.
        int typed = 0;
        while (typed < before.size() && wordCharacter(before[before.size() - 1 - typed]))
            ++typed;
        return {Help, typed};
    }
    if (!html && !php)
        return {};
    for (int i = int(before.size()) - 1; i >= 0; --i) {
        const QChar c = before[i];
        const int typed = int(before.size()) - 1 - i;
        if (wordCharacter(c))
            continue;
        if (html) {
            if (c == QLatin1Char('{'))
                return {Tags, typed};
            // In "{KORVAN:ne" the scan meets the colon before the brace, so the module list is
            // told from the tag list by the text before the colon.
            if (c == QLatin1Char(':') && endsWithBefore(before, i, QLatin1StringView("{KORVAN")))
                return {Modules, typed};
            return {Help, typed};
        }
        if (c == QLatin1Char('$'))
            return {Variables, typed};
        if (c == QLatin1Char('>') && endsWithBefore(before, i, QLatin1StringView("$gParser-")))
            return {Parser, typed};
        if (c == QLatin1Char('>') && endsWithBefore(before, i, QLatin1StringView("$gSession-")))
            return {Session, typed};
        return {Help, typed};
    }
    // A word that runs to the start of the text opens nothing.
    return {};
}

Lists moduleList(const QList<Module> &modules, const QString &unitText)
{
    Lists lists;
    for (const Module &m : modules) {
        // Cuts the last four characters, so "news.php" is offered as "news()".
        const QString bare = m.name.left(m.name.size() - 4);
        lists.items << bare + QStringLiteral("()");
        lists.display << QStringLiteral("\\I2\\\\S1\\ ") + unitText + QStringLiteral("\\T\\\\S2\\") + bare +
                             QStringLiteral(" \\S3\\(") + m.paramInfo + QStringLiteral(")\\T\\\\S4\\") + m.unitInfo;
    }
    return lists;
}

// Holds each variable back until the following tokens show whether an index belongs to it.
// "$a[$i]" gives "a[$i]" and "i"; "$a[$i+1]" meets "+" where "]" is due and gives plain "a" and
// "i".
Lists variableList(const QString &text)
{
    struct Entry
    {
        QString item;
        QString display;
    };
    QList<Entry> entries;
    // Keyed by the full name with its index, so "a" and "a[1]" are separate entries.
    QHash<QString, bool> seen;
    // The variable waiting for its index: "[" then one token then "]".
    QString pending;
    // 0 waits for "[", 1 takes the next token as the index whatever it is, 2 waits for "]".
    int step = 0;
    QString index;
    // A variable standing as the index is a variable of the text too.
    QString indexVariable;
    const auto add = [&](const QString &name) {
        if (seen.contains(name))
            return;
        seen.insert(name, true);
        QString item = name;
        // These two are inserted with the arrow that scan() takes as the trigger of their own
        // lists.
        if (name == QLatin1String("gParser") || name == QLatin1String("gSession"))
            item += QStringLiteral("->");
        QString display;
        const QChar first = name.isEmpty() ? QChar() : name[0];
        // The first letter of the name alone picks the label; nothing is looked up in the code.
        if (first == QLatin1Char('_'))
            display = QStringLiteral("\\S7\\PHP global \\T\\ \\S2\\$") + name;
        else if (first == QLatin1Char('g'))
            display = QStringLiteral("\\S9\\global \\T\\ \\S2\\$") + name;
        else if (first == QLatin1Char('m'))
            display = QStringLiteral("\\S8\\param \\T\\ \\S2\\$") + name;
        else
            display = QStringLiteral("\\S10\\local \\T\\ \\S3\\$") + name;
        entries << Entry{item, display};
    };
    // Adds what is waiting and resets the steps; with nothing waiting it does no harm, so it can
    // be called at the end as well.
    const auto flush = [&]() {
        if (!pending.isEmpty())
            add(pending);
        if (!indexVariable.isEmpty())
            add(indexVariable);
        pending.clear();
        indexVariable.clear();
        step = 0;
    };
    PhpTokens::scan(text, [&](const PhpTokens::Token &t) {
        // Skipped before the steps are looked at, so a comment between a variable and its "[" does
        // not part them.
        if (t.rule == PhpTokens::Comment)
            return true;
        const QStringView word = QStringView(text).mid(t.start, t.length);
        if (!pending.isEmpty()) {
            if (step == 0 && word == u"[") {
                step = 1;
                return true;
            }
            if (step == 1) {
                index = word.toString();
                if (t.rule == PhpTokens::Variable)
                    indexVariable = word.mid(1).toString();
                step = 2;
                return true;
            }
            if (step == 2 && word == u"]") {
                pending += QLatin1Char('[') + index + QLatin1Char(']');
                flush();
                return true;
            }
            // The token did not continue the index. It is not used up here: it may be a variable
            // that starts waiting below.
            flush();
        }
        if (t.rule == PhpTokens::Variable)
            pending = word.mid(1).toString();
        return true;
    });
    // The text may end while a variable is still waiting.
    flush();
    // The order is that of the raw display strings with their markup: "\S10\" sorts before "\S7\",
    // so locals come first, then PHP globals, parameters and globals.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.display < b.display; });
    Lists lists;
    for (const Entry &e : entries) {
        lists.items << e.item;
        lists.display << e.display;
    }
    return lists;
}

Lists helpList(const QList<Keyword> &keywords)
{
    Lists lists;
    for (const Keyword &k : keywords) {
        lists.items << k.keyword;
        lists.display << QStringLiteral("\\S11\\help\\T\\\\S2\\") + k.keyword + QStringLiteral("\\T\\\\S4\\") + k.name;
    }
    return lists;
}

QStringList linesOf(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString plain = text;
    // The language file's "#13" breaks come as carriage returns.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = plain.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString templateText(const QString &text, const QString &caption)
{
    // A caption of four characters or fewer leaves an empty name. For "news.php" the placeholders
    // become "NEWS", "news.php", "news.htm" and "news".
    const QString bare = caption.left(qMax(0, int(caption.size()) - 4));
    QString result = text;
    // The longer placeholder first: "!SC_NAME!" is no part of "!SC_NAME_UP!", but the order keeps it plain.
    result.replace(QStringLiteral("!SC_NAME_UP!"), bare.toUpper());
    result.replace(QStringLiteral("!SC_PHP!"), caption);
    result.replace(QStringLiteral("!SC_HTM!"), bare + QStringLiteral(".htm"));
    result.replace(QStringLiteral("!SC_NAME!"), bare);
    return result;
}

} // namespace ScriptCompletion
