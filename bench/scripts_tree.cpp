// The scripts window's tree load on a large site: an answer of 20 000 nodes (templates with their sheets,
// pages with their templates and HTML pages, modules, picture folders) over SCRIPTS holding the same tree with
// 2 000 changed files. The load parses the answer, names the changed files it drops, copies the editable rows
// aside, inserts the new rows, merges the kept texts back by path and rebuilds the tree widget with the view
// restored, as the window does. Against it in the same run: a bare C-API insert of the same rows into a
// fresh SCRIPTS and a plain fill of a tree widget from the nodes in memory. Each takes a fresh database file;
// loads and bare runs take turns and the medians count. The last line holds both and their ratio.

#include "TestSupport.h"
#include "support/Measures.h"
#include "support/BareInsert.h"

#include "platform/db/FbQuery.h"
#include "scripts/ScriptsTreeFill.h"
#include "scripts/ScriptsTreeStore.h"
#include "shell/ProgramPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeWidget>
#include <QXmlStreamWriter>


#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

bool editable(int kind)
{
    return kind == 2 || kind == 3 || kind == 4 || kind == 5 || kind == 9;
}

// A site's tree in the server's order, cut at the count.
std::vector<ScriptTreeNode> siteNodes(int count)
{
    std::vector<ScriptTreeNode> nodes;
    const auto add = [&](const QString &name, const QString &path, int level, int kind) {
        if (int(nodes.size()) < count)
            nodes.push_back({.name = name, .path = path, .tlevel = level, .kind = kind});
    };
    add(QStringLiteral("GroupSite"), QString(), 0, 0);
    add(QStringLiteral("GroupTemplates"), QString(), 1, 0);
    for (int t = 0; t < 40; ++t) {
        const QString templ = QStringLiteral("/templates/t%1").arg(t);
        add(QStringLiteral("t%1").arg(t), templ, 2, 1);
        for (int f = 0; f < 20; ++f)
            add(QStringLiteral("file%1.%2").arg(f).arg(f % 2 ? QStringLiteral("js") : QStringLiteral("css")),
                templ + QStringLiteral("/file%1.%2").arg(f).arg(f % 2 ? QStringLiteral("js") : QStringLiteral("css")),
                3, f % 2 ? 5 : 4);
    }
    add(QStringLiteral("GroupScripts"), QString(), 1, 0);
    add(QStringLiteral("GroupPages"), QString(), 2, 0);
    for (int p = 0; p < 1000; ++p) {
        add(QStringLiteral("page%1.php").arg(p), QStringLiteral("/page%1.php").arg(p), 3, 9);
        for (int t = 0; t < 2; ++t) {
            add(QStringLiteral("t%1").arg(t), QStringLiteral("/templates/t%1").arg(t), 4, 1);
            for (int h = 0; h < 4; ++h)
                add(QStringLiteral("page%1_%2.htm").arg(p).arg(h),
                    QStringLiteral("/templates/t%1/page%2/page%2_%3.htm").arg(t).arg(p).arg(h), 5, 3);
        }
    }
    add(QStringLiteral("GroupModules"), QString(), 2, 0);
    for (int m = 0; m < 3000; ++m) {
        add(QStringLiteral("module%1.php").arg(m), QStringLiteral("/modules/module%1.php").arg(m), 3, 2);
        if (int(nodes.size()) <= count)
            nodes.back().unitInfo = QStringLiteral("Module %1").arg(m);
    }
    add(QStringLiteral("images"), QStringLiteral("/images"), 1, 12);
    for (int d = 0; int(nodes.size()) < count; ++d) {
        add(QStringLiteral("folder%1").arg(d), QStringLiteral("/images/folder%1").arg(d), 2, 12);
        for (int i = 0; i < 40; ++i)
            add(QStringLiteral("picture%1.jpg").arg(i), QStringLiteral("/images/folder%1/picture%2.jpg").arg(d).arg(i),
                3, 13);
    }
    return nodes;
}

QString answerOf(const std::vector<ScriptTreeNode> &nodes)
{
    QString xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement(QStringLiteral("DIRERADORA"));
    w.writeAttribute(QStringLiteral("DBNick"), QStringLiteral("ks"));
    for (const ScriptTreeNode &n : nodes) {
        w.writeStartElement(QStringLiteral("NODE"));
        w.writeAttribute(QStringLiteral("name"), n.name);
        w.writeAttribute(QStringLiteral("path"), n.path);
        w.writeAttribute(QStringLiteral("tlevel"), QString::number(n.tlevel));
        w.writeAttribute(QStringLiteral("kind"), QString::number(n.kind));
        if (!n.unitInfo.isEmpty())
            w.writeAttribute(QStringLiteral("unit_info"), n.unitInfo);
        w.writeEndElement();
    }
    w.writeEndElement();
    return xml;
}

std::unique_ptr<TempDatabase> freshDatabase()
{
    auto t = std::make_unique<TempDatabase>();
    QFile script(ProgramPaths::programFolder() + QStringLiteral("Install.sql"));
    if (!t->ok() || !script.open(QIODevice::ReadOnly) || !t->exec(QString::fromUtf8(script.readAll())) ||
        !t->update().commit())
        return nullptr;
    // The window's routines use the database's own transactions.
    t->db().setDefaultTransaction(&t->read());
    t->db().setDefaultUpdateTransaction(&t->update());
    return t;
}

// SCRIPTS as the last load left it, with every changed-th editable file changed and holding a text.
bool seedScripts(TempDatabase &t, const std::vector<ScriptTreeNode> &nodes, int changed)
{
    const int editableCount = int(std::count_if(nodes.begin(), nodes.end(),
                                                [](const ScriptTreeNode &n) { return editable(n.kind); }));
    const int every = qMax(1, editableCount / changed);
    FbQuery q(&t.db());
    q.setTransaction(&t.update());
    q.setSql(QStringLiteral("INSERT INTO SCRIPTS (ID, NAME, PATH, TLEVEL, ABSINDEX, KIND, WAS_CHANGE, CONTENT, "
                            "SAVE_STATE) VALUES (:ID, :NAME, :PATH, :TLEVEL, :ID, :KIND, :WAS_CHANGE, :CONTENT, '0')"));
    const QString text = QStringLiteral("<?php\n// edited here\n") + QString(1400, QLatin1Char('x')) + QLatin1Char('\n');
    int id = 0, seen = 0, marked = 0;
    for (const ScriptTreeNode &n : nodes) {
        const bool mark = editable(n.kind) && seen++ % every == 0 && marked < changed;
        marked += mark ? 1 : 0;
        q.setParam(QStringLiteral("ID"), ++id);
        q.setParam(QStringLiteral("NAME"), n.name);
        q.setParam(QStringLiteral("PATH"), n.path);
        q.setParam(QStringLiteral("TLEVEL"), n.tlevel);
        q.setParam(QStringLiteral("KIND"), n.kind);
        q.setParam(QStringLiteral("WAS_CHANGE"), mark ? 1 : 0);
        q.setParam(QStringLiteral("CONTENT"), mark ? QVariant(text) : QVariant());
        if (!q.exec())
            return false;
    }
    return t.update().commit() && marked == changed;
}

struct LoadRun
{
    double parseMs = 0, storeMs = 0, treeMs = 0, totalMs = 0;
    int kept = 0;
};

bool load(TempDatabase &t, const QString &answer, QTreeWidget *tree, LoadRun *run)
{
    QElapsedTimer all;
    all.start();
    QElapsedTimer step;
    step.start();
    ScriptTreeAnswer parsed;
    if (!ScriptsTreeStore::parse(answer, &parsed))
        return false;
    const QStringList gone = ScriptsTreeStore::goneChangedFiles(&t.db(), &t.read(), parsed);
    run->parseMs = msSince(step);
    step.restart();
    QSet<qint64> changed;
    if (!gone.isEmpty() || !ScriptsTreeStore::store(&t.db(), parsed, false, &changed))
        return false;
    run->storeMs = msSince(step);
    step.restart();
    // As the window rebuilds its tree after a load: from the rows just stored.
    const ScriptsTreeFill::State state = ScriptsTreeFill::remember(tree);
    const ScriptsTreeFill::Result filled =
        ScriptsTreeFill::fill(ScriptsTreeFill::rowsOf(parsed, changed), tree, [](const QString &n) { return n; });
    ScriptsTreeFill::restore(tree, state);
    run->treeMs = msSince(step);
    run->totalMs = msSince(all);
    run->kept = t.db().isConnected() ? 0 : -1;
    return filled.ok && filled.nodes == int(parsed.nodes.size());
}

// The same rows into a fresh SCRIPTS by one prepared statement, and the same tree built from memory.
double bare(const std::vector<ScriptTreeNode> &nodes, QTreeWidget *tree)
{
    auto t = freshDatabase();
    if (!t)
        return -1;
    QElapsedTimer timer;
    timer.start();
    BareInsert insert(t->db(),
                      "INSERT INTO SCRIPTS (ID, NAME, PATH, TLEVEL, ABSINDEX, KIND, CACHE_ON, CACHE_TIME, UNICODE_ON) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      9);
    if (!insert.ok())
        return -1;
    ISC_LONG id = 0;
    for (const ScriptTreeNode &n : nodes) {
        ++id;
        if (!insert.set(0, id) || !insert.setText(1, n.name.toUtf8()) || !insert.setText(2, n.path.toUtf8()) ||
            !insert.set(3, ISC_LONG(n.tlevel)) || !insert.set(4, id) || !insert.set(5, ISC_LONG(n.kind)) ||
            !insert.set(6, ISC_LONG(1)) || !insert.set(7, ISC_LONG(0)) || !insert.set(8, ISC_LONG(0)) ||
            !insert.execute()) {
            insert.printError();
            return -1;
        }
    }
    if (!insert.commit())
        return -1;
    tree->clear();
    QList<QTreeWidgetItem *> top;
    QList<QTreeWidgetItem *> path;
    for (const ScriptTreeNode &n : nodes) {
        auto *item = new QTreeWidgetItem(QStringList{n.name});
        while (path.size() > n.tlevel)
            path.removeLast();
        if (path.isEmpty())
            top << item;
        else
            path.last()->addChild(item);
        path << item;
    }
    tree->addTopLevelItems(top);
    return msSince(timer);
}

struct Figures
{
    double load = 0, bare = 0, ratio = 0;
};

// Loads and bare runs in turn, each on a fresh database whose SCRIPTS holds the seeded tree.
bool measure(const char *label, const std::vector<ScriptTreeNode> &seeded, const std::vector<ScriptTreeNode> &sent,
             int changed, QTreeWidget *tree, QTreeWidget *plain, Figures *out, long *peakAfterFirst)
{
    const QString answer = answerOf(sent);
    QList<double> loads, bares, ratios, parses, stores, trees;
    for (int run = 0; run < 5; ++run) {
        auto t = freshDatabase();
        if (!t || !seedScripts(*t, seeded, changed)) {
            std::fprintf(stderr, "scripts_tree: the database cannot be made\n");
            return false;
        }
        LoadRun r;
        if (!load(*t, answer, tree, &r) || !t->errors.isEmpty()) {
            std::fprintf(stderr, "scripts_tree: the load failed\n");
            return false;
        }
        FbQuery check(&t->db());
        check.setTransaction(&t->read());
        check.setSql(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS WHERE WAS_CHANGE = 1 AND CONTENT IS NOT NULL"));
        if (!check.exec() || check.value(0).toInt() != changed) {
            std::fprintf(stderr, "scripts_tree: the changed files were not kept\n");
            return false;
        }
        check.close();
        if (peakAfterFirst && *peakAfterFirst == 0)
            *peakAfterFirst = peakKilobytes();
        const double b = bare(sent, plain);
        if (b < 0) {
            std::fprintf(stderr, "scripts_tree: the bare insert failed\n");
            return false;
        }
        loads << r.totalMs;
        parses << r.parseMs;
        stores << r.storeMs;
        trees << r.treeMs;
        bares << b;
        ratios << r.totalMs / b;
    }
    out->load = median(loads);
    out->bare = median(bares);
    out->ratio = median(ratios);
    std::printf("%s: load %.0f ms (parse %.0f, backup, rows and merge %.0f, tree %.0f), bare %.0f ms, ratio %.2f\n",
                label, out->load, median(parses), median(stores), median(trees), out->bare, out->ratio);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 20000;
    const int changed = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 2000;
    ProgramPaths::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));

    const std::vector<ScriptTreeNode> nodes = siteNodes(count);
    // The same tree again, as a reload finds it; and with a template added near the top, which moves every
    // node after it to another row (and every changed file with it), as the reload after an item command does.
    std::vector<ScriptTreeNode> shifted = nodes;
    shifted.insert(shifted.begin() + 2,
                   {.name = QStringLiteral("new"), .path = QStringLiteral("/templates/new"), .tlevel = 2, .kind = 1});
    shifted.pop_back();
    std::printf("tree answer: %d nodes, %.1f MB of text, %d changed files kept\n", int(nodes.size()),
                double(answerOf(nodes).size()) * 2 / 1e6, changed);

    QTreeWidget tree;
    tree.resize(400, 700);
    tree.show();
    QTreeWidget plain;
    plain.resize(400, 700);
    plain.show();
    const long before = peakKilobytes();
    long after = 0;
    Figures same, moved;
    if (!measure("the same tree", nodes, nodes, changed, &tree, &plain, &same, &after) ||
        !measure("every node moved by one", nodes, shifted, changed, &tree, &plain, &moved, nullptr))
        return 1;
    std::printf("peak memory: %ld KB before, %ld KB after the first load (+%ld KB)\n", before, after, after - before);
    std::printf("%d nodes, %d kept: load %.0f ms (moved: %.0f ms), bare insert and plain tree %.0f ms, ratio %.2f "
                "(moved: %.2f)\n",
                int(nodes.size()), changed, same.load, moved.load, same.bare, same.ratio, moved.ratio);
    return 0;
}
